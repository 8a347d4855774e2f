// Tests of the octree cell codes, box placement and the node query against a brute-force collection.
#include "engine/gfx/view/octree_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

S_OCTREE MakeTree(const S_OCTREE_NODE* nodes, const S_OCTREE_ENTRY* entries) {
    // 8 cells of 10 units per axis from the origin.
    return S_OCTREE{8, {0, 0, 0}, {80, 80, 80}, {0.1f, 0.1f, 0.1f}, nodes, entries};
}

TEST(OctreeCells, CodesAndPlacement) {
    const S_OCTREE tree = MakeTree(nullptr, nullptr);
    const float below[3] = {-5, -5, -5};
    const float beyond[3] = {1000, 1000, 1000};
    EXPECT_EQ(CellCode(tree, below), 0u);
    EXPECT_EQ(CellCode(tree, beyond), 0x1FFu) << "cell 7 on every axis";
    const float x1[3] = {15, 0, 0};
    const float y1[3] = {0, 15, 0};
    const float z4[3] = {0, 0, 45};
    EXPECT_EQ(CellCode(tree, x1), 1u);
    EXPECT_EQ(CellCode(tree, y1), 2u);
    EXPECT_EQ(CellCode(tree, z4), 4u << 6);
    struct S_Case {
        float minimum[3];
        float maximum[3];
        std::uint32_t level;
        std::uint32_t node;
    };
    const S_Case cases[] = {
        {{11, 21, 31}, {12, 22, 32}, 3, 0}, // one finest cell: 73 + its code, checked below
        {{1, 1, 1}, {79, 1, 1}, 0, 0},
        {{1, 1, 1}, {39, 1, 1}, 1, 1},
        {{21, 1, 1}, {39, 1, 1}, 2, 9 + 1},
    };
    for (const S_Case& c : cases) {
        std::uint32_t level = 9;
        const std::uint32_t node = LocateBox(tree, c.minimum, c.maximum, &level);
        EXPECT_EQ(level, c.level);
        if (c.level == 3) {
            EXPECT_EQ(node, 73 + CellCode(tree, c.minimum));
        } else {
            EXPECT_EQ(node, c.node);
        }
    }
}

TEST(OctreeQuery, BoxQueryMatchesBruteForce) {
    std::mt19937 random(7);
    const S_OCTREE probe = MakeTree(nullptr, nullptr);
    struct S_Object {
        float minimum[3];
        float maximum[3];
        std::uint32_t node;
        std::uint32_t level;
    };
    std::vector<S_Object> objects(200);
    std::vector<S_OCTREE_NODE> nodes(kOctreeNodeCount, S_OCTREE_NODE{0, kOctreeEmpty});
    std::vector<S_OCTREE_ENTRY> entries(objects.size());
    std::uniform_real_distribution<float> where(0.0f, 76.0f);
    std::uniform_real_distribution<float> extent(0.1f, 12.0f);
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
        S_Object& o = objects[i];
        for (int a = 0; a < 3; ++a) {
            o.minimum[a] = where(random);
            o.maximum[a] = std::min(79.9f, o.minimum[a] + extent(random));
        }
        o.node = LocateBox(probe, o.minimum, o.maximum, &o.level);
        entries[i] = S_OCTREE_ENTRY{&o, 1u << (i % 3), kOctreeNoOwnEntry};
        // Chain into the node; mark the ancestors.
        S_OCTREE_NODE& n = nodes[o.node];
        entries[i].next = n.head == kOctreeEmpty || n.head == kOctreeNoOwnEntry ? kOctreeNoOwnEntry : n.head;
        n.head = static_cast<std::uint16_t>(i);
        for (std::uint32_t up = o.node;; up = (up - 1) / 8) {
            nodes[up].mask |= entries[i].mask;
            if (nodes[up].head == kOctreeEmpty) {
                nodes[up].head = kOctreeNoOwnEntry;
            }
            if (up == 0) {
                break;
            }
        }
    }
    const S_OCTREE tree = MakeTree(nodes.data(), entries.data());
    // The node cube of a placement, derived as the query from the top does.
    auto cube = [](std::uint32_t node, std::uint32_t level, float corner[3], float* size) {
        corner[0] = corner[1] = corner[2] = 0.0f;
        *size = 80.0f;
        const std::uint32_t local = node - kOctreeLevelStart[level];
        for (std::uint32_t l = 0; l < level; ++l) {
            const std::uint32_t digit = (local >> (3 * (level - 1 - l))) & 7u;
            *size *= 0.5f;
            for (int a = 0; a < 3; ++a) {
                corner[a] += ((digit >> a) & 1u) != 0 ? *size : 0.0f;
            }
        }
    };
    for (int q = 0; q < 50; ++q) {
        float qmin[3];
        float qmax[3];
        for (int a = 0; a < 3; ++a) {
            qmin[a] = where(random);
            qmax[a] = qmin[a] + 20.0f;
        }
        const std::uint32_t mask = 1u | 4u;
        std::vector<void*> found(300);
        std::vector<std::uint32_t> values(300);
        std::vector<const S_OCTREE_ENTRY*> foundEntries(300);
        S_OCTREE_QUERY query{
            found.data(), values.data(), foundEntries.data(), qmin, qmax, nullptr, nullptr, nullptr,
            nullptr,      mask};
        const float root[3] = {0, 0, 0};
        const std::uint32_t count = QueryNode(tree, query, 300, 0, 0, root, 80.0f);
        // The query returns the entries of every node whose cube meets the box (root entries always).
        std::set<void*> expected;
        for (std::uint32_t i = 0; i < objects.size(); ++i) {
            if ((entries[i].mask & mask) == 0) {
                continue;
            }
            float corner[3];
            float size;
            cube(objects[i].node, objects[i].level, corner, &size);
            bool meets = true;
            for (int a = 0; a < 3; ++a) {
                meets = meets && !(corner[a] > qmax[a] || corner[a] + size < qmin[a]);
            }
            if (meets || objects[i].level == 0) {
                expected.insert(&objects[i]);
            }
        }
        EXPECT_EQ(std::set<void*>(found.begin(), found.begin() + count), expected);
        EXPECT_EQ(count, expected.size());
    }
    // The capacity bounds the collection.
    std::vector<void*> few(3);
    std::vector<std::uint32_t> values(3);
    std::vector<const S_OCTREE_ENTRY*> fewEntries(3);
    S_OCTREE_QUERY all{few.data(), values.data(), fewEntries.data(), nullptr, nullptr,
                       nullptr,    nullptr,       nullptr,           nullptr, 0xFFFFFFFFu};
    const float root[3] = {0, 0, 0};
    EXPECT_EQ(QueryNode(tree, all, 3, 0, 0, root, 80.0f), 3u);
    EXPECT_EQ(QueryNode(tree, all, 0, 0, 0, root, 80.0f), 0u);
    EXPECT_EQ(QueryNode(tree, all, 3, 0, 4, root, 80.0f), 0u) << "depth 4 is below the finest level";
}

} // namespace
} // namespace wexo::impl_qhgl
