// The automation object didazo50 through COM: creation, its interfaces,
// aggregation, the methods with their error objects, late binding through
// IDispatch, the type library and the unload check.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "tests/windows/windows_test_support.h"

namespace tvx::wintest {
namespace {

constexpr HRESULT kNotSet = static_cast<HRESULT>(0x12345678);

class Automation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        library_ = std::make_unique<Library>();
        if (library_->handle()) library_->DllRegisterServer();
    }
    static void TearDownTestSuite() {
        if (library_->handle()) library_->DllUnregisterServer();
        library_.reset();
    }

    void SetUp() override {
        ASSERT_NE(library_->handle(), nullptr) << "cannot load the DLL";
        ASSERT_EQ(CoCreateInstance(CLSID_didazo50, nullptr, CLSCTX_INPROC_SERVER, IID_Ididazo50,
                                   object.out()),
                  S_OK);
    }

    Library& library() { return *library_; }

    // Convert, with the result or the error object's description.
    HRESULT Convert(const std::wstring& input, const wchar_t* inputFormat,
                    const wchar_t* outputFormat, std::wstring* output) {
        Bstr text(input.data(), static_cast<UINT>(input.size()));
        Bstr in(inputFormat);
        Bstr out(outputFormat);
        Bstr result;
        const HRESULT hr = object->Convert(text.get(), in.get(), out.get(), result.out());
        *output = SUCCEEDED(hr) ? result.str() : TakeErrorObject().description;
        return hr;
    }

    Apartment apartment;  // outlives every reference below
    Ref<Ididazo50> object;

  private:
    static std::unique_ptr<Library> library_;
};

std::unique_ptr<Library> Automation::library_;

TEST_F(Automation, IsCreatedByEitherProgId) {
    for (const wchar_t* progId : {L"Tvx_Didazo.didazo50", L"Tvx_Didazo.didazo50.1"}) {
        CLSID classId = GUID_NULL;
        EXPECT_EQ(CLSIDFromProgID(progId, &classId), S_OK);
        EXPECT_TRUE(classId == CLSID_didazo50);
        Ref<IDispatch> dispatch;
        EXPECT_EQ(
            CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dispatch.out()),
            S_OK);
    }
}

TEST_F(Automation, AnswersItsInterfacesWithOneIdentity) {
    Ref<IUnknown> identity;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, identity.out()), S_OK);
    for (const IID* iid : {&IID_IDispatch, &IID_Ididazo50, &IID_ISupportErrorInfo}) {
        Ref<IUnknown> face;
        ASSERT_EQ(object->QueryInterface(*iid, face.out()), S_OK);
        Ref<IUnknown> back;
        ASSERT_EQ(face->QueryInterface(IID_IUnknown, back.out()), S_OK);
        EXPECT_EQ(back.get(), identity.get());
    }
    Ref<IUnknown> none;
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, none.out()), E_NOINTERFACE);
    EXPECT_FALSE(none);
}

TEST_F(Automation, SupportsErrorInfoOnItsOwnInterfaceOnly) {
    Ref<ISupportErrorInfo> support;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, support.out()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_Ididazo50), S_OK);
    for (const IID* iid : {&IID_IDispatch, &IID_IUnknown, &IID_ISupportErrorInfo}) {
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(*iid), S_FALSE);
    }
}

