#include "tvx_didazo/formats.h"

#include "common/property_store.h"

namespace tvx {

constexpr const char* kNames[kFormatCount] = {
    "ZAVUZORU", "TVXCODE",  "TVXKBD",        "INSCRIPT", "ANSI",
    "UNICODE",  "COLLCODE", "ISO15919_ANSI", "ISO15919", "BRAILLE",
};

std::optional<Format> ParseFormatName(std::string_view name) {
    for (int i = 0; i < kFormatCount; ++i) {
        if (EqualsIgnoreCase(name, kNames[i])) return static_cast<Format>(i);
    }
    return std::nullopt;
}

bool IsValidFormatName(const char* name) {
    return name && ParseFormatName(name).has_value();
}

bool IsWideFormat(Format format) {
    return format == Format::Unicode || format == Format::CollCode || format == Format::Iso15919;
}

bool HasReader(Format format) {
    return format != Format::Braille;
}

bool HasWriter(Format format) {
    return format != Format::TvxKbd && format != Format::Inscript;
}

}  // namespace tvx

const char* tvx_didazo::FormatName(Format format) {
    return tvx::kNames[static_cast<int>(format)];
}
