#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "common/utf8.h"
#include "include/tvx_didazo.h"
#include "log_support.h"
#include "test_support.h"

namespace tvx {
namespace {

using test::RunCli;

TEST(Cli, ListsTheTenFormats) {
    const auto result = RunCli("formats");
    EXPECT_EQ(result.status, 0);
    for (const char* line :
         {"ZAVUZORU        narrow  yes  yes", "TVXKBD          narrow  yes  no",
          "UNICODE         wide    yes  yes", "BRAILLE         narrow  no   yes"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line;
    }
}

TEST(Cli, VersionAndHelp) {
    EXPECT_EQ(RunCli("version").out, "Tarvex_10.10.800(64bit)\n");
    for (const char* command :
         {"--help", "convert --help", "compare --help", "sort --help", "date --help"}) {
        const auto result = RunCli(command);
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_NE(result.out.find("usage: tvx"), std::string::npos) << command;
    }
}

TEST(Cli, ConvertsStandardInputAndFiles) {
    const std::string pivot = test::Bytes({122, 100, 170, 10});
    auto result = RunCli("convert --from tvxcode --to TVXCODE", pivot);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, test::Bytes({122, 100, 10}));
    const std::string path = test::TempPath("cli-input.bin");
    test::WriteFile(path, pivot);
    result = RunCli("convert --from=TVXCODE --to=tvxcode " + path);
    EXPECT_EQ(result.out, test::Bytes({122, 100, 10}));
    std::remove(path.c_str());
}

TEST(Cli, RefusesWhatItCannotDo) {
    struct Case {
        const char* args;
        std::string input;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"convert --from bogus --to TVXCODE", "", 1, "BOGUS - Invalid input format."},
        {"convert --from TVXCODE --to nope", "", 1, "NOPE - Invalid output format."},
        {"convert --from BRAILLE --to UNICODE", "", 1, "BRAILLE is an output format only"},
        {"convert --from UNICODE --to INSCRIPT", "", 1, "INSCRIPT is an input format only"},
        {"convert --from UNICODE --to TVXCODE", "ab\xe0\xb0", 1, "invalid UTF-8 at byte offset 2"},
        {"convert --from UNICODE --to TVXCODE", "\xed\xa0\x80", 1,
         "invalid UTF-8 at byte offset 0"},
        {"convert --from UNICODE --to TVXCODE", "\xc0\xaf", 1, "invalid UTF-8 at byte offset 0"},
        {"convert --from ISO15919 --to UNICODE", "ok\xf4\x90\x80\x80", 1,
         "invalid UTF-8 at byte offset 2"},
        {"sort --format UNICODE",
         "a\n\xc0\xaf"
         "c\n",
         1, "standard input, line 2: invalid UTF-8 at byte offset 0"},
        {"compare \"$(printf '\\377')\" b", "", 1, "A: invalid UTF-8 at byte offset 0"},
        {"compare --format2 ISO15919 a \"$(printf 'x\\300\\257')\"", "", 1,
         "B: invalid UTF-8 at byte offset 1"},
        {"convert --from TVXCODE --to TVXCODE", std::string("ab\0c", 4), 1,
         "NUL character at byte offset 2"},
        {"convert --from UNICODE --to ZAVUZORU", std::string("\xe0\xb0\x95\0", 4), 1,
         "NUL character at byte offset 3"},
        {"sort --format TVXCODE", std::string("a\nb\0c\n", 6), 1,
         "standard input, line 2: NUL character at byte offset 1"},
        {"convert --from TVXCODE --to TVXCODE /nonexistent/file", "", 1,
         "cannot open /nonexistent/file: No such file or directory"},
        {"sort --format TVXCODE /nonexistent/file", "", 1, "cannot open /nonexistent/file"},
        {"convert --from TVXCODE --to TVXCODE /tmp", "", 1, "cannot read /tmp: Is a directory"},
        {"sort --format TVXCODE /tmp", "", 1, "cannot read /tmp: Is a directory"},
        // A file that opens but cannot be read, whoever runs the test.
        {"convert --from TVXCODE --to TVXCODE /proc/self/mem", "", 1,
         "cannot read /proc/self/mem: Input/output error"},
        {"sort --format ZAVUZORU /proc/self/mem", "", 1, "cannot read /proc/self/mem"},
        {"convert --from TVXCODE", "", 2, "needs --from FORMAT and --to FORMAT"},
        {"frobnicate", "", 2, "unknown command"},
        {"-P NOEQUALS formats", "", 2, "-P needs KEY=VALUE"},
        {"compare onlyone", "", 2, "two strings"},
    };
    for (const auto& c : cases) {
        const auto result = RunCli(c.args, c.input);
        EXPECT_EQ(result.status, c.status) << c.args;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.args << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.args;
    }
}

TEST(Cli, AFileWithoutReadPermissionIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads through file modes";
    const std::string path = test::TempPath("cli-unreadable.txt");
    test::WriteFile(path, "ka");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const auto result = RunCli("convert --from ZAVUZORU --to UNICODE " + path);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot open " + path + ": Permission denied"), std::string::npos)
        << result.err;
    std::remove(path.c_str());
}

// The whole file is checked before anything is written, wherever the NUL
// stands; from a pipe the blocks before it are out already, and the exit
// status and the message tell.
TEST(Cli, ANulCharacterIsRefusedWithItsOffset) {
    const std::string lines = [] {
        std::string text;
        for (int i = 0; i < 500000; ++i) text += test::Bytes({122, 100, 32, 122, 100, 10});
        return text;
    }();
    const std::string input = lines + std::string("z\0d\n", 4);
    const std::string path = test::TempPath("cli-nul.bin");
    test::WriteFile(path, input);
    const struct {
        const char* how;
        std::string args;
        bool piped;
        const char* name;
    } cases[] = {
        {"file", "convert --from TVXCODE --to TVXCODE " + path, false, path.c_str()},
        {"redirected file", "convert --from TVXCODE --to TVXCODE", false, "standard input"},
        {"pipe", "convert --from TVXCODE --to TVXCODE", true, "standard input"},
    };
    for (const auto& c : cases) {
        const auto result = RunCli(c.args, input, "", c.piped);
        EXPECT_EQ(result.status, 1) << c.how;
        EXPECT_NE(result.err.find(std::string(c.name) + ": NUL character at byte offset " +
                                  std::to_string(lines.size() + 1)),
                  std::string::npos)
            << c.how << ": " << result.err;
        if (!c.piped) {
            EXPECT_EQ(result.out, "") << c.how;
        }
        EXPECT_TRUE(lines.compare(0, result.out.size(), result.out) == 0) << c.how;
    }
    std::remove(path.c_str());
}

// Output that cannot be written, to a full disk or a closed standard output,
// is an error for every command, never a short file with success.
TEST(Cli, OutputThatCannotBeWrittenIsAnError) {
    std::string big;
    for (int i = 0; i < 100000; ++i) big += "kathalu rAmuDu\n";
    const struct {
        const char* args;
        std::string input;
    } commands[] = {
        {"convert --from TVXCODE --to TVXCODE", test::Bytes({122, 100})},
        {"convert -j 4 --block-size 4096 --from ZAVUZORU --to UNICODE", big},
        {"compare a b", ""},
        {"sort --format ZAVUZORU", "ka\nga\n"},
        {"date Monday", ""},
        {"formats", ""},
        {"version", ""},
        {"--help", ""},
        {"convert --help", ""},
    };
    for (const std::string& target : {std::string("/dev/full"), test::kClosedOutput}) {
        for (const auto& c : commands) {
            const auto result = RunCli(c.args, c.input, target);
            EXPECT_EQ(result.status, 1) << c.args << " > " << target;
            EXPECT_NE(result.err.find("tvx: cannot write standard output: "), std::string::npos)
                << c.args << " > " << target << ": " << result.err;
        }
    }
}

// With standard output closed, the next file opened would take its number:
// the result of a comparison that writes a log record must not end up in
// the log.
TEST(Cli, ClosedOutputNeverReachesTheLog) {
    test::ScopedLogFolder log;
    const auto result = RunCli("compare --format1 INSCRIPT a b", "", test::kClosedOutput);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write standard output: Bad file descriptor"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(log.HasAssert("tvx_didazo/tvx_didazo", 475));
    const std::string text = log.Contents();
    EXPECT_EQ(text.substr(text.rfind("Ln: ")), "Ln: 475 ") << text;
}

// Writes `unit` `count` times and a line end, in pieces, to keep memory small.
void WriteRepeated(const std::string& path, const std::string& unit, std::size_t count) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string piece;
    for (int i = 0; i < 4096; ++i) piece += unit;
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 4096);
        std::fwrite(piece.data(), 1, n * unit.size(), file);
        left -= n;
    }
    std::fputc('\n', file);
    std::fclose(file);
}

