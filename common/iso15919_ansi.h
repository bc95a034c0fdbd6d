// "ISO15919_ANSI": the ISO 15919 transliteration in an 8-bit font encoding.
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
             unsigned char* out, int capacity);

}  // namespace iso15919_ansi
}  // namespace tvx