// Narrow text passes through the ANSI code page, wide text as it is.
TEST_F(Automation, ConvertTakesAndGivesTextOfEachFormatsWidth) {
    struct Case {
        std::wstring input;
        const wchar_t* inputFormat;
        const wchar_t* outputFormat;
        std::wstring output;
    };
    const Case cases[] = {
        {L"dp", L"TVXCODE", L"TVXCODE", L"dp"},
        {L"no", L"tvxcode", L"TvxCode", L"dp"},
        {L"", L"TVXCODE", L"TVXCODE", L""},
        // Windows-1252 bytes: 0xE9 and 0x80 pass the reader, 0xD8 is a void code.
        {L"\u00e9\u20ac", L"TVXCODE", L"TVXCODE", L"\u00e9\u20ac"},
        {L"d\u00d8p", L"TVXCODE", L"TVXCODE", L"dp"},
        // A character outside the code page becomes its default character.
        {L"d\u0c24p", L"TVXCODE", L"TVXCODE", L"d?p"},
        // Formats without a reader or a writer give empty text, not an error.
        {L"dp", L"BRAILLE", L"TVXCODE", L""},
        {L"dp", L"TVXCODE", L"TVXKBD", L""},
        {L"telugu", L"ZAVUZORU", L"UNICODE", L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41"},
        {L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41", L"UNICODE", L"ZAVUZORU", L"telugu"},
        {L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41", L"unicode", L"COLLCODE",
         L"\ue689\ue66f\ue699\ue668\ue67c\ue668"},
    };
    for (const Case& c : cases) {
        std::wstring output;
        EXPECT_EQ(Convert(c.input, c.inputFormat, c.outputFormat, &output), S_OK);
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(Automation, ConvertOfANullStringIsEmpty) {
    Bstr in(L"TVXCODE");
    Bstr result;
    EXPECT_EQ(object->Convert(nullptr, in.get(), in.get(), result.out()), S_OK);
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result.str(), L"");
}

TEST_F(Automation, ConvertOfALongTextKeepsAllOfIt) {
    const std::wstring text(5000, L'd');
    std::wstring output;
    EXPECT_EQ(Convert(text, L"TVXCODE", L"TVXCODE", &output), S_OK);
    EXPECT_EQ(output, text);
}

TEST_F(Automation, BadFormatNamesFailWithTheProgIdAndTheMessage) {
    struct Case {
        const wchar_t* format1;
        const wchar_t* format2;
        bool compare;
        const wchar_t* description;
    };
    const Case cases[] = {
        {L"abc", L"TVXCODE", false, L"Tvx_Didazo.didazo50.1:ABC - Invalid input format."},
        {L"abc", L"xyz", false, L"Tvx_Didazo.didazo50.1:ABC - Invalid input format."},
        {L"TVXCODE", L"Zavuzoru ", false,
         L"Tvx_Didazo.didazo50.1:ZAVUZORU  - Invalid output format."},
        {L"x", L"TVXCODE", true, L"Tvx_Didazo.didazo50.1:X - Invalid data format."},
        {L"unicode", L"unicod", true, L"Tvx_Didazo.didazo50.1:UNICOD - Invalid data format."},
    };
    for (const Case& c : cases) {
        Bstr text(L"dp");
        Bstr format1(c.format1);
        Bstr format2(c.format2);
        HRESULT hr = kNotSet;
        Bstr converted;
        long compared = 7;
        if (c.compare) {
            hr = object->Compare(text.get(), format1.get(), text.get(), format2.get(), &compared);
        } else {
            hr = object->Convert(text.get(), format1.get(), format2.get(), converted.out());
        }
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(converted.get(), nullptr);
        EXPECT_EQ(compared, 7);
        const ErrorObject error = TakeErrorObject();
        ASSERT_TRUE(error.present);
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.source, kProgId);
        EXPECT_TRUE(error.interfaceId == IID_Ididazo50);
    }
}

TEST_F(Automation, ABufferThatCannotGrowFailsAndStaysUsable) {
    // 20 bytes for each of 100 million characters do not fit a 32-bit process.
    if (sizeof(void*) == 8) GTEST_SKIP() << "a 64-bit process has room for the buffer";
    std::wstring output;
    EXPECT_EQ(Convert(std::wstring(100000000, L'd'), L"UNICODE", L"TVXCODE", &output), E_FAIL);
    EXPECT_EQ(output, L"Tvx_Didazo.didazo50.1:Out of memory.");
    EXPECT_EQ(Convert(L"dp", L"TVXCODE", L"TVXCODE", &output), S_OK);
    EXPECT_EQ(output, L"dp");
}

TEST_F(Automation, ATextTooLongForTheIntSizesFailsInEitherWidth) {
    // Past 107 million characters no int size holds the 20 bytes a character
    // may need, whatever memory a 64-bit process has: the text is refused
    // whole rather than converted or compared in part, in every method.
    constexpr UINT kLength = 110000000;
    Bstr text(nullptr, kLength);
    ASSERT_NE(text.get(), nullptr);
    std::wmemset(text.get(), L'd', kLength);
    Bstr in(L"UNICODE");
    Bstr out(L"TVXCODE");
    Bstr shortText(L"dp");
    const std::wstring refusal =
        L"Tvx_Didazo.didazo50.1:110000000 characters - Text too long: at most 107373977.";
    Bstr result;
    EXPECT_EQ(object->Convert(text.get(), in.get(), out.get(), result.out()), E_FAIL);
    EXPECT_EQ(TakeErrorObject().description, refusal);
    long compared = 7;
    EXPECT_EQ(object->Compare(shortText.get(), out.get(), text.get(), in.get(), &compared), E_FAIL);
    EXPECT_EQ(TakeErrorObject().description, refusal);
    EXPECT_EQ(compared, 7);
    EXPECT_EQ(object->ConvertDate(text.get(), 1, result.out()), E_FAIL);
    EXPECT_EQ(TakeErrorObject().description, refusal);
    EXPECT_EQ(result.get(), nullptr);
    std::wstring output;
    EXPECT_EQ(Convert(L"dp", L"TVXCODE", L"TVXCODE", &output), S_OK);
    EXPECT_EQ(output, L"dp");
}

TEST_F(Automation, CompareOrdersStringsOfAnyFormats) {
    struct Case {
        const wchar_t* string1;
        const wchar_t* format1;
        const wchar_t* string2;
        const wchar_t* format2;
        long result;
    };
    const Case cases[] = {
        {L"", L"TVXCODE", L"", L"tvxcode", 0},
        {L"telugu", L"ZAVUZORU", L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41", L"UNICODE", 0},
        {L"", L"ZAVUZORU", L"telugu", L"ZAVUZORU", -1},
        {L"telugu", L"ZAVUZORU", L"telu", L"ZAVUZORU", 1},
    };
    for (const Case& c : cases) {
        Bstr string1(c.string1);
        Bstr format1(c.format1);
        Bstr string2(c.string2);
        Bstr format2(c.format2);
        long result = 7;
        EXPECT_EQ(
            object->Compare(string1.get(), format1.get(), string2.get(), format2.get(), &result),
            S_OK);
        EXPECT_EQ(result, c.result) << c.string1 << L" " << c.string2;
    }
}

TEST_F(Automation, ConvertDatePutsTheNamesIntoTeluguAndBack) {
    struct Case {
        const wchar_t* input;
        long fromEnglish;
        const wchar_t* output;
    };
    const Case cases[] = {
        {L"Monday, 5 March 2018", 1, L"sOmavAraM, 5 mArci 2018"},
        {L"10:30 PM", 1, L"10:30 aparAhna"},
        {L"AdivAraM", 0, L"SUNDAY"},
        {L"", 1, L""},
    };
    for (const Case& c : cases) {
        Bstr input(c.input);
        Bstr result;
        EXPECT_EQ(object->ConvertDate(input.get(), c.fromEnglish, result.out()), S_OK);
        EXPECT_EQ(result.str(), c.output);
    }
}

// The output buffer starts at 1024 bytes; a date text longer than that comes
// back whole, since the buffer grows first.
TEST_F(Automation, ConvertDateKeepsTextLongerThanTheFirstBuffer) {
    std::wstring text;
    std::wstring expected;
    while (text.size() < 3000) {
        text += L"10:30 ";
        expected += L"10:30 ";
    }
    text += L"MON";
    expected += L"sOmavAraM";
    Bstr date(text.data(), static_cast<UINT>(text.size()));
    Bstr result;
    ASSERT_EQ(object->ConvertDate(date.get(), 1, result.out()), S_OK);
    EXPECT_EQ(result.str(), expected);
}

TEST_F(Automation, SetPropertyStoresAnyKey) {
    Bstr key(L"SOME_KEY");
    Bstr value(L"value");
    EXPECT_EQ(object->SetProperty(key.get(), value.get()), S_OK);
    EXPECT_EQ(object->SetProperty(nullptr, nullptr), S_OK);
}

TEST_F(Automation, LateBoundCallsGoThroughTheTypeLibrary) {
    Ref<IDispatch> dispatch;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
    struct Name {
        const wchar_t* name;
        DISPID id;
    };
    for (const Name& n : {Name{L"Convert", 2}, Name{L"Compare", 3}, Name{L"ConvertDate", 4},
                          Name{L"SetProperty", 5}, Name{L"convert", 2}}) {
        LPOLESTR name = const_cast<LPOLESTR>(n.name);
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK) << n.name;
        EXPECT_EQ(id, n.id) << n.name;
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Translate");
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &unknown, 1, 0x409, &id), DISP_E_UNKNOWNNAME);

    // Arguments in reverse order: output format, input format, input.
    auto invokeConvert = [&](const wchar_t* inputFormat, VARIANT* result, EXCEPINFO* exception) {
        VARIANT arguments[3];
        for (VARIANT& argument : arguments) {
            VariantInit(&argument);
            V_VT(&argument) = VT_BSTR;
        }
        V_BSTR(&arguments[0]) = SysAllocString(L"TVXCODE");
        V_BSTR(&arguments[1]) = SysAllocString(inputFormat);
        V_BSTR(&arguments[2]) = SysAllocString(L"no");
        DISPPARAMS params = {arguments, nullptr, 3, 0};
        UINT argumentError = 0;
        const HRESULT hr = dispatch->Invoke(2, IID_NULL, 0x409, DISPATCH_METHOD, &params, result,
                                            exception, &argumentError);
        for (VARIANT& argument : arguments) VariantClear(&argument);
        return hr;
    };
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    ASSERT_EQ(invokeConvert(L"TVXCODE", &result, &exception), S_OK);
    ASSERT_EQ(V_VT(&result), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&result), L"dp");
    VariantClear(&result);

    EXPECT_EQ(invokeConvert(L"abc", &result, &exception), DISP_E_EXCEPTION);
    EXPECT_STREQ(exception.bstrDescription, L"Tvx_Didazo.didazo50.1:ABC - Invalid input format.");
    EXPECT_STREQ(exception.bstrSource, kProgId);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
}

