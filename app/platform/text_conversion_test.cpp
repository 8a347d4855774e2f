// Shift-JIS, UTF-8 and UTF-16 conversions: JIS symbols, table gaps, capacities and result codes.
#include "app/platform/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextConversion, ShiftJisFollowsTheJisSymbolsAndTheTable) {
    struct S_CASE {
        uint16_t code;
        char16_t unit;
    } cases[] = {
        {0x41, u'A'},     {0x5C, 0x00A5},   {0x7E, 0x203E},   {0x815F, u'\\'},  {0x8160, 0x301C},
        {0x817C, 0x2212}, {0x81CA, 0x00AC}, {0xB1, 0xFF71},   {0x82A0, 0x3042}, {0x889F, 0x4E9C},
        {0xED40, 0x25A0}, {0xEEFC, 0x25A0}, {0xF040, 0x25A0}, {0xFA40, 0x25A0}, {0xFA5C, 0x7E8A},
        {0x80, 0x25A0},   {0x8540, 0x25A0},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(ShiftJisCodeToUtf16(c.code)), static_cast<uint32_t>(c.unit))
            << std::hex << c.code;
    }
    EXPECT_EQ(GetShiftJisTableSize(), 7385u);
}

TEST(TextConversion, ShiftJisTextsFitWithTheirTerminatorOrFail) {
    char16_t out[8] = {};
    EXPECT_EQ(ShiftJisToUtf16(out, 8, "A\x5C\x7E"), 4);
    EXPECT_EQ(std::u16string(out), u"A\u00A5\u203E");
    EXPECT_EQ(ShiftJisToUtf16(out, 3, "A\x5C\x7E"), -1);   // no room for the terminator
    EXPECT_EQ(ShiftJisToUtf16(out, 8, "\x82\xA0\x82"), 2); // a lead byte before the end is dropped
    EXPECT_EQ(out[0], 0x3042);
    EXPECT_EQ(ShiftJisToUtf16(nullptr, 8, "A"), -1);

    uint32_t length = 0, capacity = 8;
    EXPECT_EQ(ShiftJisToUtf16Safe("A", &length, out, &capacity), 1);
    length = 1;
    EXPECT_EQ(ShiftJisToUtf16Safe("ABC", &length, out, &capacity), 0); // read to the terminator
    EXPECT_EQ(capacity, 4u);
    capacity = 2;
    EXPECT_EQ(ShiftJisToUtf16Safe("ABC", &length, out, &capacity), 2);

    char utf8[16] = {};
    capacity = sizeof(utf8);
    EXPECT_EQ(ShiftJisToUtf8("\x82\xA0"
                             "1",
                             &length, utf8, &capacity),
              0);
    EXPECT_STREQ(utf8, "\xE3\x81\x82"
                       "1");
    EXPECT_EQ(capacity, 5u);
    capacity = 4;
    EXPECT_EQ(ShiftJisToUtf8("\x82\xA0"
                             "1",
                             &length, utf8, &capacity),
              2);
    EXPECT_EQ(ShiftJisToUtf8("", &length, utf8, &capacity), 1);
    const std::string longText(1024, 'a');
    capacity = sizeof(utf8);
    EXPECT_EQ(ShiftJisToUtf8(longText.c_str(), &length, utf8, &capacity), 2);
}

TEST(TextConversion, Utf16AndUtf8CountsAndCapacities) {
    const char16_t text[] = u"a\u3042";
    uint32_t length = 3; // with the terminator
    char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    uint32_t capacity = 4;
    EXPECT_EQ(Utf16ToUtf8(text, &length, out, &capacity), 2); // one byte too small
    EXPECT_EQ(capacity, 4u);
    capacity = 5;
    EXPECT_EQ(Utf16ToUtf8(text, &length, out, &capacity), 0);
    EXPECT_EQ(capacity, 5u);
    EXPECT_STREQ(out, "a\xE3\x81\x82");
    length = 1;
    capacity = 8;
    out[1] = 'x';
    EXPECT_EQ(Utf16ToUtf8(text, &length, out, &capacity), 0);
    EXPECT_EQ(out[1], 'x'); // not terminated: the counted units held none

    char16_t wide[4] = {};
    length = 4;
    capacity = 2;
    EXPECT_EQ(Utf8ToUtf16("a\xE3\x81\x82", &length, wide, &capacity), 0);
    EXPECT_EQ(capacity, 2u);
    EXPECT_EQ(wide[1], 0x3042);
    capacity = 1;
    EXPECT_EQ(Utf8ToUtf16("a\xE3\x81\x82", &length, wide, &capacity), 2);
    capacity = 0;
    EXPECT_EQ(Utf8ToUtf16("a", &length, wide, &capacity), 1);
    EXPECT_EQ(Utf8ToUtf16Stub("a", &length, wide, &capacity), 0);
}

} // namespace
