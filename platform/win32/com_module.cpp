#ifdef _WIN32

#include "platform/win32/com_module.h"

#include <oleauto.h>

#include "platform/platform.h"

// The linker's symbol for the start of this DLL's image, which is its
// instance handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tvx::platform {

namespace com {
namespace {

// Plain data, constant-initialised, so that the module is usable whatever the
// order in which the DLL's static objects are built.
LONG lockCount = 0;
bool processEnding = false;
SRWLOCK typeLibraryLock = SRWLOCK_INIT;
ITypeLib* typeLibrary = nullptr;

HRESULT LoadModuleTypeLibrary(ITypeLib** library) {
    return LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, library);
}

}  // namespace

HINSTANCE Instance() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(Instance(), path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void Lock() {
    InterlockedIncrement(&lockCount);
}

void Unlock() {
    InterlockedDecrement(&lockCount);
}

long LockCount() {
    return InterlockedCompareExchange(&lockCount, 0, 0);
}

HRESULT GetTypeInfo(REFGUID guid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    AcquireSRWLockExclusive(&typeLibraryLock);
    HRESULT hr = S_OK;
    if (!typeLibrary) hr = LoadModuleTypeLibrary(&typeLibrary);
    if (SUCCEEDED(hr)) hr = typeLibrary->GetTypeInfoOfGuid(guid, info);
    ReleaseSRWLockExclusive(&typeLibraryLock);
    return hr;
}

HRESULT RegisterTypeLibrary() {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadModuleTypeLibrary(&library);
    if (FAILED(hr)) return hr;
    std::wstring path = ModulePath();
    hr = RegisterTypeLib(library, path.data(), nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterTypeLibrary() {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadModuleTypeLibrary(&library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (SUCCEEDED(hr)) {
        // A library that is not registered has nothing to remove.
        BSTR registeredPath = nullptr;
        if (SUCCEEDED(QueryPathOfRegTypeLib(attributes->guid, attributes->wMajorVerNum,
                                            attributes->wMinorVerNum, attributes->lcid,
                                            &registeredPath))) {
            SysFreeString(registeredPath);
            hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum,
                                   attributes->wMinorVerNum, attributes->lcid, attributes->syskind);
        }
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return hr;
}

void NoteProcessEnding() {
    processEnding = true;
}

}  // namespace com

// The instance handle needs no recording (it is the image base); a start
// means no objects and no locks yet, and the type library is loaded at the
// first request rather than under the loader's lock.
void StartComponentModule() {
    com::lockCount = 0;
    com::processEnding = false;
}

void StopComponentModule() {
    AcquireSRWLockExclusive(&com::typeLibraryLock);
    if (com::typeLibrary && !com::processEnding) com::typeLibrary->Release();
    com::typeLibrary = nullptr;
    ReleaseSRWLockExclusive(&com::typeLibraryLock);
}

}  // namespace tvx::platform

#endif  // _WIN32
