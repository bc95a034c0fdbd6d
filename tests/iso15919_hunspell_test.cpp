// Real Telugu text: every word of the hunspell-te dictionary goes from
// "UNICODE" to each ISO 15919 format and back through TvxConvert.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/test_support.h"
#include "tests/transliteration_test_support.h"

namespace tvx {
namespace {

using test::Bytes;
using test::Convert;

std::u16string RoundTrip(const std::u16string& word, const char* format) {
    if (std::string(format) == "ISO15919") {
        const auto text = Convert<std::u16string>(word.c_str(), "UNICODE", format);
        return Convert<std::u16string>(text.c_str(), format, "UNICODE");
    }
    const auto text = Convert<std::string>(word.c_str(), "UNICODE", format);
    return Convert<std::u16string>(text.c_str(), format, "UNICODE");
}

// "ISO15919_ANSI" spells the rupee sign "rs", and its reader takes every
// "rs" for the sign, so the scheme cannot carry a dead RA before SA (common
// in loan words): the pair comes back as the rupee sign. The reading must be
// exactly the word's codes with each RA SA replaced by RUPEE.
bool HasDeadRaBeforeSa(const std::string& codes) {
    return codes.find(Bytes({RA, SA})) != std::string::npos;
}

// Copied piece by piece into a new string: GCC 12 at -O3 reports a false
// overlap (-Wrestrict) in std::string::replace here.
std::string WithRupeeForRaSa(const std::string& codes) {
    const std::string raSa = Bytes({RA, SA});
    std::string result;
    std::size_t from = 0;
    for (auto at = codes.find(raSa); at != std::string::npos; at = codes.find(raSa, from)) {
        result.append(codes, from, at - from);
        result.push_back(static_cast<char>(RUPEE));
        from = at + raSa.size();
    }
    result.append(codes, from);
    return result;
}

TEST(Iso15919Hunspell, EveryWordComesBackFromBothFormats) {
    const auto words = test::LoadHunspellWords();
    if (words.empty()) GTEST_SKIP() << "hunspell-te is not installed";
    int notCarriedByUnicode = 0;
    int isoChanged = 0;
    int rsAsRupee = 0;
    int ansiChanged = 0;
    for (const auto& word : words) {
        // A few dictionary entries are not well-formed Telugu (two vowel signs
        // on one consonant, a virama after a vowel sign): the pivot code has no
        // place for them, so "UNICODE" to "UNICODE" already changes them. Such
        // a word must come back as that reading.
        const auto expected = Convert<std::u16string>(word.c_str(), "UNICODE", "UNICODE");
        if (expected != word) ++notCarriedByUnicode;

        if (RoundTrip(word, "ISO15919") != expected) {
            ++isoChanged;
            ADD_FAILURE() << "ISO15919: " << ::testing::PrintToString(word);
        }

        const auto codes = Convert<std::string>(word.c_str(), "UNICODE", "TVXCODE");
        if (HasDeadRaBeforeSa(codes)) {
            ++rsAsRupee;
            const auto text = Convert<std::string>(word.c_str(), "UNICODE", "ISO15919_ANSI");
            EXPECT_EQ(Convert<std::string>(text.c_str(), "ISO15919_ANSI", "TVXCODE"),
                      WithRupeeForRaSa(codes))
                << ::testing::PrintToString(word);
        } else if (RoundTrip(word, "ISO15919_ANSI") != expected) {
            ++ansiChanged;
            ADD_FAILURE() << "ISO15919_ANSI: " << ::testing::PrintToString(word);
        }
    }
    std::cout << words.size() << " words; " << notCarriedByUnicode
              << " not carried by UNICODE itself; ISO15919 changed " << isoChanged
              << "; ISO15919_ANSI changed " << ansiChanged << ", and " << rsAsRupee
              << " with RA SA read as the rupee sign\n";
    EXPECT_EQ(isoChanged, 0);
    EXPECT_EQ(ansiChanged, 0);
}

}  // namespace
}  // namespace tvx
