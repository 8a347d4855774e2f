// Code-page conversions: size queries, capacity failures, replacement of bad input, the pages in use.
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CodePage, Utf8RoundTripsThroughUtf16WithSizeQueries) {
    const char* text = "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"; // A, e-acute, hiragana a, an emoji (a pair)
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, 0, text, -1, nullptr, 0), 6); // terminator included
    char16_t wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(kCodePageUtf8, 0, text, -1, wide, 8), 6);
    EXPECT_EQ(std::u16string(wide), u"A\u00E9\u3042\U0001F600");
    EXPECT_EQ(WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, nullptr, 0), 11);
    char back[16] = {};
    ASSERT_EQ(WideCharToMultiByte(kCodePageUtf8, 0, wide, -1, back, 16), 11);
    EXPECT_STREQ(back, text);
}

TEST(CodePage, TooSmallOutputFailsWithInsufficientBuffer) {
    char16_t wide[3] = {u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, 0, "abcd", 4, wide, 3), 0);
    EXPECT_EQ(GetLastTextError(), E_TEXT_ERROR::INSUFFICIENT_BUFFER);
    EXPECT_EQ(wide[0], u'x');
    char narrow[2];
    EXPECT_EQ(WideCharToMultiByte(kCodePageUtf8, 0, u"\u3042", 1, narrow, 2), 0);
    EXPECT_EQ(GetLastTextError(), E_TEXT_ERROR::INSUFFICIENT_BUFFER);
}

TEST(CodePage, BadInputIsReplacedOrRefusedWhenStrict) {
    const char bad[] = {'a', '\xFF', 'b', '\xE3', '\x81'}; // a stray byte and a sequence cut by the end
    EXPECT_EQ(ToUtf16(std::string_view(bad, sizeof(bad))), u"a\uFFFDb\uFFFD\uFFFD");
    char16_t wide[8];
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, kMbErrInvalidChars, bad, sizeof(bad), wide, 8), 0);
    EXPECT_EQ(GetLastTextError(), E_TEXT_ERROR::NO_UNICODE_TRANSLATION);
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(ToUtf8(std::u16string_view(lone, 3)), "a\xEF\xBF\xBD"
                                                    "b");
}

TEST(CodePage, ShiftJisAndWesternPages) {
    char16_t wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(kCodePageShiftJis, 0, "\x82\xA0\xB1", 3, wide, 8), 2);
    EXPECT_EQ(wide[0], u'\u3042');
    EXPECT_EQ(wide[1], u'\uFF71');
    char narrow[8] = {};
    ASSERT_EQ(WideCharToMultiByte(kCodePageWestern, 0, u"\u00E9\u3042", 2, narrow, 8), 2);
    EXPECT_EQ(std::string(narrow, 2), "\xE9?"); // a character the page lacks becomes '?'
}

TEST(CodePage, RefusesUnknownPagesAndMissingArguments) {
    char16_t wide[4];
    EXPECT_EQ(MultiByteToWideChar(1234, 0, "a", 1, wide, 4), 0);
    EXPECT_EQ(GetLastTextError(), E_TEXT_ERROR::INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, 0, nullptr, 1, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, 0, "a", 0, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(kCodePageUtf8, 0x1, "a", 1, wide, 4), 0);
    EXPECT_EQ(GetLastTextError(), E_TEXT_ERROR::INVALID_FLAGS);
}

} // namespace
} // namespace plat
