// "UNICODE": Telugu in UTF-16.
#pragma once

namespace tvx {

class Tel_TvxCode_UNICODE {
  public:
    Tel_TvxCode_UNICODE();

    // TVXCODE -> UTF-16. Length in bytes, capacity in UTF-16 units.
    int WriteText(const unsigned char* code, int length, char16_t* out, int capacity) const;
    // UTF-16 -> TVXCODE. Length in UTF-16 units, capacity in bytes.
    int ReadText(const char16_t* text, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
