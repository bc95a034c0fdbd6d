// Streamed and parallel conversion give exactly the bytes of one whole-text
// conversion, for every pair of formats, wherever the blocks are cut.
#include "cli/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/utf8.h"
#include "include/tvx_didazo.h"
#include "include/tvx_didazo.hpp"
#include "stream_support.h"
#include "test_support.h"
#include "tvx_didazo/tvx_didazo.h"

namespace tvx {
namespace {

namespace api = tvx_didazo;

// Text as the command line reads and writes it: UTF-8 for wide formats.
std::string External(Format format, const std::u16string& wide, const std::string& narrow) {
    return IsWideFormat(format) ? cli::EncodeUtf8(wide) : narrow;
}

// One whole-text conversion through the exported function.
std::string WholeText(Format from, const std::string& input, Format to) {
    std::u16string wide;
    cli::Utf8Error error{};
    const void* text = input.c_str();
    if (IsWideFormat(from)) {
        cli::DecodeUtf8(input, wide, error);
        text = wide.c_str();
    }
    char16_t probe[1];
    const int capacity = TvxConvert(text, FormatName(from), probe, FormatName(to), 0);
    std::vector<char16_t> out(std::size_t(capacity) + 1);
    const int length = TvxConvert(text, FormatName(from), out.data(), FormatName(to), capacity);
    if (IsWideFormat(to))
        return cli::EncodeUtf8(std::u16string_view(out.data(), std::size_t(length)));
    return std::string(reinterpret_cast<const char*>(out.data()), std::size_t(length));
}

std::string Streamed(Format from, const std::string& input, Format to, std::size_t blockBytes,
                     int jobs, const PropertyStore& properties = {}) {
    const test::StreamRun run = test::RunStream(from, input, to, blockBytes, jobs, properties);
    EXPECT_EQ(run.error, "");
    return run.output;
}

// The dictionary's first words, ten to a line, as UNICODE text.
const std::u16string& SampleText() {
    static const std::u16string text = [] {
        std::u16string joined;
        const auto words = test::LoadHunspellWords();
        for (std::size_t i = 0; i < words.size() && i < 8000; ++i) {
            joined += words[i];
            joined += (i % 10 == 9) ? u'\n' : u' ';
        }
        return joined;
    }();
    return text;
}

// The sample in a format's own external form (keyboard formats get the
// romanised text, which exercises their keys).
std::string SampleIn(Format format) {
    const auto source =
        (format == Format::TvxKbd || format == Format::Inscript) ? Format::Zavuzoru : format;
    const auto apiSource = source;
    if (IsWideFormat(source)) {
        return External(source, api::ConvertToWide(api::Format::Unicode, SampleText(), apiSource),
                        "");
    }
    return api::ConvertToNarrow(api::Format::Unicode, SampleText(), apiSource);
}

TEST(Streaming, EveryPairEqualsOneWholeTextConversion) {
    if (SampleText().empty()) GTEST_SKIP() << "hunspell-te is not installed";
    for (int i = 0; i < kFormatCount; ++i) {
        const auto from = static_cast<Format>(i);
        if (!HasReader(from)) continue;
        const std::string input = SampleIn(from);
        for (int j = 0; j < kFormatCount; ++j) {
            const auto to = static_cast<Format>(j);
            if (!HasWriter(to)) continue;
            SCOPED_TRACE(std::string(FormatName(from)) + " -> " + FormatName(to));
            const std::string whole = WholeText(from, input, to);
            EXPECT_FALSE(whole.empty());
            EXPECT_EQ(Streamed(from, input, to, 4096, 1), whole);
            EXPECT_EQ(Streamed(from, input, to, 1000, 4), whole);
        }
    }
}

// Short texts whose every allowed cut is tried: block sizes of one byte on
// put the boundary inside syllables, words, quotations and control runs.
TEST(Streaming, CutsAnywhereInsideSyllablesWordsQuotesAndControlRuns) {
    struct Case {
        Format from;
        std::string text;
    };
    const std::string controls(40, '\n');
    const Case cases[] = {
        {Format::Unicode,
         cli::EncodeUtf8(
             u"\u0c15\u0c4d\u0c37\u0c47 \u0c2e\u0c02 \u201c\u0c15\u0c32 \u0c2e\u0c41\u201d ")},
        {Format::Zavuzoru,
         "\"kShEmaM\" q kaq ka qQ \"lO\"\n\n\n" + controls + "rAmuDu \"adi\" 12.5 ~~M"},
        {Format::TvxCode,
         test::Bytes({34, 122, 100, 32, 171, 32, 122, 100, 171, 172, 32,  34,  10,  10,
                      75, 46,  76,  32, 45,  45, 75,  32,  122, 122, 122, 122, 122, 100})},
        {Format::Ansi, test::Bytes({0x22, 0x85, 0x4F, 0xB5, 0x20, 0x85, 0x86, 0x4F, 0xB5, 0x20,
                                    0x22, 0x0A, 0x4F, 0xB3, 0x20, 0x43})},
        {Format::Iso15919, cli::EncodeUtf8(u"k:ha \u0332ka \"r\u0325\u0332 a:i\" \n\n ka ")},
        {Format::TvxKbd, "kfk \"kY\"  sftfrI\n\n kfkfkfkfkfk"},
        // Found by fuzzing: characters that the reader drops between a space
        // and an accent, and a space that the reader drops.
        {Format::Zavuzoru, "ka \x8fqka ka \x8f\x8f q"},
        {Format::Iso15919Ansi, " \xdf\xd5"},
        {Format::CollCode, "\xee\x99\xa6 \xee\x99\xa6"},
    };
    PropertyStore subscript;
    subscript.Set("TVX_KEY_BRL_SUBSCRIPT", "TRUE");
    for (const auto& c : cases) {
        for (int j = 0; j < kFormatCount; ++j) {
            const auto to = static_cast<Format>(j);
            if (!HasWriter(to)) continue;
            SCOPED_TRACE(std::string(FormatName(c.from)) + " -> " + FormatName(to));
            const std::string whole = WholeText(c.from, c.text, to);
            for (std::size_t block = 1; block <= c.text.size(); ++block) {
                EXPECT_EQ(Streamed(c.from, c.text, to, block, 1), whole) << "block " << block;
            }
            EXPECT_EQ(Streamed(c.from, c.text, to, 3, 3), whole);
        }
    }
}

TEST(Streaming, BrailleQuotationsStayOpenAcrossBlocks) {
    // The quotation opens in the first line and closes in the third.
    const std::string text = "\"ka\nga\nna\" ca\n\"ta\"\n";
    const std::string whole = WholeText(Format::Zavuzoru, text, Format::Braille);
    EXPECT_NE(whole.find('8'), std::string::npos);  // 38: the opening mark
    EXPECT_NE(whole.find('0'), std::string::npos);  // 30: the closing mark
    for (int jobs : {1, 2, 5}) {
        EXPECT_EQ(Streamed(Format::Zavuzoru, text, Format::Braille, 1, jobs), whole) << jobs;
    }
}

TEST(Streaming, BadInputIsReportedWithItsOffset) {
    const std::string text = std::string(5000, 'a') + "\n" + "b\xff";
    const std::string utf8 = test::RunStream(Format::Unicode, text, Format::TvxCode, 1024, 2).error;
    EXPECT_NE(utf8.find("invalid UTF-8 at byte offset 5002"), std::string::npos) << utf8;
    const std::string nul =
        test::RunStream(Format::Zavuzoru, "ka\nga" + std::string(1, '\0'), Format::TvxCode, 2, 1)
            .error;
    EXPECT_NE(nul.find("NUL character at byte offset 5"), std::string::npos) << nul;
}

TEST(Streaming, SafeCutsFollowLineEndsAndSpacesNotBeforeAccents) {
    EXPECT_TRUE(cli::IsSafeCut(Format::Zavuzoru, "ka\nq", 3));
    EXPECT_TRUE(cli::IsSafeCut(Format::Zavuzoru, "ka ga", 3));
    EXPECT_FALSE(cli::IsSafeCut(Format::Zavuzoru, "ka qa", 3));  // q is an accent
    EXPECT_FALSE(cli::IsSafeCut(Format::Zavuzoru, "kaga", 2));
    EXPECT_FALSE(cli::IsSafeCut(Format::Zavuzoru, "ka \x8fq", 3));  // 0x8F is dropped
    EXPECT_FALSE(cli::IsSafeCut(Format::CollCode, "\xee\x99\xa6 \xee\x99\xa6", 4));
    EXPECT_TRUE(cli::IsSafeCut(Format::CollCode, "\xee\x99\xa6\n\xee\x99\xa6", 4));
    EXPECT_FALSE(cli::IsSafeCut(Format::TvxCode, test::Bytes({122, 32, 171}), 2));
    EXPECT_TRUE(cli::IsSafeCut(Format::Unicode, "a b", 2));
    EXPECT_FALSE(cli::IsSafeCut(Format::Unicode, "a ", 2));  // the next byte decides
}

TEST(CxxApi, EqualsTheExportedFunctionsForEveryPair) {
    if (SampleText().empty()) GTEST_SKIP() << "hunspell-te is not installed";
    for (int i = 0; i < kFormatCount; ++i) {
        const auto from = static_cast<Format>(i);
        if (!HasReader(from)) continue;
        const std::string external = SampleIn(from);
        const std::string line = external.substr(0, external.find('\n', 2000));
        for (int j = 0; j < kFormatCount; ++j) {
            const auto to = static_cast<Format>(j);
            if (!HasWriter(to)) continue;
            SCOPED_TRACE(std::string(FormatName(from)) + " -> " + FormatName(to));
            const auto apiFrom = from;
            const auto apiTo = to;
            std::string viaApi;
            if (IsWideFormat(from)) {
                std::u16string wide;
                cli::Utf8Error error{};
                cli::DecodeUtf8(line, wide, error);
                viaApi = IsWideFormat(to)
                             ? cli::EncodeUtf8(api::ConvertToWide(apiFrom, wide, apiTo))
                             : api::ConvertToNarrow(apiFrom, wide, apiTo);
            } else {
                viaApi = IsWideFormat(to)
                             ? cli::EncodeUtf8(api::ConvertToWide(apiFrom, line, apiTo))
                             : api::ConvertToNarrow(apiFrom, line, apiTo);
            }
            EXPECT_EQ(viaApi, WholeText(from, line, to));
        }
    }
}

TEST(CxxApi, PropertiesArePerCallAndCompareAndDatesMatch) {
    api::Properties nemeth;
    nemeth.Set("TVX_KEY_BRL_NEMETH", "true");
    const api::Converter braille(api::Format::Zavuzoru, api::Format::Braille, nemeth);
    EXPECT_EQ(braille.ToNarrow("12"), "#12");
    EXPECT_EQ(api::ConvertToNarrow(api::Format::Zavuzoru, "12", api::Format::Braille), "#AB");
    EXPECT_EQ(nemeth.Get("TVX_KEY_BRL_NEMETH"), "true");
    EXPECT_FALSE(nemeth.Get("TVX_KEY_BRL_SUBSCRIPT").has_value());

    const std::u16string a = u"\u0c05\u0c2e\u0c4d\u0c2e";
    const std::u16string b = u"\u0c06\u0c35\u0c41";
    EXPECT_EQ(api::Compare(a, api::Format::Unicode, b, api::Format::Unicode),
              TvxCompare(a.c_str(), "UNICODE", b.c_str(), "UNICODE"));
    EXPECT_EQ(api::Compare("telugu", api::Format::Zavuzoru, u"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41",
                           api::Format::Unicode),
              0);
    char date[64];
    TvxDateConvert("Monday, 5 March 2018", 1, date, sizeof date);
    EXPECT_EQ(api::ConvertDateNames("Monday, 5 March 2018", true), date);
    EXPECT_EQ(api::ConvertDateNames("sOmavAraM", false), "MONDAY");
}

TEST(CxxApi, RefusesWhatItCannotDo) {
    EXPECT_THROW(api::Converter(api::Format::Braille, api::Format::Unicode), std::invalid_argument);
    EXPECT_THROW(api::Converter(api::Format::Unicode, api::Format::Inscript),
                 std::invalid_argument);
    const api::Converter toUnicode(api::Format::Zavuzoru, api::Format::Unicode);
    EXPECT_THROW(toUnicode.ToNarrow("ka"), std::invalid_argument);  // UNICODE output is wide
    EXPECT_THROW(toUnicode.ToWide(u"ka"), std::invalid_argument);   // ZAVUZORU input is narrow
    EXPECT_THROW(toUnicode.ToWide(std::string_view("k\0a", 3)), std::invalid_argument);
    EXPECT_EQ(toUnicode.ToWide("telugu"), u"\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41");
    EXPECT_EQ(api::ParseFormat("iso15919_ansi"), api::Format::Iso15919Ansi);
    EXPECT_FALSE(api::ParseFormat(" UNICODE").has_value());
}

}  // namespace
}  // namespace tvx
