// The pooled list: a reserved block then single nodes ten at a time, lookups past the end answering the
// default element, inserts, swaps and moves relinking nodes, freed nodes reused, a fixed pool that never
// grows, and a release that frees single nodes one by one and the block once.
#include "engine/layout/gp_pool_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

using List = CGpPoolList<s32>;

std::vector<s32> Contents(const List& list) {
    std::vector<s32> values;
    for (u32 i = 0; i < list.GetCount(); ++i) {
        values.push_back(*list.At(i));
    }
    return values;
}

class GpPoolListTest : public ::testing::Test {
protected:
    void SetUp() override { holder = CAllocatorHolder::Create(&holders, &allocator); }
    void TearDown() override {
        SetFallbackAllocator(nullptr);
        holder->Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
        EXPECT_EQ(holders.LiveBlocks(), 0);
    }
    test::CTestAllocator holders;
    test::CTestAllocator allocator;
    CAllocatorHolder* holder = nullptr;
};

TEST_F(GpPoolListTest, AReservedNodeThenSingleNodesTenAtATime) {
    List list;
    list.SetNodeHolder(holder);
    list.Push(1);
    EXPECT_EQ(list.GetCount(), 0u);
    list.Reserve(1);
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    list.Push(1);
    EXPECT_EQ(list.GetCapacity(), 1u);
    list.Push(2);
    EXPECT_EQ(list.GetCapacity(), 11u);
    EXPECT_EQ(allocator.LiveBlocks(), 11);
    EXPECT_EQ(list.GetCapacityBytes(), 11u * sizeof(List::SNode));
    EXPECT_EQ(*list.At(2), 0);
    EXPECT_EQ(*list.At(1), 2);

    // A smaller reservation lowers the recorded capacity; the nodes stay.
    list.Reserve(3);
    EXPECT_EQ(list.GetCapacity(), 3u);
    EXPECT_EQ(allocator.LiveBlocks(), 11);

    list.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    EXPECT_EQ(list.GetFlags(), 0u);
    list.Push(3);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GpPoolListTest, InsertSwapMoveAndRemoveRelinkNodes) {
    List list;
    list.SetNodeHolder(holder);
    list.Reserve(8);
    list.Push(10); // a
    list.Push(20); // b
    list.Insert(0, 5);
    EXPECT_EQ(Contents(list), (std::vector<s32>{5, 10, 20}));
    list.Insert(99, 30);
    EXPECT_EQ(Contents(list), (std::vector<s32>{5, 10, 20, 30}));
    const s32* third = list.At(2);
    list.Swap(0, 2);
    EXPECT_EQ(Contents(list), (std::vector<s32>{20, 10, 5, 30}));
    EXPECT_EQ(list.At(0), third); // nodes moved, elements stayed
    list.Swap(1, 2);              // neighbours
    EXPECT_EQ(Contents(list), (std::vector<s32>{20, 5, 10, 30}));
    list.Swap(3, 4);
    list.Move(0, 99);
    EXPECT_EQ(Contents(list), (std::vector<s32>{5, 10, 30, 20}));
    list.Move(3, 1);
    EXPECT_EQ(Contents(list), (std::vector<s32>{5, 20, 10, 30}));
    list.RemoveAt(1);
    list.RemoveAt(9);
    EXPECT_EQ(Contents(list), (std::vector<s32>{5, 10, 30}));
    EXPECT_EQ(list.Pop(), 30);
    EXPECT_EQ(list.Pop(), 10);
    EXPECT_EQ(list.Pop(), 5);
    EXPECT_EQ(list.Pop(), 0); // empty: the default, no sentinel unlinked
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(GpPoolListTest, ClearedNodesAreReusedInReverseOrderOfRelease) {
    List list;
    list.SetNodeHolder(holder);
    list.Reserve(3);
    for (s32 v : {1, 2, 3}) {
        list.Push(v);
    }
    const s32* addresses[3] = {list.At(0), list.At(1), list.At(2)};
    list.Clear();
    EXPECT_EQ(list.GetCapacity(), 3u);
    EXPECT_EQ(list.GetCount(), 0u);
    list.Push(7);
    list.Push(8);
    list.Push(9);
    EXPECT_EQ(list.At(0), addresses[2]);
    EXPECT_EQ(list.At(1), addresses[1]);
    EXPECT_EQ(list.At(2), addresses[0]);
    EXPECT_EQ(allocator.LiveBlocks(), 1);
}

TEST_F(GpPoolListTest, AFixedPoolNeverGrowsAndItsBlockStaysTheOwners) {
    alignas(List::SNode) unsigned char block[sizeof(List::SNode) * 2 + 5];
    List list;
    list.SetFixedPool(block, sizeof(block));
    EXPECT_EQ(list.GetCapacity(), 2u);
    list.SetNodeHolder(holder); // refused for a fixed pool
    EXPECT_EQ(list.GetNodeHolder(), nullptr);
    list.Grow(5);
    list.Reserve(5);
    for (s32 v : {1, 2, 3}) {
        list.Push(v);
    }
    EXPECT_EQ(Contents(list), (std::vector<s32>{1, 2}));
    list.Release();
    EXPECT_EQ(allocator.TotalRequests(), 0u);
}

TEST_F(GpPoolListTest, NodesComeFromTheFallbackAndNeverExistWithoutMemory) {
    test::CTestAllocator spare;
    CAllocatorHolder* fallback = CAllocatorHolder::Create(&holders, &spare);
    SetFallbackAllocator(fallback);
    fallback->Release();

    List list;
    list.SetNodeHolder(holder);
    allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    list.Reserve(2); // the block from the fallback
    list.Grow(1);    // a single node from the fallback
    EXPECT_EQ(spare.LiveBlocks(), 2);
    EXPECT_EQ(list.GetFlags(), List::kGrowable | List::kBlockFromFallback);
    spare.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    list.Grow(4); // nothing can be had: the capacity counts only real nodes
    EXPECT_EQ(list.GetCapacity(), 3u);
    for (s32 v : {1, 2, 3, 4}) {
        list.Push(v);
    }
    EXPECT_EQ(Contents(list), (std::vector<s32>{1, 2, 3}));
    list.Release();
    EXPECT_EQ(spare.LiveBlocks(), 0);
    allocator.FailAfter(-1);

    // Without a node holder nothing is allocated.
    List bare;
    bare.Grow(3);
    bare.Push(1);
    EXPECT_EQ(bare.GetCount(), 0u);
    EXPECT_EQ(bare.GetCapacity(), 0u);
}

} // namespace
} // namespace qhgl::scl
