// The command line's streamed conversion against one whole-text conversion,
// for every pair of formats, any text, any block size and thread count.
//
// Input: [from] [to] [block size] [threads] text...
// The text is bytes for a narrow input format; for a wide one the bytes are
// taken in pairs as UTF-16 units and given as UTF-8, as the command line
// reads it.
//
// Checked for every input: the streamed output is byte for byte that of
// TvxConvert over the whole text, wherever the blocks are cut.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/stream.h"
#include "common/utf8.h"
#include "fuzz/fuzz_support.h"

namespace {

using tvx::Format;

// One whole-text conversion of the command line's external form.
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

std::string Streamed(Format from, const std::string& input, Format to, std::size_t blockBytes,
                     int jobs) {
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&bytes, &length);
    tvx::cli::StreamOptions options;
    options.blockBytes = blockBytes;
    options.jobs = jobs;
    tvx::cli::StreamConvert(in, out, from, to, tvx::PropertyStore(), options, "input");
    std::fclose(out);
    std::fclose(in);
    std::string result(bytes, length);
    std::free(bytes);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvx::fuzz::ByteReader reader(data, size);
    const auto from = reader.AnyFormat();
    const auto to = reader.AnyFormat();
    const std::size_t blockBytes = 1 + reader.Byte() % 64;
    const int jobs = 1 + reader.Byte() % 3;
    const tvx::fuzz::Text text(from, reader.Rest());
    // The command line refuses these formats before it streams.
    if (!tvx::HasReader(from) || !tvx::HasWriter(to)) return 0;
    // Valid UTF-8 for the wide formats: unpaired surrogates left out.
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
    const std::string input = text.isWide ? tvx::EncodeUtf8(paired) : text.narrow;
    if (input.empty()) return 0;
    const std::string context = std::string(tvx::FormatName(from)) + " -> " + tvx::FormatName(to) +
                                " block " + std::to_string(blockBytes) + " threads " +
                                std::to_string(jobs);
    TVX_FUZZ_CHECK(Streamed(from, input, to, blockBytes, jobs) == Whole(from, input, to), context);
    return 0;
}
