// The ten text formats and their names.
#pragma once

#include <optional>
#include <string_view>

namespace tvx {

// In the order of the hub's reader table.
enum class Format {
    Zavuzoru,
    TvxCode,
    TvxKbd,
    Inscript,
    Ansi,
    Unicode,
    CollCode,
    Iso15919Ansi,
    Iso15919,
    Braille,
};

inline constexpr int kFormatCount = 10;

// Case-insensitive match against the ten names; surrounding spaces do not match.
std::optional<Format> ParseFormatName(std::string_view name);
bool IsValidFormatName(const char* name);
// The name as the library spells it ("ZAVUZORU", "ISO15919_ANSI", ...).
const char* FormatName(Format format);
// UTF-16 text ("UNICODE", "COLLCODE", "ISO15919"); every other format is 8-bit.
bool IsWideFormat(Format format);
bool HasReader(Format format);
bool HasWriter(Format format);

}  // namespace tvx
