#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/tvx_didazo.hpp"

namespace {

namespace td = tvx_didazo;

const td::KeyChartEntry* Find(const std::vector<td::KeyChartEntry>& chart, const std::string& keys,
                              const std::string& category) {
    for (const auto& entry : chart) {
        if (entry.keys == keys && entry.category == category) return &entry;
    }
    return nullptr;
}

struct ChartCase {
    td::Format format;
    const char* keys;
    const char* category;
    std::u16string text;
};

const ChartCase kChartCases[] = {
    // Every spelling of a sound is there, the alternatives included.
    {td::Format::Zavuzoru, "A", "vowel", u"\u0c06"},
    {td::Format::Zavuzoru, "aa", "vowel", u"\u0c06"},
    {td::Format::Zavuzoru, "kA", "vowel sign", u"\u0c15\u0c3e"},
    {td::Format::Zavuzoru, "kh", "consonant", u"\u0c16\u0c4d"},
    {td::Format::Zavuzoru, "Sh", "consonant", u"\u0c37\u0c4d"},
    {td::Format::Zavuzoru, "M", "sign", u"\u0c02"},
    {td::Format::Zavuzoru, "Rs", "sign", u"\u20b9"},
    {td::Format::Zavuzoru, "7", "digit", u"\u0c6d"},
    // A keyboard consonant carries its vowel; the virama key takes it away.
    {td::Format::TvxKbd, "k", "consonant", u"\u0c15"},
    {td::Format::TvxKbd, "kf", "virama", u"\u0c15\u0c4d"},
    {td::Format::TvxKbd, "Y", "vowel", u"\u0c10"},
    {td::Format::TvxKbd, "kY", "vowel sign", u"\u0c15\u0c48"},
    {td::Format::TvxKbd, "X", "consonant", u"\u0c37"},
    {td::Format::Inscript, "k", "consonant", u"\u0c15"},
    {td::Format::Inscript, "kd", "virama", u"\u0c15\u0c4d"},
    {td::Format::Inscript, "E", "vowel", u"\u0c06"},
    {td::Format::Inscript, "ke", "vowel sign", u"\u0c15\u0c3e"},
    {td::Format::Inscript, "b", "consonant", u"\u0c35"},
    {td::Format::Inscript, "x", "sign", u"\u0c02"},
};

TEST(KeyChart, GivesWhatTheKeysConvertTo) {
    for (const ChartCase& c : kChartCases) {
        SCOPED_TRACE(std::string(td::FormatName(c.format)) + " " + c.keys);
        const auto chart = td::KeyChart(c.format);
        const td::KeyChartEntry* entry = Find(chart, c.keys, c.category);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text, c.text);
    }
}

TEST(KeyChart, EveryEntryIsOneConversionOfItsKeys) {
    for (td::Format format : {td::Format::Zavuzoru, td::Format::TvxKbd, td::Format::Inscript}) {
        SCOPED_TRACE(td::FormatName(format));
        std::set<std::string> seen;
        for (const auto& entry : td::KeyChart(format)) {
            EXPECT_FALSE(entry.keys.empty());
            EXPECT_TRUE(seen.insert(entry.category + " " + entry.keys).second)
                << "listed twice: " << entry.keys;
            EXPECT_EQ(entry.text, td::ConvertToWide(format, entry.keys, td::Format::Unicode));
        }
    }
}

TEST(KeyChart, FollowsTheInscriptLanguage) {
    td::Properties bengali;
    bengali.Set("TVX_KEY_LANGUAGE", "bengali");
    const auto chart = td::KeyChart(td::Format::Inscript, bengali);
    const td::KeyChartEntry* entry = Find(chart, "b", "consonant");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text, u"\u0c2c");
}

TEST(KeyChart, RefusesFormatsNotTypedWithKeys) {
    for (td::Format format : {td::Format::Unicode, td::Format::TvxCode, td::Format::Braille}) {
        EXPECT_THROW(td::KeyChart(format), std::invalid_argument) << td::FormatName(format);
    }
}

}  // namespace
