// The descriptor of each format, with its reader and writer over the
// module's converters.
#include "tvx_didazo/formats.h"

#include <array>
#include <cstring>

#include "common/property_store.h"
#include "tvx_didazo/key_chart.h"
#include "tvx_didazo/module.h"

namespace tvx {

namespace {

// The descriptor table holds readers of both widths under one function type, so text arrives as
// void*. The cast an adapter picks has to agree with `wide` in its descriptor, which the compiler
// cannot check.
const unsigned char* Narrow(const void* text) {
    return static_cast<const unsigned char*>(text);
}
const char16_t* Wide(const void* text) {
    return static_cast<const char16_t*>(text);
}
unsigned char* NarrowOut(void* text) {
    return static_cast<unsigned char*>(text);
}
char16_t* WideOut(void* text) {
    return static_cast<char16_t*>(text);
}

// --- Readers -------------------------------------------------------------------

void ReadZavuzoru(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                  unsigned char* out, int capacity, ForeignText* foreign) {
    // `foreign` is null when the hub is not keeping foreign text, so the converter has to accept
    // null here.
    module.zavuzoru.ReadText(Narrow(input), n, out, capacity, foreign);
}
// The input is already in the pivot's own code, so the normaliser serves as the reader. It takes
// no ForeignText, which is why the descriptor sets readerKeepsEverything and the hub then passes
// null.
void ReadTvxCode(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                 unsigned char* out, int capacity, ForeignText*) {
    module.normaliser.ReadText(Narrow(input), n, out, capacity);
}
void ReadTvxKbd(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                unsigned char* out, int capacity, ForeignText* foreign) {
    module.tvxKbd.ReadText(Narrow(input), n, out, capacity, foreign);
}
// Takes the properties because the layout variant depends on one of them. The result is not yet
// the pivot: with normalisedInput set, the hub points `out` at its staging buffer and runs the
// normaliser over it afterwards.
void ReadInscript(const tvx_telapai& module, const PropertyStore& properties, const void* input,
                  int n, unsigned char* out, int capacity, ForeignText* foreign) {
    module.inscript.ReadText(properties, Narrow(input), n, out, capacity, foreign);
}
void ReadAnsi(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
              unsigned char* out, int capacity, ForeignText* foreign) {
    module.glyph.ReadText(Narrow(input), n, out, capacity, foreign);
}
void ReadUnicode(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                 unsigned char* out, int capacity, ForeignText* foreign) {
    // For the wide readers `n` counts UTF-16 units, not bytes, while `capacity` is still in bytes
    // of TVXCODE.
    module.unicode.ReadText(Wide(input), n, out, capacity, foreign);
}
long long ReadUnicodeUtf8(const tvx_telapai& module, const PropertyStore&, std::string_view text,
                          unsigned char* out, int capacity, ForeignText* foreign,
                          std::size_t* bytesRead) {
    // The hub accepts the result only when the units are not negative and `bytesRead` equals the
    // size of the text; stopping short counts as a failure.
    return module.unicode.ReadUtf8(text, out, capacity, foreign, bytesRead);
}
void ReadCollCode(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                  unsigned char* out, int capacity, ForeignText* foreign) {
    module.collCode.ReadText(Wide(input), n, out, capacity, foreign);
}
// Like ReadInscript, gives codes that still need folding. Code that calls RunReader directly gets
// them unfolded, since only the hub's ReadAround adds the normaliser pass.
void ReadIso15919Ansi(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                      unsigned char* out, int capacity, ForeignText* foreign) {
    module.iso15919Ansi.ReadText(Narrow(input), n, out, capacity, foreign);
}
void ReadIso15919(const tvx_telapai& module, const PropertyStore&, const void* input, int n,
                  unsigned char* out, int capacity, ForeignText* foreign) {
    module.iso15919.ReadText(Wide(input), n, out, capacity, foreign);
}

// --- Writers -------------------------------------------------------------------

int WriteZavuzoru(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                  int length, void* out, int capacity, const WriterState&) {
    // The result is the number of codes consumed, not of characters written. Where foreign text
    // splits the pivot, the hub compares it with the length of the stretch to see whether the
    // output is full, and measures the written text separately.
    return module.zavuzoru.WriteText(code, length, NarrowOut(out), capacity);
}
// The pivot itself, cut to the capacity.
int WriteTvxCode(const tvx_telapai&, const PropertyStore&, const unsigned char* code, int length,
                 void* out, int capacity, const WriterState&) {
    // Without room for even the terminator the output is left untouched.
    if (capacity <= 0) return 0;
    // Has to come before the minimum below: a length of -1 would pass through it and turn into a
    // huge size in memcpy.
    if (length < 0) length = TextLength(code);
    // One byte is held back for the terminator. With 12 codes and a capacity of 10, n is 9, the
    // zero goes to index 9, and the returned 9 tells the caller that 3 codes are left over.
    const int n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, code, static_cast<std::size_t>(n));
    NarrowOut(out)[n] = 0;
    return n;
}
int WriteAnsi(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
              int length, void* out, int capacity, const WriterState&) {
    return module.glyph.WriteText(code, length, NarrowOut(out), capacity);
}
int WriteUnicode(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                 int length, void* out, int capacity, const WriterState&) {
    // Here `capacity` counts 16-bit units, including the terminator, not bytes.
    return module.unicode.WriteText(code, length, WideOut(out), capacity);
}
int WriteCollCode(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                  int length, void* out, int capacity, const WriterState&) {
    return module.collCode.WriteText(code, length, WideOut(out), capacity);
}
int WriteIso15919Ansi(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                      int length, void* out, int capacity, const WriterState&) {
    return module.iso15919Ansi.WriteText(code, length, NarrowOut(out), capacity);
}
bool WriteIso15919Utf8(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                       int length, std::string& out) {
    // There is no capacity, since the string grows. On false the hub cuts the string back to where
    // it began, so the stretches already appended before a failure go too.
    return module.iso15919.WriteUtf8(code, length, out);
}
bool WriteCollCodeUtf8(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                       int length, std::string& out) {
    return module.collCode.WriteUtf8(code, length, out);
}
int WriteIso15919(const tvx_telapai& module, const PropertyStore&, const unsigned char* code,
                  int length, void* out, int capacity, const WriterState&) {
    return module.iso15919.WriteText(code, length, WideOut(out), capacity);
}
// Whole texts only: the number sign and quotation rules look across the text.
int WriteBraille(const tvx_telapai& module, const PropertyStore& properties,
                 const unsigned char* code, int, void* out, int capacity,
                 const WriterState& state) {
    // The length is not passed on, so `code` has to end in a zero. `state.latinLetters` is true
    // only when the hub hands over its rewritten copy of the pivot, in which a letter follows
    // kForeignMark. `state.quoteOpen` may be null.
    module.braille.WriteText(properties, code, NarrowOut(out), capacity, state.quoteOpen,
                             state.latinLetters);
    // Not a count of codes consumed. The hub ignores it for Braille and measures the output
    // instead. Its stretch-by-stretch path would take 0 as a full output, so this format cannot be
    // given a ForeignCarry that uses that path.
    return 0;
}

using tvx_didazo::FormatInfo;

// In the order of the Format enumeration.
constexpr std::array<FormatDescriptor, kFormatCount> kDescriptors = {{
    {FormatInfo{Format::Zavuzoru, "ZAVUZORU", false, true, true, true,
                "romanised Telugu as a user types it (telugu, kShatriya)"},
     &ReadZavuzoru, nullptr, &WriteZavuzoru, nullptr, false, false, true,
     Comparison::kThroughReader, StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone,
     ForeignCarry::kPrintableAscii, false, &tvx_didazo::ChartZavuzoru},
    {FormatInfo{Format::TvxCode, "TVXCODE", false, true, true, true,
                "the internal phonetic code: one byte per sound, in spoken order"},
     &ReadTvxCode, nullptr, &WriteTvxCode, nullptr, false, true, true, Comparison::kThroughReader,
     StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone, ForeignCarry::kNothing, false, nullptr},
    {FormatInfo{Format::TvxKbd, "TVXKBD", false, true, false, false,
                "key sequences of the phonetic keyboard layout"},
     &ReadTvxKbd, nullptr, nullptr, nullptr, false, false, false, Comparison::kNone,
     StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone, ForeignCarry::kNothing, false,
     &tvx_didazo::ChartTvxKbd},
    {FormatInfo{Format::Inscript, "INSCRIPT", false, true, false, false,
                "key sequences of the Inscript keyboard layout"},
     &ReadInscript, nullptr, nullptr, nullptr, true, false, false, Comparison::kNone,
     StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone, ForeignCarry::kNothing, false,
     &tvx_didazo::ChartInscript},
    {FormatInfo{Format::Ansi, "ANSI", false, true, true, true,
                "glyph codes of the 8-bit Telugu fonts, in visual order"},
     &ReadAnsi, nullptr, &WriteAnsi, nullptr, false, false, true, Comparison::kThroughReader,
     StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone, ForeignCarry::kNothing, false, nullptr},
    {FormatInfo{Format::Unicode, "UNICODE", true, true, true, true, "Telugu in Unicode"},
     &ReadUnicode, &ReadUnicodeUtf8, &WriteUnicode, nullptr, false, false, false,
     Comparison::kThroughReader, StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone,
     ForeignCarry::kEverything, true, nullptr},
    {FormatInfo{Format::CollCode, "COLLCODE", true, true, true, true,
                "collation code: one private-use unit per code, in alphabet order"},
     &ReadCollCode, nullptr, &WriteCollCode, &WriteCollCodeUtf8, false, false, true,
     Comparison::kAsGiven, StreamCut::kLineEnds, StateAcrossCut::kNone, ForeignCarry::kEverything,
     false, nullptr},
    {FormatInfo{Format::Iso15919Ansi, "ISO15919_ANSI", false, true, true, true,
                "ISO 15919 transliteration in an 8-bit font encoding"},
     &ReadIso15919Ansi, nullptr, &WriteIso15919Ansi, nullptr, true, false, true,
     Comparison::kThroughReader, StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone,
     ForeignCarry::kPrintableAscii, false, nullptr},
    {FormatInfo{Format::Iso15919, "ISO15919", true, true, true, true,
                "Latin transliteration with ISO 15919 diacritics"},
     &ReadIso15919, nullptr, &WriteIso15919, &WriteIso15919Utf8, true, false, true,
     Comparison::kThroughReader, StreamCut::kLineEndsAndSpaces, StateAcrossCut::kNone,
     ForeignCarry::kEverything, false, nullptr},
    {FormatInfo{Format::Braille, "BRAILLE", false, false, true, false,
                "Bharati Braille cells as North American ASCII Braille"},
     nullptr, nullptr, &WriteBraille, nullptr, false, false, false, Comparison::kNone,
     StreamCut::kLineEndsAndSpaces, StateAcrossCut::kOpenQuotation, ForeignCarry::kDigitsAndLetters,
     false, nullptr},
}};

// Runs at compile time through the static_assert below, so a descriptor that contradicts itself
// stops the build instead of misleading a caller at run time.
constexpr bool Consistent() {
    for (int i = 0; i < kFormatCount; ++i) {
        const FormatDescriptor& d = kDescriptors[std::size_t(i)];
        // Descriptor() uses the enumeration value as an index. If two entries were swapped, each
        // of the two formats would silently get the other's converters.
        if (d.info.format != static_cast<Format>(i)) return false;
        if (d.info.readable != (d.read != nullptr)) return false;
        // The UTF-8 reader is a shortcut beside the plain one: when it gives up, the text still
        // has to be decoded and read the ordinary way. It also reports its progress in UTF-16
        // units, which suits only a wide format.
        if (d.readUtf8 && !(d.read && d.info.wide)) return false;
        // A UTF-8 writer may answer false to say that only the UTF-16 writer can do the text, so
        // that writer has to exist.
        if (d.writeUtf8 && !(d.write && d.info.wide)) return false;
        if (d.info.writable != (d.write != nullptr)) return false;
        // Keeps the public flag in step with IsComparable, which looks at the comparison kind and
        // not at the flag.
        if (d.info.comparable != (d.comparison != Comparison::kNone)) return false;
    }
    return true;
}
static_assert(Consistent(),
              "one descriptor per format, in the order of Format, its record "
              "saying what its reader, writer and comparison are");

}  // namespace

std::span<const FormatDescriptor> FormatDescriptors() {
    // The span views a constant array with static storage, so it and references into it stay valid
    // for the whole run.
    return kDescriptors;
}

const FormatDescriptor& Descriptor(Format format) {
    // Throws std::out_of_range for a value outside the enumeration. The hub looks formats up
    // through here, so such a value does not reach a converter.
    return kDescriptors.at(static_cast<std::size_t>(format));
}

std::optional<Format> ParseFormatName(std::string_view name) {
    for (const FormatDescriptor& descriptor : kDescriptors) {
        // The whole name has to match, so "iso15919" finds Iso15919 and not Iso15919Ansi, whose
        // name merely begins the same way. An empty name matches none, and the caller gets
        // nullopt.
        if (EqualsIgnoreCase(name, descriptor.info.name)) return descriptor.info.format;
    }
    return std::nullopt;
}

}  // namespace tvx
