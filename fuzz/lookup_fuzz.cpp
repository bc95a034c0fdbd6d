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
// - at every position of the text read as bytes, the ANSI reader's compiled
//   step gives what the reference step gives, from the state the reference
//   reached there and from a fresh one (units consumed, output, dropped,
//   state after), and so does the ANSI writer's on the text as TVXCODE.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tvx_didazo/tvx_didazo.h"

namespace {

using tvx::Format;
using tvx::fuzz::Text;

std::u16string Wide(const std::string& bytes) {
    return Text(Format::Unicode, bytes).wide;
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

    const tvx::Tel_TvxCode_Glyph& glyph = module.glyph;
    tvx::Tel_TvxCode_Glyph::ReadState carried;
    std::size_t nextPiece = 0;
    for (std::size_t at = 0; at < code.narrow.size(); ++at) {
        tvx::Tel_TvxCode_Glyph::ReadState fresh;
        for (auto* state : {&fresh, at == nextPiece ? &carried : nullptr}) {
            if (!state) continue;
            tvx::Tel_TvxCode_Glyph::ReadState referenceState = *state;
            tvx::Piece<unsigned char> compiled;
            tvx::Piece<unsigned char> reference;
            const int consumed = glyph.ReadPiece(*state, glyphs + at, compiled);
            const int referenceConsumed =
                glyph.ReadPieceReference(referenceState, glyphs + at, reference);
            TVX_FUZZ_CHECK(consumed == referenceConsumed, context);
            TVX_FUZZ_CHECK(compiled.view() == reference.view(), context);
            TVX_FUZZ_CHECK(compiled.dropped() == reference.dropped(), context);
            TVX_FUZZ_CHECK(*state == referenceState, context);
            if (state == &carried) nextPiece = at + std::size_t(consumed > 0 ? consumed : 1);
        }
        tvx::Piece<unsigned char> compiled;
        tvx::Piece<unsigned char> reference;
        TVX_FUZZ_CHECK(glyph.WritePiece(glyphs + at, compiled) ==
                           glyph.WritePieceReference(glyphs + at, reference),
                       context);
        TVX_FUZZ_CHECK(compiled.view() == reference.view(), context);
        TVX_FUZZ_CHECK(compiled.dropped() == reference.dropped(), context);
    }
    return 0;
}
