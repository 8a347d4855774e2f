// Layout containers: reservation before use, growth rule, borrowed storage, stacks and queues, and the
// fallback heap when the own heap runs out.
#include "engine/layout/layout_containers.h"
#include "engine/layout/layout_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

class LayoutContainersTest : public ::testing::Test {
protected:
    // The holders live in their own allocator, so the counts below are those of the storage alone.
    void SetUp() override { heap = CAllocatorHolder::Create(&holders, &allocator); }
    void TearDown() override {
        SetFallbackLayoutHeap(nullptr);
        heap->Release();
    }
    test::CTestAllocator holders;
    test::CTestAllocator allocator;
    CLayoutHeap* heap = nullptr;
};

// Generic code sees every kind through the editing interface: kind code, pushes, last-element pops and
// the capacity in bytes of its storage unit.
TEST_F(LayoutContainersTest, EveryKindAnswersThroughTheEditingInterface) {
    CArray<u32> array;
    array.SetHeap(heap);
    array.Reserve(4);
    CStack<u32> stack;
    stack.SetHeap(heap);
    CQueue<u32> queue;
    queue.SetHeap(heap);
    CList<u32> list;
    list.SetHeap(heap);
    list.Reserve(4);
    struct SCase {
        IEditableContainer<u32>* container;
        s32 kind;
    } cases[] = {{&array, 0}, {&stack, 1}, {&queue, 1}, {&list, 3}};
    for (const SCase& c : cases) {
        IEditableContainer<u32>& container = *c.container;
        EXPECT_EQ(container.GetKind(), c.kind);
        for (u32 v : {7u, 8u, 9u}) {
            container.PushBack(v);
        }
        EXPECT_EQ(container.GetSize(), 3u);
        EXPECT_EQ(*container.At(0), 7u);
        u32 last = 0;
        EXPECT_TRUE(container.PopBack(&last));
        EXPECT_EQ(last, 9u);
        EXPECT_GE(container.GetCapacityBytes(), container.GetCapacity() * sizeof(u32));
        container.Release();
        EXPECT_TRUE(container.IsEmpty());
    }
}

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
    CLayoutHeap* fallback = CAllocatorHolder::Create(&holders, &fallbackAllocator);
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

namespace qhgl::scl {
namespace {

std::vector<int> Contents(CList<int>& list) {
    std::vector<int> out;
    for (u32 i = 0; i < list.GetSize(); ++i) {
        out.push_back(*list.At(i));
    }
    return out;
}

TEST_F(LayoutContainersTest, ListsKeepOrderThroughInsertRemoveAndSwap) {
    CList<int> list(-1);
    list.SetHeap(heap);
    list.PushBack(1); // never reserved: ignored
    EXPECT_TRUE(list.IsEmpty());
    list.Reserve(3);
    EXPECT_EQ(list.GetFlags(), CList<int>::kGrowable | CList<int>::kBlockOwnHeap);
    for (int v : {1, 2, 3}) {
        list.PushBack(v);
    }
    list.InsertAt(0, 0);
    EXPECT_EQ(list.GetCapacity(), 13u); // the fourth push grew it by 10 single nodes
    list.InsertAt(99, 4);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(*list.At(5), -1); // out of range: the default element
    list.Swap(0, 4);
    list.Swap(1, 2); // adjacent
    list.Swap(0, 5);
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 2, 1, 3, 0}));
    list.RemoveAt(1);
    list.RemoveAt(9);
    int last = 0;
    ASSERT_TRUE(list.PopBack(&last));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 1, 3}));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCapacity(), 13u);
    list.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST_F(LayoutContainersTest, ListsOnAnOwnersBlockNeverGrow) {
    alignas(16) unsigned char block[sizeof(CList<int>::SNode) * 2];
    CList<int> list;
    ASSERT_TRUE(list.AttachNodeBlock(block, sizeof(block)));
    EXPECT_FALSE(list.AttachNodeBlock(block, sizeof(block)));
    for (int v : {5, 6, 7}) {
        list.PushBack(v);
    }
    EXPECT_EQ(Contents(list), (std::vector<int>{5, 6}));
    list.Release();
    EXPECT_EQ(allocator.TotalRequests(), 0u);
}

} // namespace
} // namespace qhgl::scl
