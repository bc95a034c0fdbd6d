// The DLL as plain callers see it: its exports by name, the five functions of
// the C API, the named mutex and the diagnostic log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

#include "tests/windows/windows_test_support.h"

namespace tvx::wintest {
namespace {

class Exports : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(library.handle(), nullptr) << "cannot load the DLL"; }
    Library library;
};

// What the library writes to the process's standard output meanwhile.
std::string CaptureStdout(const std::function<void()>& action) {
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"tvx", 0, path);
    std::fflush(stdout);
    const int saved = _dup(1);
    const int file = _wopen(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(file, 1);
    action();
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    _close(file);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    DeleteFileW(path);
    return text;
}

std::string LogFileText() {
    PWSTR folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        path = std::wstring(folder) + L"\\Tarvex Software\\Tarvex 10\\Tarvex.log";
    }
    CoTaskMemFree(folder);
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

TEST(Module, LoadCreatesTheNamedMutexWhichOutlivesTheUnload) {
    // Steps of the probe: 1 the mutex existed before the load, 2 the load
    // failed, 3 no mutex after the load, 4 the DLL stayed loaded after
    // FreeLibrary, 5 the mutex went with the DLL.
    EXPECT_EQ(FreshProcessProbeResult(), 0);
}

TEST(Module, StartsWhenAnotherProgramHoldsTheNamedMutex) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kNamedMutex);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(RunProbe(L"--probe-existing"), 0);
    CloseHandle(mutex);
}

TEST_F(Exports, AreFoundByTheirPlainNamesOnly) {
    for (const char* name :
         {"TvxConvert", "TvxCompare", "TvxDateConvert", "TvxSetProperty", "TvxGetAppVersion",
          "DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
        EXPECT_NE(library.Find(name), nullptr) << name;
    }
    for (const char* name : {"TvxConvert@20", "_TvxConvert@20", "DllCanUnloadNow@0"}) {
        EXPECT_EQ(library.Find(name), nullptr) << name;
    }
}

TEST(ImportLibrary, LinksClientsOfThePublicHeader) {
    EXPECT_EQ(RunProgram(ProgramFolder() + L"tvx_import_check.exe", L""), 0);
}

TEST_F(Exports, GetAppVersionCopiesTheVersionAndItsTerminator) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    library.TvxGetAppVersion(buffer);
    EXPECT_STREQ(buffer,
                 sizeof(void*) == 8 ? "Tarvex_10.10.800(64bit)" : "Tarvex_10.10.800(32bit)");
    EXPECT_EQ(buffer[24], 'x');
}

struct ConvertCase {
    const char* input;
    const char* inputFormat;
    const char* outputFormat;
    int capacity;
    int result;
    const char* output;
};

TEST_F(Exports, ConvertRunsTheReaderAndTheWriter) {
    const ConvertCase cases[] = {
        {"dp", "TVXCODE", "TVXCODE", 16, 2, "dp"},
        // The TVXCODE reader folds the candra vowels into plain ones.
        {"no", "tvxcode", "TvxCode", 16, 2, "dp"},
        {"", "TVXCODE", "TVXCODE", 1, 0, ""},
        {"dpdp", "TVXCODE", "TVXCODE", 3, 2, "dp"},
        {"telugu", "ZAVUZORU", "TVXCODE", 16, 6, "\x89p\x99h|h"},
    };
    for (const ConvertCase& c : cases) {
        char output[64] = "untouched";
        EXPECT_EQ(library.TvxConvert(c.input, c.inputFormat, output, c.outputFormat, c.capacity),
                  c.result)
            << c.input;
        EXPECT_STREQ(output, c.output) << c.input;
    }
}

TEST_F(Exports, ConvertWithCapacityZeroAnswersTheSafeSize) {
    char output[4] = "abc";
    EXPECT_EQ(library.TvxConvert("0123456789", "TVXCODE", output, "TVXCODE", 0), 4296);
    EXPECT_STREQ(output, "abc");  // nothing written: the output may have no room
    EXPECT_EQ(library.TvxConvert("0123456789", "TVXCODE", output, "TVXCODE", -1), 0);
    EXPECT_STREQ(output, "abc");
}

