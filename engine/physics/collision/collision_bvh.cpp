// Hierarchy broad phase: storage, leaf refresh, median-split build, changed flags, pair search and the
// four queries.
#include "engine/physics/collision/collision_bvh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/physics/collision/collision_dispatch.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/collision/internal/ray_box.h"
#include "engine/physics/collision/sphere_sweep.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace coll;

namespace {

const AllocationTag kBvhTag(kCollisionObjectTag);
constexpr float kFltMax = 3.4028235e38f;
constexpr u32 kBuildTaskDepth = 4; // 16 subtrees built by tasks in parallel mode

bool OverlapsAnyRegion(const S_AABB& box, const S_AABB* regions, u64 regionCount) {
    if (regions == nullptr || regionCount == 0) {
        return true;
    }
    for (u64 r = 0; r < regionCount; ++r) {
        if (AabbOverlap(box, regions[r])) {
            return true;
        }
    }
    return false;
}

float Centroid(const S_COLLISION_BVH_LEAF& leaf, int axis) {
    return (Lane(leaf.bounds.max, axis) + Lane(leaf.bounds.min, axis)) * 0.5f;
}

// Squared distance from the origin to where the ray enters the box, 0 inside (with the tolerance).
bool RayBoxDistanceSq(const S_AABB& box, const S_VECTOR4& origin, const S_VECTOR4& direction, float* d2) {
    if (PointInBoxWithTolerance(box, origin)) {
        *d2 = 0.0f;
        return true;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (!RayBoxSpan(box, origin, direction, &t0, &t1)) {
        return false;
    }
    const float t = t0 > 0.0f ? t0 : 0.0f;
    const S_VECTOR4 step = Vector4Scale(WithW(direction, 0.0f), t);
    *d2 = Vector3Dot(step, step);
    return true;
}

class CLeafRefreshTask final : public CTask {
public:
    CLeafRefreshTask(CCollisionBvh* bvh, u64 first, u64 n, void (*fn)(CCollisionBvh*, u64))
        : m_bvh(bvh), m_first(first), m_n(n), m_fn(fn) {}
    void Run() override {
        for (u64 i = m_first; i < m_n; i += kBvhPairTasks) {
            m_fn(m_bvh, i);
        }
    }

private:
    CCollisionBvh* m_bvh;
    u64 m_first;
    u64 m_n;
    void (*m_fn)(CCollisionBvh*, u64);
};

} // namespace

CCollisionBvh::CCollisionBvh(IMemoryAllocator* primary, IMemoryAllocator* storage,
                             S_COLLISION_ARRAY<CCollisionObject*>* objects, u64 growth)
    : m_primary(primary), m_storage(storage), m_growth(growth), m_objects(objects) {
    m_lock = CreateCriticalSectionLock(primary);
}

CCollisionBvh::~CCollisionBvh() {
    Destroy();
}

bool CCollisionBvh::Reserve(u64 a) {
    if (m_storage == nullptr) {
        m_storage = m_primary;
    }
    if (a == 0) {
        a = 1;
    }
    // Every area starts on a 16-byte boundary: leaves and nodes hold 16-byte vectors.
    auto round16 = [](u64 v) { return (v + 15) & ~static_cast<u64>(15); };
    const u64 mapSize = round16(a * sizeof(s64));
    const u64 leafSize = round16(a * sizeof(S_COLLISION_BVH_LEAF));
    const u64 nodeSize = round16((2 * a - 1) * sizeof(S_COLLISION_BVH_NODE));
    const u64 workSize = std::max<u64>(64 * a, kBvhPairTasks * kBvhTaskBufferPairs * sizeof(CollisionPairId));
    const u64 total = mapSize + leafSize + nodeSize + workSize;
    auto* block = static_cast<u8*>(m_storage->AllocateAligned(total, 16, &kBvhTag));
    if (block == nullptr) {
        return false;
    }
    std::memset(block, 0, total);
    auto* map = reinterpret_cast<s64*>(block);
    auto* leaves = reinterpret_cast<S_COLLISION_BVH_LEAF*>(block + mapSize);
    auto* nodes = reinterpret_cast<S_COLLISION_BVH_NODE*>(block + mapSize + leafSize);
    const u64 keep = std::min(m_leafCount, a);
    if (m_leaves.items != nullptr) {
        std::memcpy(leaves, m_leaves.items, keep * sizeof(S_COLLISION_BVH_LEAF));
        std::memcpy(map, m_indexMap.items, std::min(m_indexMap.capacity, a) * sizeof(s64));
    }
    for (u64 i = keep; i < a; ++i) {
        map[i] = -1;
    }
    if (m_block != nullptr) {
        m_blockAllocator->Free(m_block);
    }
    m_block = block;
    m_blockAllocator = m_storage;
    m_indexMap = {a, a, map};
    m_leaves = {a, a, leaves};
    m_nodes = {2 * a - 1, 2 * a - 1, nodes};
    m_work = block + mapSize + leafSize + nodeSize;
    m_workSize = workSize;
    return true;
}

void CCollisionBvh::Clear() {
    for (u64 i = 0; i < m_indexMap.capacity; ++i) {
        m_indexMap.items[i] = -1;
    }
    if (m_leaves.items != nullptr) {
        std::memset(m_leaves.items, 0, m_leaves.capacity * sizeof(S_COLLISION_BVH_LEAF));
    }
    if (m_nodes.items != nullptr) {
        std::memset(m_nodes.items, 0, m_nodes.capacity * sizeof(S_COLLISION_BVH_NODE));
    }
    m_leafCount = 0;
    m_treeLeafCount = 0;
}

void CCollisionBvh::Destroy() {
    if (m_lock != nullptr) {
        m_lock->Release();
        m_lock = nullptr;
    }
    if (m_pairs.items != nullptr) {
        CCollisionObjectManager* manager = GetCollisionObjectManager();
        if (manager != nullptr) {
            manager->FreeBlock(m_pairs.items);
        } else {
            m_primary->Free(m_pairs.items);
        }
    }
    m_pairs = {};
    m_indexMap = {};
    m_leaves = {};
    m_nodes = {};
    if (m_block != nullptr) {
        m_blockAllocator->Free(m_block);
        m_block = nullptr;
    }
    m_work = nullptr;
}

bool CCollisionBvh::IsEmptyTree() const {
    return m_leafCount == 0 || m_nodes.items == nullptr || m_nodes.items[0].parent == 0 ||
           m_treeLeafCount == 0;
}

void CCollisionBvh::RefreshLeaf(u64 i) {
    const auto* previous = reinterpret_cast<const S_COLLISION_BVH_LEAF*>(m_work);
    CCollisionObject* object = m_objects->items[i];
    S_COLLISION_BVH_LEAF& leaf = m_leaves.items[i];
    leaf.object = object;
    leaf.node = -1;
    const s64 idx = object->m_worldIndex >= 0 && static_cast<u64>(object->m_worldIndex) < m_indexMap.count
                        ? m_indexMap.items[object->m_worldIndex]
                        : -1;
    if (idx >= 0 && static_cast<u64>(idx) < m_leafCount && previous[idx].object == object &&
        object->m_changed == 0) {
        leaf.bounds = previous[idx].bounds;
    } else {
        object->CalcAabb(&leaf.bounds);
    }
}

void CCollisionBvh::RefreshLeaves(ITaskGroup* group, u64 n) {
    // The previous leaves are read from a copy while the new ones are written in place.
    const u64 keep = std::min<u64>(m_leafCount, m_workSize / sizeof(S_COLLISION_BVH_LEAF));
    std::memcpy(m_work, m_leaves.items, keep * sizeof(S_COLLISION_BVH_LEAF));
    const u64 savedLeafCount = m_leafCount;
    m_leafCount = keep;
    if (m_parallel != 0 && group != nullptr) {
        alignas(16) u8 storage[kBvhPairTasks * sizeof(CLeafRefreshTask)];
        auto* tasks = reinterpret_cast<CLeafRefreshTask*>(storage);
        group->Begin(kBvhPairTasks);
        for (u32 j = 0; j < kBvhPairTasks; ++j) {
            new (&tasks[j])
                CLeafRefreshTask(this, j, n, [](CCollisionBvh* bvh, u64 i) { bvh->RefreshLeaf(i); });
            group->Submit(&tasks[j]);
        }
        group->WaitAll();
        for (u32 j = 0; j < kBvhPairTasks; ++j) {
            tasks[j].~CLeafRefreshTask();
        }
    } else {
        for (u64 i = 0; i < n; ++i) {
            RefreshLeaf(i);
        }
    }
    m_leafCount = savedLeafCount;
    for (u64 i = 0; i < n; ++i) {
        m_indexMap.items[i] = -1;
    }
}

void CCollisionBvh::BuildNode(s64 b, s64 parent, u64 first, u64 last, u32 depth, u32 stopDepth, s64* deferred,
                              u64* deferredCount) {
    S_COLLISION_BVH_NODE& node = m_nodes.items[b];
    node.parent = parent;
    node.firstLeaf = first;
    node.lastLeaf = last;
    S_AABB box = EmptyAabb();
    for (u64 k = first; k <= last; ++k) {
        GrowAabb(&box, m_leaves.items[k].bounds);
    }
    box.max.w = 0.0f;
    box.min.w = 0.0f;
    InflateDegenerateAabb(&box);
    node.bounds = box;
    if (last - first < kBvhLeafSize) {
        node.left = 0;
        node.right = 0;
        u64 changed = 0;
        for (u64 k = first; k <= last; ++k) {
            S_COLLISION_BVH_LEAF& leaf = m_leaves.items[k];
            changed |= leaf.object->m_changed;
            leaf.node = b;
            m_indexMap.items[leaf.object->m_worldIndex] = static_cast<s64>(k);
        }
        node.changed = changed;
        return;
    }
    int axis = 0;
    float extent = box.max.x - box.min.x;
    if (box.max.y - box.min.y > extent) {
        axis = 1;
        extent = box.max.y - box.min.y;
    }
    if (box.max.z - box.min.z > extent) {
        axis = 2;
    }
    const u64 mid = (first + last) / 2;
    std::nth_element(m_leaves.items + first, m_leaves.items + mid, m_leaves.items + last + 1,
                     [axis](const S_COLLISION_BVH_LEAF& x, const S_COLLISION_BVH_LEAF& y) {
                         return Centroid(x, axis) < Centroid(y, axis);
                     });
    node.left = 2 * b + 1;
    node.right = 2 * b + 2;
    if (depth + 1 >= stopDepth && deferred != nullptr) {
        // The children are built by tasks; keep their ranges in the unbuilt nodes.
        m_nodes.items[node.left].firstLeaf = first;
        m_nodes.items[node.left].lastLeaf = mid;
        m_nodes.items[node.left].parent = b;
        m_nodes.items[node.right].firstLeaf = mid + 1;
        m_nodes.items[node.right].lastLeaf = last;
        m_nodes.items[node.right].parent = b;
        deferred[(*deferredCount)++] = node.left;
        deferred[(*deferredCount)++] = node.right;
        return;
    }
    BuildNode(node.left, b, first, mid, depth + 1, stopDepth, deferred, deferredCount);
    BuildNode(node.right, b, mid + 1, last, depth + 1, stopDepth, deferred, deferredCount);
}

u64 CCollisionBvh::MarkChanged(s64 b) {
    S_COLLISION_BVH_NODE& node = m_nodes.items[b];
    if (node.left == 0 && node.right == 0) {
        return node.changed;
    }
    const u64 l = MarkChanged(node.left);
    const u64 r = MarkChanged(node.right);
    node.changed = (l | r) != 0 ? 1 : 0;
    return node.changed;
}

u64 CCollisionBvh::Build(ITaskGroup* group, const S_AABB* regions, u64 regionCount, u8 compact, u64 n) {
    u64 m = n;
    if (compact != 0 && regions != nullptr && regionCount != 0) {
        u64 front = 0;
        u64 back = n;
        while (front < back) {
            if (OverlapsAnyRegion(m_leaves.items[front].bounds, regions, regionCount)) {
                ++front;
            } else {
                --back;
                std::swap(m_leaves.items[front], m_leaves.items[back]);
                CCollisionObject* moved = m_leaves.items[back].object;
                m_indexMap.items[moved->m_worldIndex] = static_cast<s64>(back);
            }
        }
        m = front;
    }
    if (m == 0) {
        m_nodes.items[0].parent = 0;
        m_nodes.items[0].left = 0;
        m_nodes.items[0].right = 0;
        return 0;
    }
    if (m_parallel != 0 && group != nullptr) {
        s64 deferred[1u << (kBuildTaskDepth + 1)];
        u64 deferredCount = 0;
        BuildNode(0, -1, 0, m - 1, 0, kBuildTaskDepth, deferred, &deferredCount);
        if (deferredCount != 0) {
            struct CBuildTask final : public CTask {
                CCollisionBvh* bvh;
                s64 node;
                void Run() override {
                    const S_COLLISION_BVH_NODE& n = bvh->m_nodes.items[node];
                    bvh->BuildNode(node, n.parent, n.firstLeaf, n.lastLeaf, 0, 0, nullptr, nullptr);
                }
            };
            CBuildTask tasks[1u << (kBuildTaskDepth + 1)];
            group->Begin(static_cast<u32>(deferredCount));
            for (u64 t = 0; t < deferredCount; ++t) {
                tasks[t].bvh = this;
                tasks[t].node = deferred[t];
                group->Submit(&tasks[t]);
            }
            group->WaitAll();
        }
    } else {
        BuildNode(0, -1, 0, m - 1, 0, 0, nullptr, nullptr);
    }
    MarkChanged(0);
    return m;
}

bool CCollisionBvh::Update(ITaskGroup* group, const S_AABB* regions, u64 regionCount, u8 compact) {
    m_pairs.count = 0;
    const u64 n = m_objects->count;
    if (m_indexMap.capacity < n && !Reserve(n + m_growth)) {
        return false;
    }
    if (m_indexMap.items == nullptr && !Reserve(1)) {
        return false;
    }
    RefreshLeaves(group, n);
    const u64 m = Build(group, regions, regionCount, compact, n);
    m_treeLeafCount = m;
    FindPairs(m, group, regions, regionCount);
    m_leafCount = n;
    return true;
}

void CCollisionBvh::RemoveObject(u64 removed, u64 moved) {
    if (removed >= m_indexMap.count) {
        return;
    }
    const s64 leaf = m_indexMap.items[removed];
    if (leaf >= 0 && static_cast<u64>(leaf) < m_leafCount && removed < m_objects->count &&
        m_leaves.items[leaf].object == m_objects->items[removed]) {
        m_leaves.items[leaf].object = nullptr;
    }
    if (moved < m_indexMap.count) {
        m_indexMap.items[removed] = m_indexMap.items[moved];
        m_indexMap.items[moved] = -1;
    } else {
        m_indexMap.items[removed] = -1;
    }
}

void CCollisionBvh::ClearChangedFlags() {
    for (u64 i = 0; i < m_objects->count; ++i) {
        m_objects->items[i]->SetChanged(0);
    }
}

bool CCollisionBvh::AppendPairs(const CollisionPairId* ids, u64 count) {
    if (m_pairs.count + count > m_pairs.capacity) {
        const u64 need = m_pairs.count + count - m_pairs.capacity;
        const u64 capacity = m_pairs.capacity + (need + kBvhPairStep - 1) / kBvhPairStep * kBvhPairStep;
        CCollisionObjectManager* manager = GetCollisionObjectManager();
        if (manager == nullptr || !manager->GrowArray(reinterpret_cast<void**>(&m_pairs.items), capacity,
                                                      sizeof(CollisionPairId))) {
            return false;
        }
        m_pairs.capacity = capacity;
    }
    std::memcpy(m_pairs.items + m_pairs.count, ids, count * sizeof(CollisionPairId));
    m_pairs.count += count;
    return true;
}

void CCollisionBvh::Emit(CollisionPairId id, CollisionPairId* buffer, u64* bufferCount) {
    if (buffer == nullptr) {
        AppendPairs(&id, 1);
        return;
    }
    buffer[(*bufferCount)++] = id;
    if (*bufferCount == kBvhTaskBufferPairs) {
        m_lock->Enter();
        AppendPairs(buffer, *bufferCount);
        m_lock->Leave();
        *bufferCount = 0;
    }
}

void CCollisionBvh::ScanLeafNode(const S_COLLISION_BVH_NODE& node, u64 i, const S_AABB* regions,
                                 u64 regionCount, CollisionPairId* buffer, u64* bufferCount) {
    const S_COLLISION_BVH_LEAF& leafA = m_leaves.items[i];
    const CCollisionObject* a = leafA.object;
    for (u64 k = node.lastLeaf; k >= node.firstLeaf && k > i; --k) {
        const S_COLLISION_BVH_LEAF& leafB = m_leaves.items[k];
        const CCollisionObject* b = leafB.object;
        if ((a->m_changed | b->m_changed) != 0 && (a->m_ignoreMask & b->m_groupBits) == 0 &&
            (a->m_groupBits & b->m_ignoreMask) == 0 &&
            OverlapsAnyRegion(leafB.bounds, regions, regionCount) &&
            AabbOverlap(leafA.bounds, leafB.bounds)) {
            Emit(MakeCollisionPairId(static_cast<u64>(a->m_worldIndex), static_cast<u64>(b->m_worldIndex)),
                 buffer, bufferCount);
        }
        if (k == 0) {
            break;
        }
    }
}

void CCollisionBvh::Descend(s64 n, u64 i, const S_AABB* regions, u64 regionCount, CollisionPairId* buffer,
                            u64* bufferCount) {
    for (;;) {
        const S_COLLISION_BVH_NODE& node = m_nodes.items[n];
        const S_COLLISION_BVH_LEAF& leaf = m_leaves.items[i];
        if (leaf.object->m_changed == 0 && node.changed == 0) {
            return;
        }
        if (!AabbOverlap(node.bounds, leaf.bounds) || !OverlapsAnyRegion(node.bounds, regions, regionCount)) {
            return;
        }
        if (node.left == 0 && node.right == 0) {
            ScanLeafNode(node, i, regions, regionCount, buffer, bufferCount);
            return;
        }
        const S_COLLISION_BVH_NODE& left = m_nodes.items[node.left];
        const S_COLLISION_BVH_NODE& right = m_nodes.items[node.right];
        if (i < left.lastLeaf) {
            Descend(node.left, i, regions, regionCount, buffer, bufferCount);
        }
        if (i >= right.lastLeaf) {
            return;
        }
        n = node.right;
    }
}

void CCollisionBvh::SearchLeaf(u64 i, const S_AABB* regions, u64 regionCount, CollisionPairId* buffer,
                               u64* bufferCount) {
    s64 current = m_leaves.items[i].node;
    if (current < 0) {
        return;
    }
    ScanLeafNode(m_nodes.items[current], i, regions, regionCount, buffer, bufferCount);
    current = m_nodes.items[current].parent;
    while (current >= 0) {
        const S_COLLISION_BVH_NODE& node = m_nodes.items[current];
        const S_COLLISION_BVH_NODE& left = m_nodes.items[node.left];
        if (i >= left.firstLeaf && i <= left.lastLeaf) {
            Descend(node.right, i, regions, regionCount, buffer, bufferCount);
        }
        current = node.parent;
    }
}

void CCollisionBvh::FindPairs(u64 leafCount, ITaskGroup* group, const S_AABB* regions, u64 regionCount) {
    if (leafCount < 2) {
        return;
    }
    if (group == nullptr || m_parallel == 0) {
        for (u64 i = 0; i < leafCount; ++i) {
            if (!OverlapsAnyRegion(m_leaves.items[i].bounds, regions, regionCount)) {
                continue;
            }
            SearchLeaf(i, regions, regionCount, nullptr, nullptr);
        }
        return;
    }
    struct CPairTask final : public CTask {
        CCollisionBvh* bvh;
        u64 leafCount;
        u64 first;
        u64 count;
        CollisionPairId* buffer;
        const S_AABB* regions;
        u64 regionCount;
        void Run() override {
            count = 0;
            for (u64 i = first; i < leafCount; i += kBvhPairTasks) {
                if (OverlapsAnyRegion(bvh->m_leaves.items[i].bounds, regions, regionCount)) {
                    bvh->SearchLeaf(i, regions, regionCount, buffer, &count);
                }
            }
            if (count != 0) {
                bvh->m_lock->Enter();
                bvh->AppendPairs(buffer, count);
                bvh->m_lock->Leave();
                count = 0;
            }
        }
    };
    CPairTask tasks[kBvhPairTasks];
    group->Begin(kBvhPairTasks);
    for (u32 j = 0; j < kBvhPairTasks; ++j) {
        tasks[j].bvh = this;
        tasks[j].leafCount = leafCount;
        tasks[j].first = j;
        tasks[j].count = 0;
        tasks[j].buffer = reinterpret_cast<CollisionPairId*>(m_work) + j * kBvhTaskBufferPairs;
        tasks[j].regions = regions;
        tasks[j].regionCount = regionCount;
        group->Submit(&tasks[j]);
    }
    group->WaitAll();
}

// ---- queries ----

void CCollisionBvh::OverlapWalk(s64 n, const S_AABB& box, S_COLLISION_OVERLAP_QUERY* query, u64* found) {
    for (;;) {
        if (*found >= query->capacity) {
            return;
        }
        const S_COLLISION_BVH_NODE& node = m_nodes.items[n];
        if (node.left == 0 && node.right == 0) {
            for (u64 k = node.firstLeaf; k <= node.lastLeaf && *found < query->capacity; ++k) {
                const S_COLLISION_BVH_LEAF& leaf = m_leaves.items[k];
                if (leaf.object == nullptr || !AabbOverlap(leaf.bounds, box) ||
                    !PassesCollisionFilter(leaf.object, query->mask, query->maskMode, query->visitor) ||
                    !TestObjectOverlap(leaf.object, query->object)) {
                    continue;
                }
                query->results[(*found)++] = leaf.object;
            }
            return;
        }
        const bool l = AabbOverlap(m_nodes.items[node.left].bounds, box);
        const bool r = AabbOverlap(m_nodes.items[node.right].bounds, box);
        if (l) {
            OverlapWalk(node.left, box, query, found);
        }
        if (!r) {
            return;
        }
        n = node.right;
    }
}

u64 CCollisionBvh::QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query) {
    if (query->object == nullptr || query->results == nullptr || IsEmptyTree()) {
        return 0;
    }
    S_AABB box;
    query->object->CalcAabb(&box);
    u64 found = 0;
    if (AabbOverlap(m_nodes.items[0].bounds, box)) {
        OverlapWalk(0, box, query, &found);
    }
    return found;
}

