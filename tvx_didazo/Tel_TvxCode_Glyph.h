// "ANSI": glyph codes of the product family's 8-bit Telugu fonts, in visual
// order. The writer shapes syllables into glyphs; the reader restores spoken
// order.
#pragma once

namespace tvx {

class Tel_TvxCode_Glyph {
  public:
    Tel_TvxCode_Glyph();

    // TVXCODE -> glyph bytes. Returns the input bytes consumed.
    int WriteText(const unsigned char* code, int length, unsigned char* out, int capacity) const;
    // Glyph bytes -> TVXCODE. Returns the input bytes consumed.
    int ReadText(const unsigned char* glyphs, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
