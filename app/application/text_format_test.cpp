// The game's formatter: flags, centring, prefixes, strings, full-width digits, limits, odd letters.
#include "app/application/text_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Format(const char* format, ...) {
    char out[256];
    va_list args;
    va_start(args, format);
    FormatTextNV(out, 0, format, args);
    va_end(args);
    return out;
}

TEST(TextFormat, NumbersFollowTheirFlags) {
    struct S_CASE {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%5d", 42), "   42"},   {Format("%-5d|", 42), "42   |"}, {Format("%=6d|", 42), "  42  |"},
        {Format("%05d", -42), "-0042"}, {Format("%+d", 7), "+7"},        {Format("%+u", 7), "+7"},
        {Format("%#x", 255), "0xff"},   {Format("%#X", 255), "0XFF"},    {Format("%#o", 8), "010"},
        {Format("% d", 5), " 5"},       {Format("%+ d", 5), "+5"},       {Format("%-05d|", 3), "3    |"},
        {Format("%.3d", 5), "005"},     {Format("%*d", 4, 1), "   1"},   {Format("%u", -1), "4294967295"},
        {Format("%%%c", 'A'), "%A"},    {Format("%ld", 12), "12"},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(TextFormat, StringsWideDigitsAndUnknownLetters) {
    EXPECT_EQ(Format("%.2s", "abc"), "ab");
    EXPECT_EQ(Format("%5s|", "ab"), "   ab|");
    EXPECT_EQ(Format("%-5s|", "ab"), "ab   |");
    EXPECT_EQ(Format("%=5s|", "ab"), " ab  |");
    EXPECT_EQ(Format("%3w", 7), "\xE3\x80\x80\xE3\x80\x80\xEF\xBC\x97");
    EXPECT_EQ(Format("%+w", 12), "\xEF\xBC\x8B\xEF\xBC\x91\xEF\xBC\x92");
    EXPECT_EQ(Format("%hd", 5), "d"); // h is an unknown letter: consumed; the d is ordinary text
    EXPECT_EQ(Format(""), "");
}

TEST(TextFormat, LimitsKeepRoomForTheTerminator) {
    char out[16];
    EXPECT_EQ(FormatTextN(out, 4, "abcdef"), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(FormatTextN(out, 0, "abcdef"), 6);
    EXPECT_EQ(FormatTextN(out, 1, "abc"), 0);
    EXPECT_STREQ(out, "");
    FormatBuffer buffer;
    EXPECT_EQ(FormatBuffer::Format(&buffer, buffer.text, 4, "%d", 123456), 3);
    EXPECT_STREQ(buffer.text, "123");
    EXPECT_EQ(FormatBuffer::Format(&buffer, buffer.text, 1024, ""), 0);
    EXPECT_STREQ(buffer.text, "");
}

} // namespace
