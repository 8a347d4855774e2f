// A collision world: a set of collision objects with one broad phase, two rows of pair handlers, two
// pair-test queues and up to 32 group lists; updated and dispatched once per frame; answers queries.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/lock_object.h"
#include "engine/core/resource.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_dispatch.h"
#include "engine/physics/collision/collision_group_table.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_query.h"
#include "engine/physics/collision/collision_test_queue.h"

namespace qhgl {

class CCollisionBpGrid;
class CCollisionBvh;
class CKinematicMover;

struct S_COLLISION_WORLD_DESC {
    u64 objectCapacity = 32;
    u64 objectGrowth = 0;
    u64 queueGrowth = 0;
    u64 queueStep = 0;
    IMemoryAllocator* allocator = nullptr;
    IMemoryAllocator* jobAllocator = nullptr;
    u64 majorStripCount = 8;
    u64 minorStripCount = 4;
    u32 reserved[4] = {3, 3, 0, 0};
    u8 useHierarchy = 0;
};

// The record a row-0 handler decides: testKind -1 undecided, 0 overlap test, 1 contact test.
struct CCollisionBpPair {
    CCollisionObject* objectA;
    CCollisionObject* objectB;
    u64 userWord;
    s64 testKind;
};

struct S_CE_BNP_INPUT {
    CCollisionObject* objectA;
    CCollisionObject* objectB;
    u64 userWord;
    s64 testKind;
};

// Result half of an 80-byte record; a test of kind 0 writes only hit.
struct S_CE_BNP_OUTPUT {
    S_VECTOR4 pointA;
    S_VECTOR4 pointB;
    u32 hit;
    float normal[3];
};

struct S_COLLISION_PAIR_RECORD {
    S_CE_BNP_INPUT input;
    S_CE_BNP_OUTPUT output;
};
static_assert(sizeof(S_COLLISION_PAIR_RECORD) == 80);

struct alignas(16) S_COLLISION_MANIFOLD_RECORD {
    S_CE_BNP_INPUT input;
    S_COLLISION_MANIFOLD output;
    u8 padding[320 - sizeof(S_CE_BNP_INPUT) - sizeof(S_COLLISION_MANIFOLD)];
};
static_assert(sizeof(S_COLLISION_MANIFOLD_RECORD) == 320);

// A pair handler: row 0 receives (CCollisionBpPair*, null) and answers 0 to reject the pair; row 1 receives
// (S_CE_BNP_INPUT*, output record) and its answer is ignored. Handlers registered under id 0 run
// concurrently when the world works in tasks, so they must be safe to invoke from several threads.
class ICollisionPairHandler {
public:
    virtual ~ICollisionPairHandler() = default;
    virtual u64 Invoke(void* input, void* output) = 0;
    // A copy of the handler built in `buffer` (at most `size` bytes, 16-byte aligned) for one task of the
    // world's parallel passes, or null when the handler is to be shared as it is (it must then be safe to
    // invoke from several threads). The world destroys the copy without freeing the buffer.
    virtual ICollisionPairHandler* CopyInto(void* buffer, u64 size) const {
        (void)buffer;
        (void)size;
        return nullptr;
    }
};

// Room per handler copy in a parallel task, and the number of row entries that get copies.
inline constexpr u64 kCollisionHandlerCopyBytes = 128;
inline constexpr u64 kCollisionHandlerCopyEntries = 8;

struct S_COLLISION_HANDLER_ENTRY {
    ICollisionPairHandler* handler;
    s32 mode;
    u16 id;
    u64 mask;
};

// Fields, each an m_-prefixed member: ownerAllocator, workAllocator, grid, hierarchy, lock, objects,
// updateLock, groups, pairTests, manifoldTests, pairHandlers (rows 0 and 1), desc, currentPair, arrayLock,
// dirty.
class CCollisionWorld final : public CResource {
public:
    // Creates and initialises a world with one reference; null on failure.
    static CCollisionWorld* Create(u64 capacity, const S_COLLISION_WORLD_DESC* desc);
    bool Init(u64 capacity, IMemoryAllocator* mainAllocator, IMemoryAllocator* secondAllocator);
    void DeleteThis() override;

