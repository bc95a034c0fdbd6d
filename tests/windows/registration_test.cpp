// Self-registration: the keys that DllRegisterServer writes under
// HKEY_CLASSES_ROOT and that DllUnregisterServer removes again.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "tests/windows/windows_test_support.h"

namespace tvx::wintest {
namespace {

// A macro and not a constant, because the tables below join it to subkey names as adjacent
// literals: TVX_CLASS_KEY L"\\ProgID" becomes one string. The same GUID stands in kClassId and in
// the last test's RegDeleteTreeW call, and the three must agree.
#define TVX_CLASS_KEY L"CLSID\\{4B1E7C20-9A3D-4F52-8E61-2C7D90A5B318}"
constexpr wchar_t kClassId[] = L"{4B1E7C20-9A3D-4F52-8E61-2C7D90A5B318}";
constexpr wchar_t kTypeLibKey[] = L"TypeLib\\{8E3C5A17-6D2F-4B98-A0E4-F19B27C6D403}";
constexpr wchar_t kInterfaceKey[] = L"Interface\\{D2F6A941-3C8B-4E07-B5D9-71E0C4A2F6B5}";

struct Value {
    const wchar_t* key;
    const wchar_t* name;  // null: the default value
    const wchar_t* data;  // null: the module's path
};

constexpr Value kValues[] = {
    {L"Tvx_Didazo.didazo50.1", nullptr, L"didazo50 Class"},
    {L"Tvx_Didazo.didazo50.1\\CLSID", nullptr, kClassId},
    {L"Tvx_Didazo.didazo50", nullptr, L"didazo50 Class"},
    {L"Tvx_Didazo.didazo50\\CLSID", nullptr, kClassId},
    {L"Tvx_Didazo.didazo50\\CurVer", nullptr, L"Tvx_Didazo.didazo50.1"},
    {TVX_CLASS_KEY, nullptr, L"didazo50 Class"},
    {TVX_CLASS_KEY L"\\ProgID", nullptr, L"Tvx_Didazo.didazo50.1"},
    {TVX_CLASS_KEY L"\\VersionIndependentProgID", nullptr, L"Tvx_Didazo.didazo50"},
    {TVX_CLASS_KEY L"\\InprocServer32", nullptr, nullptr},
    {TVX_CLASS_KEY L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
    {TVX_CLASS_KEY L"\\TypeLib", nullptr, L"{8E3C5A17-6D2F-4B98-A0E4-F19B27C6D403}"},
};

// Every key that registration makes, type library and interface included.
constexpr const wchar_t* kKeys[] = {
    L"Tvx_Didazo.didazo50.1",
    L"Tvx_Didazo.didazo50",
    TVX_CLASS_KEY,
    TVX_CLASS_KEY L"\\Programmable",
    kTypeLibKey,
    kInterfaceKey,
};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// googletest builds a new fixture for each test, so the DLL is loaded before SetUp and released
// after TearDown. The unregistration in TearDown also follows a test body that an ASSERT ended
// early, which keeps its keys out of the next test's way.
class Registration : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(library.handle(), nullptr) << "cannot load the DLL"; }
    void TearDown() override { library.DllUnregisterServer(); }
    Library library;
};

TEST_F(Registration, WritesTheClassKeysAndTheTypeLibrary) {
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    for (const Value& v : kValues) {
        bool found = false;
        const std::wstring data = ClassesRootValue(v.key, v.name, &found);
        EXPECT_TRUE(found) << v.key;
        if (v.data) {
            EXPECT_EQ(data, v.data) << v.key;
        } else {
            // The registered path and the one DllPath builds may differ in case and still name the
            // same file.
            EXPECT_EQ(Lower(data), Lower(DllPath())) << v.key;
        }
    }
    for (const wchar_t* key : kKeys) EXPECT_TRUE(ClassesRootKeyExists(key)) << key;
    // Starts as true, so the check below passes only if ClassesRootValue sets it to false. The
    // loop above looks for the key itself, so what is absent here is its default value.
    bool found = true;
    ClassesRootValue(TVX_CLASS_KEY L"\\Programmable", nullptr, &found);
    EXPECT_FALSE(found) << "Programmable has no value";
}

TEST_F(Registration, UnregistrationRemovesEverythingItWrote) {
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    ASSERT_EQ(library.DllUnregisterServer(), S_OK);
    for (const wchar_t* key : kKeys) EXPECT_FALSE(ClassesRootKeyExists(key)) << key;
    // CLSID is the parent of the other classes on the machine too, so removal must stop at the
    // product's own subkey.
    EXPECT_TRUE(ClassesRootKeyExists(L"CLSID"));
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(library.DllUnregisterServer(), S_OK);
}

// Two subkeys that the DLL does not write test the class key. Stale, made before registering, must
// be gone afterwards, so registration has to clear the old key first. Added, made later, must not
// keep the class key alive when it is unregistered.
TEST_F(Registration, ClassKeyIsRewrittenAndRemovedWithAllItsSubkeys) {
    HKEY stale = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, TVX_CLASS_KEY L"\\Stale", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    EXPECT_FALSE(ClassesRootKeyExists(TVX_CLASS_KEY L"\\Stale"));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, TVX_CLASS_KEY L"\\Added", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    ASSERT_EQ(library.DllUnregisterServer(), S_OK);
    EXPECT_FALSE(ClassesRootKeyExists(TVX_CLASS_KEY));
}

// With the foreign subkey Other under it, the version-independent ProgID key stays but loses the
// CLSID and CurVer that registration wrote. The versioned ProgID key has no foreign subkey and
// goes as a whole.
TEST_F(Registration, ProgIdKeysKeepWhatOthersAddedToThem) {
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    HKEY other = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Tvx_Didazo.didazo50\\Other", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ASSERT_EQ(library.DllUnregisterServer(), S_OK);
    EXPECT_TRUE(ClassesRootKeyExists(L"Tvx_Didazo.didazo50\\Other"));
    EXPECT_FALSE(ClassesRootKeyExists(L"Tvx_Didazo.didazo50\\CLSID"));
    EXPECT_FALSE(ClassesRootKeyExists(L"Tvx_Didazo.didazo50\\CurVer"));
    EXPECT_FALSE(ClassesRootKeyExists(L"Tvx_Didazo.didazo50.1"));
    // The unregistration in TearDown would spare Other again, and the leftover key would fail the
    // tests that expect the keys in kKeys to be gone.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Tvx_Didazo.didazo50");
}

// The registry view of the other width's programs, or 0 on 32-bit Windows,
// which has one view only.
REGSAM OtherWidthView() {
    // The pointer size tells the width of this build. A 32-bit build must also ask whether it runs
    // under WOW64: on 32-bit Windows wow64 stays FALSE and the result is 0, as it is when the call
    // fails.
    if (sizeof(void*) == 8) return KEY_WOW64_32KEY;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
}

TEST_F(Registration, UnregistrationKeepsWhatTheOtherWidthsDllStillUses) {
    const REGSAM otherView = OtherWidthView();
    if (!otherView) GTEST_SKIP() << "32-bit Windows has no second registry view";
    // The other DLL's registration as it looks from here: its class key in its
    // own view and its platform's entry of the type library.
    const std::wstring typeLibraryKey = std::wstring(kTypeLibKey) + L"\\1.0\\409\\";
    const std::wstring ownPlatformKey = typeLibraryKey + (sizeof(void*) == 8 ? L"win64" : L"win32");
    const std::wstring otherPlatformKey =
        typeLibraryKey + (sizeof(void*) == 8 ? L"win32" : L"win64");
    HKEY key = nullptr;
    // The view flag puts this key on the other side; without it, this would be the very class key
    // that the DLL under test registers.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, TVX_CLASS_KEY L"\\InprocServer32", 0, nullptr, 0,
                              KEY_WRITE | otherView, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, otherPlatformKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(ClassesRootKeyExists(ownPlatformKey.c_str()));

    ASSERT_EQ(library.DllUnregisterServer(), S_OK);
    EXPECT_FALSE(ClassesRootKeyExists(ownPlatformKey.c_str()));
    EXPECT_FALSE(ClassesRootKeyExists(TVX_CLASS_KEY));
    // The ProgIDs and the interface serve both widths, so they must outlive the first
    // unregistration.
    for (const wchar_t* shared : {L"Tvx_Didazo.didazo50\\CLSID", L"Tvx_Didazo.didazo50\\CurVer",
                                  L"Tvx_Didazo.didazo50.1\\CLSID", kInterfaceKey}) {
        EXPECT_TRUE(ClassesRootKeyExists(shared)) << shared;
    }
    EXPECT_TRUE(ClassesRootKeyExists(otherPlatformKey.c_str()));

    // Once the other width's registration is gone too, the next unregistration
    // removes the rest.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, otherPlatformKey.c_str());
    // RegDeleteTreeW takes no view flag, so the parent is opened in the other view and the subtree
    // is deleted through that handle.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_WRITE | otherView, &key),
              ERROR_SUCCESS);
    RegDeleteTreeW(key, L"{4B1E7C20-9A3D-4F52-8E61-2C7D90A5B318}");
    RegCloseKey(key);
    // The first unregistration has already taken this DLL's class key away; registering once more
    // gives the second one a full set to remove.
    ASSERT_EQ(library.DllRegisterServer(), S_OK);
    ASSERT_EQ(library.DllUnregisterServer(), S_OK);
    for (const wchar_t* gone : kKeys) EXPECT_FALSE(ClassesRootKeyExists(gone)) << gone;
}

}  // namespace
}  // namespace tvx::wintest