// Whether the file holds exactly `unit` `count` times and a line end.
bool HoldsRepeated(const std::string& path, const std::string& unit, std::size_t count) {
    if (std::filesystem::file_size(path) != unit.size() * count + 1) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string chunk(unit.size() * 4096, '\0');
    bool same = true;
    for (std::size_t left = count; left > 0 && same;) {
        const std::size_t n = std::min<std::size_t>(left, 4096);
        same = std::fread(chunk.data(), 1, n * unit.size(), file) == n * unit.size();
        for (std::size_t i = 0; same && i < n; ++i) {
            same = chunk.compare(i * unit.size(), unit.size(), unit) == 0;
        }
        left -= n;
    }
    same = same && std::fgetc(file) == '\n';
    std::fclose(file);
    return same;
}

// The unit as the library converts it: the expected piece of the output.
std::string ConvertedUnit(const std::string& unit, const char* from, const char* to) {
    std::u16string wide = test::Utf8ToUtf16(unit);
    const bool wideIn = std::string(from) == "UNICODE";
    const void* text = wideIn ? static_cast<const void*>(wide.c_str()) : unit.c_str();
    char16_t out[256];
    const int length = TvxConvert(text, from, out, to, 256);
    if (std::string(to) == "UNICODE") return EncodeUtf8(std::u16string_view(out, length));
    return std::string(reinterpret_cast<const char*>(out), std::size_t(length));
}