    bool AddObject(CCollisionObject* object);
    bool ContainsObject(const CCollisionObject* object);
    void RemoveObject(CCollisionObject* object);
    void RemoveAllObjects();
    void NoteObjectChanged(CCollisionObject* object);
    void NoteObjectIndexChanged(u64 index);
    void SetAllObjectsChanged(u8 flag);
    void VisitObjects(ICollisionObjectVisitor* visitor);
    bool IsDirty() const { return m_dirty != 0; }
    bool UsesGrid() const { return m_grid != nullptr; }
    u64 GetPairCount() const;
    u64 GetObjectCount() const { return m_objects.count; }
    CCollisionObject* GetObject(u64 index) const {
        return index < m_objects.count ? m_objects.items[index] : nullptr;
    }
    bool RunTrialBroadPhase(u8 parallel, u8 second);
    const S_COLLISION_WORLD_DESC& GetDesc() const { return m_desc; }
    CCollisionBpGrid* GetGrid() const { return m_grid; }
    CCollisionBvh* GetHierarchy() const { return m_hierarchy; }
    // Pair words found by the last broad-phase update, gathered in list order.
    u64 CopyPairs(u32* out, u64 capacity) const;

    // ---- frame ----
    bool Update(u8 parallelPairTests, u8 parallelManifoldTests, u8 parallelBroadPhase, u8 clearQueues,
                u8 handlersInTasks, ITaskGroup* group, const S_AABB* regions, u64 regionCount,
                u8 hierarchyByte);
    bool UpdateBroadPhase(u8 parallel, ITaskGroup* group, const S_AABB* regions, u64 regionCount,
                          u8 hierarchyByte);
    bool Dispatch(u8 parallel, ITaskGroup* group);
    void DispatchGroupEvents();
    bool RegisterPairHandler(u16 id, u32 row, s32 mode, ICollisionPairHandler* handler);
    bool SetCurrentPair(const CCollisionBpPair* pair);
    const CCollisionBpPair& GetCurrentPair() const { return m_currentPair; }

    // ---- queues ----
    bool PushPairTest(const void* record, CollisionTestFunction function);
    bool PushManifoldTest(const void* record, CollisionTestFunction function);
    bool QueueManifoldTest(const CCollisionBpPair* pair);
    void RunPairTests(ITaskGroup* group);
    void RunManifoldTests(ITaskGroup* group);
    void RunQueue(u32 index);
    void ClearQueue(u32 index);
    u64 GetQueueCount(u32 index) const;
    bool IsQueueExecuted(u32 index) const;
    void ResetQueueRead(u32 index);
    bool TakeNextPairResult(S_CE_BNP_INPUT** input, S_CE_BNP_OUTPUT** output);
    bool TakeNextManifoldResult(S_CE_BNP_INPUT** input, S_COLLISION_MANIFOLD** output);

    // ---- group lists ----
    CCollisionGroupTable* GetGroupTable() { return m_groups; }
    s32 CreateGroupList(const S_COLLISION_GROUP_DESC* desc, ICollisionGroupCallback* callback);
    bool DestroyGroupList(u32 index);
    bool IsGroupListUsed(u32 index) const;
    bool JoinMatchingGroupLists(CCollisionObject* object);
    bool LeaveMatchingGroupLists(CCollisionObject* object);
    bool LeaveGroupList(u32 index, CCollisionObject* object);
    void BeginGroupFrame();
    void EndGroupFrame();
    bool AddExclusiveGroupNumber(u32 g, u32 groupNumber);
    bool AddSideGroupNumber(u32 g, u32 groupNumber, u32 side);
    bool AddAllPairsGroupNumber(u32 g, u32 groupNumber);
    bool RemoveGroupNumber(u32 g, u32 groupNumber);
    bool JoinExclusive(u32 g, CCollisionObject* object);
    bool JoinSide(u32 g, CCollisionObject* object, u32 side);
    bool JoinAllPairs(u32 g, CCollisionObject* object);

