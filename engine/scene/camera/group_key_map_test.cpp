// Tests of the group key map: sorted insertion, growth, removal, lookups and the heap scratch fallback.
#include "engine/scene/camera/group_key_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

ModelGroup Group(std::uint32_t tag) {
    return ModelGroup{tag, 16, nullptr};
}

std::vector<std::uint32_t> Keys(const CGroupKeyMap& map) {
    return std::vector<std::uint32_t>(map.m_table.keys, map.m_table.keys + map.m_table.count);
}

TEST(GroupKeyMap, InsertKeepsKeysSortedAsUnsignedAndGrowsByFour) {
    qhgl::test::CTestAllocator heap;
    CGroupKeyMap map;
    for (std::uint32_t key : {7u, 0xFFFFFFFFu, 3u, 0x80000000u, 5u}) {
        ASSERT_TRUE(map.Insert(heap, key, Group(key)));
    }
    EXPECT_EQ(Keys(map), (std::vector<std::uint32_t>{3, 5, 7, 0x80000000u, 0xFFFFFFFFu}));
    EXPECT_EQ(map.m_capacity, 8u);
    for (std::uint32_t key : {3u, 5u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
        ModelGroup* group = map.m_table.FindGroup(key);
        ASSERT_NE(group, nullptr) << key;
        EXPECT_EQ(group->memberCount, key);
    }
    EXPECT_EQ(map.m_table.FindGroup(4), nullptr);

    map.Remove(heap, 7);
    EXPECT_EQ(Keys(map), (std::vector<std::uint32_t>{3, 5, 0x80000000u, 0xFFFFFFFFu}));
    EXPECT_EQ(map.m_table.FindGroup(0x80000000u)->memberCount, 0x80000000u);
    map.Remove(heap, 7);
    EXPECT_EQ(map.m_table.count, 4u);
    for (std::uint32_t key : {3u, 5u, 0x80000000u, 0xFFFFFFFFu}) {
        map.Remove(heap, key);
    }
    EXPECT_EQ(map.m_table.count, 0u);
    EXPECT_EQ(map.m_capacity, 8u);
    map.Reset(heap);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(GroupKeyMap, FailedAllocationsLeaveTheMapAsItWas) {
    qhgl::test::CTestAllocator heap;
    CGroupKeyMap map;
    heap.FailAfter(1);
    EXPECT_FALSE(map.Insert(heap, 1, Group(1)));
    EXPECT_EQ(map.m_capacity, 0u);
    EXPECT_EQ(heap.LiveBlocks(), 0);
    for (std::uint32_t key = 0; key < 4; ++key) {
        ASSERT_TRUE(map.Insert(heap, 10 - key, Group(key)));
    }
    heap.FailAfter(0);
    EXPECT_FALSE(map.Insert(heap, 99, Group(99)));
    EXPECT_EQ(map.m_table.count, 4u);
    EXPECT_EQ(map.m_table.FindGroup(99), nullptr);
    map.Reset(heap);
}

TEST(GroupKeyMap, LargeTablesSortWithHeapScratchOrInPlace) {
    qhgl::test::CTestAllocator heap;
    CGroupKeyMap map;
    // 341 keys need more than the stack scratch; every rebuild then borrows from the allocator.
    for (std::uint32_t i = 0; i < 341; ++i) {
        ASSERT_TRUE(map.Insert(heap, (i * 7919u) % 1000u, Group(i)));
    }
    // The 342nd key finds no scratch memory: the table still ends sorted.
    heap.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    ASSERT_TRUE(map.Insert(heap, 1, Group(999)));
    EXPECT_TRUE(heap.Failed());
    heap.FailAfter(-1);
    const std::vector<std::uint32_t> keys = Keys(map);
    ASSERT_EQ(keys.size(), 342u);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_LT(keys[i - 1], keys[i]);
    }
    EXPECT_EQ(map.m_table.FindGroup(1)->memberCount, 999u);
    map.Reset(heap);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
