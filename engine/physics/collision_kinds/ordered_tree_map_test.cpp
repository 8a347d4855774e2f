// Ordered tree map: lookup, erase with rotations from the nearest lender and merges, root collapse, clear.
#include "engine/physics/collision_kinds/ordered_tree_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

// Hand-built trees: leaves of consecutive keys under one root, nodes owned by the test.
struct S_HandTree {
    std::vector<std::unique_ptr<S_TREE_MAP_NODE>> nodes;
    COrderedTreeMap map;

    S_TREE_MAP_NODE* Node() {
        nodes.push_back(std::make_unique<S_TREE_MAP_NODE>());
        *nodes.back() = S_TREE_MAP_NODE{};
        return nodes.back().get();
    }
    // Leaves of the given sizes with keys 10, 20, 30, ... and the separators between them.
    explicit S_HandTree(const std::vector<std::uint32_t>& sizes) {
        S_TREE_MAP_NODE* root = Node();
        std::uint64_t key = 10;
        for (std::size_t c = 0; c < sizes.size(); ++c) {
            S_TREE_MAP_NODE* leaf = Node();
            for (std::uint32_t i = 0; i < sizes[c]; ++i, key += 10) {
                leaf->entries[leaf->entryCount++] = S_TREE_MAP_ENTRY{key, key * 2};
            }
            root->children[c] = leaf;
            if (c + 1 < sizes.size()) {
                root->entries[root->entryCount++] = S_TREE_MAP_ENTRY{key, key * 2};
                key += 10;
            }
            map.m_size += sizes[c] + (c + 1 < sizes.size() ? 1 : 0);
        }
        map.m_root = root;
    }
    std::vector<std::uint32_t> Sizes() const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t c = 0; c <= map.m_root->entryCount; ++c) {
            out.push_back(map.m_root->children[c]->entryCount);
        }
        return out;
    }
    // Keys in order, checked ascending.
    bool Ordered() const {
        std::vector<std::uint64_t> keys(map.m_size + 1);
        keys.resize(map.CollectKeys(keys.data(), static_cast<std::uint32_t>(keys.size())));
        return keys.size() == map.m_size && std::is_sorted(keys.begin(), keys.end());
    }
};

TEST(OrderedTreeMap, EmptyMapAndAbsentKeys) {
    COrderedTreeMap map;
    EXPECT_FALSE(map.Erase(1));
    EXPECT_EQ(map.Find(1), nullptr);
    S_HandTree tree({9, 9});
    EXPECT_FALSE(tree.map.Erase(15));
    EXPECT_EQ(tree.map.m_size, 19u);
}

TEST(OrderedTreeMap, RightNeighbourLendsThroughTheSeparator) {
    S_HandTree tree({9, 10, 9});
    const std::uint64_t separator = tree.map.m_root->entries[0].key;
    const std::uint64_t lent = tree.map.m_root->children[1]->entries[0].key;
    ASSERT_TRUE(tree.map.Erase(10));
    EXPECT_EQ(tree.Sizes(), (std::vector<std::uint32_t>{9, 9, 9}));
    EXPECT_EQ(tree.map.m_root->children[0]->entries[8].key, separator) << "separator moved down";
    EXPECT_EQ(tree.map.m_root->entries[0].key, lent) << "neighbour's first entry moved up";
    EXPECT_TRUE(tree.Ordered());
    EXPECT_EQ(tree.map.Find(10), nullptr);
}

TEST(OrderedTreeMap, WithoutLenderChildrenMerge) {
    S_HandTree tree({9, 9, 9});
    ASSERT_TRUE(tree.map.Erase(10));
    EXPECT_EQ(tree.Sizes(), (std::vector<std::uint32_t>{18, 9}));
    EXPECT_EQ(tree.map.m_root->entryCount, 1u);
    EXPECT_EQ(tree.map.m_freeNodeCount, 1u);
    EXPECT_TRUE(tree.Ordered());

    S_HandTree last({9, 9, 9});
    const std::uint64_t lastKey = last.map.m_root->children[2]->entries[8].key;
    ASSERT_TRUE(last.map.Erase(lastKey));
    EXPECT_EQ(last.Sizes(), (std::vector<std::uint32_t>{9, 18})) << "the last child merges with its left one";
    EXPECT_TRUE(last.Ordered());
}

TEST(OrderedTreeMap, EqualDistancesBorrowFromTheRight) {
    S_HandTree tree({10, 9, 9, 9, 10});
    const std::uint64_t victim = tree.map.m_root->children[2]->entries[0].key;
    ASSERT_TRUE(tree.map.Erase(victim));
    EXPECT_EQ(tree.Sizes(), (std::vector<std::uint32_t>{10, 9, 9, 9, 9}));
    EXPECT_TRUE(tree.Ordered());

    S_HandTree nearerLeft({9, 10, 9, 9, 9, 10});
    const std::uint64_t key = nearerLeft.map.m_root->children[2]->entries[3].key;
    ASSERT_TRUE(nearerLeft.map.Erase(key));
    EXPECT_EQ(nearerLeft.Sizes(), (std::vector<std::uint32_t>{9, 9, 9, 9, 9, 10}));
    EXPECT_TRUE(nearerLeft.Ordered());
}

TEST(OrderedTreeMap, RootWithoutEntriesGivesWayToItsChild) {
    S_HandTree tree({9, 9});
    S_TREE_MAP_NODE* left = tree.map.m_root->children[0];
    const std::uint64_t separator = tree.map.m_root->entries[0].key;
    ASSERT_TRUE(tree.map.Erase(separator)) << "an inner entry is replaced by its successor";
    EXPECT_EQ(tree.map.m_root, left);
    EXPECT_EQ(tree.map.m_root->entryCount, 18u);
    EXPECT_EQ(tree.map.m_freeNodeCount, 2u) << "merged right child and old root are spare";
    EXPECT_TRUE(tree.Ordered());
}

TEST(OrderedTreeMap, InsertEraseAgreeWithASortedSetAndClearFreesBlocks) {
    qhgl::test::CTestAllocator heap;
    COrderedTreeMap map(&heap);
    std::mt19937 random(7);
    std::vector<std::uint64_t> keys(2000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = (static_cast<std::uint64_t>(random()) << 20) ^ i;
    }
    for (std::uint64_t k : keys) {
        ASSERT_TRUE(map.Insert(k, k + 1));
    }
    EXPECT_EQ(map.m_size, keys.size());
    std::shuffle(keys.begin(), keys.end(), random);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i % 2 == 0) {
            ASSERT_TRUE(map.Erase(keys[i]));
            ASSERT_FALSE(map.Erase(keys[i]));
        }
    }
    EXPECT_EQ(map.m_erasedValues->value, keys[keys.size() - 2] + 1) << "most recent first";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const S_TREE_MAP_ENTRY* e = map.Find(keys[i]);
        if (i % 2 == 0) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->value, keys[i] + 1);
        }
    }
    std::vector<std::uint64_t> collected(map.m_size);
    ASSERT_EQ(map.CollectKeys(collected.data(), map.m_size), map.m_size);
    EXPECT_TRUE(std::is_sorted(collected.begin(), collected.end()));
    map.Clear();
    EXPECT_EQ(map.m_root, nullptr);
    EXPECT_EQ(map.m_size, 0u);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
