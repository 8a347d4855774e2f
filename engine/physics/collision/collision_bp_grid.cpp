// Grid sweep broad phase: reservation, changed list, box refresh, strip bitsets, statistical bands, cell
// sweeps (in order, on the thread team or in tasks) and the grid's queries.
#include "engine/physics/collision/collision_bp_grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/spin_lock.h"
#include "engine/physics/collision/collision_thread_team.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "engine/physics/collision/internal/ray_box.h"
#include "engine/physics/collision/sphere_sweep.h"
#include "engine/physics/figure/figure_ops.h"

namespace qhgl {

using namespace coll;

namespace {

const AllocationTag kGridTag(kCollisionObjectTag);
constexpr float kFltMax = 3.4028235e38f;

u64 Round16(u64 v) {
    return (v + 15) & ~static_cast<u64>(15);
}

u64 WordsFor(u64 bits) {
    return (bits + 31) / 32;
}

S_AABB EmptyRemovedBounds() {
    S_AABB b = EmptyAabb();
    InflateDegenerateAabb(&b);
    return b;
}

S_AABB ToAabb(const S_GRID_BOX& b) {
    S_AABB a;
    a.max = V4(b.max[0], b.max[1], b.max[2], 0.0f);
    a.min = V4(b.min[0], b.min[1], b.min[2], 0.0f);
    return a;
}

float AxisOf(const S_VECTOR4& v, s64 axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool StrictOverlap(const S_GRID_BOX& a, const S_GRID_BOX& b) {
    for (int k = 0; k < 3; ++k) {
        if (!(a.min[k] < b.max[k] && b.min[k] < a.max[k])) {
            return false;
        }
    }
    return true;
}

bool StrictOverlap(const S_GRID_BOX& a, const S_AABB& b) {
    return a.min[0] < b.max.x && b.min.x < a.max[0] && a.min[1] < b.max.y && b.min.y < a.max[1] &&
           a.min[2] < b.max.z && b.min.z < a.max[2];
}

u8 RangeFlag(float lo, float hi, float bandLow, float bandHigh) {
    u8 flag = 0;
    if (hi > bandHigh) {
        flag = 1;
    }
    if (lo < bandLow) {
        flag = static_cast<u8>(flag + 9);
    }
    return flag;
}

// Bands on one axis from the spread of the centres: multipliers of the deviation on each side, or even
// splits of a side that is shorter than the farthest multiplier.
void MakeBands(float cmin, float cmax, float mean, float s, const float* mult, int perSide, float* low,
               float* high) {
    const int count = perSide * 2;
    if (!(cmin < mean && mean < cmax)) {
        for (int i = 0; i < count; ++i) {
            low[i] = kFltMax;
            high[i] = -kFltMax;
        }
        return;
    }
    const float D = mean - cmin;
    const float U = cmax - mean;
    float bounds[9];
    bounds[0] = cmin;
    for (int i = 1; i < perSide; ++i) {
        const float m = mult[perSide - 1 - i];
        bounds[i] = D > mult[perSide - 2] * s
                        ? mean - m * s
                        : cmin + D * static_cast<float>(i) / static_cast<float>(perSide);
    }
    bounds[perSide] = mean;
    for (int i = 1; i < perSide; ++i) {
        const float m = mult[i - 1];
        bounds[perSide + i] = U > mult[perSide - 2] * s
                                  ? mean + m * s
                                  : mean + U * static_cast<float>(i) / static_cast<float>(perSide);
    }
    bounds[count] = cmax;
    for (int i = 0; i < count; ++i) {
        low[i] = bounds[i];
        high[i] = bounds[i + 1];
    }
}

// A ray from start along dir can meet the box: it starts inside (with the tolerance) or crosses it.
bool RayCanEnter(const S_AABB& box, const S_VECTOR4& start, const S_VECTOR4& dir) {
    if (PointInBoxWithTolerance(box, start)) {
        return true;
    }
    float t0 = 0.0f;
    float t1 = 0.0f;
    return RayBoxSpan(box, start, dir, &t0, &t1);
}

template <typename TCount>
bool ListHolds(CCollisionObject* const* list, TCount count, const CCollisionObject* object) {
    for (TCount k = 0; k < count; ++k) {
        if (list[k] == object) {
            return true;
        }
    }
    return false;
}

} // namespace

CCollisionBpGrid::CCollisionBpGrid(IMemoryAllocator* allocator, IMemoryAllocator* scratchAllocator,
                                   S_COLLISION_ARRAY<CCollisionObject*>* objects,
                                   const S_COLLISION_WORLD_DESC* desc)
    : m_allocator(allocator), m_scratchAllocator(scratchAllocator != nullptr ? scratchAllocator : allocator),
      m_objects(objects) {
    m_threadCount = GetCollisionProcessorCount();
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    m_parallel = manager != nullptr && manager->IsParallel() ? 1 : 0;
    u64 major = desc != nullptr ? desc->majorStripCount : 8;
    u64 minor = desc != nullptr ? desc->minorStripCount : 4;
    major = major == 0 ? 1 : (major > kGridMaxStrips ? kGridMaxStrips : major);
    minor = minor == 0 ? 1 : (minor > kGridMaxStrips ? kGridMaxStrips : minor);
    if (minor > major) {
        minor = major;
    }
    m_majorStripCount = major;
    m_minorStripCount = minor;
    m_bounds = EmptyAabb();
    m_changedBounds = EmptyAabb();
    m_removedBounds = EmptyRemovedBounds();
}

CCollisionBpGrid::~CCollisionBpGrid() {
    IMemoryAllocator* blockAllocator = m_blockAllocator != nullptr ? m_blockAllocator : m_allocator;
    if (m_block != nullptr) {
        blockAllocator->Free(m_block);
    }
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    for (auto& list : m_cellPairs) {
        if (list.items != nullptr) {
            if (manager != nullptr) {
                manager->FreeBlock(list.items);
            } else {
                m_allocator->Free(list.items);
            }
        }
    }
}

bool CCollisionBpGrid::Reserve(u64 capacity) {
    IMemoryAllocator* blockAllocator = m_blockAllocator != nullptr ? m_blockAllocator : m_allocator;
    const u64 words = WordsFor(capacity);
    const u64 bitsetCount = m_majorStripCount + m_minorStripCount + 2;
    CCollisionObjectManager* manager = GetCollisionObjectManager();
    const bool parallelAllowed = manager != nullptr && manager->IsParallel();
    const u64 boxesSize = Round16(capacity * sizeof(S_GRID_BOX));
    const u64 wordsSize = Round16(bitsetCount * words * sizeof(u32));
    const u64 bandsSize = Round16(kGridBandCount * capacity * sizeof(S_GRID_SWEEP_ITEM));
    const u64 changedSize = Round16(capacity * sizeof(CCollisionObject*));
    const u64 freeSize = Round16(capacity * sizeof(s64));
    const u64 scratchSize =
        parallelAllowed ? Round16(kGridCellCount * capacity * sizeof(S_GRID_SWEEP_ITEM)) : 0;
    const u64 total = boxesSize + wordsSize + bandsSize + changedSize + freeSize + scratchSize;
    auto* block = static_cast<u8*>(blockAllocator->AllocateAligned(total == 0 ? 16 : total, 16, &kGridTag));
    if (block == nullptr) {
        return false;
    }
    std::memset(block, 0, total);
    u8* at = block;
    auto* boxes = reinterpret_cast<S_GRID_BOX*>(at);
    at += boxesSize;
    auto* wordBase = reinterpret_cast<u32*>(at);
    at += wordsSize;
    auto* bandBase = reinterpret_cast<S_GRID_SWEEP_ITEM*>(at);
    at += bandsSize;
    auto* changed = reinterpret_cast<CCollisionObject**>(at);
    at += changedSize;
    auto* freeSlots = reinterpret_cast<s64*>(at);
    at += freeSize;
    auto* scratch = scratchSize != 0 ? reinterpret_cast<S_GRID_SWEEP_ITEM*>(at) : nullptr;
    // Carry the previous contents over.
    const u64 keep = m_capacity < capacity ? m_capacity : capacity;
    if (m_boxes != nullptr) {
        std::memcpy(boxes, m_boxes, keep * sizeof(S_GRID_BOX));
    }
    for (u64 i = keep; i < capacity; ++i) {
        for (int k = 0; k < 3; ++k) {
            boxes[i].max[k] = kFltMax;
            boxes[i].min[k] = kFltMax;
        }
    }
    S_GRID_BITSET* sets[kGridMaxStrips * 2 + 2];
    u64 n = 0;
    for (u64 i = 0; i < m_majorStripCount; ++i) {
        sets[n++] = &m_majorStrips[i];
    }
    for (u64 i = 0; i < m_minorStripCount; ++i) {
        sets[n++] = &m_minorStrips[i];
    }
    sets[n++] = &m_queryBits[0];
    sets[n++] = &m_queryBits[1];
    for (u64 i = 0; i < n; ++i) {
        u32* w = wordBase + i * words;
        if (sets[i]->words != nullptr) {
            std::memcpy(w, sets[i]->words, std::min(sets[i]->wordCapacity, words) * sizeof(u32));
        }
        sets[i]->words = w;
        sets[i]->wordCapacity = words;
    }
    for (u32 b = 0; b < kGridBandCount; ++b) {
        m_bands[b].items = bandBase + b * capacity;
        m_bands[b].capacity = capacity;
        m_bands[b].count = 0;
    }
    const u64 changedCount = m_changedCount.load(std::memory_order_acquire);
    if (m_changed != nullptr) {
        std::memcpy(changed, m_changed, std::min(changedCount, capacity) * sizeof(CCollisionObject*));
    }
    if (m_freeSlots != nullptr) {
        std::memcpy(freeSlots, m_freeSlots, std::min(m_freeSlotCount, capacity) * sizeof(s64));
    }
    if (m_block != nullptr) {
        blockAllocator->Free(m_block);
    }
    m_block = block;
    m_boxes = boxes;
    m_changed = changed;
    m_changedCapacity = capacity;
    m_freeSlots = freeSlots;
    m_cellScratch = scratch;
    m_capacity = capacity;
    m_scratchBufferSize = 2 * capacity;
    return true;
}

void CCollisionBpGrid::NoteAddedObject(CCollisionObject* object) {
    if (m_freeSlotCount != 0 && m_freeSlots[m_freeSlotCount - 1] != -1) {
        const s64 slot = m_freeSlots[--m_freeSlotCount];
        m_changed[slot] = object;
        return;
    }
    AppendChanged(object);
}

void CCollisionBpGrid::AppendChanged(CCollisionObject* object) {
    const u64 slot = m_changedCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot < m_changedCapacity) {
        m_changed[slot] = object;
    }
}

void CCollisionBpGrid::RemoveIndex(u64 index, u64 /*last*/) {
    if (index >= m_objects->count) {
        return;
    }
    CCollisionObject* object = m_objects->items[index];
    if (object->m_changed != 0) {
        const u64 count = std::min(m_changedCount.load(std::memory_order_acquire), m_changedCapacity);
        for (u64 i = 0; i < count; ++i) {
            if (m_changed[i] == object) {
                m_changed[i] = nullptr;
                if (m_freeSlotCount < m_changedCapacity) {
                    m_freeSlots[m_freeSlotCount++] = static_cast<s64>(i);
                }
                break;
            }
        }
    }
    S_AABB box;
    object->CalcAabb(&box);
    GrowAabb(&m_removedBounds, box);
}

void CCollisionBpGrid::SwapBoxes(u64 index, u64 last) {
    if (index < m_capacity && last < m_capacity && index < m_objects->count && last < m_objects->count) {
        std::swap(m_boxes[index], m_boxes[last]);
    }
}

void CCollisionBpGrid::SwapStripBits(u64 index, u64 last) {
    auto swapBits = [&](S_GRID_BITSET& set) {
        if (set.words == nullptr || index >= set.bitCount || last >= set.bitCount) {
            return;
        }
        const bool bi = (set.words[index / 32] >> (index % 32)) & 1u;
        const bool bl = (set.words[last / 32] >> (last % 32)) & 1u;
        set.words[index / 32] = (set.words[index / 32] & ~(1u << (index % 32))) | (u32(bl) << (index % 32));
        set.words[last / 32] = (set.words[last / 32] & ~(1u << (last % 32))) | (u32(bi) << (last % 32));
    };
    for (u64 i = 0; i < m_majorStripCount; ++i) {
        swapBits(m_majorStrips[i]);
    }
    for (u64 i = 0; i < m_minorStripCount; ++i) {
        swapBits(m_minorStrips[i]);
    }
}

bool CCollisionBpGrid::ComputeBox(S_GRID_BOX* record, CCollisionObject* object) {
    if (object == nullptr) {
        record->boxChanged = 0;
        return false;
    }
    S_AABB box;
    object->CalcAabb(&box);
    const float v[6] = {box.max.x, box.max.y, box.max.z, box.min.x, box.min.y, box.min.z};
    for (float f : v) {
        if (!std::isfinite(f) || f == kFltMax) {
            for (int k = 0; k < 3; ++k) {
                record->max[k] = kFltMax;
                record->min[k] = kFltMax;
            }
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        record->max[k] = v[k];
        record->min[k] = v[3 + k];
    }
    record->boxChanged = 1;
    return true;
}

void CCollisionBpGrid::StripPass(int which, bool full) {
    const u64 n = m_objectCount;
    const u64 count = which == 0 ? m_majorStripCount : m_minorStripCount;
    S_GRID_BITSET* strips = which == 0 ? m_majorStrips : m_minorStrips;
    const float lo = which == 0 ? m_majorMin : m_minorMin;
    const float w = which == 0 ? m_majorCellWidth : m_minorCellWidth;
    const int axis = static_cast<int>(which == 0 ? m_majorAxis : m_minorAxis);
    auto mark = [&](u64 i) {
        const S_GRID_BOX& b = m_boxes[i];
        for (u64 s = 0; s < count; ++s) {
            const float sLow = lo + static_cast<float>(s) * w;
            const float sHigh = lo + static_cast<float>(s + 1) * w;
            if (sLow < b.max[axis] && b.min[axis] < sHigh) {
                strips[s].words[i / 32] |= 1u << (i % 32);
            }
        }
    };
    if (full) {
        for (u64 i = 0; i < n; ++i) {
            mark(i);
        }
    } else {
        const u64 changed = std::min(m_changedCount.load(std::memory_order_acquire), m_changedCapacity);
        for (u64 c = 0; c < changed; ++c) {
            CCollisionObject* object = m_changed[c];
            if (object != nullptr && object->m_worldIndex >= 0 &&
                static_cast<u64>(object->m_worldIndex) < n) {
                mark(static_cast<u64>(object->m_worldIndex));
            }
        }
    }
}

void CCollisionBpGrid::FillBands(bool useCandidates) {
    const int sweep = static_cast<int>(m_sweepAxis);
    for (u32 k = 0; k < kGridBandCount; ++k) {
        m_bands[k].count = 0;
    }
    auto file = [&](u64 i) {
        const S_GRID_BOX& b = m_boxes[i];
        for (u32 k = 0; k < kGridBandCount; ++k) {
            if (!(m_bandLow[k] < b.max[sweep])) {
                break;
            }
            if (m_bandHigh[k] > b.min[sweep] && m_bands[k].count < m_bands[k].capacity) {
                S_GRID_SWEEP_ITEM& item = m_bands[k].items[m_bands[k].count++];
                item.box = b;
                std::memcpy(&item.key, &b.min[sweep], sizeof(u32));
                item.majorFlag = RangeFlag(b.min[sweep], b.max[sweep], m_bandLow[k], m_bandHigh[k]);
                item.minorFlag = 0;
                item.index = static_cast<u16>(i);
            }
        }
    };
    if (!useCandidates) {
        for (u64 i = 0; i < m_objectCount; ++i) {
            file(i);
        }
        return;
    }
    // The rectangle spanned by the bands, each range on its grid axis.
    const float sweepLow = m_bandLow[0];
    const float sweepHigh = m_bandHigh[kGridBandCount - 1];
    const float crossLow = m_crossLow[0];
    const float crossHigh = m_crossHigh[kGridCrossBandCount - 1];
    const bool sweepIsMajor = m_sweepAxis == m_majorAxis;
    u32* bits = m_queryBits[0].words;
    u32* scratch = m_queryBits[1].words;
    CollectCandidates(sweepIsMajor ? sweepLow : crossLow, sweepIsMajor ? sweepHigh : crossHigh,
                      sweepIsMajor ? crossLow : sweepLow, sweepIsMajor ? crossHigh : sweepHigh, bits,
                      scratch);
    const u64 words = WordsFor(m_objectCount);
    for (u64 w = 0; w < words; ++w) {
        u32 word = bits[w];
        while (word != 0) {
            const u32 bit = static_cast<u32>(__builtin_ctz(word));
            word &= word - 1;
            file(w * 32 + bit);
        }
    }
}

bool CCollisionBpGrid::PushPair(u32 cell, u32 word) {
    S_COLLISION_ARRAY<u32>& list = m_cellPairs[cell];
    if (list.count >= kGridCellPairLimit) {
        return false;
    }
    if (list.count == list.capacity) {
        CCollisionObjectManager* manager = GetCollisionObjectManager();
        if (manager == nullptr || !manager->GrowArray(reinterpret_cast<void**>(&list.items),
                                                      list.capacity + kGridPairListStep, sizeof(u32))) {
            return false;
        }
        list.capacity += kGridPairListStep;
    }
    list.items[list.count++] = word;
    return true;
}

void CCollisionBpGrid::SweepCell(u32 cell, S_GRID_SWEEP_ITEM* buffer, u64 room, const S_AABB* regions,
                                 u64 regionCount) {
    const u32 band = cell / kGridCrossBandCount;
    const u32 cross = cell % kGridCrossBandCount;
    const int sweep = static_cast<int>(m_sweepAxis);
    const int crossAxis = static_cast<int>(m_crossAxis);
    const float cLow = m_crossLow[cross];
    const float cHigh = m_crossHigh[cross];
    if (regions != nullptr && regionCount != 0) {
        bool touches = false;
        for (u64 r = 0; r < regionCount && !touches; ++r) {
            touches = AxisOf(regions[r].min, crossAxis) <= cHigh && cLow <= AxisOf(regions[r].max, crossAxis);
        }
        if (!touches) {
            return;
        }
    }
    u64 n = 0;
    const S_COLLISION_ARRAY<S_GRID_SWEEP_ITEM>& items = m_bands[band];
    for (u64 i = 0; i < items.count; ++i) {
        const S_GRID_SWEEP_ITEM& item = items.items[i];
        if (!(item.box.min[crossAxis] < cHigh && cLow < item.box.max[crossAxis])) {
            continue;
        }
        if (regions != nullptr && regionCount != 0) {
            const S_AABB box = ToAabb(item.box);
            bool inside = false;
            for (u64 r = 0; r < regionCount && !inside; ++r) {
                inside = AabbOverlap(box, regions[r]);
            }
            if (!inside) {
                continue;
            }
        }
        if (n >= room) {
            break; // a full list drops the rest
        }
        buffer[n] = item;
        buffer[n].minorFlag = RangeFlag(item.box.min[crossAxis], item.box.max[crossAxis], cLow, cHigh);
        ++n;
    }
    std::sort(buffer, buffer + n, [sweep](const S_GRID_SWEEP_ITEM& a, const S_GRID_SWEEP_ITEM& b) {
        return a.box.min[sweep] < b.box.min[sweep];
    });
    CCollisionObject** objects = m_objects->items;
    for (u64 i = 0; i < n; ++i) {
        const S_GRID_SWEEP_ITEM& p = buffer[i];
        for (u64 j = i + 1; j < n && buffer[j].box.min[sweep] < p.box.max[sweep]; ++j) {
            const S_GRID_SWEEP_ITEM& q = buffer[j];
            if (p.box.boxChanged == 0 && q.box.boxChanged == 0) {
                continue;
            }
            if (p.majorFlag + q.majorFlag >= 18 || p.minorFlag + q.minorFlag >= 18) {
                continue;
            }
            const CCollisionObject* a = objects[p.index];
            const CCollisionObject* b = objects[q.index];
            if ((a->m_groupBits & b->m_ignoreMask) != 0 || (b->m_groupBits & a->m_ignoreMask) != 0) {
                continue;
            }
            if (!StrictOverlap(p.box, q.box)) {
                continue;
            }
            if (!PushPair(cell, MakeCollisionPairId(p.index, q.index))) {
                return;
            }
        }
    }
}

bool CCollisionBpGrid::Update(ITaskGroup* group, const S_AABB* regions, u64 regionCount) {
    const u64 n = m_objects->count;
    if (!PrepareForObjects(n)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    m_rebuild = 0;
    const u64 m = std::min(m_changedCount.load(std::memory_order_acquire), m_changedCapacity);
    const bool parallel = m_parallel != 0;
    const S_AABB changedBounds = RefreshChangedBoxes(m, parallel);
    KeepOrRebuildBounds(changedBounds);
    S_CHANGED_SPREAD spread;
    MeasureChangedSpread(m, &spread);
    ChoosePartitionAxes();
    MakeSweepBands(changedBounds, spread);
    RefreshStripBits(parallel);
    SweepCells(group, parallel, regions, regionCount);
    return true;
}

bool CCollisionBpGrid::PrepareForObjects(u64 n) {
    for (auto& list : m_cellPairs) {
        list.count = 0;
    }
    if (m_capacity < n && !Reserve(n + m_growth)) {
        return false;
    }
    m_objectCount = n;
    for (u64 i = 0; i < m_majorStripCount; ++i) {
        m_majorStrips[i].bitCount = n;
    }
    for (u64 i = 0; i < m_minorStripCount; ++i) {
        m_minorStrips[i].bitCount = n;
    }
    m_queryBits[0].bitCount = n;
    m_queryBits[1].bitCount = n;
    return true;
}

S_AABB CCollisionBpGrid::RefreshChangedBoxes(u64 m, bool parallel) {
    const u64 n = m_objectCount;
    S_AABB changedBounds = EmptyAabb();
    auto refresh = [&](u64 first, u64 last, S_AABB* bounds) {
        for (u64 c = first; c < last; ++c) {
            CCollisionObject* object = m_changed[c];
            if (object == nullptr || object->m_worldIndex < 0 ||
                static_cast<u64>(object->m_worldIndex) >= n) {
                continue;
            }
            S_GRID_BOX& record = m_boxes[object->m_worldIndex];
            if (ComputeBox(&record, object)) {
                GrowAabb(bounds, ToAabb(record));
            }
        }
    };
    if (parallel && m > 1) {
        const u64 tasks = std::min<u64>(m, kCollisionMaxTasks);
        const u64 share = (m + kCollisionMaxTasks - 1) / kCollisionMaxTasks;
        S_AABB partial[kCollisionMaxTasks];
        for (u64 t = 0; t < tasks; ++t) {
            partial[t] = EmptyAabb();
        }
        RunCollisionParallelLoop(tasks, m_threadCount, false, [&](u64 t) {
            const u64 first = t * share;
            const u64 last = std::min(first + share, m);
            refresh(first, last, &partial[t]);
        });
        for (u64 t = 0; t < tasks; ++t) {
            GrowAabb(&changedBounds, partial[t]);
        }
    } else {
        refresh(0, m, &changedBounds);
    }
    return changedBounds;
}

void CCollisionBpGrid::KeepOrRebuildBounds(const S_AABB& changedBounds) {
    const bool contains = m_bounds.min.x <= changedBounds.min.x && m_bounds.min.y <= changedBounds.min.y &&
                          m_bounds.min.z <= changedBounds.min.z && changedBounds.max.x <= m_bounds.max.x &&
                          changedBounds.max.y <= m_bounds.max.y && changedBounds.max.z <= m_bounds.max.z;
    const bool removedInside =
        m_bounds.min.x < m_removedBounds.min.x && m_bounds.min.y < m_removedBounds.min.y &&
        m_bounds.min.z < m_removedBounds.min.z && m_removedBounds.max.x < m_bounds.max.x &&
        m_removedBounds.max.y < m_bounds.max.y && m_removedBounds.max.z < m_bounds.max.z;
    if (contains && removedInside) {
        return;
    }
    S_AABB all = changedBounds;
    for (u64 i = 0; i < m_objectCount; ++i) {
        if (m_boxes[i].max[0] == kFltMax && m_boxes[i].min[0] == kFltMax) {
            continue; // invalid boxes overlap nothing and must not stretch the grid
        }
        GrowAabb(&all, ToAabb(m_boxes[i]));
    }
    m_bounds = all;
    m_rebuild = 1;
}

void CCollisionBpGrid::MeasureChangedSpread(u64 m, S_CHANGED_SPREAD* spread) const {
    const u64 n = m_objectCount;
    double sum[3] = {0, 0, 0};
    double sq[3] = {0, 0, 0};
    u64 counted = 0;
    for (u64 c = 0; c < m; ++c) {
        CCollisionObject* object = m_changed[c];
        if (object == nullptr || object->m_worldIndex < 0 || static_cast<u64>(object->m_worldIndex) >= n) {
            continue;
        }
        const S_GRID_BOX& b = m_boxes[object->m_worldIndex];
        for (int k = 0; k < 3; ++k) {
            const double centre = (static_cast<double>(b.min[k]) + b.max[k]) * 0.5;
            sum[k] += centre;
            sq[k] += centre * centre;
        }
        ++counted;
    }
    for (int k = 0; k < 3; ++k) {
        spread->mean[k] = 0.0f;
        spread->deviation[k] = 0.0f;
    }
    if (counted != 0) {
        for (int k = 0; k < 3; ++k) {
            const double mu = sum[k] / static_cast<double>(counted);
            const double var = sq[k] / static_cast<double>(counted) - mu * mu;
            spread->mean[k] = static_cast<float>(mu);
            spread->deviation[k] = var > 0.0 ? static_cast<float>(std::sqrt(var)) : 0.0f;
        }
    }
}

void CCollisionBpGrid::ChoosePartitionAxes() {
    const float ex = m_bounds.max.x - m_bounds.min.x;
    const float ez = m_bounds.max.z - m_bounds.min.z;
    m_majorAxis = ex >= ez ? 0 : 2;
    m_minorAxis = m_majorAxis == 0 ? 2 : 0;
    m_majorMin = AxisOf(m_bounds.min, m_majorAxis);
    m_majorMax = AxisOf(m_bounds.max, m_majorAxis);
    m_minorMin = AxisOf(m_bounds.min, m_minorAxis);
    m_minorMax = AxisOf(m_bounds.max, m_minorAxis);
    m_majorCellWidth = (m_majorMax - m_majorMin) / static_cast<float>(m_majorStripCount);
    m_minorCellWidth = (m_minorMax - m_minorMin) / static_cast<float>(m_minorStripCount);
}

void CCollisionBpGrid::MakeSweepBands(const S_AABB& changedBounds, const S_CHANGED_SPREAD& spread) {
    const float cx = changedBounds.max.x - changedBounds.min.x;
    const float cz = changedBounds.max.z - changedBounds.min.z;
    m_sweepAxis = cx >= cz ? 0 : 2;
    m_crossAxis = m_sweepAxis == 0 ? 2 : 0;
    m_changedBounds = changedBounds;
    static const float kMajorMult[3] = {0.32f, 0.67f, 1.15f};
    static const float kCrossMult = 0.67f;
    const int sa = static_cast<int>(m_sweepAxis);
    const int ca = static_cast<int>(m_crossAxis);
    MakeBands(AxisOf(changedBounds.min, sa), AxisOf(changedBounds.max, sa), spread.mean[sa],
              spread.deviation[sa], kMajorMult, 4, m_bandLow, m_bandHigh);
    // The cross axis has two bands per side with the single multiplier: build it by hand.
    const float cmin = AxisOf(changedBounds.min, ca);
    const float cmax = AxisOf(changedBounds.max, ca);
    const float mu = spread.mean[ca];
    const float s = spread.deviation[ca];
    if (cmin < mu && mu < cmax) {
        const float D = mu - cmin;
        const float U = cmax - mu;
        const float l = D > kCrossMult * s ? mu - kCrossMult * s : cmin + D * 0.5f;
        const float u = U > kCrossMult * s ? mu + kCrossMult * s : mu + U * 0.5f;
        const float b[5] = {cmin, l, mu, u, cmax};
        for (u32 k = 0; k < kGridCrossBandCount; ++k) {
            m_crossLow[k] = b[k];
            m_crossHigh[k] = b[k + 1];
        }
    } else {
        for (u32 k = 0; k < kGridCrossBandCount; ++k) {
            m_crossLow[k] = kFltMax;
            m_crossHigh[k] = -kFltMax;
        }
    }
}

void CCollisionBpGrid::RefreshStripBits(bool parallel) {
    const bool full = m_rebuild != 0;
    if (parallel) {
        RunCollisionParallelLoop(2, 2, false, [&](u64 which) { StripPass(static_cast<int>(which), full); });
    } else {
        StripPass(0, full);
        StripPass(1, full);
    }
}

void CCollisionBpGrid::SweepCells(ITaskGroup* group, bool parallel, const S_AABB* regions, u64 regionCount) {
    // The thread-team path files every object; the others look only at the strip candidates.
    FillBands(!(parallel && group == nullptr && m_cellScratch != nullptr));
    if (parallel && group != nullptr && m_cellScratch != nullptr) {
        SweepCellsInTasks(group, regions, regionCount);
    } else if (parallel && m_cellScratch != nullptr) {
        const u64 n = m_objectCount;
        RunCollisionParallelLoop(kGridCellCount, m_threadCount, false, [&](u64 c) {
            SweepCell(static_cast<u32>(c), m_cellScratch + c * m_capacity, n, regions, regionCount);
        });
    } else {
        SweepCellsSerially(regions, regionCount);
    }
}

void CCollisionBpGrid::SweepCellsInTasks(ITaskGroup* group, const S_AABB* regions, u64 regionCount) {
    m_scratchFreeCount = kGridScratchBuffers;
    for (u32 i = 0; i < kGridScratchBuffers; ++i) {
        m_scratchFree[i] = i;
    }
    struct CCellTask final : public CTask {
        CCollisionBpGrid* grid;
        u32 cell;
        const S_AABB* regions;
        u64 regionCount;
        void Run() override {
            // Wait for a free scratch buffer rather than lose the cell's pairs.
            u32 buffer = 0;
            for (;;) {
                SpinLockAcquireBits(&grid->m_scratchLock, 1);
                if (grid->m_scratchFreeCount != 0) {
                    buffer = grid->m_scratchFree[--grid->m_scratchFreeCount];
                    SpinLockReleaseBits(&grid->m_scratchLock, 1);
                    break;
                }
                SpinLockReleaseBits(&grid->m_scratchLock, 1);
                YieldThread();
            }
            grid->SweepCell(cell, grid->m_cellScratch + buffer * grid->m_scratchBufferSize,
                            grid->m_scratchBufferSize, regions, regionCount);
            SpinLockAcquireBits(&grid->m_scratchLock, 1);
            grid->m_scratchFree[grid->m_scratchFreeCount++] = buffer;
            SpinLockReleaseBits(&grid->m_scratchLock, 1);
        }
    };
    CCellTask tasks[kGridCellCount];
    group->Begin(kGridCellCount);
    for (u32 c = 0; c < kGridCellCount; ++c) {
        tasks[c].grid = this;
        tasks[c].cell = c;
        tasks[c].regions = regions;
        tasks[c].regionCount = regionCount;
        group->Submit(&tasks[c]);
    }
    group->WaitAll();
}

void CCollisionBpGrid::SweepCellsSerially(const S_AABB* regions, u64 regionCount) {
    const u64 n = m_objectCount;
    auto free = [this](S_GRID_SWEEP_ITEM* p) { m_scratchAllocator->Free(p); };
    std::unique_ptr<S_GRID_SWEEP_ITEM, decltype(free)> buffer(
        static_cast<S_GRID_SWEEP_ITEM*>(
            m_scratchAllocator->AllocateAligned(2 * n * sizeof(S_GRID_SWEEP_ITEM), 16, &kGridTag)),
        free);
    if (buffer == nullptr) {
        return;
    }
    for (u32 c = 0; c < kGridCellCount; ++c) {
        SweepCell(c, buffer.get(), 2 * n, regions, regionCount);
    }
}

void CCollisionBpGrid::ResetAfterUpdate(bool flag) {
    if (flag) {
        const u64 count = std::min(m_changedCount.load(std::memory_order_acquire), m_changedCapacity);
        for (u64 c = 0; c < count; ++c) {
            CCollisionObject* object = m_changed[c];
            if (object == nullptr) {
                continue;
            }
            if (object->m_worldIndex >= 0 && static_cast<u64>(object->m_worldIndex) < m_capacity) {
                m_boxes[object->m_worldIndex].boxChanged = 0;
            }
            object->SetChanged(0);
        }
    }
    m_changedCount.store(0, std::memory_order_release);
    m_freeSlotCount = 0;
    m_removedBounds = EmptyRemovedBounds();
}

void CCollisionBpGrid::Clear() {
    m_changedCount.store(0, std::memory_order_release);
    m_freeSlotCount = 0;
    m_removedBounds = EmptyRemovedBounds();
}

u64 CCollisionBpGrid::GetPairCount() const {
    u64 total = 0;
    for (const auto& list : m_cellPairs) {
        total += list.count;
    }
    return total;
}

void CCollisionBpGrid::CollectCandidates(float majorLow, float majorHigh, float minorLow, float minorHigh,
                                         u32* out, u32* scratch) const {
    const u64 words = WordsFor(m_objectCount);
    std::memset(out, 0, words * sizeof(u32));
    std::memset(scratch, 0, words * sizeof(u32));
    // The objects of every strip of one axis that the range [low, high] overlaps, into `bits`.
    auto gather = [words](const auto* strips, u64 count, float min, float width, float low, float high,
                          u32* bits) {
        for (u64 s = 0; s < count; ++s) {
            const float lo = min + static_cast<float>(s) * width;
            const float hi = min + static_cast<float>(s + 1) * width;
            if (lo < high && low < hi && strips[s].words != nullptr) {
                for (u64 w = 0; w < words; ++w) {
                    bits[w] |= strips[s].words[w];
                }
            }
        }
    };
    gather(m_majorStrips, m_majorStripCount, m_majorMin, m_majorCellWidth, majorLow, majorHigh, out);
    gather(m_minorStrips, m_minorStripCount, m_minorMin, m_minorCellWidth, minorLow, minorHigh, scratch);
    for (u64 w = 0; w < words; ++w) {
        out[w] &= scratch[w];
    }
    if (m_objectCount % 32 != 0 && words != 0) {
        out[words - 1] &= (1u << (m_objectCount % 32)) - 1u;
    }
}

u32* CCollisionBpGrid::QueryWords(void* scratch, u32 which) {
    if (scratch == nullptr) {
        return m_queryBits[which].words;
    }
    const u64 size = Round16(4 * WordsFor(m_objectCount));
    return reinterpret_cast<u32*>(static_cast<u8*>(scratch) + which * size);
}

template <typename TVisit>
void CCollisionBpGrid::ForEachCandidate(const S_AABB& range, void* scratch, TVisit visit) {
    if (m_objectCount == 0 || m_objectCount > m_objects->count) {
        return;
    }
    u32* bits = QueryWords(scratch, 0);
    u32* other = QueryWords(scratch, 1);
    if (bits == nullptr || other == nullptr) {
        return;
    }
    CollectCandidates(AxisOf(range.min, m_majorAxis), AxisOf(range.max, m_majorAxis),
                      AxisOf(range.min, m_minorAxis), AxisOf(range.max, m_minorAxis), bits, other);
    const u64 words = WordsFor(m_objectCount);
    for (u64 w = 0; w < words; ++w) {
        u32 word = bits[w];
        while (word != 0) {
            const u32 bit = static_cast<u32>(__builtin_ctz(word));
            word &= word - 1;
            if (!visit(w * 32 + bit)) {
                return;
            }
        }
    }
}

u64 CCollisionBpGrid::QueryOverlaps(S_COLLISION_OVERLAP_QUERY* query) {
    if (query->object == nullptr || query->results == nullptr || query->capacity == 0) {
        return 0;
    }
    S_AABB box;
    query->object->CalcAabb(&box);
    if (!AabbOverlap(box, m_bounds)) {
        return 0;
    }
    u64 found = 0;
    ForEachCandidate(box, query->scratchBits, [&](u64 i) {
        if (!StrictOverlap(m_boxes[i], box)) {
            return true;
        }
        CCollisionObject* candidate = m_objects->items[i];
        if (!PassesCollisionFilter(candidate, query->mask, query->maskMode, query->visitor)) {
            return true;
        }
        if (!TestObjectOverlap(candidate, query->object)) {
            return true;
        }
        query->results[found++] = candidate;
        return found < query->capacity;
    });
    return found;
}

bool CCollisionBpGrid::RayWalk(const S_VECTOR4& origin, const S_VECTOR4& direction, float maxDistance,
                               float grow, S_VECTOR4* start, float* length, u64* steps, float* reach) {
    const S_AABB bounds = GrowBox(m_bounds, grow);
    float t0 = 0.0f;
    float t1 = 0.0f;
    if (!RayBoxSpan(bounds, origin, direction, &t0, &t1)) {
        return false;
    }
    const bool inside = PointInBoxWithTolerance(bounds, origin);
    const S_VECTOR4 p =
        Vector4Add(WithW(origin, 0.0f), Vector4Scale(WithW(direction, 0.0f), inside || t0 < 0.0f ? t1 : t0));
    if (inside) {
        *start = WithW(origin, 0.0f);
        const float d = Vector3Length(Vector4Subtract(p, *start));
        *length = std::fmin(maxDistance, d);
        *reach = maxDistance;
    } else {
        *start = Vector4Subtract(p, WithW(direction, 0.0f));
        const float d = Vector3Length(Vector4Subtract(*start, origin));
        if (d > maxDistance) {
            return false;
        }
        *length = maxDistance - d;
        // Distances are measured from the start point, which lies d along the ray already.
        *reach = *length;
    }
    const float w = m_majorCellWidth;
    if ((w > -kCollisionZeroLength && w < kCollisionZeroLength) || std::isnan(*length)) {
        return false;
    }
    *steps = static_cast<u64>(std::ceil(*length / w));
    return true;
}

namespace {

// Box of a walk step: per-axis order of the two ends, degenerate axes widened.
S_AABB StepBox(const S_VECTOR4& a, const S_VECTOR4& b, float w) {
    S_AABB box;
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    float mx[3];
    float mn[3];
    for (int k = 0; k < 3; ++k) {
        mn[k] = std::fmin(pa[k], pb[k]);
        mx[k] = std::fmax(pa[k], pb[k]);
        if (mx[k] == mn[k]) {
            mx[k] = mn[k] + 0.001f * w;
        }
    }
    box.max = V4(mx[0], mx[1], mx[2]);
    box.min = V4(mn[0], mn[1], mn[2]);
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(mx[k]) || !std::isfinite(mn[k]) || mx[k] == 3.4028235e38f ||
            mn[k] == 3.4028235e38f) {
            box.max = V4(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
            box.min = box.max;
            break;
        }
    }
    return box;
}

} // namespace

CCollisionObject* CCollisionBpGrid::QueryRayNearest(S_COLLISION_RAY_QUERY* query) {
    S_VECTOR4 start{};
    float length = 0.0f;
    u64 steps = 0;
    const S_VECTOR4 dir = WithW(query->direction, 0.0f);
    float reach = 0.0f;
    if (!RayWalk(query->origin, dir, query->maxDistance, 0.0f, &start, &length, &steps, &reach)) {
        return nullptr;
    }
    const float w = m_majorCellWidth;
    const float maxSq = reach * reach;
    for (u64 i = 0; i < steps; ++i) {
        const S_VECTOR4 a = Vector4Add(start, Vector4Scale(dir, static_cast<float>(i) * w));
        const S_VECTOR4 b = Vector4Add(start, Vector4Scale(dir, static_cast<float>(i + 1) * w));
        const S_AABB stepBox = StepBox(a, b, w);
        const float stepEnd = static_cast<float>(i + 1) * w;
        const float limit = std::fmin(stepEnd * stepEnd, maxSq);
        float best = limit;
        CCollisionObject* kept = nullptr;
        S_VECTOR4 keptPoint{};
        S_VECTOR4 keptNormal{};
        ForEachCandidate(stepBox, query->scratchBits, [&](u64 c) {
            const S_GRID_BOX& rec = m_boxes[c];
            if (!StrictOverlap(rec, stepBox)) {
                return true;
            }
            const S_AABB box = ToAabb(rec);
            if (!PointInBoxWithTolerance(box, start)) {
                float t0 = 0.0f;
                float t1 = 0.0f;
                if (!RayBoxSpan(box, start, dir, &t0, &t1)) {
                    return true;
                }
                const float entry = t0 > 0.0f ? t0 : 0.0f;
                const float dirLen = Vector3Length(dir);
                const float e = entry * dirLen;
                if (e * e > best) {
                    return true;
                }
            }
            CCollisionObject* object = m_objects->items[c];
            if (!PassesCollisionFilter(object, query->mask, query->maskMode, query->visitor)) {
                return true;
            }
            S_COLLISION_RAY ray{WithW(start, 0.0f), dir};
            S_VECTOR4 point{};
            S_VECTOR4 normal{};
            if (!object->Raycast(&point, &normal, &ray, &query->option)) {
                return true;
            }
            const S_VECTOR4 d = Vector4Subtract(point, start);
            const float d2 = Vector3Dot(d, d);
            if (d2 <= limit && d2 < best) {
                best = d2;
                kept = object;
                keptPoint = point;
                keptNormal = normal;
            }
            return true;
        });
        if (kept != nullptr) {
            query->hitPoint = WithW(keptPoint, 0.0f);
            query->hitNormal = WithW(keptNormal, 0.0f);
            query->hitObject = kept;
            return kept;
        }
    }
    return nullptr;
}

void CCollisionBpGrid::QueryRayHits(S_COLLISION_RAY_HITS_QUERY* query) {
    query->count = 0;
    S_VECTOR4 start{};
    float length = 0.0f;
    u64 steps = 0;
    const S_VECTOR4 dir = WithW(query->direction, 0.0f);
    float reach = 0.0f;
    if (!RayWalk(query->origin, dir, query->maxDistance, 0.0f, &start, &length, &steps, &reach)) {
        return;
    }
    const float w = m_majorCellWidth;
    const float maxSq = reach * reach;
    // An object that spans several steps is reported once: the first step that accepts its hit keeps it.
    constexpr s32 kReportedLimit = 256;
    CCollisionObject* reported[kReportedLimit];
    s32 reportedCount = 0;
    auto alreadyReported = [&](CCollisionObject* object) {
        return ListHolds(reported, reportedCount, object);
    };
    for (u64 i = 0; i < steps && query->count < query->capacity; ++i) {
        const S_VECTOR4 a = Vector4Add(start, Vector4Scale(dir, static_cast<float>(i) * w));
        const S_VECTOR4 b = Vector4Add(start, Vector4Scale(dir, static_cast<float>(i + 1) * w));
        const S_AABB stepBox = StepBox(a, b, w);
        const float stepEnd = static_cast<float>(i + 1) * w;
        const float limit = std::fmin(stepEnd * stepEnd, maxSq);
        ForEachCandidate(stepBox, query->scratchBits, [&](u64 c) {
            if (query->count >= query->capacity) {
                return false;
            }
            const S_GRID_BOX& rec = m_boxes[c];
            if (!StrictOverlap(rec, stepBox)) {
                return true;
            }
            const S_AABB box = ToAabb(rec);
            if (!RayCanEnter(box, start, dir)) {
                return true;
            }
            CCollisionObject* object = m_objects->items[c];
            if (alreadyReported(object) ||
                !PassesCollisionFilter(object, query->mask, query->maskMode, query->visitor)) {
                return true;
            }
            S_COLLISION_RAY ray{WithW(start, 0.0f), dir};
            S_VECTOR4 point{};
            S_VECTOR4 normal{};
            if (!object->Raycast(&point, &normal, &ray, &query->option)) {
                return true;
            }
            const S_VECTOR4 d = Vector4Subtract(point, start);
            if (Vector3Dot(d, d) > limit) {
                return true;
            }
            if (reportedCount < kReportedLimit) {
                reported[reportedCount++] = object;
            }
            const s32 slot = query->count++;
            if (query->objects != nullptr) {
                query->objects[slot] = object;
            }
            if (query->points != nullptr) {
                query->points[slot] = WithW(point, 1.0f);
            }
            if (query->normals != nullptr) {
                query->normals[slot] = WithW(normal, 0.0f);
            }
            return query->count < query->capacity;
        });
    }
}

void CCollisionBpGrid::QuerySphereCast(S_COLLISION_SPHERE_CAST_QUERY* query) {
    query->count = 0;
    const float r = query->radius;
    S_VECTOR4 start{};
    float length = 0.0f;
    u64 steps = 0;
    const S_VECTOR4 dir = WithW(query->direction, 0.0f);
    // The centre line is clipped against the bounds grown by the radius, which also gives the start point of
    // a line that passes beside the bounds within the radius.
    float reach = 0.0f;
    if (!RayWalk(query->centre, dir, query->maxDistance, r, &start, &length, &steps, &reach)) {
        return;
    }
    const float w = m_majorCellWidth;
    constexpr u32 kSeenLimit = 256;
    CCollisionObject* seen[kSeenLimit];
    u32 seenCount = 0;
    auto alreadyHit = [&](CCollisionObject* object) {
        return query->objects != nullptr ? ListHolds(query->objects, query->count, object)
                                         : ListHolds(seen, seenCount, object);
    };

    for (u64 i = 0; i < steps && query->count < query->capacity; ++i) {
        const S_VECTOR4 a = Vector4Add(start, Vector4Scale(dir, static_cast<float>(i) * w - 1.4142135f * r));
        const S_VECTOR4 b =
            Vector4Add(start, Vector4Scale(dir, static_cast<float>(i + 1) * w + 1.4142135f * r));
        const S_AABB stepBox = StepBox(a, b, w);
        const S_AABB range = GrowBox(stepBox, r);
        ForEachCandidate(range, query->scratchBits, [&](u64 c) {
            if (query->count >= query->capacity) {
                return false;
            }
            const S_AABB grown = GrowBox(ToAabb(m_boxes[c]), r);
            if (!AabbOverlapStrict(grown, stepBox)) {
                return true;
            }
            if (!RayCanEnter(grown, start, dir)) {
                return true;
            }
            CCollisionObject* object = m_objects->items[c];
            if (alreadyHit(object) ||
                !PassesCollisionFilter(object, query->mask, query->maskMode, query->visitor)) {
                return true;
            }
            const CollisionShapeKind kind = object->GetShapeKind();
            if (kind == kShapeTriangleMesh) {
                return true;
            }
            if (kind == kShapeHeightfield) {
                const s32 room = query->multiHitHeightfield != 0 ? query->capacity - query->count : 1;
                if (room <= 0) {
                    return true;
                }
                float t = 0.0f;
                const s32 hits = SweepSphereAgainstHeightfield(
                    &query->centre, r, query->maxDistance, nullptr,
                    query->points != nullptr ? query->points + query->count : nullptr, &t,
                    &object->Shape().heightfield, &dir,
                    query->normals != nullptr ? query->normals + query->count : nullptr, room);
                if (hits > 0 && !(t > query->maxDistance)) {
                    for (s32 h = 0; h < hits; ++h) {
                        if (query->objects != nullptr) {
                            query->objects[query->count] = object;
                        }
                        ++query->count;
                    }
                    if (seenCount < kSeenLimit) {
                        seen[seenCount++] = object;
                    }
                }
                return query->count < query->capacity;
            }
            S_VECTOR4 spherePoint{};
            S_VECTOR4 shapePoint{};
            S_VECTOR4 normal{};
            float t = 0.0f;
            if (!SweepSphereAgainstObject(&query->centre, r, query->maxDistance, &spherePoint, &shapePoint,
                                          &t, object, &dir, &normal)) {
                return true;
            }
            const s32 slot = query->count++;
            if (query->objects != nullptr) {
                query->objects[slot] = object;
            }
            if (query->points != nullptr) {
                query->points[slot] = WithW(shapePoint, 1.0f);
            }
            if (query->normals != nullptr) {
                query->normals[slot] = WithW(normal, 0.0f);
            }
            if (seenCount < kSeenLimit) {
                seen[seenCount++] = object;
            }
            return query->count < query->capacity;
        });
    }
}

} // namespace qhgl
