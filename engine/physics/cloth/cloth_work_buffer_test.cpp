// The shared work buffer: first and later reservations, moving between allocators, bump allocation and
// the last use.
#include "engine/physics/cloth/cloth_work_buffer.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

TEST(ClothWorkBufferTest, FirstBlockIsAtLeast64KiBLaterOnesExact) {
    test::CTestAllocator allocator;
    CClothWorkBuffer buffer;
    buffer.SetAllocator(&allocator, 0);
    EXPECT_EQ(buffer.GetBase(), nullptr); // no size yet
    ASSERT_TRUE(buffer.Reserve(100));
    EXPECT_EQ(buffer.GetSize(), 65536u);
    EXPECT_EQ(allocator.LastSize(), 65536u);
    EXPECT_EQ(allocator.LastTag(), 8u);
    ASSERT_TRUE(buffer.Reserve(65536)); // fits: nothing changes
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    ASSERT_TRUE(buffer.Reserve(70000));
    EXPECT_EQ(buffer.GetSize(), 70000u);
    EXPECT_EQ(allocator.LastSize(), 70000u);
    EXPECT_EQ(allocator.LiveBlocks(), 1);

    // A refused block leaves none; the size waits for the next try.
    allocator.FailAfter(0);
    EXPECT_FALSE(buffer.Reserve(80000));
    EXPECT_EQ(buffer.GetBase(), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    buffer.SetAllocator(nullptr, 0);
}

TEST(ClothWorkBufferTest, MovesBetweenAllocatorsAndFreesOnTheLastUse) {
    test::CTestAllocator first;
    test::CTestAllocator second;
    CClothWorkBuffer buffer;
    buffer.SetAllocator(&first, 4096);
    EXPECT_EQ(first.LiveBlocks(), 1);
    buffer.SetAllocator(&second, 0); // keeps the size
    EXPECT_EQ(first.LiveBlocks(), 0);
    EXPECT_EQ(second.LiveBlocks(), 1);
    EXPECT_EQ(buffer.GetSize(), 4096u);

    // Bump allocation: 16-byte steps, nothing past the end, rewinding gives the room back.
    u8* mark = buffer.Top();
    auto* a = static_cast<u8*>(buffer.Push(1));
    auto* b = static_cast<u8*>(buffer.Push(4000));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b - a, 16);
    EXPECT_EQ(buffer.Push(100), nullptr);
    buffer.Rewind(mark);
    EXPECT_EQ(buffer.Push(100), a);

    buffer.Acquire();
    EXPECT_EQ(buffer.GetUseCount(), 2);
    buffer.Release();
    EXPECT_EQ(second.LiveBlocks(), 1);
    buffer.Release(); // the owner's use: the block goes back and the allocator is forgotten
    EXPECT_EQ(second.LiveBlocks(), 0);
    EXPECT_EQ(buffer.GetAllocator(), nullptr);
}

} // namespace
} // namespace qhgl
