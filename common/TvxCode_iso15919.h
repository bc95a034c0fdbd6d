// "ISO15919": Latin transliteration with ISO 15919 diacritics, UTF-16.
#pragma once

namespace tvx {

class TvxCode_iso15919 {
  public:
    TvxCode_iso15919();
    // Adds one entry in both directions, ordered.
    void AddEntry(const unsigned char* code, const char16_t* text, int direction);
    // Adds the built-in entries; called once at start-up after the start-up entry.
    void BuildTable();

    int WriteText(const unsigned char* code, int length, char16_t* out, int capacity) const;
    // Output not yet normalised.
    int ReadText(const char16_t* text, int length, unsigned char* out, int capacity) const;
};

}  // namespace tvx
