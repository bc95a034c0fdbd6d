// UTF-8 <-> UTF-16 for the command line, which speaks UTF-8 for the wide formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvx::cli {

struct Utf8Error {
    std::size_t offset;  // byte offset of the first byte of the bad sequence
};

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). Returns false and the offset of the first bad byte on error.
bool DecodeUtf8(std::string_view text, std::u16string& out, Utf8Error& error);

// Checks strict UTF-8 without decoding it.
bool ValidateUtf8(std::string_view text, Utf8Error& error);

// Encodes UTF-16; an unpaired surrogate is written as U+FFFD and counted.
std::string EncodeUtf8(std::u16string_view text, std::size_t* unpaired = nullptr);

}  // namespace tvx::cli
