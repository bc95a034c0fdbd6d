// The compiled look-ups and the fused reader steps against their references:
// the ordered-array scan and the step that probes the group tables in turn.
// They must give the same row, the same output and the same length for every
// input; here over random tables, every short string of the units that
// matter, and every word of the hunspell-te dictionary.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/conversion.h"
#include "common/tvxcode.h"
#include "common/utf8.h"
#include "include/tvx_didazo.hpp"
#include "tests/test_support.h"
#include "tvx_didazo/tvx_didazo.h"

namespace tvx {
namespace {

template <class Unit>
std::basic_string<Unit> RandomString(std::mt19937& random, const std::vector<Unit>& alphabet,
                                     int maxLength) {
    std::basic_string<Unit> text(std::size_t(1 + random() % unsigned(maxLength)), Unit{});
    for (Unit& unit : text) unit = alphabet[random() % alphabet.size()];
    return text;
}

// Tables of random rows, added in every mode, and inputs made of the same few
// units, so that buckets fill past the size at which they are compiled and
// most inputs start a row or almost do.
template <class From, class To>
void CheckRandomTables(const std::vector<From>& alphabet) {
    std::mt19937 random(20261224);
    const std::vector<To> values = {To('a'), To('b'), To('c')};
    for (int round = 0; round < 200; ++round) {
        OrderedArray<From, To> array;
        std::vector<std::basic_string<From>> keys;
        const int rows = 1 + int(random() % 60);
        for (int i = 0; i < rows; ++i) {
            keys.push_back(RandomString(random, alphabet, 4));
            array.Insert(keys.back(), RandomString(random, values, 3), int(random() % 3));
        }
        const OrderedArray<From, To> copy(array);  // rebuilt from the stored rows
        auto check = [&](const std::basic_string<From>& input) {
            ASSERT_EQ(array.Find(input.c_str()), array.FindReference(input.c_str()))
                << "round " << round;
            ASSERT_EQ(copy.Find(input.c_str()), copy.FindReference(input.c_str()))
                << "round " << round;
        };
        for (int i = 0; i < 300; ++i) check(RandomString(random, alphabet, 6));
        for (const auto& key : keys) {
            for (From next : alphabet) check(key + next);
            check(key);
            check(key.substr(0, key.size() - 1));
        }
    }
}

TEST(CompiledLookup, OrderedArraysFindTheRowsOfTheScan) {
    CheckRandomTables<unsigned char, char16_t>({1, 2, 3, 0x41, 0x42, 0xC1, 0xFF});
    CheckRandomTables<unsigned char, unsigned char>({7, 8, 9});
    CheckRandomTables<char16_t, unsigned char>({0x15, 0x115, 0xC15, 0xC3F, 0xC4D, u'a'});
}

std::u16string Joined(const std::vector<std::u16string>& words) {
    std::u16string text;
    for (const auto& word : words) {
        text += word;
        text += u' ';
    }
    return text;
}

// The UNICODE reader's fused step and the reference step, at one place.
void CheckUnicodeStep(const std::u16string& text, std::size_t at) {
    const TvxCode_UNICODE& reader = Module().unicode;
    Piece<unsigned char> compiled;
    Piece<unsigned char> reference;
    const int consumed = reader.ReadUnit(text.c_str() + at, compiled);
    const int referenceConsumed = reader.ReadUnitReference(text.c_str() + at, reference);
    ASSERT_EQ(consumed, referenceConsumed) << "at " << at;
    ASSERT_EQ(compiled.view(), reference.view()) << "at " << at;
    ASSERT_EQ(compiled.dropped(), reference.dropped()) << "at " << at;
}

TEST(CompiledLookup, UnicodeReaderStepsMatchTheReference) {
    // ASCII, the Telugu block, the joiners, the quotation marks and a unit
    // whose low byte is a Telugu letter's.
    std::vector<char16_t> units;
    for (char16_t unit = 1; unit < 0x80; ++unit) units.push_back(unit);
    for (char16_t unit = 0x0C00; unit < 0x0C80; ++unit) units.push_back(unit);
    for (char16_t unit : {u'\u200c', u'\u200d', u'\u2018', u'\u201c', u'\u20b9', u'\u0115'})
        units.push_back(unit);
    const std::vector<char16_t> thirds = {u'\u0c15', u'\u0c05', u'\u0c3f', u'\u0c4d',
                                          u'\u0c55', u'\u0c56', u' ',      u'\u200c'};
    for (char16_t first : units) {
        for (char16_t second : units) {
            for (char16_t third : thirds) CheckUnicodeStep({first, second, third}, 0);
            CheckUnicodeStep({first, second}, 0);
        }
        CheckUnicodeStep({first}, 0);
    }
    const std::u16string text = Joined(test::LoadHunspellWords());
    ASSERT_FALSE(text.empty()) << "hunspell-te (scripts/install-deps test) is missing";
    for (std::size_t at = 0; at < text.size(); ++at) CheckUnicodeStep(text, at);
}

// Whether UTF-16 text has no lone surrogate (so that it has a UTF-8 form).
bool IsWellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex;
}

// What a reading gave: the TVXCODE, the units consumed and the foreign
// characters (offset, units), for comparing two readings.
struct Reading {
    std::basic_string<unsigned char> code;
    long long consumed = 0;
    std::vector<std::pair<int, std::u16string>> foreign;
    bool operator==(const Reading&) const = default;
};

Reading Collect(const std::vector<unsigned char>& out, long long consumed,
                const ForeignText* foreign) {
    Reading reading;
    reading.code = out.empty() ? std::basic_string<unsigned char>() : out.data();
    reading.consumed = consumed;
    if (foreign) {
        for (const ForeignChar& c : foreign->chars())
            reading.foreign.emplace_back(c.offset, std::u16string(foreign->Text(c)));
    }
    return reading;
}

// The fused loops against the driver loop over the reference step, for the
// whole output room and for rooms that end the output early.
void CheckUnicodeReading(const std::u16string& text) {
    const TvxCode_UNICODE& reader = Module().unicode;
    const int n = static_cast<int>(text.size());
    std::string utf8;
    const bool encodable = IsWellFormed(text);
    if (encodable) utf8 = EncodeUtf8(text);
    for (const int capacity : {ScratchSize(n), 1, 2, 7, 100, n / 2 + 1}) {
        for (const bool keep : {false, true}) {
            const auto read = [&](auto&& how) {
                std::vector<unsigned char> out(std::size_t(capacity), 0xAA);
                ForeignText foreign;
                const long long consumed = how(out.data(), keep ? &foreign : nullptr);
                return Collect(out, consumed, keep ? &foreign : nullptr);
            };
            const Reading reference = read([&](unsigned char* out, ForeignText* foreign) {
                return reader.ReadTextReference(text.c_str(), n, out, capacity, foreign);
            });
            const Reading fused = read([&](unsigned char* out, ForeignText* foreign) {
                return reader.ReadText(text.c_str(), n, out, capacity, foreign);
            });
            ASSERT_EQ(fused, reference) << "capacity " << capacity << ", keep " << keep;
            if (!encodable) continue;
            const Reading fromUtf8 = read([&](unsigned char* out, ForeignText* foreign) {
                return reader.ReadUtf8(utf8, out, capacity, foreign);
            });
            ASSERT_EQ(fromUtf8, reference) << "UTF-8, capacity " << capacity << ", keep " << keep;
        }
    }
}

TEST(CompiledLookup, UnicodeReaderLoopsMatchTheReference) {
    // Every pair of the units that matter, then each with the units that
    // decide a syllable after it.
    std::vector<char16_t> units;
    for (char16_t unit = 1; unit < 0x80; ++unit) units.push_back(unit);
    for (char16_t unit = 0x0C00; unit < 0x0C80; ++unit) units.push_back(unit);
    for (char16_t unit :
         {u'\u200c', u'\u200d', u'\u2018', u'\u201c', u'\u20b9', u'\u0115', u'\u00e9', u'\u0915'})
        units.push_back(unit);
    std::u16string pairs;
    for (char16_t first : units) {
        for (char16_t second : units) {
            pairs += first;
            pairs += second;
            pairs += u' ';
        }
    }
    CheckUnicodeReading(pairs);
    const std::u16string deciders = u"\u0c15\u0c3f\u0c55\u0c46\u0c56\u0c4d\u0c05 \n\t";
    std::u16string triples;
    for (char16_t first : units) {
        for (char16_t second : deciders) {
            for (char16_t third : deciders) {
                triples += u'\u0c15';
                triples += first;
                triples += second;
                triples += third;
            }
        }
    }
    CheckUnicodeReading(triples);
    // Emoji (surrogate pairs), lone surrogates, long runs of controls,
    // characters outside ASCII and the block in runs, at random.
    std::mt19937 random(15);
    std::vector<std::u16string> pool;
    for (char16_t unit : units) pool.emplace_back(1, unit);
    for (const char16_t* extra : {u"\U0001F600", u"\U0001F44D\u0c15",
                                  u"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                                  u"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
                                  u"\u00e9\u00e9\u00e9\u00e9\u0915\u0916\u0917"}) {
        pool.emplace_back(extra);
    }
    pool.emplace_back(1, char16_t(0xD800));
    pool.emplace_back(1, char16_t(0xDC00));
    for (int round = 0; round < 40; ++round) {
        std::u16string text;
        const int pieces = 1 + int(random() % 400);
        for (int i = 0; i < pieces; ++i) text += pool[random() % pool.size()];
        CheckUnicodeReading(text);
    }
    const std::u16string words = Joined(test::LoadHunspellWords());
    ASSERT_FALSE(words.empty()) << "hunspell-te (scripts/install-deps test) is missing";
    CheckUnicodeReading(words);
}

TEST(CompiledLookup, UnicodeReaderFromUtf8RefusesWhatIsNotUtf8) {
    // Each fault placed after Telugu text, inside a syllable and alone: the
    // reader refuses the text, which the decoder then reports.
    const TvxCode_UNICODE& reader = Module().unicode;
    const std::string faults[] = {
        "\x80",         "\xe0\xb0",         "\xe0\xb0\x41", "\xc0\xaf",
        "\xed\xa0\x80", "\xf5\x80\x80\x80", "\xff",         std::string(1, '\0'),
        "\xf0\x9f\x98", "\xe0\x80\x80",
    };
    const std::string around[] = {"", "\xe0\xb0\x95", "\xe0\xb0\x95\xe0\xb1\x8d", "ab "};
    for (const std::string& fault : faults) {
        for (const std::string& before : around) {
            for (const std::string& after : around) {
                const std::string text = before + fault + after;
                std::vector<unsigned char> out(std::size_t(ScratchSize(long(text.size()))));
                ForeignText foreign;
                EXPECT_EQ(reader.ReadUtf8(text, out.data(), int(out.size()), &foreign), -1)
                    << Hex(text);
                EXPECT_EQ(reader.ReadUtf8(text, out.data(), int(out.size())), -1) << Hex(text);
            }
        }
    }
}

// The ANSI reader's merged syllable index and the search over every table.
void CheckSyllableSearch(const std::basic_string<unsigned char>& glyphs, std::size_t at) {
    const Tel_TvxCode_Glyph& glyph = Module().glyph;
    unsigned char compiled[kRowFieldSize];
    unsigned char reference[kRowFieldSize];
    const int matched = glyph.SearchSyllableTables(glyphs.c_str() + at, compiled);
    ASSERT_EQ(matched, glyph.SearchSyllableTablesReference(glyphs.c_str() + at, reference))
        << "at " << at;
    ASSERT_EQ(std::basic_string<unsigned char>(compiled),
              std::basic_string<unsigned char>(reference))
        << "at " << at;
}

TEST(CompiledLookup, AnsiSyllableSearchMatchesTheReference) {
    const std::u16string text = Joined(test::LoadHunspellWords());
    ASSERT_FALSE(text.empty()) << "hunspell-te (scripts/install-deps test) is missing";
    const std::string ansi =
        tvx_didazo::ConvertToNarrow(tvx_didazo::Format::Unicode, text, tvx_didazo::Format::Ansi);
    const std::basic_string<unsigned char> glyphs(ansi.begin(), ansi.end());
    for (std::size_t at = 0; at < glyphs.size(); ++at) CheckSyllableSearch(glyphs, at);
    // Every string of up to three of the bytes that the writer draws.
    std::set<unsigned char> drawn(glyphs.begin(), glyphs.end());
    for (unsigned char byte = 0x20; byte < 0xFF; ++byte) drawn.insert(byte);
    for (unsigned char a : drawn) {
        for (unsigned char b : drawn) {
            CheckSyllableSearch({a, b}, 0);
            for (unsigned char c : {0x20, 0xA0, 0xB1, 0xC5, 0xE5, 0xFD, 0xFE}) {
                CheckSyllableSearch({a, b, c}, 0);
            }
        }
    }
}

// The normaliser's direct loop and the driver loop, on every pair of codes
// and, for a text with rows of every length, at every capacity.
TEST(CompiledLookup, NormaliserMatchesTheDriverLoop) {
    const NormaliserTable& table = Module().normaliser;
    auto check = [&](const std::basic_string<unsigned char>& text, int capacity) {
        std::vector<unsigned char> out(std::size_t(capacity) + 1, 0xAA);
        std::vector<unsigned char> reference(std::size_t(capacity) + 1, 0xAA);
        const int consumed = table.ReadText(text.c_str(), -1, out.data(), capacity);
        ASSERT_EQ(consumed, table.ReadTextReference(text.c_str(), -1, reference.data(), capacity));
        ASSERT_EQ(out, reference) << "capacity " << capacity;
    };
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned b = 1; b < 256; ++b) {
            check({static_cast<unsigned char>(a), static_cast<unsigned char>(b)}, 16);
        }
    }
    const std::basic_string<unsigned char> text = {
        KA,    NUKTA, CA,         NUKTA, NUMBER_THOUSAND, OM, VOCALIC_L,
        NUKTA, A,     NUMBER_TEN, '\t',  NUMBER_HUNDRED,  WA};
    for (int capacity = 0; capacity < 40; ++capacity) check(text, capacity);
}

}  // namespace
}  // namespace tvx