TEST_F(Exports, InvalidFormatNamesAreReportedOnStandardOutput) {
    struct Case {
        const char* inputFormat;
        const char* outputFormat;
        const char* message;
    };
    const Case cases[] = {
        {"abc", "TVXCODE", "Invalid input format.\r"},
        {" TVXCODE", "TVXCODE", "Invalid input format.\r"},
        {"TVXCODE", "UNICODEX", "Invalid output format.\r"},
    };
    for (const Case& c : cases) {
        char output[16] = "untouched";
        int result = -1;
        const std::string printed = CaptureStdout(
            [&] { result = library.TvxConvert("dp", c.inputFormat, output, c.outputFormat, 16); });
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(output, "untouched");
        EXPECT_EQ(printed.rfind(c.message, 0), 0u) << printed;
    }
    int result = 0;
    const std::string printed =
        CaptureStdout([&] { result = library.TvxCompare("dp", "TVXCODE", "dp", "tvx"); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(printed.rfind("Invalid data format.\r", 0), 0u) << printed;
}

TEST_F(Exports, ConvertCountsWideOutputInCodeUnits) {
    wchar_t output[16] = {};
    EXPECT_EQ(library.TvxConvert("telugu", "ZAVUZORU", output, "UNICODE", 16), 6);
    EXPECT_STREQ(output, L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41");
    char back[16] = {};
    EXPECT_EQ(library.TvxConvert(output, "UNICODE", back, "ZAVUZORU", sizeof back), 6);
    EXPECT_STREQ(back, "telugu");
}

TEST_F(Exports, ForeignTextIsKeptWhenThePropertySaysSo) {
    const wchar_t mixed[] = L"\u0c06 2018 Hi \U0001F600";
    wchar_t output[32] = {};
    library.TvxConvert(mixed, "UNICODE", output, "UNICODE", 32);
    EXPECT_STREQ(output, L"\u0c06   ");
    library.TvxSetProperty("TVX_KEY_FOREIGN", "KEEP");
    EXPECT_EQ(library.TvxConvert(mixed, "UNICODE", output, "UNICODE", 32), 12);
    EXPECT_STREQ(output, mixed);
    // A cut never splits the surrogate pair.
    EXPECT_EQ(library.TvxConvert(mixed, "UNICODE", output, "UNICODE", 12), 10);
    char cells[32] = {};
    library.TvxConvert(mixed, "UNICODE", cells, "BRAILLE", sizeof cells);
    EXPECT_STREQ(cells, "> #BJAH ,HI ");
    library.TvxSetProperty("TVX_KEY_FOREIGN", "");
}

TEST_F(Exports, CompareOrdersStringsOfAnyFormats) {
    EXPECT_EQ(library.TvxCompare("", "TVXCODE", "", "tvxcode"), 0);
    EXPECT_EQ(library.TvxCompare("telugu", "ZAVUZORU", L"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41",
                                 "UNICODE"),
              0);
    EXPECT_EQ(library.TvxCompare("telu", "ZAVUZORU", "telugu", "ZAVUZORU"), -1);
}

TEST_F(Exports, DateConvertReplacesTheNames) {
    char output[64] = "xxxxxxx";
    library.TvxDateConvert("Monday, 5 March 2018", 1, output, sizeof output);
    EXPECT_STREQ(output, "sOmavAraM, 5 mArci 2018");
    library.TvxDateConvert("MONDAY", 1, output, 1);
    EXPECT_STREQ(output, "");
}

TEST_F(Exports, UnreadPropertiesLeaveConversionsAsTheyWere) {
    library.TvxSetProperty("SOME_KEY", "TRUE");
    library.TvxSetProperty("tvx_key_brl_nemeth", "TRUE");
    char output[16] = {};
    EXPECT_EQ(library.TvxConvert("no", "TVXCODE", output, "TVXCODE", sizeof output), 2);
    EXPECT_STREQ(output, "dp");
}

// A format without a reader or a writer is an internal fault: an empty result
// and a record in the log under the roaming application-data folder.
TEST_F(Exports, MissingConvertersAreRecordedInTheLog) {
    const std::string record =
        "\\[[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\] "
        "\\[tvx_didazo\\] \\[" +
        ComputerName() + "\\] \\[ERROR MSG\\] \\{ASSERT\\} tvx_didazo/tvx_didazo Ln: ";
    struct Case {
        const char* inputFormat;
        const char* outputFormat;
        const char* line;
    };
    for (const Case& c : {Case{"BRAILLE", "TVXCODE", "337"}, Case{"TVXCODE", "INSCRIPT", "377"}}) {
        char output[16] = "untouched";
        EXPECT_EQ(library.TvxConvert("dp", c.inputFormat, output, c.outputFormat, 16), 0);
        EXPECT_STREQ(output, "");
        // Text mode: the record's leading line feed reaches the file as CR LF.
        const std::regex last("\r\n" + record + c.line + " $");
        EXPECT_TRUE(std::regex_search(LogFileText(), last)) << c.inputFormat << c.outputFormat;
    }
}

}  // namespace
}  // namespace tvx::wintest
