// The one record of each format and the properties the converters read:
// every other part of the library, and every front end, asks these.
#include <array>

#include "common/property_store.h"
#include "include/tvx_didazo.h"
#include "include/tvx_didazo.hpp"
#include "tvx_didazo/formats.h"

namespace tvx_didazo {

namespace {

// In the order of the Format enumeration.
constexpr std::array<FormatInfo, kFormatCount> kFormats = {{
    {Format::Zavuzoru, "ZAVUZORU", false, true, true, true,
     "romanised Telugu as a user types it (telugu, kShatriya)"},
    {Format::TvxCode, "TVXCODE", false, true, true, true,
     "the internal phonetic code: one byte per sound, in spoken order"},
    {Format::TvxKbd, "TVXKBD", false, true, false, false,
     "key sequences of the phonetic keyboard layout"},
    {Format::Inscript, "INSCRIPT", false, true, false, false,
     "key sequences of the Inscript keyboard layout"},
    {Format::Ansi, "ANSI", false, true, true, true,
     "glyph codes of the 8-bit Telugu fonts, in visual order"},
    {Format::Unicode, "UNICODE", true, true, true, true, "Telugu in Unicode"},
    {Format::CollCode, "COLLCODE", true, true, true, true,
     "collation code: one private-use unit per code, in alphabet order"},
    {Format::Iso15919Ansi, "ISO15919_ANSI", false, true, true, true,
     "ISO 15919 transliteration in an 8-bit font encoding"},
    {Format::Iso15919, "ISO15919", true, true, true, true,
     "Latin transliteration with ISO 15919 diacritics"},
    {Format::Braille, "BRAILLE", false, false, true, false,
     "Bharati Braille cells as North American ASCII Braille"},
}};

constexpr bool InEnumerationOrder() {
    for (int i = 0; i < kFormatCount; ++i) {
        if (kFormats[std::size_t(i)].format != static_cast<Format>(i)) return false;
    }
    return true;
}
static_assert(InEnumerationOrder(), "one record per format, in the order of Format");

const std::vector<PropertyInfo>& PropertyTable() {
    static const std::vector<PropertyInfo> table = {
        {"TVX_KEY_LANGUAGE",
         {"marathi", "bengali", "assamese"},
         "the language variant of the Inscript layout that the INSCRIPT reader follows"},
        {"TVX_KEY_BRL_NEMETH",
         {"TRUE", "FALSE"},
         "Nemeth notation for digits and symbols in Braille"},
        {"TVX_KEY_BRL_SUBSCRIPT",
         {"TRUE", "FALSE"},
         "every Braille word marked as subscript (no number sign)"},
        {"TVX_KEY_BRL_SUPERSCRIPT",
         {"TRUE", "FALSE"},
         "every Braille word marked as superscript (unless subscript is on; no number sign)"},
        {"TVX_KEY_FOREIGN",
         {"KEEP", "DROP"},
         "text that is not Telugu (Latin letters, ASCII digits, other scripts): kept where "
         "the output can carry it, or dropped"},
        {"TVX_KEY_DIGITS",
         {"ASCII", "TELUGU"},
         "the digits the UNICODE writer writes: ASCII 0-9 or the Telugu digits"},
    };
    return table;
}

}  // namespace

std::span<const FormatInfo> Formats() {
    return kFormats;
}

const FormatInfo& Describe(Format format) {
    return kFormats.at(static_cast<std::size_t>(format));
}

const char* FormatName(Format format) {
    return Describe(format).name;
}

std::optional<Format> ParseFormat(std::string_view name) {
    for (const FormatInfo& info : kFormats) {
        if (tvx::EqualsIgnoreCase(name, info.name)) return info.format;
    }
    return std::nullopt;
}

bool IsWide(Format format) {
    return Describe(format).wide;
}
bool CanRead(Format format) {
    return Describe(format).readable;
}
bool CanWrite(Format format) {
    return Describe(format).writable;
}

std::span<const PropertyInfo> KnownProperties() {
    return PropertyTable();
}

const PropertyInfo* FindProperty(std::string_view key) {
    for (const PropertyInfo& info : PropertyTable()) {
        if (key == info.key) return &info;
    }
    return nullptr;
}

bool IsValidPropertyValue(std::string_view key, std::string_view value) {
    const PropertyInfo* info = FindProperty(key);
    if (!info) return false;
    for (const char* accepted : info->values) {
        if (tvx::EqualsIgnoreCase(value, accepted)) return true;
    }
    return false;
}

std::string Version() {
    char version[32] = {};
    TvxGetAppVersion(version);
    return version;
}

}  // namespace tvx_didazo