void CCollisionBvh::RayWalk(s64 n, S_COLLISION_RAY_QUERY* query, float* best) {
    const float maxSq = query->maxDistance * query->maxDistance;
    const S_COLLISION_BVH_NODE& node = m_nodes.items[n];
    if (node.left == 0 && node.right == 0) {
        for (u64 k = node.firstLeaf; k <= node.lastLeaf; ++k) {
            const S_COLLISION_BVH_LEAF& leaf = m_leaves.items[k];
            if (leaf.object == nullptr) {
                continue;
            }
            float d2 = 0.0f;
            if (!RayBoxDistanceSq(leaf.bounds, query->origin, query->direction, &d2) || d2 > maxSq ||
                d2 > *best) {
                continue;
            }
            if (!PassesCollisionFilter(leaf.object, query->mask, query->maskMode, query->visitor)) {
                continue;
            }
            S_COLLISION_RAY ray{query->origin, query->direction};
            S_VECTOR4 point{};
            S_VECTOR4 normal{};
            if (!leaf.object->Raycast(&point, &normal, &ray, &query->option)) {
                continue;
            }
            const S_VECTOR4 d = Vector4Subtract(point, query->origin);
            const float h2 = Vector3Dot(d, d);
            if (h2 <= maxSq && h2 < *best) {
                *best = h2;
                query->hitObject = leaf.object;
                query->hitPoint = WithW(point, 0.0f);
                query->hitNormal = WithW(normal, 0.0f);
            }
        }
        return;
    }
    float dl = 0.0f;
    float dr = 0.0f;
    const bool l = RayBoxDistanceSq(m_nodes.items[node.left].bounds, query->origin, query->direction, &dl) &&
                   dl < *best && dl <= maxSq;
    const bool r = RayBoxDistanceSq(m_nodes.items[node.right].bounds, query->origin, query->direction, &dr) &&
                   dr < *best && dr <= maxSq;
    if (l && r) {
        const bool leftFirst = dl <= dr;
        RayWalk(leftFirst ? node.left : node.right, query, best);
        if ((leftFirst ? dr : dl) < *best) {
            RayWalk(leftFirst ? node.right : node.left, query, best);
        }
    } else if (l) {
        RayWalk(node.left, query, best);
    } else if (r) {
        RayWalk(node.right, query, best);
    }
}

