// The compiled look-ups and the fused reader steps against their references:
// the ordered-array scan and the step that probes the group tables in turn.
// They must give the same row, the same output and the same length for every
// input; here over random tables, every short string of the units that
// matter, and every word of the hunspell-te dictionary.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/TvxCode_Braille.h"
#include "common/conversion.h"
#include "common/property_store.h"
#include "common/tvxcode.h"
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

// The compiled table writers and the driver loop over their reference steps:
// the same text, the same bytes after it untouched, the same codes consumed.
template <class Out, class Writer>
void CheckTableWriter(const Writer& writer, const std::basic_string<unsigned char>& code,
                      int capacity, int length = -1) {
    std::vector<Out> out(std::size_t(capacity) + 1, Out(0xAA));
    std::vector<Out> reference(std::size_t(capacity) + 1, Out(0xAA));
    const int consumed = writer.WriteText(code.c_str(), length, out.data(), capacity);
    ASSERT_EQ(consumed, writer.WriteTextReference(code.c_str(), length, reference.data(), capacity))
        << "capacity " << capacity;
    ASSERT_EQ(out, reference) << "capacity " << capacity;
}

// The TVXCODE of the hunspell-te words, ten to a line.
const std::basic_string<unsigned char>& HunspellCode() {
    static const std::basic_string<unsigned char> code = [] {
        std::u16string text;
        int words = 0;
        for (const auto& word : test::LoadHunspellWords()) {
            text += word;
            text += (++words % 10 == 0) ? u'\n' : u' ';
        }
        const std::string narrow = tvx_didazo::ConvertToNarrow(tvx_didazo::Format::Unicode, text,
                                                               tvx_didazo::Format::TvxCode);
        return std::basic_string<unsigned char>(narrow.begin(), narrow.end());
    }();
    return code;
}

template <class Out, class Writer>
void CheckTableWriterEverywhere(const Writer& writer) {
    // Every pair of codes, and every pair before the codes a step looks at
    // after its row.
    const std::vector<unsigned char> thirds = {HA, I, U, A, NUKTA, KA, '\t', SPACE};
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned b = 1; b < 256; ++b) {
            const auto first = static_cast<unsigned char>(a);
            const auto second = static_cast<unsigned char>(b);
            CheckTableWriter<Out>(writer, {first, second}, 16);
            CheckTableWriter<Out>(writer, {first, second}, 64);
            for (unsigned char third : thirds) {
                CheckTableWriter<Out>(writer, {first, second, third}, 16);
                CheckTableWriter<Out>(writer, {first, second, third}, 64);
                CheckTableWriter<Out>(writer, {first, second, third}, 64, 2);
            }
        }
        CheckTableWriter<Out>(writer, {static_cast<unsigned char>(a)}, 16);
    }
    // A text of every kind of step, at every capacity and declared length.
    const std::basic_string<unsigned char> mixed = {
        KA,   NUKTA, HA,  A,     I,  GRAVE, GRAVE, APOSTROPHE, APOSTROPHE, '\t',
        '\n', 1,     KHA, NUKTA, A,  U,     TA,    HA,         OM,         CANDRABINDU,
        0xF0, CHA,   HA,  SA,    HA, DDHA,  NUKTA, HA,         RUPEE,      NUMBER_THOUSAND,
        A};
    for (int capacity = 0; capacity < 60; ++capacity)
        CheckTableWriter<Out>(writer, mixed, capacity);
    for (int length = 0; length < int(mixed.size()); ++length) {
        CheckTableWriter<Out>(writer, mixed, 64, length);
    }
    const std::basic_string<unsigned char>& hunspell = HunspellCode();
    ASSERT_FALSE(hunspell.empty()) << "hunspell-te (scripts/install-deps test) is missing";
    CheckTableWriter<Out>(writer, hunspell, int(hunspell.size()) * 8 + 1);
    CheckTableWriter<Out>(writer, hunspell, int(hunspell.size()) / 2);
    std::mt19937 random(20261224);
    for (int round = 0; round < 2000; ++round) {
        std::basic_string<unsigned char> code(std::size_t(1 + random() % 40), 0);
        for (unsigned char& c : code) c = static_cast<unsigned char>(1 + random() % 255);
        CheckTableWriter<Out>(writer, code, int(1 + random() % 200));
    }
}

TEST(CompiledLookup, WritersMatchTheDriverLoop) {
    CheckTableWriterEverywhere<char16_t>(Module().iso15919);
    CheckTableWriterEverywhere<unsigned char>(Module().iso15919Ansi);
    CheckTableWriterEverywhere<char16_t>(Module().collCode);
    CheckTableWriterEverywhere<char16_t>(Module().unicode);
    CheckTableWriterEverywhere<unsigned char>(Module().zavuzoru);
}

// The Braille writer's compiled words and the reference word step, under
// every option, with and without Latin letters and an open quotation.
struct BrailleCase {
    PropertyStore properties;
    bool latinLetters = false;
    int quote = -1;  // -1: no quotation state passed; 0, 1: closed, open
};

