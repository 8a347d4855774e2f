// Layout containers: reservation before use, growth rule, borrowed storage, stacks and queues, and the
// fallback heap when the own heap runs out.
#include "engine/layout/layout_containers.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

class LayoutContainersTest : public ::testing::Test {
protected:
    void SetUp() override { heap = GetOwnerHeap(&allocator); }
    void TearDown() override {
        SetFallbackLayoutHeap(nullptr);
        heap->Release();
    }
    test::CTestAllocator allocator;
    CLayoutHeap* heap = nullptr;
};

TEST_F(LayoutContainersTest, ArraysIgnorePushesUntilReservedThenGrowByTen) {
    CArray<u32> array;
    array.SetHeap(heap);
    array.PushBack(1);
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetMode(), -1);
    array.Reserve(10);
    for (u32 i = 0; i < 11; ++i) {
        array.PushBack(i);
    }
    EXPECT_EQ(array.GetCapacity(), 20u);
    EXPECT_EQ(array.GetSize(), 11u);
    EXPECT_EQ(*array.At(10), 10u);
    EXPECT_EQ(allocator.LastTag(), kLayoutAllocationTag);
    array.Swap(0, static_cast<u64>(-1));
    array.Swap(0, 11);
    EXPECT_EQ(*array.At(0), 0u);
    array.Swap(0, 10);
    EXPECT_EQ(*array.At(0), 10u);
    array.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(LayoutContainersTest, BorrowedArraysNeverGrowNorFree) {
    u16 buffer[2] = {};
    CArray<u16> array;
    ASSERT_TRUE(array.Attach(buffer, 2));
    array.PushBack(7);
    array.PushBack(8);
    array.PushBack(9); // full: ignored
    EXPECT_EQ(array.GetSize(), 2u);
    EXPECT_EQ(buffer[1], 8);
    array.Reserve(10);
    EXPECT_EQ(array.GetCapacity(), 2u);
    array.Release();
    EXPECT_EQ(array.GetMode(), -1);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(allocator.TotalRequests(), 0u);
}

TEST_F(LayoutContainersTest, StacksAndQueuesGrowFromNothingAndPopInTheirOrder) {
    CStack<char> stack;
    CQueue<char> queue;
    stack.SetHeap(heap);
    queue.SetHeap(heap);
    for (char c : {'a', 'b', 'c'}) {
        stack.Push(c);
        queue.Push(c);
    }
    EXPECT_EQ(stack.GetCapacity(), 10u);
    EXPECT_EQ(*stack.Peek(), 'c');
    EXPECT_EQ(*queue.Peek(), 'a');
    std::string fromStack;
    std::string fromQueue;
    char c;
    while (stack.Pop(&c)) {
        fromStack += c;
    }
    while (queue.Pop(&c)) {
        fromQueue += c;
    }
    EXPECT_EQ(fromStack, "cba");
    EXPECT_EQ(fromQueue, "abc");
    EXPECT_EQ(stack.Peek(), nullptr);
    EXPECT_FALSE(queue.Pop(&c));
}

TEST_F(LayoutContainersTest, AnExhaustedHeapFallsBackOrDropsThePush) {
    CStack<u32> stack;
    stack.SetHeap(heap);
    allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    stack.Push(1); // no heap can give room: the push is dropped
    EXPECT_EQ(stack.GetSize(), 0u);

    test::CTestAllocator fallbackAllocator;
    CLayoutHeap* fallback = GetOwnerHeap(&fallbackAllocator);
    SetFallbackLayoutHeap(fallback);
    fallback->Release();
    stack.Push(2);
    EXPECT_EQ(stack.GetSize(), 1u);
    EXPECT_EQ(fallbackAllocator.LiveBlocks(), 1);
    stack.Release(); // freed through the heap that holds it
    EXPECT_EQ(fallbackAllocator.LiveBlocks(), 0);
    SetFallbackLayoutHeap(nullptr);
}

} // namespace
} // namespace qhgl::scl