CCollisionObject* CCollisionBvh::QueryRayNearest(S_COLLISION_RAY_QUERY* query) {
    if (IsEmptyTree()) {
        query->hitObject = nullptr;
        return nullptr;
    }
    float best = kFltMax;
    float d2 = 0.0f;
    CCollisionObject* before = query->hitObject;
    query->hitObject = nullptr;
    if (RayBoxDistanceSq(m_nodes.items[0].bounds, query->origin, query->direction, &d2) &&
        d2 <= query->maxDistance * query->maxDistance) {
        RayWalk(0, query, &best);
    }
    if (query->hitObject == nullptr) {
        query->hitObject = before;
        return nullptr;
    }
    return query->hitObject;
}

void CCollisionBvh::HitsWalk(s64 n, S_COLLISION_RAY_HITS_QUERY* query, float* best) {
    const float maxSq = query->maxDistance * query->maxDistance;
    const S_COLLISION_BVH_NODE& node = m_nodes.items[n];
    auto worth = [&](const S_AABB& box, float* d2) {
        return RayBoxDistanceSq(box, query->origin, query->direction, d2) && *d2 <= maxSq &&
               (query->count < query->capacity || (query->points != nullptr && *d2 < *best));
    };
    if (node.left == 0 && node.right == 0) {
        for (u64 k = node.firstLeaf; k <= node.lastLeaf; ++k) {
            const S_COLLISION_BVH_LEAF& leaf = m_leaves.items[k];
            if (leaf.object == nullptr) {
                continue;
            }
            float d2 = 0.0f;
            if (!RayBoxDistanceSq(leaf.bounds, query->origin, query->direction, &d2) || d2 > maxSq) {
                continue;
            }
            const bool full = query->count >= query->capacity;
            if (full && (query->points == nullptr || d2 > *best)) {
                continue;
            }
            if (!PassesCollisionFilter(leaf.object, query->mask, query->maskMode, query->visitor)) {
                continue;
            }
            S_COLLISION_RAY ray{query->origin, query->direction};
            S_VECTOR4 point{};
            S_VECTOR4 normal{};
            if (!leaf.object->Raycast(&point, &normal, &ray, &query->option)) {
                continue;
            }
            const S_VECTOR4 d = Vector4Subtract(point, query->origin);
            const float h2 = Vector3Dot(d, d);
            if (h2 > maxSq) {
                continue;
            }
            if (query->points != nullptr) {
                s32 p = 0;
                while (p < query->count) {
                    const S_VECTOR4 e = Vector4Subtract(query->points[p], query->origin);
                    if (Vector3Dot(e, e) > h2) {
                        break;
                    }
                    ++p;
                }
                if (p >= query->capacity) {
                    continue;
                }
                const s32 last = query->count < query->capacity ? query->count : query->capacity - 1;
                for (s32 q = last; q > p; --q) {
                    query->points[q] = query->points[q - 1];
                    if (query->objects != nullptr) {
                        query->objects[q] = query->objects[q - 1];
                    }
                    if (query->normals != nullptr) {
                        query->normals[q] = query->normals[q - 1];
                    }
                }
                query->points[p] = WithW(point, 1.0f);
                if (query->objects != nullptr) {
                    query->objects[p] = leaf.object;
                }
                if (query->normals != nullptr) {
                    query->normals[p] = WithW(normal, 0.0f);
                }
                if (query->count < query->capacity) {
                    ++query->count;
                }
                const S_VECTOR4 e = Vector4Subtract(query->points[query->count - 1], query->origin);
                *best = Vector3Dot(e, e);
            } else if (query->count < query->capacity) {
                if (query->objects != nullptr) {
                    query->objects[query->count] = leaf.object;
                }
                if (query->normals != nullptr) {
                    query->normals[query->count] = WithW(normal, 0.0f);
                }
                ++query->count;
                *best = std::fmin(*best, h2);
            }
        }
        return;
    }
    float dl = 0.0f;
    float dr = 0.0f;
    const bool l = worth(m_nodes.items[node.left].bounds, &dl);
    const bool r = worth(m_nodes.items[node.right].bounds, &dr);
    if (l && r) {
        const bool leftFirst = dl <= dr;
        HitsWalk(leftFirst ? node.left : node.right, query, best);
        const float other = leftFirst ? dr : dl;
        if (query->count < query->capacity || (query->points != nullptr && other < *best)) {
            HitsWalk(leftFirst ? node.right : node.left, query, best);
        }
    } else if (l) {
        HitsWalk(node.left, query, best);
    } else if (r) {
        HitsWalk(node.right, query, best);
    }
}

