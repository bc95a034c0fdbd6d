// "BRAILLE": Bharati Braille cells written as North American ASCII Braille,
// one ASCII character (20-5F hexadecimal) per six-dot cell.
//
// The text is written word by word: each word starts a new number (its first
// digit gets the number sign) and, with the subscript or superscript option,
// its own indicator. The output is cut only between words, or between the
// pieces of a word too long to be written as one.
#pragma once

#include "common/conversion.h"
#include "common/property_store.h"
#include "common/table_groups.h"

namespace tvx {

class TvxCode_Braille {
  public:
    // Cell tables, addressed by group.
    enum Group : int {
        kConsonants = 11,
        kVowels = 12,
        kSymbols = 13,
        kNemethSymbols = 14,
        kDecimalPoint = 15,
    };

    // A word is converted in pieces of at most this many codes (and its
    // separator), each of at most kMaxPieceCells cells, indicator included.
    static constexpr int kMaxWordCodes = 510;
    static constexpr int kMaxPieceCells = 511;

    // The options, read from the property store at the start of every call.
    struct Options {
        bool nemeth = false;
        bool subscript = false;
        bool superscript = false;
    };

    // The working state of one call; every call keeps its own.
    struct WriteState {
        Options options;
        bool quoteOpen = false;     // toggled by each double quotation mark of the call
        bool numberMode = false;    // the number sign has been written in this word
        bool digitRun = false;      // the last non-letter was a digit or lay between digits
        bool afterHyphen = false;   // the last non-letter was a hyphen
        bool midWord = false;       // the next piece goes on with a word already begun
        bool latinLetters = false;  // kForeignMark and a Latin letter stand for that letter
    };

    explicit TvxCode_Braille(TableFill fill = TableFill::kBuiltIn);
    TvxCode_Braille(const TvxCode_Braille&) = delete;
    TvxCode_Braille& operator=(const TvxCode_Braille&) = delete;

    // TVXCODE (to its terminator) -> Braille cells. The options are read from
    // `properties` at the start of the call. A quotation is closed at the
    // start unless `quoteOpen` says otherwise; it receives the state at the
    // end, so that a text written in parts reads as one. With `latinLetters`
    // the code pair kForeignMark, ASCII letter is that letter of foreign text.
    void WriteText(const PropertyStore& properties, const unsigned char* code, unsigned char* out,
                   int capacity, bool* quoteOpen = nullptr, bool latinLetters = false) const;

    static Options ReadOptions(const PropertyStore& properties);

    // Copies the codes at *cursor into `word` (zero-terminated) until one of
    // the `separators` (a zero-terminated set), the terminator or `limit`
    // codes. At a separator, stores it in *separator, moves the cursor past
    // the word and the separator and returns 1; otherwise moves the cursor
    // past the copied codes and returns 0. Quote-aware, separators between
    // double quotation marks belong to the word. `word` holds limit + 1 codes.
    static int NextWord(const unsigned char** cursor, unsigned char* word, int limit,
                        unsigned char* separator, const unsigned char* separators, bool quoteAware);

    // Converts the units of `word` (zero-terminated) that fit into one piece:
    // units ending within the first `codeLimit` codes, whose cells fit
    // kMaxPieceCells with the cells already in `cells`. Returns the codes
    // consumed; a unit that does not fit is left for the next piece.
    int WriteWord(WriteState& state, const unsigned char* word, int codeLimit,
                  Piece<unsigned char>& cells) const;

    // Converts one unit at `text` and returns the codes consumed (at least 1
    // before the terminator).
    int WriteUnit(WriteState& state, const unsigned char* text, Piece<unsigned char>& cells) const;

    // Adds (key -> cells) forward to a group's table; an unknown group is
    // logged and nothing is added.
    void AddEntry(Group group, ByteSeq key, ByteSeq cells);
    // The longest row of a group's table whose key starts `text`, or null; an
    // unknown group is logged and finds nothing.
    const SConversionByte2Byte* LookupCode(Group group, const unsigned char* text) const;

  private:
    int WriteLetter(const unsigned char* text, Piece<unsigned char>& cells) const;
    int WriteSymbol(WriteState& state, const unsigned char* text,
                    Piece<unsigned char>& cells) const;

    TableGroups<Group, 5> groups_;
};

}  // namespace tvx
