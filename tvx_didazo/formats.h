// The ten text formats and their names.
#pragma once

#include <optional>
#include <string_view>

#include "include/tvx_didazo.hpp"

namespace tvx {

// The formats of the public C++ API; their records (tvx_didazo::Formats())
// hold every fact about them.
using Format = tvx_didazo::Format;
inline constexpr int kFormatCount = tvx_didazo::kFormatCount;

// Case-insensitive match against the ten names; surrounding spaces do not match.
std::optional<Format> ParseFormatName(std::string_view name);
bool IsValidFormatName(const char* name);
// The name as the library spells it ("ZAVUZORU", "ISO15919_ANSI", ...).
using tvx_didazo::FormatName;
// UTF-16 text ("UNICODE", "COLLCODE", "ISO15919"); every other format is 8-bit.
bool IsWideFormat(Format format);
bool HasReader(Format format);
bool HasWriter(Format format);
// Compare and SortKey take it: every readable format but the keyboard ones.
bool IsComparable(Format format);

}  // namespace tvx
