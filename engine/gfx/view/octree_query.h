// The linear octree of a View's octree manager: cell codes of points, the node that holds a box, and the
// collection of a node's entries and its subtree's by box, frustum and mask.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

inline constexpr std::uint16_t kOctreeNoOwnEntry = 0xFFFE; // as a head: entries below only; as a link: end
inline constexpr std::uint16_t kOctreeEmpty = 0xFFFF;
inline constexpr std::uint32_t kOctreeNodeCount = 585;
inline constexpr std::uint32_t kOctreeLevelStart[4] = {0, 1, 9, 73};

struct S_OCTREE_NODE {
    std::uint32_t mask; // OR of the masks of the subtree's entries
    std::uint16_t head;
};

struct S_OCTREE_ENTRY {
    void* object;
    std::uint32_t mask;
    std::uint16_t next;
};

struct S_OCTREE {
    std::int32_t cellsPerAxis;
    float origin[3];
    float size[3];
    float inverseCellSize[3];
    const S_OCTREE_NODE* nodes;
    const S_OCTREE_ENTRY* entries;
};

// The 12-bit code of the cell holding a point.
std::uint32_t CellCode(const S_OCTREE& tree, const float point[3]);
// The smallest node whose cell holds both corners; writes its level (0 root .. 3).
std::uint32_t LocateBox(const S_OCTREE& tree, const float minimum[3], const float maximum[3],
                        std::uint32_t* level);

// Accepts a node's cube (corner and size); a per-entry test takes the entry and answers whether it is kept.
using OctreeCubeTest = bool (*)(const float corner[3], float size, void* argument);
using OctreeEntryTest = bool (*)(const S_OCTREE_ENTRY& entry, void* argument);

struct S_OCTREE_QUERY {
    void** objects;
    std::uint32_t* values;
    const S_OCTREE_ENTRY** entries;
    const float* boxMinimum; // null: no box
    const float* boxMaximum;
    const float (*frustum)[4]; // six planes, inside where a x + b y + c z + d >= 0; null: none
    OctreeCubeTest cubeTest;
    OctreeEntryTest entryTest;
    void* argument;
    std::uint32_t mask;
};

// Collects up to `capacity` entries of `node` and its subtree; answers the number collected.
std::uint32_t QueryNode(const S_OCTREE& tree, const S_OCTREE_QUERY& query, std::uint32_t capacity,
                        std::uint32_t node, std::uint32_t depth, const float corner[3], float size);

} // namespace wexo::impl_qhgl
