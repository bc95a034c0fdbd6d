// Foreign text in a conversion done block by block, the way the streamed
// conversion cuts its input: the output and the loss are those of the whole
// text.
#include <gtest/gtest.h>

#include <string>

#include "cli/stream.h"
#include "tests/foreign_text_support.h"
#include "tvx_didazo/tvx_didazo.h"

namespace tvx::test {
namespace {

struct BlockwiseResult {
    std::u16string output;
    ForeignTally loss;
    int blocks = 0;
};

// Converts UTF-8 `text` in the blocks that FindBlockEnd cuts at `limit`
// bytes, carrying the Braille quotation state across them; block losses are
// summed, their offsets moved by the units of the blocks before.
BlockwiseResult ConvertInBlocks(const std::string& text, Format to, std::size_t limit,
                                const PropertyStore& properties) {
    BlockwiseResult result;
    Workspace workspace;
    bool quoteOpen = false;
    std::size_t unitsBefore = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = cli::FindBlockEnd(Format::Unicode, rest, limit, true);
        const std::u16string block = Utf8ToUtf16(std::string(rest.substr(0, end)));
        rest.remove_prefix(end);
        ++result.blocks;
        const int size = ScratchSize(static_cast<long long>(block.size()));
        EXPECT_TRUE(workspace.Grow(size));
        EXPECT_TRUE(ReadWith(Module(), properties, workspace, Format::Unicode, block.c_str(),
                             static_cast<int>(block.size())));
        std::u16string out(std::size_t(size), u'\0');
        ForeignTally loss;
        const int n = WriteWith(Module(), properties, workspace, to, out.data(), size,
                                to == Format::Braille ? &quoteOpen : nullptr, &loss);
        if (IsWideFormat(to)) {
            result.output.append(out.data(), std::size_t(n));
        } else {
            const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
            for (int i = 0; i < n; ++i) result.output.push_back(bytes[i]);
        }
        if (loss.count > 0 && result.loss.count == 0) {
            result.loss.firstOffset = unitsBefore + loss.firstOffset;
        }
        result.loss.count += loss.count;
        unitsBefore += block.size();
    }
    return result;
}

TEST(ForeignStream, BlocksGiveTheWholeTextsOutputAndLoss) {
    std::string text;
    for (const std::string& line : MixedLines()) text += line + "\n";
    // A long line without a line end, which is cut after spaces.
    std::string longLine;
    for (const std::string& line : MixedLines()) longLine += line + " ";
    text += longLine + "\n" + longLine;
    PropertyStore keep;
    keep.Set("TVX_KEY_FOREIGN", "KEEP");
    const Format outputs[] = {Format::Unicode,  Format::Iso15919,     Format::CollCode,
                              Format::Zavuzoru, Format::Iso15919Ansi, Format::Braille,
                              Format::Ansi,     Format::TvxCode};
    for (const Format to : outputs) {
        const BlockwiseResult whole = ConvertInBlocks(text, to, text.size(), keep);
        ASSERT_EQ(whole.blocks, 1);
        for (const std::size_t limit : {16u, 64u, 200u, 1000u}) {
            SCOPED_TRACE(std::string(FormatName(to)) + " in blocks of " + std::to_string(limit));
            const BlockwiseResult blocks = ConvertInBlocks(text, to, limit, keep);
            EXPECT_GT(blocks.blocks, 2);
            EXPECT_EQ(blocks.output, whole.output);
            EXPECT_EQ(blocks.loss.count, whole.loss.count);
            EXPECT_EQ(blocks.loss.firstOffset, whole.loss.firstOffset);
        }
    }
}

}  // namespace
}  // namespace tvx::test
