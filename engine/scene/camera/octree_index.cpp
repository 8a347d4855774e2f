// Octree index queries by box, frustum and kind mask.
#include "engine/scene/camera/octree_index.h"

#include <algorithm>

#include "engine/physics/figure/box_pair_queries.h"
#include "engine/physics/figure/frustum.h"

namespace wexo::impl_qhgl {

// The running state of one query: where results go and how many were written.
struct OctreeIndex::S_WALK {
    const S_QUERY& query;
    std::uint32_t written;  // results written so far (offset into the arrays)
    std::uint32_t capacity; // room left from `written` on
};

std::uint32_t InterleaveBits3(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint32_t code = 0;
    for (std::uint32_t b = 0; b < 7; ++b) {
        code |= ((x >> b) & 1u) << (3 * b);
        code |= ((y >> b) & 1u) << (3 * b + 1);
        code |= ((z >> b) & 1u) << (3 * b + 2);
    }
    return code;
}

std::uint32_t OctreeIndex::PointToMortonCode(const qhgl::S_VECTOR4& p) const {
    const float values[3] = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
    std::uint32_t grid[3];
    for (int axis = 0; axis < 3; ++axis) {
        float g = values[axis] * inverseCellSize[axis];
        // A point outside the indexed box lands in the border cell; NaN lands in cell 0.
        g = g >= 63.0f ? 63.0f : std::max(0.0f, g);
        grid[axis] = static_cast<std::uint32_t>(g);
    }
    return InterleaveBits3(grid[0], grid[1], grid[2]);
}

std::uint32_t OctreeIndex::BoxToCell(const qhgl::S_VECTOR4& minimum, const qhgl::S_VECTOR4& maximum,
                                     int* level) const {
    const std::uint32_t a = PointToMortonCode(minimum);
    const std::uint32_t b = PointToMortonCode(maximum);
    for (int l = 1; l <= 6; ++l) {
        const int shift = 18 - 3 * l;
        if (((a >> shift) & 7u) != ((b >> shift) & 7u)) {
            *level = l - 1;
            return OctreeLevelStart(l - 1) + (a >> (shift + 3));
        }
    }
    *level = 6;
    return OctreeLevelStart(6) + a;
}

std::uint32_t OctreeIndex::Query(const S_QUERY& query) const {
    int level = 0;
    std::uint32_t cell = 0;
    if (query.box != nullptr) {
        cell = BoxToCell(query.box->min, query.box->max, &level);
    }
    // The start cell's box, by halving from the indexed box.
    qhgl::S_VECTOR4 min = origin;
    qhgl::S_VECTOR4 size = extent;
    const std::uint32_t code = cell - OctreeLevelStart(level);
    for (int i = 1; i <= level; ++i) {
        size = qhgl::S_VECTOR4{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f, size.w * 0.5f};
        const std::uint32_t k = (code >> (3 * (level - i))) & 7u;
        min.x += (k & 1u) != 0 ? size.x : 0.0f;
        min.y += (k & 2u) != 0 ? size.y : 0.0f;
        min.z += (k & 4u) != 0 ? size.z : 0.0f;
    }
    S_WALK walk{query, 0, query.capacity};
    const std::uint32_t n = CollectAncestors(walk, cell, level);
    if (n >= query.capacity) {
        return n;
    }
    S_WALK rest{query, n, query.capacity - n};
    return n + CollectSubtree(rest, cell, level, min, size, query.box);
}

std::uint32_t OctreeIndex::CollectAncestors(S_WALK& walk, std::uint32_t cell, int level) const {
    if (level == 0) {
        return 0;
    }
    const bool tested = walk.query.box != nullptr || walk.query.frustum != nullptr;
    std::uint32_t total = 0;
    std::uint32_t ancestor = cell;
    do {
        ancestor = (ancestor - 1) >> 3;
        S_WALK step{walk.query, walk.written + total, walk.capacity - total};
        total += (ancestor != 0 && tested) ? CollectCellTested(step, ancestor, walk.query.box)
                                           : CollectCell(step, ancestor);
    } while (ancestor != 0 && total < walk.capacity);
    return total;
}

std::uint32_t OctreeIndex::CollectSubtree(S_WALK& walk, std::uint32_t cell, int level,
                                          qhgl::S_VECTOR4 cellMin, qhgl::S_VECTOR4 cellSize,
                                          const qhgl::S_AABB* box) const {
    const S_QUERY& q = walk.query;
    if (level >= kOctreeLevels || walk.capacity == 0 || cells[cell].firstEntry == kOctreeNeverUsed ||
        (cells[cell].kindMask & q.kindMask) == 0) {
        return 0;
    }
    std::uint32_t count;
    if (level > 0 && (box != nullptr || q.frustum != nullptr)) {
        const qhgl::S_AABB cellBox{qhgl::S_VECTOR4{cellMin.x + cellSize.x, cellMin.y + cellSize.y,
                                                   cellMin.z + cellSize.z, cellMin.w + cellSize.w},
                                   cellMin};
        bool failed = false;
        if (box != nullptr) {
            if (!qhgl::OverlapAabb(&cellBox, box)) {
                failed = true;
            } else if (cellBox.min.x >= box->min.x && cellBox.min.y >= box->min.y &&
                       cellBox.min.z >= box->min.z && cellBox.max.x <= box->max.x &&
                       cellBox.max.y <= box->max.y && cellBox.max.z <= box->max.z) {
                // Wholly inside: nothing below this cell needs the box test.
                box = nullptr;
            }
        }
        if (!failed && q.frustum != nullptr && !qhgl::TestAabbAgainstFrustum(&cellBox, q.frustum)) {
            failed = true;
        }
        if (failed && (q.cellReject == nullptr || q.cellReject(&cellBox, q.userData))) {
            return 0;
        }
        count = CollectCellTested(walk, cell, box);
    } else {
        count = CollectCell(walk, cell);
    }
    if (count >= walk.capacity) {
        return count;
    }
    const qhgl::S_VECTOR4 half{cellSize.x * 0.5f, cellSize.y * 0.5f, cellSize.z * 0.5f, cellSize.w * 0.5f};
    for (std::uint32_t k = 0; k < 8 && count < walk.capacity; ++k) {
        const qhgl::S_VECTOR4 childMin{cellMin.x + ((k & 1u) != 0 ? half.x : 0.0f),
                                       cellMin.y + ((k & 2u) != 0 ? half.y : 0.0f),
                                       cellMin.z + ((k & 4u) != 0 ? half.z : 0.0f), cellMin.w};
        S_WALK child{q, walk.written + count, walk.capacity - count};
        count += CollectSubtree(child, 8 * cell + 1 + k, level + 1, childMin, half, box);
    }
    return count;
}

namespace {

void Write(const OctreeIndex::S_QUERY& q, std::uint32_t at, OctreeEntry* entry, std::int32_t value) {
    if (q.results != nullptr) {
        q.results[at] = entry->object;
    }
    if (q.values != nullptr) {
        q.values[at] = value;
    }
    if (q.entries != nullptr) {
        q.entries[at] = entry;
    }
}

} // namespace

std::uint32_t OctreeIndex::CollectCell(S_WALK& walk, std::uint32_t cell) const {
    const S_QUERY& q = walk.query;
    std::uint32_t count = 0;
    for (std::uint16_t e = cells[cell].firstEntry; e != kOctreeListEnd && e != kOctreeNeverUsed;
         e = entries[e].next) {
        OctreeEntry& entry = entries[e];
        if ((entry.kindMask & q.kindMask) == 0) {
            continue;
        }
        // Counting alone (no results array) walks the whole list.
        if (q.results != nullptr && count >= walk.capacity) {
            break;
        }
        Write(q, walk.written + count, &entry, 0);
        ++count;
    }
    return count;
}

std::uint32_t OctreeIndex::CollectCellTested(S_WALK& walk, std::uint32_t cell,
                                             const qhgl::S_AABB* box) const {
    const S_QUERY& q = walk.query;
    const bool tested = cell != 0 && (box != nullptr || q.frustum != nullptr);
    std::uint32_t count = 0;
    for (std::uint16_t e = cells[cell].firstEntry; e != kOctreeListEnd && e != kOctreeNeverUsed;
         e = entries[e].next) {
        OctreeEntry& entry = entries[e];
        if ((entry.kindMask & q.kindMask) == 0) {
            continue;
        }
        std::int32_t value = 0;
        if (tested) {
            bool failed = box != nullptr && !qhgl::OverlapAabb(&entry.primaryBox, box);
            if (!failed && q.frustum != nullptr) {
                failed = !qhgl::TestAabbAgainstFrustum(&entry.primaryBox, q.frustum);
            }
            if (failed) {
                if (q.entryReject == nullptr || q.entryReject(&entry.secondaryBox, q.userData)) {
                    continue;
                }
                value = 1;
            }
        }
        if (q.results != nullptr && count >= walk.capacity) {
            break;
        }
        Write(q, walk.written + count, &entry, value);
        ++count;
    }
    return count;
}

} // namespace wexo::impl_qhgl