TEST_F(Automation, TypeLibraryCarriesTheNamesAndHelpStrings) {
    Ref<ITypeInfo> info;
    UINT count = 0;
    ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(object->GetTypeInfo(0, 0x409, reinterpret_cast<ITypeInfo**>(info.out())), S_OK);
    Ref<ITypeLib> library;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(reinterpret_cast<ITypeLib**>(library.out()), &index),
              S_OK);

    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(attributes->guid == LIBID_Tvx_Didazo);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0x409u);
    // The type library describes calls of the process's own width.
    EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    library->ReleaseTLibAttr(attributes);

    auto documentation = [](ITypeInfo* type, MEMBERID member) {
        Bstr name;
        Bstr help;
        type->GetDocumentation(member, name.out(), help.out(), nullptr, nullptr);
        return name.str() + L"|" + help.str();
    };
    Bstr name;
    Bstr help;
    ASSERT_EQ(library->GetDocumentation(-1, name.out(), help.out(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.str() + L"|" + help.str(), L"Tvx_Didazo|Tvx_Didazo 5.0 Type Library");
    EXPECT_EQ(documentation(info.get(), MEMBERID_NIL), L"Ididazo50|Ididazo50 Interface");
    struct Member {
        MEMBERID id;
        const wchar_t* documentation;
    };
    for (const Member& m :
         {Member{2, L"Convert|method Convert"}, Member{3, L"Compare|method Compare"},
          Member{4, L"ConvertDate|method ConvertDate"},
          Member{5, L"SetProperty|method SetProperty"}}) {
        EXPECT_EQ(documentation(info.get(), m.id), m.documentation);
    }
    Ref<ITypeInfo> coclass;
    ASSERT_EQ(
        library->GetTypeInfoOfGuid(CLSID_didazo50, reinterpret_cast<ITypeInfo**>(coclass.out())),
        S_OK);
    EXPECT_EQ(documentation(coclass.get(), MEMBERID_NIL), L"didazo50|didazo50 Class");
}

// An aggregating object that hands its Ididazo50 requests to the inner one.
class Outer final : public IUnknown {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == IID_Ididazo50 || iid == IID_IDispatch) return inner->QueryInterface(iid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    ULONG references = 1;
    IUnknown* inner = nullptr;
};

TEST_F(Automation, CanBeAggregated) {
    object.reset();
    Outer outer;
    Ref<IUnknown> refused;
    EXPECT_EQ(CoCreateInstance(CLSID_didazo50, &outer, CLSCTX_INPROC_SERVER, IID_Ididazo50,
                               refused.out()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_didazo50, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(outer.references, 1u);
    {
        Ref<Ididazo50> inner;
        ASSERT_EQ(outer.QueryInterface(IID_Ididazo50, inner.out()), S_OK);
        // The interface counts on the outer object and leads back to it.
        EXPECT_EQ(outer.references, 2u);
        Ref<IUnknown> back;
        ASSERT_EQ(inner->QueryInterface(IID_IUnknown, back.out()), S_OK);
        EXPECT_EQ(back.get(), static_cast<IUnknown*>(&outer));
        Bstr text(L"no");
        Bstr format(L"TVXCODE");
        Bstr result;
        EXPECT_EQ(inner->Convert(text.get(), format.get(), format.get(), result.out()), S_OK);
        EXPECT_EQ(result.str(), L"dp");
    }
    EXPECT_EQ(outer.references, 1u);
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(library().DllCanUnloadNow(), S_OK);
}

TEST_F(Automation, DllCanUnloadNowOnlyWithoutObjectsOrLocks) {
    EXPECT_EQ(library().DllCanUnloadNow(), S_FALSE);
    object.reset();
    EXPECT_EQ(library().DllCanUnloadNow(), S_OK);

    Ref<IClassFactory> factory;
    ASSERT_EQ(library().DllGetClassObject(CLSID_didazo50, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(library().DllCanUnloadNow(), S_FALSE);
    Ref<Ididazo50> made;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_Ididazo50, made.out()), S_OK);
    factory.reset();
    EXPECT_EQ(library().DllCanUnloadNow(), S_FALSE);
    made.reset();
    EXPECT_EQ(library().DllCanUnloadNow(), S_OK);

    ASSERT_EQ(library().DllGetClassObject(CLSID_didazo50, IID_IClassFactory, factory.out()), S_OK);
    factory->LockServer(TRUE);
    factory.reset();
    EXPECT_EQ(library().DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(library().DllGetClassObject(CLSID_didazo50, IID_IClassFactory, factory.out()), S_OK);
    factory->LockServer(FALSE);
    factory.reset();
    EXPECT_EQ(library().DllCanUnloadNow(), S_OK);
}

TEST_F(Automation, HasNoClassObjectForOtherClasses) {
    Ref<IClassFactory> factory;
    EXPECT_EQ(library().DllGetClassObject(IID_Ididazo50, IID_IClassFactory, factory.out()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);
}

TEST_F(Automation, ErrorsOfAnUnregisteredClassSayUnknownClass) {
    object.reset();
    ASSERT_EQ(library().DllUnregisterServer(), S_OK);
    Ref<IClassFactory> factory;
    ASSERT_EQ(library().DllGetClassObject(CLSID_didazo50, IID_IClassFactory, factory.out()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_Ididazo50, object.out()), S_OK);
    std::wstring output;
    EXPECT_EQ(Convert(L"dp", L"abc", L"TVXCODE", &output), E_FAIL);
    EXPECT_EQ(output, L"Unknown class:ABC - Invalid input format.");
    EXPECT_EQ(library().DllRegisterServer(), S_OK);
}

}  // namespace
}  // namespace tvx::wintest