    // ---- queries ----
    u64 QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query);
    u64 QueryOverlapsOf(CCollisionObject* object, u64 capacity, CCollisionObject** results);
    CCollisionObject* QueryRayNearest(S_COLLISION_RAY_QUERY* query);
    CCollisionObject* CastRay(S_VECTOR4* hitPoint, S_VECTOR4* hitNormal, const S_COLLISION_RAY* ray,
                              float maxDistance);
    void QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query);
    void QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query);
    float CastDown(float x, float z, u64 mask, float lowestY, float highestY, void* scratch);
    struct S_CAST_DOWN {
        float x;
        float z;
        u64 mask;
        float lowestY;
        float highestY;
        void* scratch;
    };
    float CastDownRecord(const S_CAST_DOWN* record);
    u64 GetQueryScratchSize() const;
    static u64 GetQueryScratchSizeFor(u64 objectCount);

    // ---- kinematic movers ----
    bool AddKinematicMover(CKinematicMover* mover);
    void RemoveKinematicMover(CKinematicMover* mover);
    void CalcMoverFraction(float* out, CKinematicMover* mover, u8 flag);
    void CollectMoverContacts(CKinematicMover* mover, u8 flag);

private:
    // The next queued record the group lists let through (only results that hit are filtered); with
    // hitsOnly, results that found nothing are skipped too. Null at the end of the queue.
    template <typename TRecord> TRecord* TakeNextPassing(CCollisionTestQueue& queue, bool hitsOnly);
    CCollisionWorld() = default;
    ~CCollisionWorld() override;

    bool QueueDecided(const CCollisionBpPair& pair);
    bool RunRow0(CCollisionBpPair* pair, bool* accepted, bool idZero, bool idNonZero,
                 ICollisionPairHandler* const* handlers = nullptr);
    void RunRow1(CCollisionObject* a, CCollisionObject* b, void* input, void* output, bool idZero,
                 bool idNonZero, ICollisionPairHandler* const* handlers = nullptr);
    CCollisionTestQueue& Queue(u32 index) { return index == 0 ? m_pairTests : m_manifoldTests; }
    const CCollisionTestQueue& Queue(u32 index) const { return index == 0 ? m_pairTests : m_manifoldTests; }

    IMemoryAllocator* m_ownerAllocator = nullptr;
    IMemoryAllocator* m_workAllocator = nullptr;
    CCollisionBpGrid* m_grid = nullptr;
    CCollisionBvh* m_hierarchy = nullptr;
    CLockObject* m_lock = nullptr;
    S_COLLISION_ARRAY<CCollisionObject*> m_objects;
    u32 m_updateLock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    CCollisionGroupTable* m_groups = nullptr;
    CCollisionTestQueue m_pairTests;
    CCollisionTestQueue m_manifoldTests;
    S_COLLISION_ARRAY<S_COLLISION_HANDLER_ENTRY> m_pairHandlers[2];
    S_COLLISION_WORLD_DESC m_desc;
    CCollisionBpPair m_currentPair{nullptr, nullptr, 0, -1};
    // Accepts every pair; registered under id 0 in row 0.
    class CDefaultHandler final : public ICollisionPairHandler {
    public:
        u64 Invoke(void*, void*) override { return 1; }
    } m_defaultHandler;
    u32 m_arrayLock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    u8 m_dirty = 1;
};

// Whether a handler entry applies to the pair (modes 0 both, 1 either, 2 exactly one).
bool CollisionHandlerApplies(const S_COLLISION_HANDLER_ENTRY& entry, const CCollisionObject* a,
                             const CCollisionObject* b);

} // namespace qhgl
