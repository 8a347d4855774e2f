// Bounding-volume hierarchy broad phase: rebuilt at every world update from one leaf per object by
// median splits, with changed flags per node; finds each overlapping pair once and answers the queries.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/lock_object.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_query.h"

namespace qhgl {

struct S_COLLISION_BVH_LEAF {
    CCollisionObject* object;
    S_AABB bounds;
    s64 node;
};

struct S_COLLISION_BVH_NODE {
    s64 parent;
    s64 left;
    s64 right;
    u64 firstLeaf;
    u64 lastLeaf;
    S_AABB bounds;
    u64 changed;
};

inline constexpr u64 kBvhLeafSize = 8;
inline constexpr u32 kBvhPairTasks = 32;
inline constexpr u64 kBvhTaskBufferPairs = 1024;
inline constexpr u64 kBvhPairStep = 128;

class CCollisionBvh {
public:
    CCollisionBvh(IMemoryAllocator* primary, IMemoryAllocator* storage,
                  S_COLLISION_ARRAY<CCollisionObject*>* objects, u64 growth);
    ~CCollisionBvh();
    CCollisionBvh(const CCollisionBvh&) = delete;
    CCollisionBvh& operator=(const CCollisionBvh&) = delete;

    bool Reserve(u64 capacity);
    void Clear();
    void Destroy();
    void SetParallel(u8 parallel) { m_parallel = parallel; }
    bool Update(ITaskGroup* group, const S_AABB* regions, u64 regionCount, u8 compact);
    void RemoveObject(u64 removed, u64 moved);
    void ClearChangedFlags();
    void FindPairs(u64 leafCount, ITaskGroup* group, const S_AABB* regions, u64 regionCount);
    u64 GetPairCount() const { return m_pairs.count; }
    const CollisionPairId* GetPairArray() const { return m_pairs.items; }
    u64 GetLeafCount() const { return m_leafCount; }
    u64 GetCapacity() const { return m_indexMap.capacity; }
    u64 GetTreeLeafCount() const { return m_treeLeafCount; }
    const S_COLLISION_BVH_NODE* GetNodes() const { return m_nodes.items; }
    const S_COLLISION_BVH_LEAF* GetLeaves() const { return m_leaves.items; }

    u64 QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query);
    CCollisionObject* QueryRayNearest(S_COLLISION_RAY_QUERY* query);
    void QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query);
    void QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query);

private:
    struct S_SEARCH;

    void RefreshLeaves(ITaskGroup* group, u64 n);
    void RefreshLeaf(u64 i);
    u64 Build(ITaskGroup* group, const S_AABB* regions, u64 regionCount, u8 compact, u64 n);
    void BuildNode(s64 b, s64 parent, u64 first, u64 last, u32 depth, u32 stopDepth, s64* deferred,
                   u64* deferredCount);
    u64 MarkChanged(s64 b);
    void SearchLeaf(u64 i, const S_AABB* regions, u64 regionCount, CollisionPairId* buffer, u64* bufferCount);
    void Descend(s64 n, u64 i, const S_AABB* regions, u64 regionCount, CollisionPairId* buffer,
                 u64* bufferCount);
    void ScanLeafNode(const S_COLLISION_BVH_NODE& node, u64 i, const S_AABB* regions, u64 regionCount,
                      CollisionPairId* buffer, u64* bufferCount);
    void Emit(CollisionPairId id, CollisionPairId* buffer, u64* bufferCount);
    bool AppendPairs(const CollisionPairId* ids, u64 count);
    bool IsEmptyTree() const;

    void OverlapWalk(s64 n, const S_AABB& box, S_COLLISION_OVERLAP_QUERY* query, u64* found);
    void RayWalk(s64 n, S_COLLISION_RAY_QUERY* query, float* best);
    void HitsWalk(s64 n, S_COLLISION_RAY_HITS_QUERY* query, float* best);
    bool SphereWalk(s64 n, S_COLLISION_SPHERE_CAST_QUERY* query);

    IMemoryAllocator* m_primary;
    IMemoryAllocator* m_storage;
    u64 m_growth;
    S_COLLISION_ARRAY<CCollisionObject*>* m_objects;
    CLockObject* m_lock = nullptr;
    u8 m_parallel = 0;
    IMemoryAllocator* m_blockAllocator = nullptr;
    void* m_block = nullptr;
    S_COLLISION_ARRAY<s64> m_indexMap;
    S_COLLISION_ARRAY<S_COLLISION_BVH_LEAF> m_leaves;
    S_COLLISION_ARRAY<S_COLLISION_BVH_NODE> m_nodes;
    S_COLLISION_ARRAY<CollisionPairId> m_pairs;
    u8* m_work = nullptr;
    u64 m_workSize = 0;
    u64 m_leafCount = 0;
    u64 m_treeLeafCount = 0;
};

} // namespace qhgl
