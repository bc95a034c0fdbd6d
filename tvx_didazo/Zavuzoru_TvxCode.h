// "ZAVUZORU": romanised Telugu as a user types it. Reader and writer share
// four tables, looked up forward when reading and in reverse when writing.
#pragma once

#include "common/conversion.h"

namespace tvx {

class Zavuzoru_TvxCode {
  public:
    Zavuzoru_TvxCode();

    // ZAVUZORU text -> TVXCODE. Lengths in bytes (-1: to the terminator),
    // capacity in bytes with the terminator. Returns the input bytes consumed.
    int ToTvxCode(const unsigned char* text, int length, unsigned char* out, int capacity) const;
    // TVXCODE -> ZAVUZORU text.
    int FromTvxCode(const unsigned char* code, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
