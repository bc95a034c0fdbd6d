// Helpers shared by the tests: code lists, UTF-8/UTF-16 text and the
// hunspell-te word list.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvx::test {

// A TVXCODE or glyph byte string from a list of codes.
inline std::string Bytes(std::initializer_list<unsigned> codes) {
    std::string s;
    for (unsigned c : codes) s.push_back(static_cast<char>(c));
    return s;
}

inline std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

inline const char* kHunspellTeluguDic = "/usr/share/hunspell/te_IN.dic";

// The words of the hunspell-te dictionary as UTF-16 (flags after a slash
// removed); empty when the package is not installed.
inline std::vector<std::u16string> LoadHunspellWords() {
    std::vector<std::u16string> words;
    std::ifstream in(kHunspellTeluguDic);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {  // the word count
            first = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto slash = line.find('/');
        if (slash != std::string::npos) line.resize(slash);
        if (!line.empty()) words.push_back(Utf8ToUtf16(line));
    }
    return words;
}

}  // namespace tvx::test
