// The compiled look-ups and fused steps against their references.
//
// Input: [format] text...  The text is narrow or wide (pairs of bytes, low
// first) by the format.
//
// Checked for every input (fuzz/run builds with TVX_CHECK_LOOKUPS, so every
// ordered-array look-up on the way is also compared with the bucket scan):
// - the text goes through its format's reader, and, read as TVXCODE,
//   through every writer;
// - at every position of the text read as UTF-16, the UNICODE reader's
//   fused step gives what the reference step gives: units consumed, output
//   and whether a character was dropped;
// - at every position of the text read as bytes, the ANSI reader's merged
//   syllable index gives what the search over every syllable table gives;
// - the text read as TVXCODE goes through every compiled writer and its
//   reference (the driver loop over the writer's step; for Braille the
//   word step, under the options the first byte picks), at a capacity that
//   holds all and at one that cuts: the same text, the same bytes after it,
//   the same codes consumed and quotation state.
#include <cstdint>
#include <string>
#include <vector>

#include "common/property_store.h"
#include "fuzz/fuzz_support.h"
#include "tvx_didazo/tvx_didazo.h"

namespace {

using tvx::Format;
using tvx::fuzz::Text;

std::u16string Wide(const std::string& bytes) {
    return Text(Format::Unicode, bytes).wide;
}

// A writer's compiled text against its reference: output buffers compared
// whole, terminator and untouched bytes after it included.
template <class Out, class Writer>
void CheckWriter(const Writer& writer, const unsigned char* code, int capacity,
                 const std::string& context) {
    std::vector<Out> out(std::size_t(capacity) + 1, Out(0xAA));
    std::vector<Out> reference(std::size_t(capacity) + 1, Out(0xAA));
    const int consumed = writer.WriteText(code, -1, out.data(), capacity);
    TVX_FUZZ_CHECK(consumed == writer.WriteTextReference(code, -1, reference.data(), capacity),
                   context);
    TVX_FUZZ_CHECK(out == reference, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvx::fuzz::ByteReader reader(data, size);
    const Format format = reader.AnyFormat();
    const std::string bytes = reader.Rest();
    const Text text(format, bytes);
    const tvx::tvx_telapai& module = tvx::Module();
    const std::string context = tvx::FormatName(format);

    tvx::Workspace workspace;
    const int length = static_cast<int>(text.size());
    if (!workspace.Grow(tvx::ScratchSize(length))) return 0;
    const tvx::PropertyStore properties;
    if (tvx::HasReader(format)) {
        tvx::ReadWith(module, properties, workspace, format, text.data(), length);
    }
    const Text code(Format::TvxCode, bytes);
    std::vector<char16_t> output(static_cast<std::size_t>(tvx::ScratchSize(length)));
    for (int i = 0; i < tvx::kFormatCount; ++i) {
        const auto to = static_cast<Format>(i);
        if (!tvx::HasWriter(to)) continue;
        tvx::WriteWith(module, properties,
                       reinterpret_cast<const unsigned char*>(code.narrow.c_str()), to,
                       output.data(), static_cast<int>(output.size()));
    }

    const std::u16string wide = Wide(bytes);
    for (std::size_t at = 0; at < wide.size(); ++at) {
        tvx::Piece<unsigned char> compiled;
        tvx::Piece<unsigned char> reference;
        const int consumed = module.unicode.ReadUnit(wide.c_str() + at, compiled);
        const int referenceConsumed =
            module.unicode.ReadUnitReference(wide.c_str() + at, reference);
        TVX_FUZZ_CHECK(consumed == referenceConsumed, context);
        TVX_FUZZ_CHECK(compiled.view() == reference.view(), context);
        TVX_FUZZ_CHECK(compiled.dropped() == reference.dropped(), context);
    }

    const auto* glyphs = reinterpret_cast<const unsigned char*>(code.narrow.c_str());
    for (std::size_t at = 0; at < code.narrow.size(); ++at) {
        unsigned char compiled[tvx::kRowFieldSize];
        unsigned char reference[tvx::kRowFieldSize];
        const int matched = module.glyph.SearchSyllableTables(glyphs + at, compiled);
        TVX_FUZZ_CHECK(
            matched == module.glyph.SearchSyllableTablesReference(glyphs + at, reference), context);
        TVX_FUZZ_CHECK(std::basic_string<unsigned char>(compiled) ==
                           std::basic_string<unsigned char>(reference),
                       context);
    }
    const int codes = static_cast<int>(code.narrow.size());
    for (const int capacity : {tvx::ScratchSize(codes), 1 + codes / 2}) {
        CheckWriter<char16_t>(module.iso15919, glyphs, capacity, context);
        CheckWriter<unsigned char>(module.iso15919Ansi, glyphs, capacity, context);
        CheckWriter<char16_t>(module.collCode, glyphs, capacity, context);
        CheckWriter<char16_t>(module.unicode, glyphs, capacity, context);
        CheckWriter<unsigned char>(module.zavuzoru, glyphs, capacity, context);
        tvx::PropertyStore options;
        const unsigned pick = bytes.empty() ? 0u : static_cast<unsigned char>(bytes[0]);
        if (pick & 1) options.Set("TVX_KEY_BRL_NEMETH", "TRUE");
        if (pick & 2) options.Set("TVX_KEY_BRL_SUBSCRIPT", "TRUE");
        if (pick & 4) options.Set("TVX_KEY_BRL_SUPERSCRIPT", "TRUE");
        const bool latinLetters = (pick & 8) != 0;
        std::vector<unsigned char> out(std::size_t(capacity) + 1, 0xAA);
        std::vector<unsigned char> reference(std::size_t(capacity) + 1, 0xAA);
        bool quote = (pick & 16) != 0;
        bool referenceQuote = quote;
        module.braille.WriteText(options, glyphs, out.data(), capacity, &quote, latinLetters);
        module.braille.WriteTextReference(options, glyphs, reference.data(), capacity,
                                          &referenceQuote, latinLetters);
        TVX_FUZZ_CHECK(out == reference, context);
        TVX_FUZZ_CHECK(quote == referenceQuote, context);
    }
    return 0;
}
