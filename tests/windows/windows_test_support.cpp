/*
 * Gives the Windows tests their paths, child processes and DLL exports, and reads COM error
 * objects and registry values for them. ProgramFolder leads to DllPath, whose file the Library
 * constructor loads before it looks up the exports. Failures come back as values (-1, null, false
 * or an empty string) for the tests to check.
 */
#include "tests/windows/windows_test_support.h"

namespace tvx::wintest {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    // The + 1 keeps the separator: C:\t\a.exe has its last one at index 4 and is cut to the 5
    // characters C:\t\. Without a separator, npos + 1 is 0 and the folder is empty.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder;
}

std::wstring DllPath() {
    return ProgramFolder() + L"tvx_didazo.dll";
}

int RunProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The quotes added above keep a path with spaces together as the child's first
    // argument.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

Library::Library() : module_(LoadLibraryW(DllPath().c_str())) {
    if (!module_) return;
    TvxConvert = Find<ConvertFn>("TvxConvert");
    TvxCompare = Find<CompareFn>("TvxCompare");
    TvxDateConvert = Find<DateConvertFn>("TvxDateConvert");
    TvxSetProperty = Find<SetPropertyFn>("TvxSetProperty");
    TvxGetAppVersion = Find<GetAppVersionFn>("TvxGetAppVersion");
    DllGetClassObject = Find<GetClassObjectFn>("DllGetClassObject");
    DllCanUnloadNow = Find<ServerFn>("DllCanUnloadNow");
    DllRegisterServer = Find<ServerFn>("DllRegisterServer");
    DllUnregisterServer = Find<ServerFn>("DllUnregisterServer");
}

Library::~Library() {
    if (module_) FreeLibrary(module_);
}

ErrorObject TakeErrorObject() {
    ErrorObject result;
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a second call in a row
    // returns a result whose present is false.
    if (GetErrorInfo(0, &info) != S_OK || !info) return result;
    result.present = true;
    Bstr description;
    Bstr source;
    info->GetDescription(description.out());
    info->GetSource(source.out());
    info->GetGUID(&result.interfaceId);
    info->Release();
    result.description = description.str();
    result.source = source.str();
    return result;
}

std::wstring ClassesRootValue(const wchar_t* key, const wchar_t* name, bool* found) {
    // Room for 1023 characters and the terminator; a longer value makes RegGetValueW fail and
    // counts as not found.
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    const LONG result =
        RegGetValueW(HKEY_CLASSES_ROOT, key, name, RRF_RT_REG_SZ, nullptr, value, &size);
    if (found) *found = result == ERROR_SUCCESS;
    return result == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

bool ClassesRootKeyExists(const wchar_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

}  // namespace tvx::wintest
