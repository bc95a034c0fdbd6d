#include "tvx_didazo/formats.h"

namespace tvx {

std::optional<Format> ParseFormatName(std::string_view name) {
    return tvx_didazo::ParseFormat(name);
}

bool IsValidFormatName(const char* name) {
    return name && ParseFormatName(name).has_value();
}

bool IsWideFormat(Format format) {
    return tvx_didazo::Describe(format).wide;
}

bool HasReader(Format format) {
    return tvx_didazo::Describe(format).readable;
}

bool HasWriter(Format format) {
    return tvx_didazo::Describe(format).writable;
}

bool IsComparable(Format format) {
    return tvx_didazo::Describe(format).comparable;
}

}  // namespace tvx
