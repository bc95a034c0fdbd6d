// The TVXCODE reader: folds codes of the other languages' repertoires (number
// signs, nukta forms Telugu lacks, candra vowels, ...) into Telugu codes and
// passes everything else through unchanged, unknown bytes included.
#pragma once

#include <array>

#include "common/conversion.h"

namespace tvx {

class NormaliserTable : public CConversionByte2Byte {
  public:
    NormaliserTable();

    // text: TVXCODE, length in bytes or -1; out: capacity bytes, terminator
    // included. Returns the input bytes consumed.
    int ReadText(const unsigned char* text, int length, unsigned char* out, int capacity) const;
    // The same through the step-and-append driver loop: the reference that
    // ReadText's direct loop is checked against.
    int ReadTextReference(const unsigned char* text, int length, unsigned char* out,
                          int capacity) const;

    // Whether the code is passed on unchanged whatever follows it: it is
    // no terminator, and a control character or no row's key starts with it.
    bool Passes(unsigned char code) const { return passes_[code]; }

  private:
    std::array<bool, 256> passes_{};
};

}  // namespace tvx
