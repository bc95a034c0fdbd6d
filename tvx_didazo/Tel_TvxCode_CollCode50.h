// "COLLCODE": one private-use UTF-16 unit per TVXCODE code, in alphabet order.
#pragma once

namespace tvx {

class Tel_TvxCode_CollCode50 {
  public:
    Tel_TvxCode_CollCode50();

    int WriteText(const unsigned char* code, int length, char16_t* out, int capacity) const;
    int ReadText(const char16_t* text, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