void CCollisionBvh::QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query) {
    if (IsEmptyTree()) {
        query->count = 0;
        return;
    }
    float best = kFltMax;
    float d2 = 0.0f;
    if (RayBoxDistanceSq(m_nodes.items[0].bounds, query->origin, query->direction, &d2) &&
        d2 <= query->maxDistance * query->maxDistance) {
        HitsWalk(0, query, &best);
    }
}

bool CCollisionBvh::SphereWalk(s64 n, S_COLLISION_SPHERE_CAST_QUERY* query) {
    const float maxSq = query->maxDistance * query->maxDistance;
    const float r = query->radius;
    const S_COLLISION_BVH_NODE& node = m_nodes.items[n];
    if (node.left == 0 && node.right == 0) {
        for (u64 k = node.firstLeaf; k <= node.lastLeaf; ++k) {
            if (query->count >= query->capacity) {
                return false;
            }
            const S_COLLISION_BVH_LEAF& leaf = m_leaves.items[k];
            if (leaf.object == nullptr) {
                continue;
            }
            float d2 = 0.0f;
            if (!PassesCollisionFilter(leaf.object, query->mask, query->maskMode, query->visitor) ||
                !RayBoxDistanceSq(GrowBox(leaf.bounds, r), query->centre, query->direction, &d2) ||
                d2 > maxSq) {
                continue;
            }
            CCollisionObject* object = leaf.object;
            if (object->GetShapeKind() == kShapeHeightfield) {
                const s32 room = query->multiHitHeightfield != 0 ? query->capacity - query->count : 1;
                if (room <= 0) {
                    continue;
                }
                float t = 0.0f;
                const s32 hits = SweepSphereAgainstHeightfield(
                    &query->centre, r, query->maxDistance, nullptr,
                    query->points != nullptr ? query->points + query->count : nullptr, &t,
                    &object->Shape().heightfield, &query->direction,
                    query->normals != nullptr ? query->normals + query->count : nullptr, room);
                for (s32 h = 0; h < hits; ++h) {
                    if (query->objects != nullptr) {
                        query->objects[query->count] = object;
                    }
                    ++query->count;
                }
                continue;
            }
            S_VECTOR4 spherePoint{};
            S_VECTOR4 shapePoint{};
            S_VECTOR4 normal{};
            float t = 0.0f;
            if (!SweepSphereAgainstObject(&query->centre, r, query->maxDistance, &spherePoint, &shapePoint,
                                          &t, object, &query->direction, &normal)) {
                continue;
            }
            if (query->objects != nullptr) {
                query->objects[query->count] = object;
            }
            if (query->points != nullptr) {
                query->points[query->count] = WithW(shapePoint, 1.0f);
            }
            if (query->normals != nullptr) {
                query->normals[query->count] = WithW(normal, 0.0f);
            }
            ++query->count;
        }
        return query->count < query->capacity;
    }
    float dl = 0.0f;
    float dr = 0.0f;
    const bool l =
        RayBoxDistanceSq(GrowBox(m_nodes.items[node.left].bounds, r), query->centre, query->direction, &dl) &&
        dl <= maxSq;
    const bool rr = RayBoxDistanceSq(GrowBox(m_nodes.items[node.right].bounds, r), query->centre,
                                     query->direction, &dr) &&
                    dr <= maxSq;
    if (l && rr) {
        const bool leftFirst = dl <= dr;
        if (!SphereWalk(leftFirst ? node.left : node.right, query)) {
            return false;
        }
        return SphereWalk(leftFirst ? node.right : node.left, query);
    }
    if (l) {
        return SphereWalk(node.left, query);
    }
    if (rr) {
        return SphereWalk(node.right, query);
    }
    return true;
}

void CCollisionBvh::QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query) {
    if (IsEmptyTree()) {
        query->count = 0;
        return;
    }
    if (query->count < query->capacity) {
        SphereWalk(0, query);
    }
}

} // namespace qhgl
