// Helpers shared by the tests: code lists, UTF-8/UTF-16 text and the
// hunspell-te word list.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace tvx::test {

// A TVXCODE or glyph byte string from a list of codes.
inline std::string Bytes(std::initializer_list<unsigned> codes) {
    std::string s;
    for (unsigned c : codes) s.push_back(static_cast<char>(c));
    return s;
}

inline std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    Utf8Error error{};
    DecodeUtf8(text, out, error);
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
