// Register range bitmaps: ranges within a word, across two words and at the end of the bitmap.
#include "engine/gfx/shaders/register_bitmap.h"

#include <gtest/gtest.h>

namespace qhgl {
namespace {

TEST(RegisterBitmap, RangesAcrossAWordBoundary) {
    u64 bitmap[kRegisterBitmapWords];
    bitmap[5] = 0x1234;
    EXPECT_EQ(ClearRegisterBitmap(bitmap), bitmap);
    EXPECT_EQ(bitmap[5], 0u);

    SetRegisterRange(bitmap, 1008, 2);
    EXPECT_EQ(bitmap[0], u64(1) << 63);
    EXPECT_EQ(bitmap[1], 1u);
    EXPECT_TRUE(TestRegisterRange(bitmap, 1024, 1));
    EXPECT_TRUE(TestRegisterRange(bitmap, 992, 2));
    EXPECT_FALSE(TestRegisterRange(bitmap, 976, 2));
    EXPECT_FALSE(TestRegisterRange(bitmap, 1040, 64));

    ClearRegisterBitmap(bitmap);
    SetRegisterRange(bitmap, 0, 64);
    EXPECT_EQ(bitmap[0], ~u64(0));
    EXPECT_EQ(bitmap[1], 0u);
    ClearRegisterBitmap(bitmap);
    SetRegisterRange(bitmap, 16, 64);
    EXPECT_EQ(bitmap[0], ~u64(1));
    EXPECT_EQ(bitmap[1], 1u);

    // Clearing a range over two words leaves the other bits of both.
    bitmap[0] = bitmap[1] = ~u64(0);
    ClearRegisterRange(bitmap, 62 * 16, 4);
    EXPECT_EQ(bitmap[0], ~(u64(3) << 62));
    EXPECT_EQ(bitmap[1], ~u64(3));
}

TEST(RegisterBitmap, TheEndOfTheBitmapIsNeverWrittenAndCountsAsTaken) {
    u64 storage[kRegisterBitmapWords + 1];
    storage[kRegisterBitmapWords] = 0; // a guard word right behind the bitmap
    u64* bitmap = ClearRegisterBitmap(storage);
    const u32 lastRegister = (kRegisterBitmapRegisters - 1) * 16;
    EXPECT_FALSE(TestRegisterRange(bitmap, lastRegister, 1));
    EXPECT_TRUE(TestRegisterRange(bitmap, lastRegister, 2));
    SetRegisterRange(bitmap, lastRegister, 8);
    EXPECT_EQ(bitmap[kRegisterBitmapWords - 1], u64(1) << 63);
    EXPECT_EQ(storage[kRegisterBitmapWords], 0u);
    SetRegisterRange(bitmap, 32768, 1);
    EXPECT_EQ(storage[kRegisterBitmapWords], 0u);
    EXPECT_TRUE(TestRegisterRange(bitmap, 32768, 1));
    // Only the low 16 bits of the offset count.
    EXPECT_TRUE(TestRegisterRange(bitmap, 0x10000 + lastRegister, 1));
    EXPECT_FALSE(TestRegisterRange(bitmap, 0, 0));
}

} // namespace
} // namespace qhgl
