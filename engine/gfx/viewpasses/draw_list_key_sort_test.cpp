// Key lists, draw-list sorting along them, and the shadow-map size presets.
#include "engine/gfx/viewpasses/draw_list_key_sort.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(SortKeys, ChainRunsFromTheHighestPriority) {
    std::uint16_t codes[15];
    ResetSortKeys(codes, 15);
    EXPECT_EQ(FindFirstSortKey(codes, 15), 15u) << "no active key";
    InsertSortKey(codes, 15, 4, 10, 1);
    InsertSortKey(codes, 15, 2, 30, 1);
    InsertSortKey(codes, 15, 7, 20, 1);
    InsertSortKey(codes, 15, 9, 20, 1); // equal priority: before the existing one
    std::vector<std::uint32_t> chain;
    for (std::uint32_t at = FindFirstSortKey(codes, 15); at < 15; at = (codes[at] >> 8) & 31u)
        chain.push_back(at);
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{2, 9, 7, 4}));
    InsertSortKey(codes, 15, 2, 5, 1); // entered again with a low priority: moves to the end
    chain.clear();
    for (std::uint32_t at = FindFirstSortKey(codes, 15); at < 15; at = (codes[at] >> 8) & 31u)
        chain.push_back(at);
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{9, 7, 4, 2}));
    EXPECT_EQ(codes[0], kInactiveSortKey);
}

struct S_RECORD {
    std::uint64_t key0;
    std::uint64_t key1;
};

TEST(SortKeys, ListsSortAlongTheChainWithStackOrHeapScratch) {
    qhgl::test::CTestAllocator heap;
    const S_SORT_FRAME_CONTEXT frame{&heap};
    for (std::uint32_t count : {5u, 2048u, 3000u}) {
        std::vector<S_RECORD> records(count);
        for (std::uint32_t i = 0; i < count; ++i)
            records[i] = S_RECORD{i % 3, (count - i) % 7};
        std::vector<void*> slots(count + 1);
        SDrawList list;
        list.Create(slots.data(), count + 1);
        for (S_RECORD& record : records)
            ASSERT_TRUE(list.AppendEntries(&record, 1, sizeof record));
        std::uint16_t codes[2];
        ResetSortKeys(codes, 2);
        EXPECT_FALSE(SortDrawListByKeys(&list, &frame, codes, 2, 1)) << "no active key sorts nothing";
        InsertSortKey(codes, 2, 0, 100, 1); // sorted by key 0 first ...
        InsertSortKey(codes, 2, 1, 50, 1);  // ... then by key 1, which decides
        EXPECT_TRUE(SortDrawListByKeys(&list, &frame, codes, 2, 1));
        for (std::uint32_t i = 1; i < count; ++i) {
            const auto* a = static_cast<const S_RECORD*>(slots[i - 1]);
            const auto* b = static_cast<const S_RECORD*>(slots[i]);
            ASSERT_TRUE(a->key1 < b->key1 || (a->key1 == b->key1 && a->key0 <= b->key0))
                << count << " at " << i;
        }
        EXPECT_EQ(heap.LiveBlocks(), 0u) << "scratch freed";
    }
}

TEST(ShadowSizes, PresetsAndDefaults) {
    const std::uint32_t defaults[2] = {333, 444};
    struct S_CASE {
        std::uint32_t preset;
        std::uint32_t first;
        std::uint32_t second;
    };
    for (const S_CASE& c : {S_CASE{9, 1024, 2048}, S_CASE{4, 1024, 2048}, S_CASE{13, 256, 512},
                            S_CASE{18, 512, 1024}, S_CASE{0, 333, 444}, S_CASE{19, 333, 444}}) {
        std::uint32_t sizes[2];
        GetParallelShadowSizes(c.preset, defaults, sizes);
        EXPECT_EQ(sizes[0], c.first) << c.preset;
        EXPECT_EQ(sizes[1], c.second) << c.preset;
    }
}

} // namespace
} // namespace wexo::impl_qhgl
