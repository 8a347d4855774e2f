// The read side of an octree object's index: a complete linear octree of seven levels over an axis-aligned
// world box, cells in breadth-first Morton order, each placed object's entry linked into the list of the
// deepest cell holding its placement box. The query collects the objects with wanted kind bits in a box,
// a view frustum, or both.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace qhgl {
struct S_FRUSTUM;
}

namespace wexo {
class CObject;
}

namespace wexo::impl_qhgl {

constexpr std::uint16_t kOctreeNeverUsed = 0xFFFF; // neither the cell nor any cell below held an entry
constexpr std::uint16_t kOctreeListEnd = 0xFFFE;   // the cell's own list is empty / ends here
constexpr int kOctreeLevels = 7;
constexpr std::uint32_t kOctreeCellCount = 299593; // (8^7 - 1) / 7

struct OctreeCell {
    std::uint32_t kindMask; // OR of the kind masks of the entries in this cell or below
    std::uint16_t firstEntry;
};

struct OctreeEntry {
    qhgl::S_AABB primaryBox;   // tested by the box and frustum tests
    qhgl::S_AABB secondaryBox; // the box the entry was placed by; only the entry reject callback sees it
    CObject* object;
    std::uint32_t cell;
    std::uint32_t kindMask;
    std::uint16_t previous;
    std::uint16_t next;
};

// Consulted only for a cell or entry that failed the tests: true discards it, false keeps it anyway.
using CellRejectFn = bool (*)(const qhgl::S_AABB* cellBox, void* userData);
using EntryRejectFn = bool (*)(const qhgl::S_AABB* secondaryBox, void* userData);

// Puts bit b of x at bit 3b, of y at 3b + 1 and of z at 3b + 2, for b = 0 to 6.
std::uint32_t InterleaveBits3(std::uint32_t x, std::uint32_t y, std::uint32_t z);

// First cell index of a level: (8^level - 1) / 7.
constexpr std::uint32_t OctreeLevelStart(int level) {
    return ((1u << (3 * level)) - 1u) / 7u;
}

class OctreeIndex {
public:
    struct S_QUERY {
        CObject** results = nullptr;    // null: count only
        std::int32_t* values = nullptr; // 0 passed or untested, 1 failed but kept by the entry callback
        OctreeEntry** entries = nullptr;
        std::uint32_t capacity = 0;
        const qhgl::S_AABB* box = nullptr;
        const qhgl::S_FRUSTUM* frustum = nullptr;
        CellRejectFn cellReject = nullptr;
        EntryRejectFn entryReject = nullptr;
        void* userData = nullptr;
        std::uint32_t kindMask = 0;
    };

    // Results: the ancestors from the parent up to the root, the start cell, then its descendants depth
    // first in octant order; within a cell, list order. Answers the number of matches.
    std::uint32_t Query(const S_QUERY& query) const;
    std::uint32_t PointToMortonCode(const qhgl::S_VECTOR4& point) const;
    std::uint32_t BoxToCell(const qhgl::S_VECTOR4& minimum, const qhgl::S_VECTOR4& maximum, int* level) const;

    qhgl::S_VECTOR4 origin;
    qhgl::S_VECTOR4 extent;
    std::int32_t cellsPerAxis = 64;
    float inverseCellSize[3];
    OctreeCell* cells = nullptr; // kOctreeCellCount records
    OctreeEntry* entries = nullptr;

private:
    struct S_WALK;
    std::uint32_t CollectAncestors(S_WALK& walk, std::uint32_t cell, int level) const;
    std::uint32_t CollectSubtree(S_WALK& walk, std::uint32_t cell, int level, qhgl::S_VECTOR4 cellMin,
                                 qhgl::S_VECTOR4 cellSize, const qhgl::S_AABB* box) const;
    std::uint32_t CollectCell(S_WALK& walk, std::uint32_t cell) const;
    std::uint32_t CollectCellTested(S_WALK& walk, std::uint32_t cell, const qhgl::S_AABB* box) const;
};

} // namespace wexo::impl_qhgl
