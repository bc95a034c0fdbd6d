/*
 * Converts between UTF-8 and UTF-16 in memory. One template does the strict decoding for both
 * DecodeUtf8, which writes units, and ValidateUtf8, which only checks, so the two accept exactly
 * the same input. Decoding stops at the first bad sequence and reports where it starts, while
 * EncodeUtf8 does not fail: it replaces what it cannot pair and counts it. Both directions size
 * the output for the worst case first, write through a raw pointer and then trim.
 */
#include "cli/utf8.h"

namespace tvx::cli {

namespace {

// Decodes into `out` (room for text.size() units), or only checks when `out`
// is null. Returns the number of UTF-16 units, or -1 with the error offset.
template <bool kWrite>
long long Decode(std::string_view text, char16_t* out, Utf8Error& error) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    char16_t* o = out;
    while (i < n) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            if constexpr (kWrite) *o++ = lead;
            ++i;
            continue;
        }
        // Three-byte sequences (all of Telugu) take the short way: two
        // continuation bytes, no overlong form (E0 needs A0 and above), no
        // surrogate (ED needs below A0).
        if ((lead & 0xF0) == 0xE0 && i + 2 < n) {
            const unsigned char b1 = bytes[i + 1];
            const unsigned char b2 = bytes[i + 2];
            const bool continuation = ((b1 & 0xC0) == 0x80) & ((b2 & 0xC0) == 0x80);
            const bool shortest = (lead != 0xE0) | (b1 >= 0xA0);
            const bool notSurrogate = (lead != 0xED) | (b1 < 0xA0);
            if (continuation & shortest & notSurrogate) {
                if constexpr (kWrite) {
                    *o++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) |
                                                 (b2 & 0x3F));
                }
                i += 3;
                continue;
            }
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes without a
        // lead, and F5 and above would pass U+10FFFF, so all of them end in the error branch.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            error.offset = i;
            return -1;
        }
        // The last byte needed is at i + extra, which must lie inside the text before the loop
        // reads it.
        if (i + static_cast<std::size_t>(extra) >= n) {
            error.offset = i;
            return -1;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                error.offset = i;
                return -1;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // F0 80 80 80 falls below the minimum, and F4 90 80 80 gives 0x110000, above the limit.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            error.offset = i;
            return -1;
        }
        if constexpr (kWrite) {
            if (cp >= 0x10000) {
                // U+1F600 leaves 0xF600, which splits into D83D and DE00.
                cp -= 0x10000;
                *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(cp);
            }
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    // When only checking, both pointers stay null and the result is 0, not a unit count.
    return o - out;
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::u16string& out, Utf8Error& error) {
    // Every UTF-8 sequence gives at most as many UTF-16 units as it has bytes.
    out.resize(text.size());
    const long long units = Decode<true>(text, out.data(), error);
    if (units < 0) {
        // A failed decode leaves no partial text behind.
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(units));
    return true;
}

bool ValidateUtf8(std::string_view text, Utf8Error& error) {
    return Decode<false>(text, nullptr, error) >= 0;
}

std::string EncodeUtf8(std::u16string_view text, std::size_t* unpaired) {
    // A single unit needs at most three bytes, and a surrogate pair needs four for its two units.
    std::string out(text.size() * 3, '\0');
    char* o = out.data();
    const auto put = [&o](unsigned value) { *o++ = static_cast<char>(value); };
    std::size_t bad = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            put(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Only this unit is replaced; the next one is examined on its own.
            cp = 0xFFFD;
            ++bad;
        }
        if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+0C15 becomes E0 B0 95.
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    if (unpaired) *unpaired = bad;
    return out;
}

}  // namespace tvx::cli
