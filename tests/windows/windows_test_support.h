// Helpers for the tests of the Windows DLL: loading it by path, owning BSTRs
// and COM references, and reading error objects and registry values.
#pragma once

#include <windows.h>
// windows.h first: the COM and shell headers build on its types.
#include <cguid.h>
#include <oleauto.h>

#include <string>

#include "Tvx_Didazo_idl.h"

namespace tvx::wintest {

using ConvertFn = int(__stdcall*)(const void*, const char*, void*, const char*, int);
using CompareFn = int(__stdcall*)(const void*, const char*, const void*, const char*);
using DateConvertFn = void(__stdcall*)(const char*, int, char*, int);
using SetPropertyFn = void(__stdcall*)(const char*, const char*);
using GetAppVersionFn = void(__stdcall*)(char*);
using GetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
using ServerFn = HRESULT(__stdcall*)();

// The DLL's path, in the program folder.
std::wstring DllPath();

// The DLL, loaded for the life of the object, with its nine exports.
class Library {
  public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE handle() const { return module_; }
    // An export by name as a function of type F, or null.
    template <class F = void (*)()>
    F Find(const char* name) const {
        FARPROC proc = module_ ? GetProcAddress(module_, name) : nullptr;
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
    }

    ConvertFn TvxConvert = nullptr;
    CompareFn TvxCompare = nullptr;
    DateConvertFn TvxDateConvert = nullptr;
    SetPropertyFn TvxSetProperty = nullptr;
    GetAppVersionFn TvxGetAppVersion = nullptr;
    GetClassObjectFn DllGetClassObject = nullptr;
    ServerFn DllCanUnloadNow = nullptr;
    ServerFn DllRegisterServer = nullptr;
    ServerFn DllUnregisterServer = nullptr;

  private:
    HMODULE module_ = nullptr;
};

// Owns a BSTR.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
    Bstr(const wchar_t* text, UINT length) : value_(SysAllocStringLen(text, length)) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return value_; }
    BSTR* out() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    std::wstring str() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : L""; }

  private:
    BSTR value_ = nullptr;
};

// Owns one COM reference.
template <class T>
class Ref {
  public:
    Ref() = default;
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return value_; }
    T* operator->() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    void** out() {
        reset();
        return reinterpret_cast<void**>(&value_);
    }
    void reset() {
        if (value_) value_->Release();
        value_ = nullptr;
    }

  private:
    T* value_ = nullptr;
};

// Initialises COM in a single-threaded apartment for the life of the object.
class Apartment {
  public:
    Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Apartment() { CoUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

// The calling thread's error object, taken and cleared.
struct ErrorObject {
    bool present = false;
    std::wstring description;
    std::wstring source;
    GUID interfaceId = GUID_NULL;
};
ErrorObject TakeErrorObject();

// A string value under HKEY_CLASSES_ROOT; `found` tells whether it exists.
std::wstring ClassesRootValue(const wchar_t* key, const wchar_t* name, bool* found);
bool ClassesRootKeyExists(const wchar_t* key);

// The folder of the test program, with a trailing separator; the DLL and
// the other test programs are built into it.
std::wstring ProgramFolder();
// Runs a program and returns its exit code, or -1 when it cannot be started.
int RunProgram(const std::wstring& program, const std::wstring& arguments);
// Runs this test program again as a child process in a probe mode (below).
int RunProbe(const wchar_t* mode);
// The result of the fresh-process probe, run before this process loaded the
// DLL: 0 when the DLL created the named mutex and kept it after unloading.
int FreshProcessProbeResult();

// The registered ProgID of the class, as its errors name it.
inline constexpr wchar_t kProgId[] = L"Tvx_Didazo.didazo50.1";
inline constexpr char kNamedMutex[] = "TarvexSoftwareIsRunningMutexName";

}  // namespace tvx::wintest
