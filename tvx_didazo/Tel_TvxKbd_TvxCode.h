// "TVXKBD": key sequences of the phonetic Telugu keyboard layout.
#pragma once

namespace tvx {

class Tel_TvxKbd_TvxCode {
  public:
    Tel_TvxKbd_TvxCode();

    // Key text -> TVXCODE. Returns the input bytes consumed.
    int ToTvxCode(const unsigned char* keys, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
