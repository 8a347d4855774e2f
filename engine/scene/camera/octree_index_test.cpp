// Tests of the octree index query: start cells, order, box and frustum pruning, callbacks and capacity.
#include "engine/scene/camera/octree_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/physics/figure/frustum.h"
#include "engine/scene/camera/camera.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_AABB;
using qhgl::S_VECTOR4;

CObject* Id(std::uintptr_t id) {
    return reinterpret_cast<CObject*>(id * 16);
}

// An index over (0..1024)^3 and the insertion the octree object performs, kept to the query's invariants.
class Octree {
public:
    explicit Octree(S_VECTOR4 extent = {1024, 1024, 1024, 0}) : m_cells(kOctreeCellCount), m_entries(64) {
        index.origin = {0, 0, 0, 0};
        index.extent = extent;
        const float e[3] = {extent.x, extent.y, extent.z};
        for (int axis = 0; axis < 3; ++axis) {
            index.inverseCellSize[axis] = 1.0f / std::max(e[axis] / 64.0f, 1.0f);
        }
        for (OctreeCell& cell : m_cells) {
            cell = OctreeCell{0, kOctreeNeverUsed};
        }
        index.cells = m_cells.data();
        index.entries = m_entries.data();
    }
    std::uint16_t Insert(CObject* object, S_VECTOR4 min, S_VECTOR4 max, std::uint32_t kind = 0x40000) {
        const auto e = static_cast<std::uint16_t>(m_used++);
        int level = 0;
        const std::uint32_t cell = index.BoxToCell(min, max, &level);
        OctreeEntry& entry = m_entries[e];
        entry = OctreeEntry{S_AABB{max, min}, S_AABB{max, min}, object, cell, kind,
                            kOctreeListEnd,   kOctreeListEnd};
        const std::uint16_t head = m_cells[cell].firstEntry;
        if (head != kOctreeListEnd && head != kOctreeNeverUsed) {
            entry.next = head;
            m_entries[head].previous = e;
        }
        m_cells[cell].firstEntry = e;
        for (std::uint32_t c = cell;; c = (c - 1) >> 3) {
            m_cells[c].kindMask |= kind;
            if (m_cells[c].firstEntry == kOctreeNeverUsed) {
                m_cells[c].firstEntry = kOctreeListEnd;
            }
            if (c == 0) {
                break;
            }
        }
        return e;
    }
    std::vector<CObject*> Run(OctreeIndex::S_QUERY query, std::vector<std::int32_t>* values = nullptr) {
        std::vector<CObject*> results(query.capacity);
        std::vector<std::int32_t> v(query.capacity, -1);
        query.results = results.data();
        query.values = v.data();
        results.resize(index.Query(query));
        if (values != nullptr) {
            v.resize(results.size());
            *values = v;
        }
        return results;
    }

    OctreeIndex index;

private:
    std::vector<OctreeCell> m_cells;
    std::vector<OctreeEntry> m_entries;
    std::uint32_t m_used = 0;
};

TEST(OctreeIndex, MortonCodesAndStartCells) {
    Octree tree;
    EXPECT_EQ(InterleaveBits3(1, 0, 0), 1u);
    EXPECT_EQ(InterleaveBits3(0, 1, 0), 2u);
    EXPECT_EQ(InterleaveBits3(0, 0, 3), 0x24u);
    EXPECT_EQ(InterleaveBits3(63, 63, 63), 0x3FFFFu);
    // 16 units per cell; outside points clamp to the border cells.
    EXPECT_EQ(tree.index.PointToMortonCode({17, 0, 0, 1}), 1u);
    EXPECT_EQ(tree.index.PointToMortonCode({-50, 5000, 0, 1}), InterleaveBits3(0, 63, 0));
    int level = -1;
    // Corners on both sides of the middle: the root.
    EXPECT_EQ(tree.index.BoxToCell({500, 0, 0, 1}, {520, 10, 10, 1}, &level), 0u);
    EXPECT_EQ(level, 0);
    // Corners in one deepest cell: level 6.
    EXPECT_EQ(tree.index.BoxToCell({17, 1, 1, 1}, {20, 2, 2, 1}, &level), OctreeLevelStart(6) + 1u);
    EXPECT_EQ(level, 6);
    // Corners in the same upper-x half only: level 1, octant 1.
    EXPECT_EQ(tree.index.BoxToCell({600, 0, 0, 1}, {1000, 400, 400, 1}, &level), 2u);
    EXPECT_EQ(level, 1);

    // A box shorter than 64 units keeps 1-unit cells on that axis.
    Octree flat({1024, 8, 1024, 0});
    EXPECT_EQ(flat.index.PointToMortonCode({0, 5.5f, 0, 1}), InterleaveBits3(0, 5, 0));
}

