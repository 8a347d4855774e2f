// Key tree sizing and layout, the lookup, and compressed block sizes.
#include "engine/framework/sorted_key_search.h"
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace wexo {
namespace {

struct S_Tree {
    StaticKeySearchTree tree{16, 64};
    std::vector<std::uint8_t> buffer;
    qhgl::test::CTestAllocator heap;

    explicit S_Tree(const std::vector<std::uint32_t>& keys) {
        const auto n = static_cast<std::uint32_t>(keys.size());
        // One spare node keeps the word after the last key readable.
        buffer.assign(tree.RequiredSize(n) + 64, 0xCD);
        tree.Attach(n, buffer.data(), buffer.size());
        for (std::uint32_t k : keys) {
            tree.m_keys[tree.m_keyCount++] = k;
        }
        tree.Build(&heap);
    }
};

TEST(KeyTree, Sizing) {
    StaticKeySearchTree tree{16, 64};
    std::uint64_t capacity;
    std::uint64_t internal;
    EXPECT_EQ(tree.CountLevels(16, &capacity, &internal), 1u);
    EXPECT_EQ(capacity, 16u);
    EXPECT_EQ(internal, 1u);
    EXPECT_EQ(tree.CountLevels(17, &capacity, &internal), 2u);
    EXPECT_EQ(capacity, 256u);
    EXPECT_EQ(internal, 16u);
    EXPECT_EQ(tree.CountLevels(0, &capacity, &internal), 1u);
    EXPECT_EQ(tree.RequiredSize(17), (16u + 2u) * 64u);

    std::vector<std::uint8_t> buffer(tree.RequiredSize(16), 0xFF);
    EXPECT_EQ(tree.Attach(16, buffer.data(), buffer.size()), 1u) << "top stride (16 - 16) / 15 + 1";
    std::vector<std::uint8_t> buffer17(tree.RequiredSize(17));
    tree.Attach(17, buffer17.data(), buffer17.size());
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(tree.m_keys) - buffer17.data(), 16 * 64)
        << "keys behind 16 nodes";
}

TEST(KeyTree, LookupGivesSortedRankForAllSizes) {
    std::mt19937 random(7);
    for (std::uint32_t n : {1u, 2u, 15u, 16u, 17u, 31u, 255u, 256u, 257u, 1000u, 5000u}) {
        std::vector<std::uint32_t> keys;
        while (keys.size() < n) {
            const std::uint32_t k = random() | 1u;
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) {
                keys.push_back(k);
            }
        }
        S_Tree t(keys);
        std::vector<std::uint32_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        const S_SORTED_KEY_INDEX index = t.tree.AsIndex();
        for (std::uint32_t rank = 0; rank < n; ++rank) {
            ASSERT_EQ(FindSortedKeyIndex(index, sorted[rank]), static_cast<std::int32_t>(rank)) << "n=" << n;
        }
        // Absent keys: below, above and between.
        EXPECT_EQ(FindSortedKeyIndex(index, 0u), -1) << n;
        EXPECT_EQ(FindSortedKeyIndex(index, 0xFFFFFFFEu), -1) << n;
        for (std::uint32_t rank = 0; rank + 1 < n; rank += 7) {
            if (sorted[rank] + 1 != sorted[rank + 1]) {
                EXPECT_EQ(FindSortedKeyIndex(index, sorted[rank] + 1), -1) << n;
            }
        }
    }
}

TEST(KeyTree, PaddingSlotsHoldAllOnes) {
    S_Tree t({5, 3, 9});
    const std::uint32_t* root = t.tree.m_nodeArea;
    EXPECT_EQ(root[0], 3u);
    EXPECT_EQ(root[1], 5u);
    EXPECT_EQ(root[2], 9u);
    EXPECT_EQ(root[3], 0xFFFFFFFFu);
    EXPECT_EQ(root[15], 0xFFFFFFFFu);
}

TEST(KeyTree, EmptyIndexAndWidthTwo) {
    S_SORTED_KEY_INDEX empty{nullptr, 0, 0, 0, 16, 64};
    EXPECT_EQ(FindSortedKeyIndex(empty, 1), -1);
    // Width 2: each node compares only its two keys.
    const std::uint32_t storage[] = {10, 20, 0};
    const S_SORTED_KEY_INDEX two{storage, 2, 1, 1, 2, 8};
    EXPECT_EQ(FindSortedKeyIndex(two, 10), 0);
    EXPECT_EQ(FindSortedKeyIndex(two, 20), 1);
    EXPECT_EQ(FindSortedKeyIndex(two, 15), -1);
}

TEST(KeyTree, RadixSortIsStableAndComplete) {
    std::vector<std::uint32_t> keys = {0xFF000000u, 1, 0x00FF0000u, 0, 0xFFFFFFFFu, 256, 1};
    std::vector<std::uint32_t> scratch(keys.size());
    RadixSortKeys(keys.data(), scratch.data(), static_cast<std::uint32_t>(keys.size()));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.front(), 0u);
    EXPECT_EQ(keys.back(), 0xFFFFFFFFu);
}

TEST(CompressedBlockSize, Costs) {
    std::vector<std::uint64_t> words(128, 0);
    EXPECT_EQ(CompressedBlockSize(1, words.data()), 8u) << "one run byte, rounded, plus the 4-byte header";
    words[0] = 0x05;                  // 2 bytes
    words[1] = 0x0100000000000000ull; // 9 bytes
    EXPECT_EQ(CompressedBlockSize(1, words.data()), ((2u + 9u + 1u + 3u) & ~3u) + 4u);
    EXPECT_EQ(CompressedBlockSize(0, words.data()), 0u);
}

} // namespace
} // namespace wexo
