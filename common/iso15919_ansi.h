// "ISO15919_ANSI": the ISO 15919 transliteration in an 8-bit font encoding.
//
// Plain Latin letters, digits and punctuation keep their ASCII bytes; each
// letter with a diacritic is one byte from 161 upwards. The converter is one
// table, keyed by TVXCODE, and the functions below; see
// common/transliteration_step.h for the colon.
#pragma once

#include "common/conversion.h"

namespace tvx {

class Iso15919AnsiTable : public CConversionByte2Byte {};

namespace iso15919_ansi {

void AddEntry(Iso15919AnsiTable& table, const unsigned char* code, const unsigned char* bytes,
              int direction);
// Adds the built-in entries; called once at start-up after the start-up entry.
void BuildTable(Iso15919AnsiTable& table);

int WriteText(const Iso15919AnsiTable& table, const unsigned char* code, int length,
              unsigned char* out, int capacity);
// Output not yet normalised.
int ReadText(const Iso15919AnsiTable& table, const unsigned char* text, int length,
             unsigned char* out, int capacity, ForeignText* foreign = nullptr);

// One step of WriteText: returns the codes consumed.
int WriteUnit(const Iso15919AnsiTable& table, const unsigned char* code,
              Piece<unsigned char>& piece);
// One step of ReadText: returns the bytes consumed. Capitals are not folded.
int ReadUnit(const Iso15919AnsiTable& table, const unsigned char* text,
             Piece<unsigned char>& piece);

// The consonants after which the writer puts ":h" for a HA. A wider set than
// the one of "ISO15919": it also keeps CHA, SHA and SA apart from a HA.
bool NeedsColonBeforeHa(unsigned char code);

}  // namespace iso15919_ansi
}  // namespace tvx