TEST(OctreeIndex, OrderAncestorsThenSubtreeAndKindMask) {
    Octree tree;
    tree.Insert(Id(1), {500, 0, 0, 1}, {520, 10, 10, 1});      // root
    tree.Insert(Id(2), {600, 0, 0, 1}, {1000, 400, 400, 1});   // level 1, octant 1
    tree.Insert(Id(3), {700, 10, 10, 1}, {710, 20, 20, 1});    // deep below octant 1
    tree.Insert(Id(4), {10, 10, 10, 1}, {20, 20, 20, 1});      // deep below octant 0
    tree.Insert(Id(5), {11, 11, 11, 1}, {12, 12, 12, 1}, 0x1); // another kind

    OctreeIndex::S_QUERY all;
    all.capacity = 16;
    all.kindMask = 0x40000;
    EXPECT_EQ(tree.Run(all), (std::vector<CObject*>{Id(1), Id(4), Id(2), Id(3)}));
    all.kindMask = 0x40001;
    EXPECT_EQ(tree.Run(all).size(), 5u);

    // A query box inside octant 1: the root comes as an ancestor, untested, whatever its box.
    const S_AABB box{{800, 100, 100, 1}, {650, 0, 0, 1}};
    OctreeIndex::S_QUERY boxed = all;
    boxed.kindMask = 0x40000;
    boxed.box = &box;
    std::vector<std::int32_t> values;
    EXPECT_EQ(tree.Run(boxed, &values), (std::vector<CObject*>{Id(1), Id(2), Id(3)}));
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 0, 0}));

    // Capacity: stops where it is reached.
    all.kindMask = 0x40000;
    all.capacity = 2;
    EXPECT_EQ(tree.Run(all), (std::vector<CObject*>{Id(1), Id(4)}));
    all.capacity = 0;
    EXPECT_EQ(tree.index.Query(all), 0u);
    // Counting only (no results) still walks whole cell lists.
    OctreeIndex::S_QUERY count = all;
    count.capacity = 16;
    EXPECT_EQ(tree.index.Query(count), 4u);
}

TEST(OctreeIndex, PruningAndRejectCallbacks) {
    Octree tree;
    tree.Insert(Id(1), {10, 10, 10, 1}, {20, 20, 20, 1});
    tree.Insert(Id(2), {100, 10, 10, 1}, {110, 20, 20, 1});
    const S_AABB box{{30, 30, 30, 1}, {0, 0, 0, 1}};
    OctreeIndex::S_QUERY q;
    q.capacity = 8;
    q.kindMask = 0x40000;
    q.box = &box;
    // The box starts at a deep cell; entry 2 lies in another subtree and is not visited.
    EXPECT_EQ(tree.Run(q), (std::vector<CObject*>{Id(1)}));

    // A wide box starting at the root: entry 2's cells fail the box test and are pruned...
    const S_AABB wide{{60, 600, 600, 1}, {0, 0, 0, 1}};
    q.box = &wide;
    EXPECT_EQ(tree.Run(q), (std::vector<CObject*>{Id(1)}));
    // ...unless the cell callback keeps them; the failing entry then comes back with value 1 only when
    // the entry callback keeps it too.
    q.cellReject = [](const S_AABB*, void*) { return false; };
    EXPECT_EQ(tree.Run(q), (std::vector<CObject*>{Id(1)}));
    q.entryReject = [](const S_AABB*, void*) { return false; };
    std::vector<std::int32_t> values;
    EXPECT_EQ(tree.Run(q, &values), (std::vector<CObject*>{Id(1), Id(2)}));
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 1}));
}

TEST(OctreeIndex, FrustumQuery) {
    Octree tree;
    tree.Insert(Id(1), {100, 100, 600, 1}, {110, 110, 610, 1});
    tree.Insert(Id(2), {900, 900, 100, 1}, {910, 910, 110, 1});
    // A narrow camera at (105, 105, 0) looking along +z sees entry 1 only.
    qhgl::CCamera camera;
    camera.Eye = {105, 105, 0, 1};
    camera.At = {105, 105, 100, 1};
    camera.Up = {0, 1, 0, 0};
    camera.RollAngle = 0.0f;
    camera.FovY = 0.2f;
    camera.AspectRatio = 1.0f;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 2000.0f;
    camera.OrthoScale = 1.0f;
    camera.Update(true, true);
    qhgl::S_FRUSTUM frustum;
    qhgl::BuildFrustumFromMatrixAutoDepth(&frustum, &camera.ViewProjectionMatrix,
                                          qhgl::kFrustumDepthZeroToOne);
    OctreeIndex::S_QUERY q;
    q.capacity = 8;
    q.kindMask = 0x40000;
    q.frustum = &frustum;
    EXPECT_EQ(tree.Run(q), (std::vector<CObject*>{Id(1)}));
}

} // namespace
} // namespace wexo::impl_qhgl