std::vector<BrailleCase> BrailleCases() {
    std::vector<BrailleCase> cases;
    const std::vector<std::vector<const char*>> options = {
        {},
        {"TVX_KEY_BRL_NEMETH"},
        {"TVX_KEY_BRL_SUBSCRIPT"},
        {"TVX_KEY_BRL_SUPERSCRIPT"},
        {"TVX_KEY_BRL_NEMETH", "TVX_KEY_BRL_SUBSCRIPT"}};
    for (const auto& keys : options) {
        for (int latin = 0; latin < 2; ++latin) {
            for (int quote = -1; quote < 2; ++quote) {
                BrailleCase c;
                for (const char* key : keys) c.properties.Set(key, "TRUE");
                c.latinLetters = latin == 1;
                c.quote = quote;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

void CheckBrailleWriter(const BrailleCase& c, const std::basic_string<unsigned char>& code,
                        int capacity) {
    const TvxCode_Braille& writer = Module().braille;
    std::vector<unsigned char> out(std::size_t(capacity) + 1, 0xAA);
    std::vector<unsigned char> reference(std::size_t(capacity) + 1, 0xAA);
    bool quote = c.quote == 1;
    bool referenceQuote = c.quote == 1;
    writer.WriteText(c.properties, code.c_str(), out.data(), capacity,
                     c.quote < 0 ? nullptr : &quote, c.latinLetters);
    writer.WriteTextReference(c.properties, code.c_str(), reference.data(), capacity,
                              c.quote < 0 ? nullptr : &referenceQuote, c.latinLetters);
    ASSERT_EQ(out, reference) << "capacity " << capacity << ", " << code.size() << " codes";
    ASSERT_EQ(quote, referenceQuote) << "capacity " << capacity;
}

TEST(CompiledLookup, BrailleWordsMatchTheReferenceStep) {
    const std::vector<BrailleCase> cases = BrailleCases();
    // Every pair of codes, alone and between words, and before the codes that
    // decide a syllable or a number.
    const std::vector<unsigned char> thirds = {
        A, I, JOINER, NON_JOINER, SSA, NUKTA, DIGIT_1, FULL_STOP, SPACE, '\n', kForeignMark};
    for (const BrailleCase& c : {cases[0], cases[3], cases[12], cases[18], cases[27]}) {
        for (unsigned a = 1; a < 256; ++a) {
            for (unsigned b = 1; b < 256; ++b) {
                const auto first = static_cast<unsigned char>(a);
                const auto second = static_cast<unsigned char>(b);
                // A capacity of 1024 holds eight cells a code: the words go as one run.
                CheckBrailleWriter(c, {first, second}, 1024);
                CheckBrailleWriter(c, {KA, first, second, SPACE, DIGIT_2}, 64);
                CheckBrailleWriter(c, {KA, first, second, SPACE, DIGIT_2}, 1024);
                for (unsigned char third : thirds) {
                    CheckBrailleWriter(c, {first, second, third}, 64);
                    CheckBrailleWriter(c, {first, second, third}, 1024);
                }
            }
        }
    }
    // Random texts of letters, digits, signs, separators, control codes and
    // Latin letters, at random capacities; words past the piece limits.
    std::vector<unsigned char> alphabet = {
        SPACE,     SPACE,      '\t',      '\n',    1,          kForeignMark, 'a',   'Z',
        QUOTATION, HYPHEN,     FULL_STOP, COMMA,   APOSTROPHE, GRAVE,        COLON, ANUSVARA,
        JOINER,    NON_JOINER, NUKTA,     DIGIT_0, DIGIT_5,    NUMBER_TEN,   OM};
    for (unsigned char code = A; code <= AU; ++code) alphabet.push_back(code);
    for (unsigned char code = KA; code <= HA; ++code) alphabet.push_back(code);
    std::mt19937 random(20261224);
    for (int round = 0; round < 3000; ++round) {
        std::basic_string<unsigned char> code(std::size_t(1 + random() % 60), 0);
        for (unsigned char& unit : code) unit = alphabet[random() % alphabet.size()];
        const BrailleCase& c = cases[random() % cases.size()];
        CheckBrailleWriter(c, code, int(1 + random() % 200));
        CheckBrailleWriter(c, code, 1024);
    }
    // Texts long enough to pass the run's buffer, with words of every length.
    for (int round = 0; round < 40; ++round) {
        std::basic_string<unsigned char> code(std::size_t(1000 + random() % 9000), 0);
        for (unsigned char& unit : code) unit = alphabet[random() % alphabet.size()];
        const BrailleCase& c = cases[random() % cases.size()];
        CheckBrailleWriter(c, code, int(code.size()) * 8 + 1024);
    }
    constexpr unsigned char kSpace = SPACE;
    std::basic_string<unsigned char> syllables;
    for (int i = 0; i < 300; ++i) syllables += {VOCALIC_L, VOCALIC_L, KA, SSA, AU};
    for (int length : {509, 510, 511, 512, 600, 1100}) {
        for (const BrailleCase& c : cases) {
            const std::basic_string<unsigned char> word(std::size_t(length), KA);
            CheckBrailleWriter(c, word + kSpace + word, 4096);
            CheckBrailleWriter(c, kSpace + word + kSpace + word, 32768);
            CheckBrailleWriter(c, syllables.substr(0, std::size_t(length)) + kSpace + word, 32768);
            CheckBrailleWriter(c, syllables.substr(0, std::size_t(length)), 700);
        }
    }
    const std::basic_string<unsigned char>& hunspell = HunspellCode();
    ASSERT_FALSE(hunspell.empty()) << "hunspell-te (scripts/install-deps test) is missing";
    for (const BrailleCase& c : cases) {
        CheckBrailleWriter(c, hunspell, int(hunspell.size()) * 8 + 1024);
    }
    CheckBrailleWriter(cases[0], hunspell, int(hunspell.size()) * 4);
    CheckBrailleWriter(cases[0], hunspell, int(hunspell.size()) / 2);
}

}  // namespace
}  // namespace tvx
