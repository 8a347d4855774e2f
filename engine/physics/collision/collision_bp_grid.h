// Grid sweep broad phase: strip bitsets over the two horizontal axes for candidate lookups, and per
// update a statistical 8 x 4 cell partition of the changed objects' region, each cell swept on one axis.
#pragma once

#include <atomic>

#include "engine/core/allocator.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_query.h"

namespace qhgl {

struct S_COLLISION_WORLD_DESC;

inline constexpr u32 kGridBandCount = 8;
inline constexpr u32 kGridCrossBandCount = 4;
inline constexpr u32 kGridCellCount = 32;
inline constexpr u32 kGridMaxStrips = 64;
inline constexpr u64 kGridCellPairLimit = 4096;
inline constexpr u64 kGridPairListStep = 128;
inline constexpr u32 kGridScratchBuffers = 16;

struct S_GRID_BOX {
    float max[3];
    float min[3];
    u8 boxChanged;
};

struct S_GRID_SWEEP_ITEM {
    S_GRID_BOX box;
    u32 key;
    u8 majorFlag;
    u8 minorFlag;
    u16 index;
};

struct S_GRID_BITSET {
    u64 bitCount;
    u64 wordCapacity;
    u32* words;
};

// Fields, each an m_-prefixed member: threadCount (processor count, the team size of the parallel loops),
// allocator, scratchAllocator, blockAllocator, objects, objectCount, capacity, boxes,
// majorStrips, minorStrips, queryBits, bands, cellPairs, cellScratch, changedList (changed, changedCount),
// freeSlots with freeSlotCount, scratchLock, block, bounds, majorMin, majorMax, minorMin, minorMax,
// changedBounds, removedBounds, majorCellWidth, minorCellWidth, majorAxis, minorAxis, parallel, growth,
// majorStripCount, minorStripCount, rebuild. The world's updateLock or critical section is held around
// Update; its arrayLock around NoteAddedObject, RemoveIndex and SwapStripBits.
class CCollisionBpGrid {
public:
    CCollisionBpGrid(IMemoryAllocator* allocator, IMemoryAllocator* scratchAllocator,
                     S_COLLISION_ARRAY<CCollisionObject*>* objects, const S_COLLISION_WORLD_DESC* desc);
    ~CCollisionBpGrid();
    CCollisionBpGrid(const CCollisionBpGrid&) = delete;
    CCollisionBpGrid& operator=(const CCollisionBpGrid&) = delete;

    void SetBlockAllocator(IMemoryAllocator* allocator) { m_blockAllocator = allocator; }
    void SetGrowth(u64 growth) { m_growth = growth; }
    void SetParallel(bool parallel) { m_parallel = parallel ? 1 : 0; }
    bool Reserve(u64 capacity);
    void NoteAddedObject(CCollisionObject* object);
    // Changed-list append of the world's NoteObjectChanged (any thread).
    void AppendChanged(CCollisionObject* object);
    void RemoveIndex(u64 index, u64 last);
    void SwapStripBits(u64 index, u64 last);
    void SwapBoxes(u64 index, u64 last);
    bool Update(ITaskGroup* group, const S_AABB* regions, u64 regionCount);
    void ResetAfterUpdate(bool flag);
    void Clear();
    u64 GetPairCount() const;
    const u32* GetCellPairs(u32 cell, u64* count) const {
        *count = m_cellPairs[cell].count;
        return m_cellPairs[cell].items;
    }
    // Candidate bitset of the strips meeting the rectangle on the two partition axes.
    void CollectCandidates(float majorLow, float majorHigh, float minorLow, float minorHigh, u32* out,
                           u32* scratch) const;
    bool GetRebuild() const { return m_rebuild != 0; }
    const S_AABB& GetBounds() const { return m_bounds; }
    float GetMajorCellWidth() const { return m_majorCellWidth; }

    // Queries over the world's objects.
    u64 QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query);
    CCollisionObject* QueryRayNearest(S_COLLISION_RAY_QUERY* query);
    void QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query);
    void QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query);

