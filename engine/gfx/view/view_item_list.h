// Per-view item lists and the pools a frame context hands them out from: CPU staging arrays appended to by
// the registrations of a frame, recycled all at once when the context is reset.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
}
namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kItemListPoolCount = 17;
inline constexpr std::uint32_t kMaxItemArrays = 4;
// GPU buffers of one list: the culled box lists carry up to seven (the ocean-ripple boxes).
inline constexpr std::uint32_t kMaxListBuffers = 7;

// The pools of a frame context, in context order.
enum E_ITEM_LIST_POOL : std::uint32_t {
    POOL_POINT_LIGHTS,
    POOL_SPOT_LIGHTS,
    POOL_DECALS,
    POOL_REFRACTION_DECALS,
    POOL_LOCAL_AMBIENT_SPECULAR,
    POOL_DOUBLE_GRID,
    POOL_GRASS_COLLIDERS,
    POOL_POINT_WINDS,
    POOL_SPOT_WINDS,
    POOL_AREA_WINDS,
    POOL_PROJECTION_MAPS,
    POOL_TREE_WINDS,
    POOL_DISTANCE_FIELDS,
    POOL_GRASS_BODIES,
    POOL_GRASS_SPHERES,
    POOL_POLYGON_LIGHTS,
    POOL_LINEAR_LIGHTS,
};

// One append cursor: base, used bytes, capacity bytes (0 when the array is missing).
struct S_ITEM_CURSOR {
    std::uint8_t* base;
    std::uint64_t used;
    std::uint64_t capacity;
};

class CViewItemList {
public:
    CViewItemList* m_next = nullptr;
    S_ITEM_CURSOR m_cursors[kMaxItemArrays] = {};
    std::uint32_t m_lock = 0;
    std::uint32_t m_arrayCount = 0;
    std::uint32_t m_itemSizes[kMaxItemArrays] = {};
    std::uint64_t m_arrayBytes[kMaxItemArrays] = {};
    std::uint8_t m_mode = 0;
    std::uint32_t m_counter = 0;
    // The GPU copies of the arrays (the renderer device's; null while none was made) and, for the light
    // lists, the number of lights the last upload stored for the culling passes.
    qhgl::CGPUBuffer* m_gpuBuffers[kMaxListBuffers] = {};
    std::uint32_t m_gpuItemCount = 0;

    // Reopens every cursor at its array's start, under the list lock.
    void ResetCursors();
    // Reserves one run of n items in every array under the lock; true only when every array had room (then
    // items[i] is the address in array i). An array without room keeps its used count.
    bool ReserveAll(std::uint32_t n, std::uint8_t** items);
    // The one-array form.
    bool Reserve(std::uint32_t n, std::uint8_t** item);
    // n items in each array whose bit is set in `arrays`; true only when each of them had room (then
    // items[i] is the address in array i); the others keep their counts.
    bool ReserveArrays(std::uint32_t n, std::uint32_t arrays, std::uint8_t** items);
    // Items appended to array 0 so far.
    std::uint32_t GetItemCount() const;
};

// The element layout of one pool kind: the CPU arrays of a list (bytes per element each).
struct S_ITEM_LIST_LAYOUT {
    std::uint32_t arrayCount;
    std::uint32_t itemSizes[kMaxItemArrays];
};
// The layout of pool `pool` (render mode 1 widens the third array of the decal lists).
S_ITEM_LIST_LAYOUT GetItemListLayout(std::uint32_t pool, bool renderModeOne);

class CViewItemListPool {
public:
    std::uint32_t m_lock = 0;
    std::uint32_t m_kind = 0;
    std::uint32_t m_capacity = 0;
    // Second capacity of the grass-body pool (capsule items); grid of the clustered kinds.
    std::uint32_t m_secondCapacity = 0;
    std::uint32_t m_grid[3] = {0, 0, 0};
    CViewItemList* m_all = nullptr;
    CViewItemList* m_nextFree = nullptr;

    // A list ready for this frame (cursors reset), or null when the capacity is 0 or creation failed.
    CViewItemList* Acquire(CEngine* engine, bool renderModeOne = false);
    // Every list becomes free again.
    void RecycleAll();
    // Destroys every list and stores the new capacity and grid.
    void SetCapacity(CEngine* engine, std::uint32_t capacity, std::uint32_t secondCapacity = 0,
                     const std::uint32_t* grid = nullptr);
    void ReleaseLists(CEngine* engine) { SetCapacity(engine, m_capacity, m_secondCapacity, m_grid); }
    void SetPoolParameters(CEngine* engine, std::uint32_t capacity, std::uint32_t secondCapacity = 0,
                           const std::uint32_t* grid = nullptr) {
        SetCapacity(engine, capacity, secondCapacity, grid);
    }
    // Reopens every list's arrays at their start (the lists stay where they are in the chain).
    void ResetPoolWindows();
    // Lists created so far (for tests and statistics).
    std::uint32_t GetListCount() const;
};

// Clears a list's windows, drops its GPU buffers and frees its CPU windows and the list.
void ReleasePoolRecord(CEngine* engine, CViewItemList* list);
// Writes every list's filled entries into its GPU buffers, stores the entry count and empties the windows;
// answers the lists that wrote a buffer.
std::uint32_t CommitPool(CViewItemListPool& pool);

} // namespace wexo::impl_qhgl
