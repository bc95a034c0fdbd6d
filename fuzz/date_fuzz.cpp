// TvxDateConvert in both directions, any text and any capacity.
//
// Input: [direction] [capacity, 2 bytes] text...
//
// Checked for every input:
// - nothing is written past the capacity (guard bytes) and the output is
//   zero-terminated within it; capacity 0 writes nothing;
// - the output with a small capacity is a prefix of the whole output;
// - the same input gives the same output twice;
// - the C++ API gives the whole output.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

using tvx::fuzz::GuardedBuffer;

GuardedBuffer buffer;

std::string DateChecked(const std::string& text, int fromEnglish, int capacity,
                        const std::string& context) {
    buffer.Prepare(std::size_t(capacity), 1);
    TvxDateConvert(text.c_str(), fromEnglish, static_cast<char*>(buffer.data()), capacity);
    const std::string where = context + " capacity " + std::to_string(capacity);
    TVX_FUZZ_CHECK(buffer.GuardsIntact(), where);
    const long length = buffer.TerminatedLength();
    TVX_FUZZ_CHECK(length >= 0, where);
    return buffer.Bytes(std::size_t(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tvx::fuzz::ByteReader reader(data, size);
    const int fromEnglish = reader.Byte() & 1;
    const unsigned capacitySeed = reader.Word();
    std::string text = reader.Rest();
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    const std::string context = fromEnglish ? "from English" : "to English";

    // Capacity 0 has no room even for the empty string.
    buffer.Prepare(2, 1);
    TvxDateConvert(text.c_str(), fromEnglish, static_cast<char*>(buffer.data()), 0);
    TVX_FUZZ_CHECK(buffer.Unit(0) != 0 && buffer.Unit(1) != 0 && buffer.GuardsIntact(),
                   context + " capacity 0");

    // Far more room than any replacement needs.
    const int roomy = int(text.size()) * 64 + 4096;
    const std::string whole = DateChecked(text, fromEnglish, roomy, context);
    const int small = 1 + int(capacitySeed % (whole.size() + 2));
    const std::string cut = DateChecked(text, fromEnglish, small, context);
    TVX_FUZZ_CHECK(tvx::fuzz::StartsWith(whole, cut), context + " cut is no prefix");
    if (std::size_t(small) > whole.size()) TVX_FUZZ_CHECK(cut == whole, context);
    TVX_FUZZ_CHECK(DateChecked(text, fromEnglish, roomy, context) == whole, context + " again");
    TVX_FUZZ_CHECK(tvx_didazo::ConvertDateNames(text, fromEnglish != 0) == whole,
                   context + " C++ API");
    return 0;
}