private:
    struct S_CELL_CONTEXT;
    // Mean and standard deviation of the changed boxes' centres on each axis.
    struct S_CHANGED_SPREAD {
        float mean[3];
        float deviation[3];
    };

    // The steps of Update, in the order it runs them.
    // Clears the cell pair lists and sizes the bit sets for n objects; false when the arrays cannot grow.
    bool PrepareForObjects(u64 n);
    // Recomputes the boxes of the first m changed objects (on the team when parallel); their bounds.
    S_AABB RefreshChangedBoxes(u64 m, bool parallel);
    // Keeps the grid bounds when they hold the changed and removed bounds, else rebuilds them around every
    // valid box and marks the update a rebuild.
    void KeepOrRebuildBounds(const S_AABB& changedBounds);
    void MeasureChangedSpread(u64 m, S_CHANGED_SPREAD* spread) const;
    // The longer horizontal side of the bounds becomes the major strip axis.
    void ChoosePartitionAxes();
    // The sweep axis (longer horizontal side of the changed bounds), its bands and the cross bands.
    void MakeSweepBands(const S_AABB& changedBounds, const S_CHANGED_SPREAD& spread);
    void RefreshStripBits(bool parallel);
    // Files the objects into the bands and sweeps the 32 cells: in tasks, on the team, or on this thread.
    void SweepCells(ITaskGroup* group, bool parallel, const S_AABB* regions, u64 regionCount);
    void SweepCellsInTasks(ITaskGroup* group, const S_AABB* regions, u64 regionCount);
    void SweepCellsSerially(const S_AABB* regions, u64 regionCount);

    bool ComputeBox(S_GRID_BOX* record, CCollisionObject* object);
    void StripPass(int axis, bool full);
    // With candidates, only the objects whose strips meet the band rectangle are looked at.
    void FillBands(bool useCandidates);
    void SweepCell(u32 cell, S_GRID_SWEEP_ITEM* buffer, u64 room, const S_AABB* regions, u64 regionCount);
    bool PushPair(u32 cell, u32 word);
    u32* QueryWords(void* scratch, u32 which);
    // Box records of the candidates of a box range, visited in ascending index.
    template <typename TVisit> void ForEachCandidate(const S_AABB& range, void* scratch, TVisit visit);
    bool RayWalk(const S_VECTOR4& origin, const S_VECTOR4& direction, float maxDistance, float grow,
                 S_VECTOR4* start, float* length, u64* steps, float* reach);

    s64 m_threadCount = 1;
    IMemoryAllocator* m_allocator;
    IMemoryAllocator* m_scratchAllocator;
    IMemoryAllocator* m_blockAllocator = nullptr;
    S_COLLISION_ARRAY<CCollisionObject*>* m_objects;
    u64 m_objectCount = 0;
    u64 m_capacity = 0;
    S_GRID_BOX* m_boxes = nullptr;
    S_GRID_BITSET m_majorStrips[kGridMaxStrips] = {};
    S_GRID_BITSET m_minorStrips[kGridMaxStrips] = {};
    S_GRID_BITSET m_queryBits[2] = {};
    S_COLLISION_ARRAY<S_GRID_SWEEP_ITEM> m_bands[kGridBandCount];
    S_COLLISION_ARRAY<u32> m_cellPairs[kGridCellCount];
    S_GRID_SWEEP_ITEM* m_cellScratch = nullptr;
    std::atomic<u64> m_changedCount{0}; // appended to from any thread
    u64 m_changedCapacity = 0;
    CCollisionObject** m_changed = nullptr;
    u64 m_freeSlotCount = 0;
    s64* m_freeSlots = nullptr;
    u32 m_scratchLock = 0; // engine spin lock word (bit 0); the core lock takes plain words, atomic inside
    u32 m_scratchFree[kGridScratchBuffers] = {};
    u32 m_scratchFreeCount = 0;
    u64 m_scratchBufferSize = 0;
    void* m_block = nullptr;
    S_AABB m_bounds;
    float m_majorMin = 0.0f;
    float m_majorMax = 0.0f;
    float m_minorMin = 0.0f;
    float m_minorMax = 0.0f;
    S_AABB m_changedBounds;
    S_AABB m_removedBounds;
    float m_majorCellWidth = 0.0f;
    float m_minorCellWidth = 0.0f;
    s64 m_majorAxis = 0;
    s64 m_minorAxis = 2;
    s64 m_sweepAxis = 0;
    s64 m_crossAxis = 2;
    float m_bandLow[kGridBandCount] = {};
    float m_bandHigh[kGridBandCount] = {};
    float m_crossLow[kGridCrossBandCount] = {};
    float m_crossHigh[kGridCrossBandCount] = {};
    u64 m_parallel = 0;
    u64 m_growth = 0;
    u64 m_majorStripCount = 8;
    u64 m_minorStripCount = 4;
    u8 m_rebuild = 0;
};

} // namespace qhgl