// A line of 100 MB, of words or of one single word, converts whole; in
// UTF-8, a line longer than the whole-file check's 16 MiB window is no
// longer refused as invalid. The three run side by side.
TEST(Cli, AHundredMegabyteLineConverts) {
    struct Case {
        const char* options;
        const char* from;
        const char* to;
        std::string unit;
    };
    const Case cases[] = {
        {"-j 4", "ZAVUZORU", "UNICODE", "kathalu "},
        {"-j 4", "UNICODE", "ZAVUZORU", "\u0c15\u0c25\u0c32\u0c41 "},
        {"", "TVXCODE", "TVXCODE", test::Bytes({122, 100})},
    };
    std::vector<std::thread> runs;
    std::vector<test::CliResult> results(std::size(cases));
    std::vector<char> held(std::size(cases));  // not vector<bool>: one byte per thread
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        runs.emplace_back([&, i] {
            const Case& c = cases[i];
            const std::string input = test::TempPath("cli-long-line-" + std::to_string(i) + ".txt");
            const std::string output = input + ".out";
            const std::size_t count = (std::size_t(100) << 20) / c.unit.size();
            WriteRepeated(input, c.unit, count);
            results[i] = RunCli(std::string("convert ") + c.options + " --from " + c.from +
                                    " --to " + c.to + " " + input,
                                "", output);
            held[i] = HoldsRepeated(output, ConvertedUnit(c.unit, c.from, c.to), count);
            std::remove(input.c_str());
            std::remove(output.c_str());
        });
    }
    for (auto& run : runs) run.join();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i].status, 0) << cases[i].from << ": " << results[i].err;
        EXPECT_TRUE(held[i]) << cases[i].from << " -> " << cases[i].to;
    }
}

TEST(Cli, CompareSortDateAndProperties) {
    struct Case {
        const char* args;
        std::string input;
        std::string out;
    };
    const Case cases[] = {
        {"compare \u0c05\u0c2e\u0c4d\u0c2e \u0c06\u0c35\u0c41", "", "-1\n"},
        {"compare --format1 ZAVUZORU --format2 UNICODE telugu "
         "\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41",
         "", "0\n"},
        {"compare --format1 TVXKBD --format2 ZAVUZORU ka ka", "", "-1\n"},
        {"date 'Monday, 5 March 2018 10:30 PM'", "", "sOmavAraM, 5 mArci 2018 10:30 aparAhna\n"},
        {"date --to-english 'AdivAraM, mE'", "", "SUNDAY, MAY\n"},
        {"sort --format ZAVUZORU", "gu\nka\naa\nkx\na\nk\n", "a\naa\nkx\nk\nka\ngu\n"},
        {"-P TVX_KEY_BRL_NEMETH=TRUE convert --from ZAVUZORU --to BRAILLE", "12", "#12"},
        {"convert --from ZAVUZORU --to BRAILLE", "12", "#AB"},
        {"-PTVX_KEY_LANGUAGE=marathi convert --from INSCRIPT --to TVXCODE", "!", "d"},
        {"convert --from INSCRIPT --to TVXCODE", "!", "p"},
        {"convert --from TVXKBD --to UNICODE", "kfk", "\u0c15\u0c4d\u0c15"},
        {"convert --from ZAVUZORU --to UNICODE", "telugu\n",
         "\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41\n"},
    };
    for (const auto& c : cases) {
        // Telugu in the literals is UTF-8, as the shell passes it.
        const auto result = RunCli(c.args, c.input);
        EXPECT_EQ(result.status, 0) << c.args << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.args;
    }
}

TEST(Utf8, RoundTripsAndRejectsMalformedInput) {
    std::u16string wide;
    Utf8Error error{};
    ASSERT_TRUE(DecodeUtf8("a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80", wide, error));
    EXPECT_EQ(wide, u"a\u00e9\u0c15\U0001F600");
    EXPECT_EQ(EncodeUtf8(wide), "a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80");
    const struct {
        const char* text;
        std::size_t offset;
    } bad[] = {{"\x80", 0},     {"a\xc0\xaf", 1}, {"ab\xe0\x80\x80", 2}, {"\xf4\x90\x80\x80", 0},
               {"\xe0\xb0", 0}, {"x\xff", 1}};
    for (const auto& c : bad) {
        EXPECT_FALSE(DecodeUtf8(c.text, wide, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
    }
    std::size_t unpaired = 0;
    EXPECT_EQ(EncodeUtf8(u"\xd800x", &unpaired), "\xef\xbf\xbdx");
    EXPECT_EQ(unpaired, 1u);
}

}  // namespace
}  // namespace tvx
