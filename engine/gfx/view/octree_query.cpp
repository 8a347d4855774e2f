// Octree cell codes and the node query.
#include "engine/gfx/view/octree_query.h"

#include <cmath>

namespace wexo::impl_qhgl {

namespace {

std::uint32_t CellCoordinate(const S_OCTREE& tree, const float point[3], int axis) {
    const float top = static_cast<float>(tree.cellsPerAxis - 1);
    float c = (point[axis] - tree.origin[axis]) * tree.inverseCellSize[axis];
    // Clamped in floats before truncation; a NaN lands in cell 0.
    c = c > 0.0f ? c : 0.0f;
    c = c < top ? c : top;
    return static_cast<std::uint32_t>(c);
}

bool CubeMeetsFrustum(const float (*planes)[4], const float corner[3], float size) {
    for (int p = 0; p < 6; ++p) {
        // The corner farthest along the plane's normal.
        float distance = planes[p][3];
        for (int i = 0; i < 3; ++i) {
            distance += planes[p][i] * (corner[i] + (planes[p][i] > 0.0f ? size : 0.0f));
        }
        if (distance < 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace

std::uint32_t CellCode(const S_OCTREE& tree, const float point[3]) {
    std::uint32_t code = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t c = CellCoordinate(tree, point, axis);
        for (std::uint32_t bit = 0; bit < 4; ++bit) {
            code |= ((c >> bit) & 1u) << (3 * bit + static_cast<std::uint32_t>(axis));
        }
    }
    return code;
}

std::uint32_t LocateBox(const S_OCTREE& tree, const float minimum[3], const float maximum[3],
                        std::uint32_t* level) {
    const std::uint32_t a = CellCode(tree, maximum);
    const std::uint32_t b = CellCode(tree, minimum);
    if (((a ^ b) & 0x1C0u) != 0) {
        *level = 0;
        return 0 + (b >> 9);
    }
    if (((a ^ b) & 0x038u) != 0) {
        *level = 1;
        return 1 + (b >> 6);
    }
    if (((a ^ b) & 0x007u) != 0) {
        *level = 2;
        return 9 + (b >> 3);
    }
    *level = 3;
    return 73 + b;
}

std::uint32_t QueryNode(const S_OCTREE& tree, const S_OCTREE_QUERY& query, std::uint32_t capacity,
                        std::uint32_t node, std::uint32_t depth, const float corner[3], float size) {
    if (depth >= 4 || capacity == 0 || node >= kOctreeNodeCount) {
        return 0;
    }
    const S_OCTREE_NODE& n = tree.nodes[node];
    if (n.head == kOctreeEmpty || (n.mask & query.mask) == 0) {
        return 0;
    }
    S_OCTREE_QUERY sub = query;
    bool tested = false;
    if (depth > 0 && (query.boxMinimum != nullptr || query.frustum != nullptr)) {
        if (query.boxMinimum != nullptr) {
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                if (corner[i] > query.boxMaximum[i] || corner[i] + size < query.boxMinimum[i]) {
                    return 0;
                }
                inside =
                    inside && corner[i] >= query.boxMinimum[i] && corner[i] + size <= query.boxMaximum[i];
            }
            if (inside) {
                sub.boxMinimum = nullptr;
                sub.boxMaximum = nullptr;
            }
        }
        if (query.frustum != nullptr && !CubeMeetsFrustum(query.frustum, corner, size)) {
            return 0;
        }
        if (query.cubeTest != nullptr && !query.cubeTest(corner, size, query.argument)) {
            return 0;
        }
        tested = true;
    }
    std::uint32_t collected = 0;
    for (std::uint16_t e = n.head; e != kOctreeNoOwnEntry && e != kOctreeEmpty && collected < capacity;) {
        const S_OCTREE_ENTRY& entry = tree.entries[e];
        // The per-entry test of a tested node is the caller's; without one every entry of the mask is kept.
        if ((entry.mask & query.mask) != 0 &&
            (!tested || query.entryTest == nullptr || query.entryTest(entry, query.argument))) {
            query.objects[collected] = entry.object;
            query.values[collected] = 0;
            query.entries[collected] = &entry;
            ++collected;
        }
        e = entry.next;
    }
    const float half = size * 0.5f;
    for (std::uint32_t child = 1; child <= 8 && collected < capacity; ++child) {
        const std::uint32_t i = child - 1;
        const float childCorner[3] = {corner[0] + ((i & 1u) != 0 ? half : 0.0f),
                                      corner[1] + ((i & 2u) != 0 ? half : 0.0f),
                                      corner[2] + ((i & 4u) != 0 ? half : 0.0f)};
        S_OCTREE_QUERY next = sub;
        next.objects += collected;
        next.values += collected;
        next.entries += collected;
        collected +=
            QueryNode(tree, next, capacity - collected, 8 * node + child, depth + 1, childCorner, half);
    }
    return collected;
}

} // namespace wexo::impl_qhgl
