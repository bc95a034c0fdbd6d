// The C++ API's streamed conversion against one whole-text conversion, for
// every pair of formats, any text, any block size, piece size and thread
// count.
//
// Input: [from] [to] [block size] [threads] text...
// The text is bytes for a narrow input format; for a wide one the bytes are
// taken in pairs as UTF-16 units and given as UTF-8, or (chosen by the
// threads byte) given as they are, as bytes that may not be UTF-8 at all.
//
// Checked for every input: the streamed output is byte for byte that of
// TvxConvert over the whole text, wherever the blocks and the pieces written
// are cut; bad input is refused at the offset CheckInput gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "fuzz/fuzz_support.h"

namespace {

using tvx::Format;
namespace api = tvx_didazo;

// One whole-text conversion of the byte form.
std::string Whole(Format from, const std::string& input, Format to) {
    std::u16string wide;
    tvx::Utf8Error error{};
    const void* text = input.c_str();
    if (tvx::IsWideFormat(from)) {
        tvx::DecodeUtf8(input, wide, error);
        text = wide.c_str();
    }
    char16_t probe[1];
    const int capacity = TvxConvert(text, tvx::FormatName(from), probe, tvx::FormatName(to), 0);
    std::vector<char16_t> out(std::size_t(capacity) + 1);
    const int length =
        TvxConvert(text, tvx::FormatName(from), out.data(), tvx::FormatName(to), capacity);
    if (tvx::IsWideFormat(to)) {
        return tvx::EncodeUtf8(std::u16string_view(out.data(), std::size_t(length)));
    }
    return std::string(reinterpret_cast<const char*>(out.data()), std::size_t(length));
}

struct Run {
    std::string output;
    std::optional<std::uint64_t> errorOffset;
};

Run Streamed(Format from, const std::string& input, Format to, std::size_t blockBytes,
             std::size_t pieceBytes, int jobs) {
    api::StreamOptions options;
    options.blockBytes = blockBytes;
    options.jobs = jobs;
    api::StreamConverter stream(from, to, {}, options);
    Run run;
    try {
        for (std::size_t at = 0; at < input.size(); at += pieceBytes) {
            stream.Write(std::string_view(input).substr(at, pieceBytes), run.output);
        }
        stream.Finish(run.output);
    } catch (const api::InputError& error) {
        run.errorOffset = error.offset();
    }
    return run;
}

std::optional<std::uint64_t> CheckedOffset(Format from, const std::string& input) {
    try {
        api::CheckInput(from, input);
    } catch (const api::InputError& error) {
        return error.offset();
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvx::fuzz::ByteReader reader(data, size);
    const auto from = reader.AnyFormat();
    const auto to = reader.AnyFormat();
    const unsigned blockByte = reader.Byte();
    const std::size_t blockBytes = 1 + blockByte % 64;
    const std::size_t pieceBytes = 1 + (blockByte / 64) * 13;
    const unsigned threadsByte = reader.Byte();
    const int jobs = 1 + int(threadsByte % 3);
    const bool rawBytes = (threadsByte / 3) % 2 == 1;
    const std::string rest = reader.Rest();
    const tvx::fuzz::Text text(from, rest);
    // The converter refuses these formats when it is made.
    if (!tvx::HasReader(from) || !tvx::HasWriter(to)) return 0;
    std::string input;
    if (rawBytes) {
        input = rest;  // anything, NUL and invalid UTF-8 included
    } else if (text.isWide) {
        // Valid UTF-8: unpaired surrogates left out.
        std::u16string paired;
        for (std::size_t i = 0; i < text.wide.size(); ++i) {
            const char16_t unit = text.wide[i];
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            if (high && i + 1 < text.wide.size() && text.wide[i + 1] >= 0xDC00 &&
                text.wide[i + 1] <= 0xDFFF) {
                paired.push_back(unit);
                paired.push_back(text.wide[++i]);
            } else if (!high && !low) {
                paired.push_back(unit);
            }
        }
        input = tvx::EncodeUtf8(paired);
    } else {
        input = text.narrow;
    }
    if (input.empty()) return 0;
    const std::string context = std::string(tvx::FormatName(from)) + " -> " + tvx::FormatName(to) +
                                " block " + std::to_string(blockBytes) + " pieces " +
                                std::to_string(pieceBytes) + " threads " + std::to_string(jobs);
    const Run run = Streamed(from, input, to, blockBytes, pieceBytes, jobs);
    const std::optional<std::uint64_t> bad = CheckedOffset(from, input);
    TVX_FUZZ_CHECK(run.errorOffset == bad, context);
    if (bad) return 0;
    TVX_FUZZ_CHECK(run.output == Whole(from, input, to), context);
    return 0;
}
