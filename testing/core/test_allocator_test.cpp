// Tests of the test allocator's refusals, which every failure-path test relies on.
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

namespace qhgl::test {
namespace {

TEST(TestAllocatorTest, RefusesTheChosenRequestOnceOrFromThenOn) {
    CTestAllocator heap;
    const AllocationTag tag{7};
    heap.FailAfter(1);
    void* first = heap.Allocate(8, &tag);
    EXPECT_NE(first, nullptr);
    EXPECT_FALSE(heap.Failed());
    EXPECT_EQ(heap.Allocate(8, &tag), nullptr);
    EXPECT_TRUE(heap.Failed());
    void* third = heap.Allocate(8, &tag);
    EXPECT_NE(third, nullptr);

    heap.FailAfter(0, CTestAllocator::EFail::FromThenOn);
    EXPECT_EQ(heap.Allocate(8, &tag), nullptr);
    EXPECT_EQ(heap.AllocateAligned(8, 64, &tag), nullptr);
    heap.FailAfter(-1);
    EXPECT_FALSE(heap.Failed());

    EXPECT_EQ(heap.TotalRequests(), 5u);
    EXPECT_EQ(heap.LiveBlocks(), 2);
    EXPECT_EQ(heap.GetBlockTag(first), 7u);
    heap.Free(first);
    heap.Free(third);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(TestAllocatorTest, KeepsTheAskedAlignmentAndSize) {
    CTestAllocator heap;
    void* block = heap.AllocateAligned(100, 256, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 256, 0u);
    EXPECT_EQ(heap.GetBlockSize(block), 100u);
    ASSERT_EQ(heap.Blocks().size(), 1u);
    EXPECT_EQ(heap.Blocks()[0].alignment, 256u);
    EXPECT_EQ(heap.AllocateAligned(8, 24, nullptr), nullptr) << "not a power of two";
    heap.Free(block);
}

} // namespace
} // namespace qhgl::test
