#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tvx {
namespace {

TEST(Utf8, RoundTripsAndRejectsMalformedInput) {
    std::u16string wide;
    Utf8Error error{};
    ASSERT_TRUE(DecodeUtf8("a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80", wide, error));
    EXPECT_EQ(wide, u"a\u00e9\u0c15\U0001F600");
    EXPECT_EQ(EncodeUtf8(wide), "a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80");
    const struct {
        const char* text;
        std::size_t offset;
    } bad[] = {{"\x80", 0},     {"a\xc0\xaf", 1}, {"ab\xe0\x80\x80", 2}, {"\xf4\x90\x80\x80", 0},
               {"\xe0\xb0", 0}, {"x\xff", 1}};
    for (const auto& c : bad) {
        EXPECT_FALSE(DecodeUtf8(c.text, wide, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
    }
    std::size_t unpaired = 0;
    EXPECT_EQ(EncodeUtf8(u"\xd800x", &unpaired), "\xef\xbf\xbdx");
    EXPECT_EQ(unpaired, 1u);
}

// Block after block into one buffer: each block's units, terminated, whatever
// a longer block left behind them.
TEST(Utf8, DecodesBlocksIntoOneBuffer) {
    std::u16string buffer;
    Utf8Error error{};
    ASSERT_EQ(DecodeUtf8Into("abc\xe0\xb0\x95xyz", buffer, error), 7);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"abc\u0c15xyz");
    ASSERT_EQ(DecodeUtf8Into("\xf0\x9f\x98\x80", buffer, error), 2);
    EXPECT_EQ(std::u16string_view(buffer.data()), u"\U0001F600");
    ASSERT_EQ(DecodeUtf8Into("", buffer, error), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(DecodeUtf8Into("ok\xe0\xb0", buffer, error), -1);
    EXPECT_EQ(error.offset, 2u);
}

// What a reader in pieces keeps for the next piece, and the byte length that
// locates a character of decoded text in its input.
TEST(Utf8, UnfinishedTailsAndLengths) {
    const struct {
        std::string text;
        std::size_t tail;
    } tails[] = {{"", 0},
                 {"ab", 0},
                 {"a\xe0", 1},
                 {"a\xe0\xb0", 2},
                 {"\xe0\xb0\x95", 0},
                 {"\xf0\x9f\x98", 3},
                 {"\xf0\x9f\x98\x80", 0},
                 {"\x80\x80", 0},
                 {"\xc3", 1}};
    for (const auto& c : tails) EXPECT_EQ(IncompleteUtf8Tail(c.text), c.tail) << c.text;
    for (const std::string text : {"a\xc3\xa9\xe0\xb0\x95\xf0\x9f\x98\x80", "", "abc"}) {
        std::u16string wide;
        Utf8Error error{};
        ASSERT_TRUE(DecodeUtf8(text, wide, error));
        EXPECT_EQ(Utf8Length(wide), text.size());
    }
}

}  // namespace
}  // namespace tvx
