#include <gtest/gtest.h>

#include <string>

#include "cli/utf8.h"
#include "cli_support.h"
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
    const std::string path = "/tmp/tvx-cli-input.bin";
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
        {"convert --from TVXCODE --to TVXCODE", std::string("ab\0c", 4), 1,
         "NUL character at byte offset 2"},
        {"convert --from TVXCODE --to TVXCODE /nonexistent/file", "", 1, "cannot open"},
        {"convert --from TVXCODE --to TVXCODE /tmp", "", 1, "cannot read /tmp"},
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

TEST(Cli, FullOutputIsAnErrorNotAShortFile) {
    const auto result =
        RunCli("convert --from TVXCODE --to TVXCODE", test::Bytes({122, 100}), "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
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
    cli::Utf8Error error{};
    ASSERT_TRUE(cli::DecodeUtf8("a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80", wide, error));
    EXPECT_EQ(wide, u"a\u00e9\u0c15\U0001F600");
    EXPECT_EQ(cli::EncodeUtf8(wide), "a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80");
    const struct {
        const char* text;
        std::size_t offset;
    } bad[] = {{"\x80", 0},     {"a\xc0\xaf", 1}, {"ab\xe0\x80\x80", 2}, {"\xf4\x90\x80\x80", 0},
               {"\xe0\xb0", 0}, {"x\xff", 1}};
    for (const auto& c : bad) {
        EXPECT_FALSE(cli::DecodeUtf8(c.text, wide, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
    }
    std::size_t unpaired = 0;
    EXPECT_EQ(cli::EncodeUtf8(u"\xd800x", &unpaired), "\xef\xbf\xbdx");
    EXPECT_EQ(unpaired, 1u);
}

}  // namespace
}  // namespace tvx
