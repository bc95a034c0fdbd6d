#include "tvx_didazo/Tel_TvxCode_Glyph.h"

#include <utility>

#include "common/diag_log.h"
#include "common/tvxcode.h"

namespace tvx {

namespace {

constexpr const char kSourceUnit[] = "tvx_didazo/Tel_TvxCode_Glyph";

// Assertion records: the line each check reports.
constexpr int kLineVowelKey = 807;
constexpr int kLineVattuKey = 811;
constexpr int kLineSymbolKeyLength = 816;
constexpr int kLineSymbolKeyIsLetter = 817;
constexpr int kLineDeadConsonantKey = 821;
constexpr int kLineKaSsaKey = 825;
constexpr int kLineAddGroup = 829;
constexpr int kLineSyllableKey = 835;
constexpr int kLineNoSyllableTable = 944;
constexpr int kLineLookupCodeGroup = 975;
constexpr int kLineEmptyClusterKey = 1265;
constexpr int kLineClusterKeyNotConsumed = 1285;
constexpr int kLineLookupTextGroup = 1436;
constexpr int kLineSyllableWithoutVowel = 1564;

// Glyph bytes that the shaping rules name.
constexpr unsigned char kAiPrefix = 0xCB;
constexpr unsigned char kAiPrefixBeforeTa = 0xCC;  // the AI prefix drawn when TA is the first vattu
constexpr unsigned char kTaVattu = 0xE5;
constexpr unsigned char kRaVattuAfterVattu = 0xF2;
constexpr unsigned char kVowelSignR = 0xC5;
constexpr unsigned char kVowelSignRR = 0xC6;

// A conjunct has at most this many subscript symbols.
constexpr int kMaxVattuSymbols = 4;
// A unit and the accents gathered before it span fewer symbols than this.
constexpr int kAccentGatherLimit = 32;

// --- Tables, in the order they are added -----------------------------------
// Where a key repeats on one side, the shorter value and then the row added
// first wins, so the order below decides which glyph the writer draws and
// which symbol the reader restores.

// Group 15: everything that is neither a vowel nor a consonant.
constexpr ByteRow kSymbolRows[] = {
    {{CANDRABINDU}, {0xFC}},   {{ANUSVARA}, {0x41}},
    {{VISARGA}, {0x42}},       {{JOINER}, {}},
    {{NON_JOINER}, {}},        {{SPACE}, {0x20}},
    {{EXCLAMATION}, {0x21}},   {{QUOTATION}, {0x22}},
    {{NUMBER_SIGN}, {0x23}},   {{DOLLAR}, {0x24}},
    {{PERCENT}, {0x25}},       {{AMPERSAND}, {0x26}},
    {{APOSTROPHE}, {0x27}},    {{LEFT_PAREN}, {0x28}},
    {{RIGHT_PAREN}, {0x29}},   {{ASTERISK}, {0x2A}},
    {{PLUS}, {0x2B}},          {{COMMA}, {0x2C}},
    {{HYPHEN}, {0x2D}},        {{FULL_STOP}, {0x2E}},
    {{SLASH}, {0x2F}},         {{COLON}, {0x3A}},
    {{SEMICOLON}, {0x3B}},     {{LESS_THAN}, {0x3C}},
    {{EQUALS}, {0x3D}},        {{GREATER_THAN}, {0x3E}},
    {{QUESTION}, {0x3F}},      {{RUPEE}, {0x40}},
    {{LEFT_BRACKET}, {0x5B}},  {{BACKSLASH}, {0x5C}},
    {{RIGHT_BRACKET}, {0x5D}}, {{CIRCUMFLEX}, {0x5E}},
    {{UNDERSCORE}, {0x5F}},    {{GRAVE}, {0x60}},
    {{LEFT_BRACE}, {0x7B}},    {{VERTICAL_BAR}, {0x7C}},
    {{RIGHT_BRACE}, {0x7D}},   {{TILDE}, {0x7E}},
    {{AVAGRAHA}, {0x84}},      {{ACCENT_1}, {0x85}},
    {{ACCENT_4}, {0x8A}},      {{ACCENT_7}, {0x8C}},
    {{ACCENT_6}, {0x8B}},      {{ACCENT_2}, {0x86}},
    {{ACCENT_3}, {0x87}},      {{ACCENT_5}, {0x89}},
    {{DIGIT_0}, {0x30}},       {{DIGIT_1}, {0x31}},
    {{DIGIT_2}, {0x32}},       {{DIGIT_3}, {0x33}},
    {{DIGIT_4}, {0x34}},       {{DIGIT_5}, {0x35}},
    {{DIGIT_6}, {0x36}},       {{DIGIT_7}, {0x37}},
    {{DIGIT_8}, {0x38}},       {{DIGIT_9}, {0x39}},
};

// Group 10. VOCALIC_R and VOCALIC_RR begin with the glyphs of BA A and BA U,
// which is why the reader tries this table before the syllables.
constexpr ByteRow kIndependentVowelRows[] = {
    {{A}, {0x43}},
    {{AA}, {0x44}},
    {{I}, {0x45}},
    {{II}, {0x46}},
    {{U}, {0x47}},
    {{UU}, {0x48}},
    {{VOCALIC_R}, {0x73, 0xC0, 0xC0}},
    {{VOCALIC_RR}, {0x73, 0xC0, 0xC0, 0xB9}},
    {{E}, {0x49}},
    {{EE}, {0x4A}},
    {{AI}, {0x4B}},
    {{O}, {0x4C}},
    {{OO}, {0x4D}},
    {{AU}, {0x4E}},
};

// Group 14: one subscript glyph per consonant. RA has three forms; F1 comes
// first and is the one looked up (the shaper draws F2 itself after another
// vattu). TSA and DZA share the subscripts of CA and JA, which therefore
// read back without the nukta.
constexpr ByteRow kVattuRows[] = {
    {{KA}, {0xD6}},  {{KHA}, {0xD7}},       {{GA}, {0xD8}},        {{GHA}, {0xD9}},
    {{NGA}, {0xDA}}, {{CA}, {0xDB}},        {{CA, NUKTA}, {0xDB}}, {{CHA}, {0xDC}},
    {{JA}, {0xDD}},  {{JA, NUKTA}, {0xDD}}, {{JHA}, {0xDE}},       {{NYA}, {0xDF}},
    {{TTA}, {0xE0}}, {{TTHA}, {0xE1}},      {{DDA}, {0xE2}},       {{DDHA}, {0xE3}},
    {{NNA}, {0xE4}}, {{TA}, {0xE5}},        {{THA}, {0xE6}},       {{DA}, {0xE7}},
    {{DHA}, {0xE8}}, {{NA}, {0xE9}},        {{PA}, {0xEA}},        {{PHA}, {0xEB}},
    {{BA}, {0xEC}},  {{BHA}, {0xED}},       {{MA}, {0xEE}},        {{YA}, {0xEF}},
    {{RA}, {0xF1}},  {{RA}, {0xF2}},        {{RA}, {0xF0}},        {{RRA}, {0xF3}},
    {{LA}, {0xF4}},  {{LLA}, {0xF5}},       {{VA}, {0xF6}},        {{SHA}, {0xF7}},
    {{SSA}, {0xF8}}, {{SA}, {0xF9}},        {{HA}, {0xFA}},
};

// Group 13: every syllable head drawn without vowel. Its keys are also the
// heads the shaper recognises (one consonant, TSA, DZA, KA SSA).
constexpr ByteRow kDeadConsonantRows[] = {
    {{KA}, {0x4F, 0xB3}},
    {{KHA}, {0x50, 0xB3}},
    {{GA}, {0x53, 0xB3}},
    {{GHA}, {0xB4, 0x54}},
    {{NGA}, {0x55, 0xB3}},
    {{CA}, {0x56, 0xB3}},
    {{CA, NUKTA}, {0x9F, 0x56, 0xB3}},
    {{CHA}, {0x56, 0xFB, 0xB3}},
    {{JA}, {0x59, 0xB3}},
    {{JA, NUKTA}, {0x9F, 0x59, 0xB3}},
    {{JHA}, {0xB4, 0xB1, 0x62}},
    {{NYA}, {0x63, 0xB3}},
    {{TTA}, {0x64, 0xB3}},
    {{TTHA}, {0x65, 0xB3}},
    {{DDA}, {0x66, 0xB3}},
    {{DDHA}, {0x66, 0xFB, 0xB3}},
    {{NNA}, {0x67, 0xB3}},
    {{TA}, {0x68, 0xB3}},
    {{THA}, {0x6B, 0xB3}},
    {{DA}, {0x6C, 0xB3}},
    {{DHA}, {0x6C, 0xFB, 0xB3}},
    {{NA}, {0xB4, 0x6D}},
    {{PA}, {0xB4, 0x70}},
    {{PHA}, {0xB4, 0x70, 0xFB}},
    {{BA}, {0x73, 0xB3}},
    {{BHA}, {0x73, 0xFB, 0xB3}},
    {{MA}, {0xB4, 0xA2, 0xC0}},
    {{YA}, {0xB1, 0xC0, 0xB3, 0xC0}},
    {{RA}, {0xB1, 0xB3}},
    {{RRA}, {0xAF, 0xB3}},
    {{LA}, {0x76, 0xB3}},
    {{LLA}, {0x79, 0xB3}},
    {{VA}, {0xB4, 0xA2}},
    {{SHA}, {0xB4, 0xA5}},
    {{SSA}, {0xB4, 0xA8}},
    {{SA}, {0xB4, 0xAA}},
    {{HA}, {0xB4, 0xAC}},
    {{KA, SSA}, {0xB0, 0xB3}},
};

// Syllables: a head followed by each of these vowels, in this order.
constexpr unsigned char kSyllableVowels[] = {
    A, AA, I, II, U, UU, VOCALIC_R, VOCALIC_RR, E, EE, AI, O, OO, AU,
};
constexpr int kVowelCount = static_cast<int>(sizeof kSyllableVowels);

struct SyllableRow {
    ByteSeq head;
    ByteSeq glyphs[kVowelCount];
};

// One row per head; each row belongs to the syllable table of its first
// symbol (TSA and DZA to those of CA and JA).
// clang-format off
constexpr SyllableRow kConsonantSyllableRows[] = {
    // head        A, AA, I, II, U, UU, VOCALIC_R, VOCALIC_RR, E, EE, AI, O, OO, AU
    {{KA}, {{0x4F, 0xB5}, {0x4F, 0xB8}, {0x4F, 0xBA}, {0x4F, 0xBD}, {0x4F, 0xB5, 0xC0}, {0x4F, 0xB5, 0xC3}, {0x4F, 0xB5, 0xC5}, {0x4F, 0xB5, 0xC6}, {0x4F, 0xC7}, {0x4F, 0xC9}, {0xCB, 0x4F, 0xC7}, {0x4F, 0xCD}, {0x4F, 0xD0}, {0x4F, 0xD3}}},
    {{KHA}, {{0x50}, {0x50, 0xB9}, {0x51}, {0x52}, {0x50, 0xC0}, {0x50, 0xC3}, {0x50, 0xC5}, {0x50, 0xC6}, {0x50, 0xC7}, {0x50, 0xC9}, {0xCB, 0x50, 0xC7}, {0x50, 0xCE}, {0x50, 0xD1}, {0x50, 0xD4}}},
    {{GA}, {{0x53, 0xB5}, {0x53, 0xB8}, {0x53, 0xBC}, {0x53, 0xBF}, {0x53, 0xB5, 0xC0}, {0x53, 0xB5, 0xC3}, {0x53, 0xB5, 0xC5}, {0x53, 0xB5, 0xC6}, {0x53, 0xC7}, {0x53, 0xC9}, {0xCB, 0x53, 0xC7}, {0x53, 0xCD}, {0x53, 0xD0}, {0x53, 0xD3}}},
    {{GHA}, {{0xB6, 0x54}, {0xB6, 0x54, 0xB9}, {0xBB, 0x54}, {0xBE, 0x54}, {0xB6, 0x54, 0xC0}, {0xB6, 0x54, 0xC3}, {0xB6, 0x54, 0xC5}, {0xB6, 0x54, 0xC6}, {0xC8, 0x54}, {0xCA, 0x54}, {0xCB, 0xC8, 0x54}, {0xC8, 0x54, 0xC0}, {0xC8, 0x54, 0xB9}, {0xB6, 0x54, 0xD4}}},
    {{NGA}, {{0x55}, {0x55, 0xB9}, {0x55, 0xBA}, {0x55, 0xBD}, {0x55, 0xC2}, {0x55, 0xC4}, {0x55, 0xC5}, {0x55, 0xC6}, {0x55, 0xC7}, {0x55, 0xC9}, {0xCB, 0x55, 0xC7}, {0x55, 0xCE}, {0x55, 0xD1}, {0x55, 0xD4}}},
    {{CA}, {{0x56, 0xB5}, {0x56, 0xB8}, {0x57}, {0x58}, {0x56, 0xB5, 0xC0}, {0x56, 0xB5, 0xC3}, {0x56, 0xB5, 0xC5}, {0x56, 0xB5, 0xC6}, {0x56, 0xC7}, {0x56, 0xC9}, {0xCB, 0x56, 0xC7}, {0x56, 0xCD}, {0x56, 0xD0}, {0x56, 0xD3}}},
    {{CA, NUKTA}, {{0x9F, 0x56, 0xB5}, {0x9F, 0x56, 0xB8}, {0x9F, 0x57}, {0x9F, 0x58}, {0x9F, 0x56, 0xB5, 0xC0}, {0x9F, 0x56, 0xB5, 0xC3}, {0x9F, 0x56, 0xB5, 0xC5}, {0x9F, 0x56, 0xB5, 0xC6}, {0x9F, 0x56, 0xC7}, {0x9F, 0x56, 0xC9}, {0x9F, 0xCB, 0x56, 0xC7}, {0x9F, 0x56, 0xCD}, {0x9F, 0x56, 0xD0}, {0x9F, 0x56, 0xD3}}},
    {{CHA}, {{0x56, 0xFB, 0xB5}, {0x56, 0xFB, 0xB8}, {0x57, 0xFB}, {0x58, 0xFB}, {0x56, 0xFB, 0xB5, 0xC0}, {0x56, 0xFB, 0xB5, 0xC3}, {0x56, 0xFB, 0xB5, 0xC5}, {0x56, 0xFB, 0xB5, 0xC6}, {0x56, 0xFB, 0xC7}, {0x56, 0xFB, 0xC9}, {0xCB, 0x56, 0xFB, 0xC7}, {0x56, 0xFB, 0xCD}, {0x56, 0xFB, 0xD0}, {0x56, 0xFB, 0xD3}}},
    {{JA}, {{0x59}, {0x59, 0xB9}, {0x5A}, {0x61}, {0x59, 0xC2}, {0x59, 0xC4}, {0x59, 0xC5}, {0x59, 0xC6}, {0x59, 0xC7}, {0x59, 0xC9}, {0xCB, 0x59, 0xC7}, {0x59, 0xCE}, {0x59, 0xD1}, {0x59, 0xD4}}},
    {{JA, NUKTA}, {{0x9F, 0x59}, {0x9F, 0x59, 0xB9}, {0x9F, 0x5A}, {0x9F, 0x61}, {0x9F, 0x59, 0xC2}, {0x9F, 0x59, 0xC4}, {0x9F, 0x59, 0xC5}, {0x9F, 0x59, 0xC6}, {0x9F, 0x59, 0xC7}, {0x9F, 0x59, 0xC9}, {0x9F, 0xCB, 0x59, 0xC7}, {0x9F, 0x59, 0xCE}, {0x9F, 0x59, 0xD1}, {0x9F, 0x59, 0xD4}}},
    {{JHA}, {{0xB6, 0xB1, 0x62}, {0xB6, 0xB1, 0x62, 0xB9}, {0xB1, 0xBC, 0x62}, {0xB1, 0xBF, 0x62}, {0xB6, 0xB1, 0x62, 0xC0}, {0xB6, 0xB1, 0x62, 0xC3}, {0xB6, 0xB1, 0x62, 0xC5}, {0xB6, 0xB1, 0x62, 0xC6}, {0xC8, 0xB1, 0x62}, {0xCA, 0xB1, 0x62}, {0xCB, 0xC8, 0xB1, 0x62}, {0xC8, 0xB1, 0x62, 0xC0}, {0xC8, 0xB1, 0x62, 0xB9}, {0xB6, 0xB1, 0x62, 0xD4}}},
    {{NYA}, {{0x63}, {0x63, 0xB9}, {0x63, 0xBA}, {0x63, 0xBD}, {0x63, 0xC2}, {0x63, 0xC4}, {0x63, 0xC5}, {0x63, 0xC6}, {0x63, 0xC7}, {0x63, 0xC9}, {0xCB, 0x63, 0xC7}, {0x63, 0xCE}, {0x63, 0xD1}, {0x63, 0xD4}}},
    {{TTA}, {{0x64}, {0x64, 0xB9}, {0x64, 0xBA}, {0x64, 0xBD}, {0x64, 0xC0}, {0x64, 0xC3}, {0x64, 0xC5}, {0x64, 0xC6}, {0x64, 0xC7}, {0x64, 0xC9}, {0xCB, 0x64, 0xC7}, {0x64, 0xCE}, {0x64, 0xD1}, {0x64, 0xD4}}},
    {{TTHA}, {{0x65, 0xB5}, {0x65, 0xB8}, {0x65, 0xBC}, {0x65, 0xBF}, {0x65, 0xB5, 0xC0}, {0x65, 0xB5, 0xC3}, {0x65, 0xB5, 0xC5}, {0x65, 0xB5, 0xC6}, {0x65, 0xC7}, {0x65, 0xC9}, {0xCB, 0x65, 0xC7}, {0x65, 0xCD}, {0x65, 0xD0}, {0x65, 0xD3}}},
    {{DDA}, {{0x66, 0xB5}, {0x66, 0xB8}, {0x66, 0xBA}, {0x66, 0xBD}, {0x66, 0xB5, 0xC0}, {0x66, 0xB5, 0xC3}, {0x66, 0xB5, 0xC5}, {0x66, 0xB5, 0xC6}, {0x66, 0xC7}, {0x66, 0xC9}, {0xCB, 0x66, 0xC7}, {0x66, 0xCD}, {0x66, 0xD0}, {0x66, 0xD3}}},
    {{DDHA}, {{0x66, 0xFB, 0xB5}, {0x66, 0xFB, 0xB8}, {0x66, 0xFB, 0xBA}, {0x66, 0xFB, 0xBD}, {0x66, 0xFB, 0xB5, 0xC0}, {0x66, 0xFB, 0xB5, 0xC3}, {0x66, 0xFB, 0xB5, 0xC5}, {0x66, 0xFB, 0xB5, 0xC6}, {0x66, 0xFB, 0xC7}, {0x66, 0xFB, 0xC9}, {0xCB, 0x66, 0xFB, 0xC7}, {0x66, 0xFB, 0xCD}, {0x66, 0xFB, 0xD0}, {0x66, 0xFB, 0xD3}}},
    {{NNA}, {{0x67}, {0x67, 0xB8}, {0x67, 0xBA}, {0x67, 0xBD}, {0x67, 0xC0}, {0x67, 0xC3}, {0x67, 0xC5}, {0x67, 0xC6}, {0x67, 0xC7}, {0x67, 0xC9}, {0xCB, 0x67, 0xC7}, {0x67, 0xCE}, {0x67, 0xD1}, {0x67, 0xD4}}},
    {{TA}, {{0x68, 0xB5}, {0x68, 0xB8}, {0x69}, {0x6A}, {0x68, 0xB5, 0xC0}, {0x68, 0xB5, 0xC3}, {0x68, 0xB5, 0xC5}, {0x68, 0xB5, 0xC6}, {0x68, 0xC7}, {0x68, 0xC9}, {0xCB, 0x68, 0xC7}, {0x68, 0xCD}, {0x68, 0xD0}, {0x68, 0xD3}}},
    {{THA}, {{0x6B, 0xB5}, {0x6B, 0xB8}, {0x6B, 0xBC}, {0x6B, 0xBF}, {0x6B, 0xB5, 0xC0}, {0x6B, 0xB5, 0xC3}, {0x6B, 0xB5, 0xC5}, {0x6B, 0xB5, 0xC6}, {0x6B, 0xC7}, {0x6B, 0xC9}, {0xCB, 0x6B, 0xC7}, {0x6B, 0xCD}, {0x6B, 0xD0}, {0x6B, 0xD3}}},
    {{DA}, {{0x6C, 0xB5}, {0x6C, 0xB8}, {0x6C, 0xBC}, {0x6C, 0xBF}, {0x6C, 0xB5, 0xC0}, {0x6C, 0xB5, 0xC3}, {0x6C, 0xB5, 0xC5}, {0x6C, 0xB5, 0xC6}, {0x6C, 0xC7}, {0x6C, 0xC9}, {0xCB, 0x6C, 0xC7}, {0x6C, 0xCD}, {0x6C, 0xD0}, {0x6C, 0xD3}}},
    {{DHA}, {{0x6C, 0xFB, 0xB5}, {0x6C, 0xFB, 0xB8}, {0x6C, 0xFB, 0xBC}, {0x6C, 0xFB, 0xBF}, {0x6C, 0xFB, 0xB5, 0xC0}, {0x6C, 0xFB, 0xB5, 0xC3}, {0x6C, 0xFB, 0xB5, 0xC5}, {0x6C, 0xFB, 0xB5, 0xC6}, {0x6C, 0xFB, 0xC7}, {0x6C, 0xFB, 0xC9}, {0xCB, 0x6C, 0xFB, 0xC7}, {0x6C, 0xFB, 0xCD}, {0x6C, 0xFB, 0xD0}, {0x6C, 0xFB, 0xD3}}},
    {{NA}, {{0xB6, 0x6D}, {0x6D, 0xB8}, {0x6E}, {0x6F}, {0xB6, 0x6D, 0xC0}, {0xB6, 0x6D, 0xC3}, {0xB6, 0x6D, 0xC5}, {0xB6, 0x6D, 0xC6}, {0xC8, 0x6D}, {0xCA, 0x6D}, {0xCB, 0xC8, 0x6D}, {0x6D, 0xCD}, {0x6D, 0xD0}, {0x6D, 0xD3}}},
    {{PA}, {{0xB6, 0x70}, {0x71, 0xB8}, {0xBB, 0x70}, {0xBE, 0x70}, {0xB6, 0x70, 0xC1}, {0xB6, 0x70, 0xC1, 0xB9}, {0xB6, 0x70, 0xC5}, {0xB6, 0x70, 0xC6}, {0xC8, 0x70}, {0xCA, 0x70}, {0xCB, 0xC8, 0x70}, {0x71, 0xCF}, {0x71, 0xD2}, {0x71, 0xD5}}},
    {{PHA}, {{0xB6, 0x70, 0xFB}, {0x72, 0xB8}, {0xBB, 0x70, 0xFB}, {0xBE, 0x70, 0xFB}, {0xB6, 0x70, 0xFB, 0xC1}, {0xB6, 0x70, 0xFB, 0xC1, 0xB9}, {0xB6, 0x70, 0xFB, 0xC5}, {0xB6, 0x70, 0xFB, 0xC6}, {0xC8, 0x70, 0xFB}, {0xCA, 0x70, 0xFB}, {0xCB, 0xC8, 0x70, 0xFB}, {0x72, 0xCF}, {0x72, 0xD2}, {0x72, 0xD5}}},
    {{BA}, {{0x73}, {0x73, 0xB9}, {0x74}, {0x75}, {0x73, 0xC0}, {0x73, 0xC3}, {0x73, 0xC5}, {0x73, 0xC6}, {0x73, 0xC7}, {0x73, 0xC9}, {0xCB, 0x73, 0xC7}, {0x73, 0xCE}, {0x73, 0xD1}, {0x73, 0xD4}}},
    {{BHA}, {{0x73, 0xFB, 0xB5}, {0x73, 0xFB, 0xB9}, {0x74, 0xFB}, {0x75, 0xFB}, {0x73, 0xFB, 0xB5, 0xC0}, {0x73, 0xFB, 0xB5, 0xC3}, {0x73, 0xFB, 0xB5, 0xC5}, {0x73, 0xFB, 0xB5, 0xC6}, {0x73, 0xFB, 0xC7}, {0x73, 0xFB, 0xC9}, {0xCB, 0x73, 0xFB, 0xC7}, {0x73, 0xFB, 0xCE}, {0x73, 0xFB, 0xD1}, {0x73, 0xFB, 0xD4}}},
    {{MA}, {{0xB6, 0xA2, 0xC0}, {0xB6, 0xA2, 0xC3}, {0xA3, 0xC0}, {0xA4, 0xC0}, {0xB6, 0xA2, 0xC0, 0xC0}, {0xB6, 0xA2, 0xC0, 0xC3}, {0xB6, 0xA2, 0xC0, 0xC5}, {0xB6, 0xA2, 0xC0, 0xC6}, {0xC8, 0xA2, 0xC0}, {0xCA, 0xA2, 0xC0}, {0xCB, 0xC8, 0xA2, 0xC0}, {0xC8, 0xA2, 0xC0, 0xC0}, {0xC8, 0xA2, 0xC3}, {0xB6, 0xA2, 0xC0, 0xD4}}},
    {{YA}, {{0xB1, 0xC0, 0xB5, 0xC0}, {0xB1, 0xC0, 0xB5, 0xC3}, {0xB1, 0xC0, 0xC0}, {0xB1, 0xC0, 0xC3}, {0xB1, 0xC0, 0xB5, 0xC0, 0xC0}, {0xB1, 0xC0, 0xB5, 0xC0, 0xC3}, {0xB1, 0xC0, 0xB5, 0xC0, 0xC5}, {0xB1, 0xC0, 0xB5, 0xC0, 0xC6}, {0xB1, 0xC0, 0xC7, 0xC0}, {0xB1, 0xC0, 0xC9, 0xC0}, {0xCB, 0xB1, 0xC0, 0xC7, 0xC0}, {0xB1, 0xC0, 0xC7, 0xC0, 0xC0}, {0xB1, 0xC0, 0xC7, 0xC3}, {0xB1, 0xC0, 0xB5, 0xC0, 0xD4}}},
    {{RA}, {{0xB1, 0xB5}, {0xB1, 0xB8}, {0xB1, 0xBC}, {0xB1, 0xBF}, {0xB1, 0xB5, 0xC0}, {0xB1, 0xB5, 0xC3}, {0xB1, 0xB5, 0xC5}, {0xB1, 0xB5, 0xC6}, {0xB1, 0xC7}, {0xB1, 0xC9}, {0xCB, 0xB1, 0xC7}, {0xB1, 0xCD}, {0xB1, 0xD0}, {0xB1, 0xD3}}},
    {{RRA}, {{0xAF}, {0xAF, 0xB8}, {0xAF, 0xBA}, {0xAF, 0xBD}, {0xAF, 0xC0}, {0xAF, 0xC3}, {0xAF, 0xC5}, {0xAF, 0xC6}, {0xAF, 0xC7}, {0xAF, 0xC9}, {0xCB, 0xAF, 0xC7}, {0xAF, 0xCE}, {0xAF, 0xD1}, {0xAF, 0xD4}}},
    {{LA}, {{0x76}, {0x76, 0xB9}, {0x77}, {0x78}, {0x76, 0xC0}, {0x76, 0xC3}, {0x76, 0xC5}, {0x76, 0xC6}, {0x76, 0xC7}, {0x76, 0xC9}, {0xCB, 0x76, 0xC7}, {0x76, 0xCE}, {0x76, 0xD1}, {0x76, 0xD4}}},
    {{LLA}, {{0x79, 0xB5}, {0x79, 0xB9}, {0x7A}, {0xA1}, {0x79, 0xB5, 0xC0}, {0x79, 0xB5, 0xC3}, {0x79, 0xB5, 0xC5}, {0x79, 0xB5, 0xC6}, {0x79, 0xC7}, {0x79, 0xC9}, {0xCB, 0x79, 0xC7}, {0x79, 0xCE}, {0x79, 0xD1}, {0x79, 0xD4}}},
    {{VA}, {{0xB6, 0xA2}, {0xA2, 0xB8}, {0xA3}, {0xA4}, {0xB6, 0xA2, 0xC1}, {0xB6, 0xA2, 0xC1, 0xB9}, {0xB6, 0xA2, 0xC5}, {0xB6, 0xA2, 0xC6}, {0xC8, 0xA2}, {0xCA, 0xA2}, {0xCB, 0xC8, 0xA2}, {0xA2, 0xCD}, {0xA2, 0xD0}, {0xA2, 0xD3}}},
    {{SHA}, {{0xB6, 0xA5}, {0xA5, 0xB9}, {0xA6}, {0xA7}, {0xB6, 0xA5, 0xC0}, {0xB6, 0xA5, 0xC3}, {0xB6, 0xA5, 0xC5}, {0xB6, 0xA5, 0xC6}, {0xC8, 0xA5}, {0xCA, 0xA5}, {0xCB, 0xC8, 0xA5}, {0xA5, 0xCE}, {0xA5, 0xD1}, {0xA5, 0xD4}}},
    {{SSA}, {{0xB6, 0xA8}, {0xA9, 0xB8}, {0xBB, 0xA8}, {0xBE, 0xA8}, {0xB6, 0xA8, 0xC0}, {0xB6, 0xA8, 0xC3}, {0xB6, 0xA8, 0xC5}, {0xB6, 0xA8, 0xC6}, {0xC8, 0xA8}, {0xCA, 0xA8}, {0xCB, 0xC8, 0xA8}, {0xA9, 0xCF}, {0xA9, 0xD2}, {0xA9, 0xD5}}},
    {{SA}, {{0xB6, 0xAA}, {0xAB, 0xB8}, {0xBB, 0xAA}, {0xBE, 0xAA}, {0xB6, 0xAA, 0xC0}, {0xB6, 0xAA, 0xC3}, {0xB6, 0xAA, 0xC5}, {0xB6, 0xAA, 0xC6}, {0xC8, 0xAA}, {0xCA, 0xAA}, {0xCB, 0xC8, 0xAA}, {0xAB, 0xCF}, {0xAB, 0xD2}, {0xAB, 0xD5}}},
    {{HA}, {{0xB6, 0xAC}, {0xB6, 0xAE}, {0xBB, 0xAC}, {0xBE, 0xAC}, {0xB6, 0xAC, 0xC0}, {0xB6, 0xAC, 0xC3}, {0xB6, 0xAC, 0xC5}, {0xB6, 0xAC, 0xC6}, {0xC8, 0xAC}, {0xCA, 0xAC}, {0xCB, 0xC8, 0xAC}, {0xB6, 0xAC, 0xCE}, {0xB6, 0xAC, 0xD1}, {0xB6, 0xAC, 0xD4}}},
};
// clang-format on

// Syllables with a second glyph string, added right after the first one of
// the same key: the writer draws the first, the reader knows both.
constexpr ByteRow kSecondSyllableGlyphs[] = {
    {{HA, OO}, {0xC8, 0xAC, 0xC3}},
};

// Group 16: KA SSA has bodies of its own.
// clang-format off
constexpr SyllableRow kKaSsaSyllableRow =
    {{KA, SSA}, {{0xB0, 0xB5}, {0xB0, 0xB8}, {0xB0, 0xBA}, {0xB0, 0xBD}, {0xB0, 0xB5, 0xC0}, {0xB0, 0xB5, 0xC3}, {0xB0, 0xB5, 0xC5}, {0xB0, 0xB5, 0xC6}, {0xB0, 0xC7}, {0xB0, 0xC9}, {0xCC, 0xB0, 0xC7}, {0xB0, 0xCD}, {0xB0, 0xD0}, {0xB0, 0xD3}}};
// clang-format on

// The consonants that have a syllable table, in code order; the position in
// this list is the table's place in the syllable-table list.
constexpr unsigned char kSyllableTableConsonants[] = {
    KA,  KHA, GA, GHA, NGA, CA,  CHA, JA, JHA, NYA, TTA, TTHA, DDA, DDHA, NNA, TA, THA, DA,
    DHA, NA,  PA, PHA, BA,  BHA, MA,  YA, RA,  RRA, LA,  LLA,  VA,  SHA,  SSA, SA, HA,
};

template <class Row, std::size_t N>
constexpr std::size_t CountOf(const Row (&)[N]) {
    return N;
}

static_assert(CountOf(kSymbolRows) == 56);
static_assert(CountOf(kIndependentVowelRows) == 14);
static_assert(CountOf(kVattuRows) == 39);
static_assert(CountOf(kDeadConsonantRows) == 38);
static_assert(CountOf(kSyllableTableConsonants) == 35);
static_assert(CountOf(kConsonantSyllableRows) * kVowelCount + CountOf(kSecondSyllableGlyphs) ==
              519);

constexpr int SyllableTableIndex(unsigned char consonant) {
    for (std::size_t i = 0; i < CountOf(kSyllableTableConsonants); ++i) {
        if (kSyllableTableConsonants[i] == consonant) return static_cast<int>(i);
    }
    return -1;
}

using ByteView = Tel_TvxCode_Glyph::ByteView;

ByteView ViewOf(const unsigned char* text) {
    return ByteView(text);
}

void ClearText(unsigned char* text) {
    if (text) text[0] = 0;
}

// Adds the fourteen syllables of one head, each followed by its second glyph
// string, if it has one.
template <class Add>
void AddSyllableRow(const SyllableRow& row, Add&& add) {
    const ByteView head = row.head.view();
    for (int v = 0; v < kVowelCount; ++v) {
        unsigned char key[ByteSeq::kCapacity + 2] = {};
        head.copy(key, head.size());
        key[head.size()] = kSyllableVowels[v];
        const ByteView keyView(key, head.size() + 1);
        add(keyView, row.glyphs[v].view());
        for (const ByteRow& second : kSecondSyllableGlyphs) {
            if (second.key.view() == keyView) add(keyView, second.value.view());
        }
    }
}

}  // namespace

// --- Construction --------------------------------------------------------------

Tel_TvxCode_Glyph::Tel_TvxCode_Glyph() {
    for (int i = 0; i < kConsonantTableCount; ++i) syllableTables_[i] = &consonantSyllables_[i];
    syllableTables_[kConsonantTableCount] = &kaSsaSyllables_;

    for (const ByteRow& row : kSymbolRows) AddEntry(kSymbols, row.key.view(), row.value.view());
    for (const ByteRow& row : kIndependentVowelRows)
        AddEntry(kIndependentVowels, row.key.view(), row.value.view());
    for (const ByteRow& row : kVattuRows) AddEntry(kVattus, row.key.view(), row.value.view());
    for (const ByteRow& row : kDeadConsonantRows)
        AddEntry(kDeadConsonants, row.key.view(), row.value.view());
    for (const SyllableRow& row : kConsonantSyllableRows) {
        AddSyllableRow(row, [this](ByteView key, ByteView glyphs) { AddSyllable(key, glyphs); });
    }
    AddSyllableRow(kKaSsaSyllableRow, [this](ByteView key, ByteView glyphs) {
        AddEntry(kKaSsaSyllables, key, glyphs);
    });
}

void Tel_TvxCode_Glyph::AddEntry(int group, ByteView key, ByteView glyphs) {
    const unsigned char first = key.empty() ? 0 : key[0];
    switch (group) {
        case kIndependentVowels:
            if (!IsVowelCode(first)) ReportAssert(kSourceUnit, kLineVowelKey, 0);
            break;
        case kVattus:
            if (!IsConsonantCode(first)) ReportAssert(kSourceUnit, kLineVattuKey, 0);
            break;
        case kSymbols:
            if (key.size() != 1) ReportAssert(kSourceUnit, kLineSymbolKeyLength, 0);
            if (IsLetterCode(first)) ReportAssert(kSourceUnit, kLineSymbolKeyIsLetter, 0);
            break;
        case kDeadConsonants:
            if (!IsConsonantCode(first)) ReportAssert(kSourceUnit, kLineDeadConsonantKey, 0);
            break;
        case kKaSsaSyllables:
            if (!IsConsonantCode(first)) ReportAssert(kSourceUnit, kLineKaSsaKey, 0);
            break;
        default:
            ReportAssert(kSourceUnit, kLineAddGroup, 0);
            return;
    }
    TableOfGroup(group)->Add(key, glyphs, kBothDirections, kOrdered);
}

void Tel_TvxCode_Glyph::AddSyllable(ByteView key, ByteView glyphs) {
    const unsigned char first = key.empty() ? 0 : key[0];
    if (!IsConsonantCode(first)) ReportAssert(kSourceUnit, kLineSyllableKey, 0);
    const int index = SyllableTableIndex(first);
    if (index < 0) {
        ReportAssert(kSourceUnit, kLineNoSyllableTable, 0);
        return;
    }
    consonantSyllables_[index].Add(key, glyphs, kBothDirections, kOrdered);
}

// --- Look-ups ------------------------------------------------------------------

const CConversionByte2Byte* Tel_TvxCode_Glyph::TableOfGroup(int group) const {
    switch (group) {
        case kIndependentVowels:
            return &independentVowels_;
        case kDeadConsonants:
            return &deadConsonants_;
        case kVattus:
            return &vattus_;
        case kSymbols:
            return &symbols_;
        case kKaSsaSyllables:
            return &kaSsaSyllables_;
        default:
            return nullptr;
    }
}

CConversionByte2Byte* Tel_TvxCode_Glyph::TableOfGroup(int group) {
    return const_cast<CConversionByte2Byte*>(std::as_const(*this).TableOfGroup(group));
}

const CConversionByte2Byte* Tel_TvxCode_Glyph::SyllableTableOf(unsigned char consonant) const {
    const int index = SyllableTableIndex(consonant);
    return index < 0 ? nullptr : &consonantSyllables_[index];
}

int Tel_TvxCode_Glyph::LookupCode(int group, const unsigned char* code, unsigned char* glyphsOut,
                                  unsigned char* keyOut) const {
    const CConversionByte2Byte* table = TableOfGroup(group);
    if (!table) {
        ReportAssert(kSourceUnit, kLineLookupCodeGroup, 0);
        ClearText(glyphsOut);
        ClearText(keyOut);
        return 0;
    }
    return table->LookupForward(code, glyphsOut, keyOut);
}

int Tel_TvxCode_Glyph::LookupText(int group, const unsigned char* glyphs,
                                  unsigned char* codeOut) const {
    const CConversionByte2Byte* table = TableOfGroup(group);
    if (!table) {
        ReportAssert(kSourceUnit, kLineLookupTextGroup, 0);
        ClearText(codeOut);
        return 0;
    }
    return table->LookupReverse(glyphs, codeOut);
}

int Tel_TvxCode_Glyph::LookupSyllable(const unsigned char* key, unsigned char* glyphsOut) const {
    // KA SSA is a head of its own; its syllables win over those of KA.
    if (key[0] == KA) {
        const int matched = kaSsaSyllables_.LookupForward(key, glyphsOut);
        if (matched > 0) return matched;
    }
    const CConversionByte2Byte* table = SyllableTableOf(key[0]);
    if (!table) {
        ClearText(glyphsOut);
        return 0;
    }
    return table->LookupForward(key, glyphsOut);
}

int Tel_TvxCode_Glyph::SearchSyllableTables(const unsigned char* glyphs,
                                            unsigned char* codeOut) const {
    const CConversionByte2Byte::ReverseRow* best = nullptr;
    for (const CConversionByte2Byte* table : syllableTables_) {
        if (!table) continue;
        const CConversionByte2Byte::ReverseRow* row = table->FindReverse(glyphs);
        if (row && (!best || row->fromLength > best->fromLength)) best = row;
    }
    if (!best) {
        ClearText(codeOut);
        return 0;
    }
    const ByteView code = best->target();
    code.copy(codeOut, code.size());
    codeOut[code.size()] = 0;
    return best->fromLength;
}

// --- Writer --------------------------------------------------------------------

int Tel_TvxCode_Glyph::WriteText(const unsigned char* code, int length, unsigned char* out,
                                 int capacity) const {
    return RunDriver(
        code, length, out, capacity,
        [this](const unsigned char* at, GlyphPiece& piece) { return GlyphPieceStep(at, piece); });
}

// One piece: the glyphs of the accent marks that follow the unit, then the
// unit's glyphs, since the font draws an accent before its syllable.
//
// A piece holds at most kMaxPieceGlyphs bytes. When a long run of accents
// would not fit with the unit, the piece takes as many as fit and the rest
// stay in the text: the next piece starts at the first of them and writes
// them by the same rule, so every piece fits and no accent is lost.
int Tel_TvxCode_Glyph::GlyphPieceStep(const unsigned char* code, GlyphPiece& piece) const {
    GlyphPiece unit;
    int consumed = WriteUnit(code, unit);
    if (code[0] >= kFirstPrintable) {
        unsigned char accent[kRowFieldSize];
        while (consumed < kAccentGatherLimit && IsAccentCode(code[consumed])) {
            const int matched = LookupCode(kSymbols, code + consumed, accent);
            const ByteView glyphs = ViewOf(accent);
            if (matched == 0 || piece.length() + static_cast<int>(glyphs.size()) + unit.length() >
                                    kMaxPieceGlyphs) {
                break;
            }
            piece.append(glyphs);
            consumed += matched;
        }
    }
    piece.append(unit);
    return consumed;
}

int Tel_TvxCode_Glyph::WriteUnit(const unsigned char* code, GlyphPiece& unit) const {
    unit.clear();
    unsigned char glyphs[kRowFieldSize];
    if (const int matched = LookupCode(kIndependentVowels, code, glyphs)) {
        unit.append(ViewOf(glyphs));
        return matched;
    }
    if (const int matched = WriteCluster(code, unit)) return matched;
    // JOINER and NON_JOINER match here and draw nothing.
    if (const int matched = LookupCode(kSymbols, code, glyphs)) {
        unit.append(ViewOf(glyphs));
        return matched;
    }
    // Any other printable code is dropped; control runs are copied.
    return StepFallback(code, unit);
}

int Tel_TvxCode_Glyph::WriteCluster(const unsigned char* code, GlyphPiece& glyphs) const {
    unsigned char found[kRowFieldSize];
    unsigned char head[kRowFieldSize];
    int position = LookupCode(kDeadConsonants, code, found, head);
    if (position == 0) return 0;

    // The cluster key: the head symbols and the vowel, if any.
    unsigned char key[kRowFieldSize] = {};
    const ByteView headView = ViewOf(head);
    headView.copy(key, headView.size());
    int keyLength = static_cast<int>(headView.size());
    unsigned char vowel = 0;

    // Each vattu is closed by FE; a RA vattu after another vattu takes the
    // place of that FE with its joining form.
    GlyphPiece vattus;
    int vattuSymbols = 0;
    while (code[position] != 0) {
        if (const int matched = LookupCode(kIndependentVowels, code + position, found)) {
            vowel = code[position];
            for (int i = 0; i < matched; ++i) key[keyLength++] = code[position + i];
            position += matched;
            break;
        }
        if (vattuSymbols >= kMaxVattuSymbols) break;
        unsigned char consonant[kRowFieldSize];
        const int matched = LookupCode(kVattus, code + position, found, consonant);
        if (matched == 0) break;
        if (consonant[0] == RA && consonant[1] == 0 && !vattus.empty()) {
            vattus.pop();
            vattus.push(kRaVattuAfterVattu);
        } else {
            vattus.append(ViewOf(found));
        }
        vattus.push(kMarkerFE);
        position += matched;
        vattuSymbols += matched;
    }
    key[keyLength] = 0;

    unsigned char syllable[kRowFieldSize];
    if (keyLength == 0) ReportAssert(kSourceUnit, kLineEmptyClusterKey, 0);
    const int matched =
        vowel ? LookupSyllable(key, syllable) : LookupCode(kDeadConsonants, key, syllable);
    if (matched != keyLength) ReportAssert(kSourceUnit, kLineClusterKeyNotConsumed, 0);
    const ByteView syllableView = ViewOf(syllable);

    int split = -1;
    unsigned char marker = 0;
    if (!vattus.empty()) {
        vattus.pop();
        const unsigned char first = head[0];
        if (vowel == U && (first == VA || first == PA || first == PHA)) {
            marker = kMarkerFD;
        } else if (vowel == VOCALIC_R || vowel == VOCALIC_RR) {
            split = syllableView.empty() ? 0 : static_cast<int>(syllableView.size()) - 1;
        } else if (vowel == AI) {
            // With a TA subscript the AI prefix takes its other form. TSA and
            // DZA draw the nukta mark ahead of the prefix; overwriting their
            // first byte would lose the nukta and leave the prefix twice, so
            // their glyphs stay as the table gives them.
            const bool prefixFirst = syllable[0] == kAiPrefix || syllable[0] == kAiPrefixBeforeTa;
            if (vattus[0] == kTaVattu && prefixFirst) {
                syllable[0] = kAiPrefixBeforeTa;
                marker = kMarkerFD;
            } else {
                marker = kMarkerFE;
            }
        }
    }

    if (split >= 0) {
        // The vowel sign of VOCALIC_R and VOCALIC_RR follows the subscripts.
        glyphs.append(syllableView.substr(0, std::size_t(split)));
        glyphs.append(vattus);
        glyphs.push(kMarkerFD);
        glyphs.append(syllableView.substr(std::size_t(split)));
    } else {
        glyphs.append(syllableView);
        if (marker) glyphs.push(marker);
        glyphs.append(vattus);
    }
    return position;
}

// --- Reader --------------------------------------------------------------------

int Tel_TvxCode_Glyph::ReadText(const unsigned char* glyphs, int length, unsigned char* out,
                                int capacity, ForeignText* foreign) const {
    ReadState state;
    return RunDriver(
        glyphs, length, out, capacity,
        [this, &state](const unsigned char* at, GlyphPiece& piece) {
            return CodePieceStep(state, at, piece);
        },
        [&state](GlyphPiece& piece) {
            if (state.pendingAccent) piece.push(state.pendingAccent);
        },
        foreign);
}

// One piece: the unit's TVXCODE, with the held-back accent after it. An
// accent glyph stands before its syllable, so it is held until the next unit
// that is a letter or a sign has been written; a control run or a byte that
// starts nothing releases it in place, and so does a second accent.
int Tel_TvxCode_Glyph::CodePieceStep(ReadState& state, const unsigned char* glyphs,
                                     GlyphPiece& piece) const {
    if (glyphs[0] == kMarkerFE || glyphs[0] == kMarkerFD) return 1;
    GlyphPiece unit;
    const int consumed = ReadUnit(state, glyphs, unit);
    const unsigned char first = unit.empty() ? 0 : unit[0];
    const unsigned char pending = state.pendingAccent;
    if (IsAccentCode(first)) {
        if (pending) piece.push(pending);
        state.pendingAccent = first;
        return consumed;
    }
    if (first < kFirstPrintable && pending) piece.push(pending);
    piece.append(unit);
    if (first >= kFirstPrintable && pending) piece.push(pending);
    state.pendingAccent = 0;
    return consumed;
}

int Tel_TvxCode_Glyph::ReadUnit(ReadState& state, const unsigned char* glyphs,
                                GlyphPiece& code) const {
    code.clear();
    state.currentUnitDead = false;
    GlyphPiece unit;
    unsigned char found[kRowFieldSize];
    bool letter = true;
    int consumed = LookupText(kIndependentVowels, glyphs, found);
    if (consumed > 0) {
        unit.append(ViewOf(found));
    } else {
        consumed = ReadCluster(state, glyphs, unit);
    }
    if (consumed == 0) {
        letter = false;
        consumed = LookupText(kSymbols, glyphs, found);
        if (consumed > 0) {
            unit.append(ViewOf(found));
        } else if (glyphs[0] < kFirstPrintable) {
            consumed = StepFallback(glyphs, unit);
        }
    }
    // A letter after a vowelless cluster was drawn apart from it; keep it
    // apart in TVXCODE, where it would otherwise join the cluster.
    if (letter && state.previousUnitDead) code.push(NON_JOINER);
    // An accent glyph is drawn before the syllable it belongs to and moves
    // after it in TVXCODE, so it does not stand between a vowelless cluster
    // and the letter that follows.
    if (unit.empty() || !IsAccentCode(unit[0])) state.previousUnitDead = state.currentUnitDead;
    code.append(unit);
    return consumed;
}

int Tel_TvxCode_Glyph::ReadCluster(ReadState& state, const unsigned char* glyphs,
                                   GlyphPiece& code) const {
    unsigned char head[kRowFieldSize] = {};
    unsigned char vowel = 0;
    int index = 0;
    if (glyphs[0] == kAiPrefixBeforeTa) {
        vowel = AI;
        index = 1;
    }

    unsigned char found[kRowFieldSize];
    if (const int matched = LookupText(kDeadConsonants, glyphs + index, found)) {
        const ByteView headView = ViewOf(found);
        headView.copy(head, headView.size());
        index += matched;
    } else if (const int matched = SearchSyllableTables(glyphs + index, found)) {
        const ByteView syllable = ViewOf(found);
        if (syllable.size() < 2) ReportAssert(kSourceUnit, kLineSyllableWithoutVowel, 0);
        if (!syllable.empty()) {
            syllable.copy(head, syllable.size() - 1);
            if (vowel != AI) vowel = syllable.back();
        }
        index += matched;
    } else {
        return 0;
    }

    // The subscripts that follow, with the markers between them and the
    // vowel sign of VOCALIC_R or VOCALIC_RR that the writer put after them.
    // A cluster has at most four subscripts, but the writer also splits the
    // vowel of a cluster that has four, so the sign is taken after them too.
    unsigned char vattus[kMaxVattuSymbols];
    int vattuCount = 0;
    while (glyphs[index] != 0) {
        const unsigned char byte = glyphs[index];
        int matched = 0;
        if (byte == kMarkerFE || byte == kMarkerFD) {
            ++index;
        } else if (vattuCount < kMaxVattuSymbols &&
                   (matched = LookupText(kVattus, glyphs + index, found)) > 0) {
            vattus[vattuCount++] = found[0];
            index += matched;
        } else if (byte == kVowelSignR && vowel == A) {
            vowel = VOCALIC_R;
            ++index;
        } else if (byte == kVowelSignRR && vowel == A) {
            vowel = VOCALIC_RR;
            ++index;
        } else {
            break;
        }
    }

    code.append(ViewOf(head));
    code.append(ByteView(vattus, std::size_t(vattuCount)));
    if (vowel) {
        code.push(vowel);
    } else {
        state.currentUnitDead = true;
    }
    return index;
}

}  // namespace tvx
