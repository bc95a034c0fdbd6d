// "ISO15919": Latin transliteration with ISO 15919 diacritics, UTF-16.
//
// ISO 15919 is phonetic in the same way as TVXCODE (a consonant letter has no
// vowel of its own, "a" is written out), so the conversion maps symbol by
// symbol through one table; see common/transliteration_step.h for the colon.
#pragma once

#include "common/compiled_step_writer.h"
#include "common/conversion.h"

namespace tvx {

class TvxCode_iso15919 {
  public:
    // The start-up entry CANDRABINDU <-> n with breve, then the built-in
    // entries.
    TvxCode_iso15919();

    // Through the compiled dispatch; WriteTextReference runs WriteUnit in
    // the driver loop, the reference it is checked against.
    int WriteText(const unsigned char* code, int length, char16_t* out, int capacity) const;
    int WriteTextReference(const unsigned char* code, int length, char16_t* out,
                           int capacity) const;
    // Output not yet normalised.
    int ReadText(const char16_t* text, int length, unsigned char* out, int capacity,
                 ForeignText* foreign = nullptr) const;

    // One step of WriteText: returns the codes consumed.
    int WriteUnit(const unsigned char* code, Piece<char16_t>& piece) const;
    // One step of ReadText over text that is already lower case: returns the
    // code units consumed.
    int ReadUnit(const char16_t* text, Piece<unsigned char>& piece) const;

    // The unaspirated stops, whose letter followed by "h" would read as the
    // aspirate; the writer puts ":h" for a HA after them.
    static bool NeedsColonBeforeHa(unsigned char code);

    const CConversionByte2Word& table() const { return table_; }

  private:
    CConversionByte2Word table_;
    CompiledStepWriter<char16_t> writer_;
};

}  // namespace tvx
