#include "common/TvxCode_Braille.h"

#include "common/diag_log.h"
#include "common/foreign_text.h"
#include "common/tvxcode.h"

namespace tvx {

namespace {
constexpr const char* kSourceUnit = "common/TvxCode_Braille";
constexpr int kRecordNoCursor = 33;
constexpr int kRecordNoSeparators = 34;
constexpr int kRecordUnknownAddGroup = 92;
constexpr int kRecordUnknownLookupGroup = 116;

constexpr const char* kNemethKey = "TVX_KEY_BRL_NEMETH";
constexpr const char* kSubscriptKey = "TVX_KEY_BRL_SUBSCRIPT";
constexpr const char* kSuperscriptKey = "TVX_KEY_BRL_SUPERSCRIPT";

// Fixed cells.
constexpr unsigned char kHalant = 0x40;
constexpr unsigned char kNumberSign = 0x23;
constexpr unsigned char kSubscriptIndicator = 0x3B;
constexpr unsigned char kSuperscriptIndicator = 0x5E;
constexpr unsigned char kOpeningQuote = 0x38;
constexpr unsigned char kClosingQuote = 0x30;
constexpr unsigned char kCapitalSign = 0x2C;

constexpr unsigned char kWordSeparators[] = {SPACE, '\t', '\r', '\n', 0};

// The most codes one unit reads from its start: a control run of 31 codes
// and the code that ends it. The word buffer holds this many codes beyond
// a piece's last code, so that a unit near the end of a piece sees the same
// codes after it as in the whole word.
constexpr int kUnitReach = 32;
constexpr int kWordBufferCodes = TvxCode_Braille::kMaxWordCodes + kUnitReach;

// One cell table for independent vowels and vowel signs alike: a vowel has
// the same cell wherever it stands.
constexpr ByteRow kVowelCells[] = {
    {{A}, {0x41}},
    {{AA}, {0x3E}},
    {{I}, {0x49}},
    {{II}, {0x39}},
    {{U}, {0x55}},
    {{UU}, {0x5C}},
    {{VOCALIC_R}, {0x22, 0x52}},
    {{VOCALIC_RR}, {0x22, 0x52}},
    {{VOCALIC_L}, {0x4C, 0x22, 0x52}},
    {{VOCALIC_LL}, {0x4C, 0x22, 0x52}},
    {{CANDRA_E}, {0x35}},
    {{E}, {0x35}},
    {{EE}, {0x45}},
    {{AI}, {0x2F}},
    {{CANDRA_O}, {0x58}},
    {{O}, {0x58}},
    {{OO}, {0x4F}},
    {{AU}, {0x5B}},
};

constexpr ByteRow kConsonantCells[] = {
    {{KA}, {0x4B}},
    {{KHA}, {0x2E}},
    {{GA}, {0x47}},
    {{GHA}, {0x3C}},
    {{NGA}, {0x2B}},
    {{CA}, {0x43}},
    {{CHA}, {0x2A}},
    {{JA}, {0x4A}},
    {{JHA}, {0x30}},
    {{NYA}, {0x33}},
    {{TTA}, {0x29}},
    {{TTHA}, {0x57}},
    {{DDA}, {0x24}},
    {{DDHA}, {0x3D}},
    {{NNA}, {0x23}},
    {{TA}, {0x54}},
    {{THA}, {0x3F}},
    {{DA}, {0x44}},
    {{DHA}, {0x21}},
    {{NA}, {0x4E}},
    {{NNNA}, {0x3B}},
    {{PA}, {0x50}},
    {{PHA}, {0x36}},
    {{BA}, {0x42}},
    {{BHA}, {0x5E}},
    {{MA}, {0x4D}},
    {{YA}, {0x59}},
    {{RA}, {0x52}},
    {{ASSAMESE_RA}, {0x52}},
    {{RRA}, {0x5D}},
    {{LA}, {0x4C}},
    {{LLA}, {0x5F}},
    {{LLLA}, {0x28}},
    {{VA}, {0x56}},
    {{SHA}, {0x25}},
    {{SSA}, {0x26}},
    {{SA}, {0x53}},
    {{HA}, {0x48}},
    {{KA, SSA}, {0x51}},
    {{JA, NYA}, {0x3A}},
    {{KA, NUKTA}, {0x22, 0x4B}},
    {{KHA, NUKTA}, {0x58}},
    // TSA: the nukta prefix (dot 5) before the cell of CA (dots 1-4), the way
    // KA NUKTA is written. No other letter or sign is written 22 43, and a
    // bare dot 5 never stands alone, so a reader tells TSA from CA and from
    // every other sequence.
    {{CA, NUKTA}, {0x22, 0x43}},
    {{GA, NUKTA}, {0x22, 0x3C}},
    {{JA, NUKTA}, {0x5A}},
    {{DDA, NUKTA}, {0x5D}},
    {{DDHA, NUKTA}, {0x22, 0x5D}},
    {{PHA, NUKTA}, {0x46}},
    {{YA, NUKTA}, {0x35}},
};

// Punctuation and signs; an empty cell string writes nothing.
constexpr ByteRow kSymbolCells[] = {
    {{DIGIT_1}, {0x41}},
    {{DIGIT_2}, {0x42}},
    {{DIGIT_3}, {0x43}},
    {{DIGIT_4}, {0x44}},
    {{DIGIT_5}, {0x45}},
    {{DIGIT_6}, {0x46}},
    {{DIGIT_7}, {0x47}},
    {{DIGIT_8}, {0x48}},
    {{DIGIT_9}, {0x49}},
    {{DIGIT_0}, {0x4A}},
    {{SPACE}, {0x20}},
    {{COMMA}, {0x31}},
    {{SEMICOLON}, {0x32}},
    {{COLON}, {0x33}},
    {{FULL_STOP}, {0x34}},
    {{EXCLAMATION}, {0x36}},
    {{QUESTION}, {0x38}},
    {{LEFT_PAREN}, {0x37}},
    {{RIGHT_PAREN}, {0x37}},
    {{LEFT_BRACKET}, {0x2C, 0x37}},
    {{RIGHT_BRACKET}, {0x37, 0x27}},
    {{QUOTATION}, {0x38}},
    {{BACKSLASH}, {0x5F, 0x2A}},
    {{PLUS}, {0x2B}},
    {{HYPHEN}, {0x2D}},
    {{ASTERISK}, {0x40, 0x2A}},
    {{SLASH}, {0x2F}},
    {{LESS_THAN}, {0x3B, 0x38}},
    {{EQUALS}, {0x2E, 0x4B}},
    {{GREATER_THAN}, {0x30, 0x32}},
    {{LEFT_BRACE}, {0x3B, 0x37}},
    {{RIGHT_BRACE}, {0x37, 0x32}},
    {{PERCENT}, {0x33, 0x50}},
    {{NUMBER_SIGN}, {0x40, 0x23}},
    {{DOLLAR}, {0x40, 0x34}},
    {{AMPERSAND}, {0x40, 0x26}},
    {{UNDERSCORE}, {0x2E}},
    {{FULL_STOP, FULL_STOP, FULL_STOP}, {0x27, 0x27, 0x27}},
    {{AT}, {0x40, 0x41}},
    {{VERTICAL_BAR}, {0x34}},
    {{GRAVE}, {0x2C, 0x38}},
    {{GRAVE, GRAVE}, {0x38}},
    {{APOSTROPHE}, {0x30, 0x27}},
    {{APOSTROPHE, APOSTROPHE}, {0x30}},
    {{CIRCUMFLEX}, {}},
    {{TILDE}, {}},
    {{RUPEE}, {0x2C, 0x52, 0x53}},
    {{AVAGRAHA}, {0x31}},
    {{OM}, {0x4F, 0x40, 0x4D}},
    {{CANDRABINDU}, {0x27}},
    {{ANUSVARA}, {0x3B}},
    {{VISARGA}, {0x2C}},
    {{JOINER}, {}},
    {{NON_JOINER}, {}},
    {{YYA}, {0x40, 0x35}},
    {{NUMBER_TEN}, {0x23, 0x41, 0x4A}},
    {{NUMBER_HUNDRED}, {0x23, 0x41, 0x4A, 0x4A}},
    {{NUMBER_THOUSAND}, {0x23, 0x41, 0x4A, 0x4A, 0x4A}},
};

// A full stop between digits is a decimal point.
constexpr ByteRow kDecimalPointCells[] = {
    {{FULL_STOP}, {0x2E}},
};

// Nemeth digits and signs, tried before the plain symbols when the Nemeth
// option is on.
constexpr ByteRow kNemethCells[] = {
    {{DIGIT_1}, {0x31}},
    {{DIGIT_2}, {0x32}},
    {{DIGIT_3}, {0x33}},
    {{DIGIT_4}, {0x34}},
    {{DIGIT_5}, {0x35}},
    {{DIGIT_6}, {0x36}},
    {{DIGIT_7}, {0x37}},
    {{DIGIT_8}, {0x38}},
    {{DIGIT_9}, {0x39}},
    {{DIGIT_0}, {0x30}},
    {{COMMA}, {0x2C}},
    {{SLASH}, {0x5F, 0x2F}},
    {{PERCENT}, {0x40, 0x30}},
    {{VERTICAL_BAR}, {0x5C}},
    {{LEFT_PAREN}, {0x28}},
    {{RIGHT_PAREN}, {0x29}},
    {{LEFT_BRACKET}, {0x40, 0x28}},
    {{RIGHT_BRACKET}, {0x40, 0x29}},
    {{LEFT_BRACE}, {0x2E, 0x28}},
    {{RIGHT_BRACE}, {0x2E, 0x29}},
    {{GREATER_THAN}, {0x2E, 0x31}},
    {{LESS_THAN}, {0x22, 0x4B}},
    {{COLON}, {0x22, 0x31}},
    {{COLON, COLON}, {0x3B, 0x32}},
    {{NUMBER_SIGN}, {0x2E, 0x23}},
    {{DOLLAR}, {0x40, 0x53}},
    {{APOSTROPHE}, {0x27}},
    {{APOSTROPHE, APOSTROPHE}, {0x27, 0x27}},
    {{CIRCUMFLEX}, {0x5F, 0x3C}},
    {{TILDE}, {0x40, 0x3A}},
};

// Signs that may stand inside a number without ending it.
bool KeepsNumberMode(unsigned char code) {
    switch (code) {
        case FULL_STOP:
        case COMMA:
        case COLON:
        case PLUS:
        case HYPHEN:
        case ASTERISK:
        case SLASH:
        case BACKSLASH:
        case APOSTROPHE:
            return true;
        default:
            return IsDigitCode(code);
    }
}

bool IsSeparator(unsigned char code, const unsigned char* separators) {
    for (const unsigned char* s = separators; *s != 0; ++s) {
        if (*s == code) return true;
    }
    return false;
}
}  // namespace

// The tables in the order in which they are held and filled.
TvxCode_Braille::TvxCode_Braille(TableFill fill)
    : groups_({kVowels, kConsonants, kSymbols, kDecimalPoint, kNemethSymbols},
              {kSourceUnit, kRecordUnknownAddGroup, kRecordUnknownLookupGroup}) {
    if (fill == TableFill::kEmpty) return;
    // Forward only: there is no Braille reader.
    groups_.AddRows(kVowels, kVowelCells, kForwardOnly);
    groups_.AddRows(kConsonants, kConsonantCells, kForwardOnly);
    groups_.AddRows(kSymbols, kSymbolCells, kForwardOnly);
    groups_.AddRows(kDecimalPoint, kDecimalPointCells, kForwardOnly);
    groups_.AddRows(kNemethSymbols, kNemethCells, kForwardOnly);
}

void TvxCode_Braille::AddEntry(Group group, ByteSeq key, ByteSeq cells) {
    groups_.Add(group, key, cells, kForwardOnly);
}

const SConversionByte2Byte* TvxCode_Braille::LookupCode(Group group,
                                                        const unsigned char* text) const {
    return groups_.Find(group, text);
}

TvxCode_Braille::Options TvxCode_Braille::ReadOptions(const PropertyStore& properties) {
    Options options;
    options.nemeth = properties.IsTrue(kNemethKey);
    options.subscript = properties.IsTrue(kSubscriptKey);
    options.superscript = properties.IsTrue(kSuperscriptKey);
    return options;
}

int TvxCode_Braille::NextWord(const unsigned char** cursor, unsigned char* word, int limit,
                              unsigned char* separator, const unsigned char* separators,
                              bool quoteAware) {
    if (!cursor || !*cursor) {
        ReportAssert(kSourceUnit, kRecordNoCursor, 0);
        return 0;
    }
    if (!separators) {
        ReportAssert(kSourceUnit, kRecordNoSeparators, 0);
        return 0;
    }
    const unsigned char* text = *cursor;
    bool inQuote = false;
    int n = 0;
    for (; text[n] != 0; ++n) {
        const unsigned char code = text[n];
        if (!inQuote && IsSeparator(code, separators)) {
            word[n] = 0;
            if (separator) *separator = code;
            *cursor = text + n + 1;
            return 1;
        }
        if (n == limit) break;
        if (quoteAware && code == QUOTATION) inQuote = !inQuote;
        word[n] = code;
    }
    word[n] = 0;
    *cursor = text + n;
    return 0;
}

// A consonant (longest match, so two-code consonants first) with the vowel
// after it; the inherent vowel is not written, a vowelless consonant gets
// the halant. Returns 0 for a letter with no cell.
int TvxCode_Braille::WriteLetter(const unsigned char* text, Piece<unsigned char>& cells) const {
    if (const auto* consonant = LookupCode(kConsonants, text)) {
        const int n = consonant->fromLength;
        const unsigned char next = text[n];
        if (!IsVowelCode(next)) {
            cells.push(kHalant);
            cells.append(consonant->target());
            return n;
        }
        cells.append(consonant->target());
        const unsigned char afterVowel = text[n + 1];
        if (next == A && !IsVowelCode(afterVowel) && afterVowel != JOINER &&
            afterVowel != NON_JOINER) {
            return n + 1;
        }
        // A vowel sign; the inherent vowel too when a vowel letter or a joiner
        // follows, so that a reader does not take the letter for the sign.
        if (const auto* vowel = LookupCode(kVowels, text + n)) {
            cells.append(vowel->target());
            return n + vowel->fromLength;
        }
        return n;
    }
    if (const auto* vowel = LookupCode(kVowels, text)) {
        cells.append(vowel->target());
        return vowel->fromLength;
    }
    return 0;
}

// Digits, punctuation, signs and control codes, with the number sign before
// the first digit of a number.
int TvxCode_Braille::WriteSymbol(WriteState& state, const unsigned char* text,
                                 Piece<unsigned char>& cells) const {
    const unsigned char code = text[0];
    state.digitRun = IsDigitCode(code) || (state.digitRun && IsDigitCode(text[1]));
    if (state.digitRun) {
        if (const auto* point = LookupCode(kDecimalPoint, text)) {
            cells.append(point->target());
            return point->fromLength;
        }
    }
    const SConversionByte2Byte* row =
        state.options.nemeth ? LookupCode(kNemethSymbols, text) : nullptr;
    if (!row) row = LookupCode(kSymbols, text);
    if (!row) return StepFallback(text, cells);

    const unsigned char first = row->from[0];
    if (IsDigitCode(first)) {
        // A subscript or superscript indicator already says that digits follow.
        if (!state.numberMode && !state.options.subscript && !state.options.superscript) {
            cells.push(kNumberSign);
            state.numberMode = true;
        }
    } else if (!KeepsNumberMode(first)) {
        state.numberMode = false;
    }
    // A doubled hyphen ends the number: the digits after it are a new one.
    if (first == HYPHEN) {
        if (state.afterHyphen) state.numberMode = false;
        state.afterHyphen = true;
    } else {
        state.afterHyphen = false;
    }
    if (first == QUOTATION) {
        state.quoteOpen = !state.quoteOpen;
        cells.push(state.quoteOpen ? kOpeningQuote : kClosingQuote);
    } else {
        cells.append(row->target());
    }
    return row->fromLength;
}

int TvxCode_Braille::WriteUnit(WriteState& state, const unsigned char* text,
                               Piece<unsigned char>& cells) const {
    if (state.latinLetters && text[0] == kForeignMark) {
        // A Latin letter: its uncontracted English cell, the capital sign
        // before a capital. It ends a number, as in English Braille, so that
        // digits after it get the number sign again.
        unsigned char letter = text[1];
        if (letter >= 'A' && letter <= 'Z') {
            cells.push(kCapitalSign);
        } else if (letter >= 'a' && letter <= 'z') {
            letter = static_cast<unsigned char>(letter - 'a' + 'A');
        } else {
            return 1;
        }
        cells.push(letter);
        state.numberMode = false;
        state.digitRun = false;
        state.afterHyphen = false;
        return 2;
    }
    // Letters neither use nor change the number flags.
    if (IsLetterCode(text[0])) {
        if (const int n = WriteLetter(text, cells)) return n;
    }
    return WriteSymbol(state, text, cells);
}

int TvxCode_Braille::WriteWord(WriteState& state, const unsigned char* word, int codeLimit,
                               Piece<unsigned char>& cells) const {
    int position = 0;
    while (word[position] != 0) {
        // A unit is tried on a copy of the state, so that one left for the
        // next piece has changed nothing.
        WriteState trial = state;
        Piece<unsigned char> unit;
        const int n = WriteUnit(trial, word + position, unit);
        if (position + n > codeLimit || cells.length() + unit.length() > kMaxPieceCells) break;
        cells.append(unit);
        state = trial;
        position += n;
    }
    return position;
}

void TvxCode_Braille::WriteText(const PropertyStore& properties, const unsigned char* code,
                                unsigned char* out, int capacity, bool* quoteOpen,
                                bool latinLetters) const {
    WriteState state;
    state.options = ReadOptions(properties);
    state.latinLetters = latinLetters;
    state.quoteOpen = quoteOpen && *quoteOpen;
    // One step is one word with its separator. A word longer than a piece
    // takes several steps, which go on with its state as one word would.
    auto step = [this, &state](const unsigned char* at, Piece<unsigned char>& piece) {
        unsigned char word[kWordBufferCodes + 2];
        const unsigned char* cursor = at;
        unsigned char separator = 0;
        const int ended =
            NextWord(&cursor, word, kWordBufferCodes, &separator, kWordSeparators, false);
        const int length = static_cast<int>(cursor - at);
        const int wordLength = ended ? length - 1 : length;
        if (ended) {
            word[wordLength] = separator;
            word[length] = 0;
        }
        const bool whole = ended || *cursor == 0;
        const int codeLimit = whole && wordLength <= kMaxWordCodes ? length : kMaxWordCodes;
        if (!state.midWord) {
            state.numberMode = false;
            state.digitRun = false;
            state.afterHyphen = false;
            if (state.options.subscript) {
                piece.push(kSubscriptIndicator);
            } else if (state.options.superscript) {
                piece.push(kSuperscriptIndicator);
            }
        }
        const int consumed = WriteWord(state, word, codeLimit, piece);
        state.midWord = !whole || consumed < length;
        return consumed;
    };
    RunDriver(code, -1, out, capacity, step);
    if (quoteOpen) *quoteOpen = state.quoteOpen;
}

}  // namespace tvx
