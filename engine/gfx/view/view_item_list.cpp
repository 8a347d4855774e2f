// Item lists and their pools.
#include "engine/gfx/view/view_item_list.h"

#include <algorithm>
#include <cstring>

#include "engine/core/allocator.h"
#include "engine/core/spin_lock.h"
#include "engine/framework/engine.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/view_kind_support.h"

namespace wexo::impl_qhgl {

namespace {

class CPoolLock {
public:
    explicit CPoolLock(std::uint32_t* word) : m_word(word) { qhgl::SpinLockAcquireBits(m_word, 1); }
    ~CPoolLock() { qhgl::SpinLockReleaseBits(m_word, 1); }
    CPoolLock(const CPoolLock&) = delete;
    CPoolLock& operator=(const CPoolLock&) = delete;

private:
    std::uint32_t* m_word;
};

} // namespace

void ReleasePoolRecord(CEngine* engine, CViewItemList* list) {
    {
        CPoolLock lock(&list->m_lock);
        for (S_ITEM_CURSOR& cursor : list->m_cursors) {
            cursor.used = 0;
        }
    }
    for (qhgl::CGPUBuffer*& buffer : list->m_gpuBuffers) {
        if (buffer != nullptr) {
            buffer->Release();
            buffer = nullptr;
        }
    }
    qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
    for (std::uint32_t i = 0; i < list->m_arrayCount; ++i) {
        if (list->m_cursors[i].base != nullptr) {
            allocator->Free(list->m_cursors[i].base);
        }
    }
    list->~CViewItemList();
    allocator->Free(list);
}

std::uint32_t CommitPool(CViewItemListPool& pool) {
    CPoolLock lock(&pool.m_lock);
    std::uint32_t committed = 0;
    for (CViewItemList* list = pool.m_all; list != nullptr; list = list->m_next) {
        bool wrote = false;
        for (std::uint32_t i = 0; i < list->m_arrayCount && i < kMaxListBuffers; ++i) {
            qhgl::CGPUBuffer* buffer = list->m_gpuBuffers[i];
            const S_ITEM_CURSOR& cursor = list->m_cursors[i];
            if (buffer == nullptr || cursor.base == nullptr) {
                continue;
            }
            void* mapped = nullptr;
            const std::uint32_t size = buffer->Lock(&mapped, qhgl::BUFFER_LOCK_WRITE_DISCARD);
            if (mapped == nullptr) {
                continue;
            }
            // Whole entries only: a buffer smaller than the window keeps the entries that fit.
            const std::uint64_t entry = list->m_itemSizes[i] != 0 ? list->m_itemSizes[i] : 1u;
            const std::uint64_t bytes = std::min<std::uint64_t>(cursor.used, size) / entry * entry;
            std::memcpy(mapped, cursor.base, static_cast<std::size_t>(bytes));
            buffer->Unlock();
            wrote = true;
        }
        list->m_gpuItemCount = list->GetItemCount();
        list->ResetCursors();
        committed += wrote ? 1u : 0u;
    }
    return committed;
}

S_ITEM_LIST_LAYOUT GetItemListLayout(std::uint32_t pool, bool renderModeOne) {
    switch (pool) {
    case POOL_POINT_LIGHTS:
        return {4, {16, 48, 3, 8}};
    case POOL_SPOT_LIGHTS:
        return {4, {16, 80, 3, 8}};
    case POOL_DECALS:
    case POOL_REFRACTION_DECALS:
        return {4, {48, 2, renderModeOne ? 128u : 112u, 64}};
    case POOL_LOCAL_AMBIENT_SPECULAR:
        return {3, {48, 4, 4, 0}};
    case POOL_DOUBLE_GRID:
        return {3, {48, 1, 24, 0}};
    case POOL_GRASS_COLLIDERS:
        return {1, {20, 0, 0, 0}};
    case POOL_POINT_WINDS:
        return {1, {48, 0, 0, 0}};
    case POOL_SPOT_WINDS:
        return {1, {76, 0, 0, 0}};
    case POOL_AREA_WINDS:
        return {1, {92, 0, 0, 0}};
    case POOL_PROJECTION_MAPS:
        return {1, {48, 0, 0, 0}};
    case POOL_TREE_WINDS:
        return {3, {16, 1, 4, 0}};
    case POOL_DISTANCE_FIELDS:
        return {3, {80, 48, 80, 0}};
    case POOL_GRASS_BODIES:
        // Spheres of 16 bytes (the entry capacity) and capsules of 48 bytes (the item capacity).
        return {2, {16, 48, 0, 0}};
    case POOL_GRASS_SPHERES:
        return {2, {16, 16, 0, 0}};
    case POOL_POLYGON_LIGHTS:
        return {1, {60, 0, 0, 0}};
    case POOL_LINEAR_LIGHTS:
        return {1, {64, 0, 0, 0}};
    default:
        return {0, {0, 0, 0, 0}};
    }
}

void CViewItemList::ResetCursors() {
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    for (std::uint32_t i = 0; i < m_arrayCount; ++i) {
        m_cursors[i].used = 0;
        m_cursors[i].capacity = m_cursors[i].base != nullptr ? m_arrayBytes[i] : 0;
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
}

bool CViewItemList::ReserveAll(std::uint32_t n, std::uint8_t** items) {
    return ReserveArrays(n, (1u << m_arrayCount) - 1u, items) && m_arrayCount > 0;
}

bool CViewItemList::ReserveArrays(std::uint32_t n, std::uint32_t arrays, std::uint8_t** items) {
    bool all = true;
    qhgl::SpinLockAcquireBits(&m_lock, 1);
    for (std::uint32_t i = 0; i < m_arrayCount; ++i) {
        if (((arrays >> i) & 1u) == 0) {
            continue;
        }
        S_ITEM_CURSOR& cursor = m_cursors[i];
        const std::uint64_t bytes = static_cast<std::uint64_t>(n) * m_itemSizes[i];
        if (cursor.base != nullptr && cursor.used + bytes <= cursor.capacity) {
            items[i] = cursor.base + cursor.used;
            cursor.used += bytes;
        } else {
            items[i] = nullptr;
            all = false;
        }
    }
    qhgl::SpinLockReleaseBits(&m_lock, 1);
    return all;
}

bool CViewItemList::Reserve(std::uint32_t n, std::uint8_t** item) {
    std::uint8_t* items[kMaxItemArrays] = {};
    const bool ok = ReserveAll(n, items);
    *item = items[0];
    return ok;
}

std::uint32_t CViewItemList::GetItemCount() const {
    if (m_arrayCount == 0 || m_itemSizes[0] == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(m_cursors[0].used / m_itemSizes[0]);
}

CViewItemList* CViewItemListPool::Acquire(CEngine* engine, bool renderModeOne) {
    CViewItemList* list = nullptr;
    {
        CPoolLock lock(&m_lock);
        if (m_nextFree != nullptr) {
            list = m_nextFree;
            m_nextFree = list->m_next;
        } else if (m_capacity != 0) {
            qhgl::IMemoryAllocator* allocator = engine->GetObjectAllocator();
            void* storage = allocator->AllocateCleared(sizeof(CViewItemList), &kViewAllocationTag);
            if (storage == nullptr) {
                return nullptr;
            }
            list = new (storage) CViewItemList();
            const S_ITEM_LIST_LAYOUT layout = GetItemListLayout(m_kind, renderModeOne);
            list->m_arrayCount = layout.arrayCount;
            list->m_mode = renderModeOne ? 1 : 0;
            bool complete = true;
            for (std::uint32_t i = 0; i < layout.arrayCount; ++i) {
                // The capsule arrays of the grass-body lists count the second capacity.
                const std::uint32_t count =
                    (m_kind == POOL_GRASS_BODIES && i >= 1) ? m_secondCapacity : m_capacity;
                list->m_itemSizes[i] = layout.itemSizes[i];
                list->m_arrayBytes[i] = static_cast<std::uint64_t>(count) * layout.itemSizes[i];
                if (list->m_arrayBytes[i] != 0) {
                    list->m_cursors[i].base = static_cast<std::uint8_t*>(
                        allocator->Allocate(list->m_arrayBytes[i], &kViewAllocationTag));
                    complete = complete && list->m_cursors[i].base != nullptr;
                }
            }
            if (!complete) {
                ReleasePoolRecord(engine, list);
                return nullptr;
            }
            // A new list goes to the head; the free run (null here) still ends the chain.
            list->m_next = m_all;
            m_all = list;
        }
    }
    if (list != nullptr) {
        list->ResetCursors();
    }
    return list;
}

void CViewItemListPool::RecycleAll() {
    CPoolLock lock(&m_lock);
    m_nextFree = m_all;
}

void CViewItemListPool::SetCapacity(CEngine* engine, std::uint32_t capacity, std::uint32_t secondCapacity,
                                    const std::uint32_t* grid) {
    CPoolLock lock(&m_lock);
    CViewItemList* list = m_all;
    while (list != nullptr) {
        CViewItemList* next = list->m_next;
        ReleasePoolRecord(engine, list);
        list = next;
    }
    m_all = nullptr;
    m_nextFree = nullptr;
    m_capacity = capacity;
    m_secondCapacity = secondCapacity;
    if (grid != nullptr && grid != m_grid) {
        m_grid[0] = grid[0];
        m_grid[1] = grid[1];
        m_grid[2] = grid[2];
    }
}

void CViewItemListPool::ResetPoolWindows() {
    CPoolLock lock(&m_lock);
    for (CViewItemList* list = m_all; list != nullptr; list = list->m_next) {
        list->ResetCursors();
    }
}

std::uint32_t CViewItemListPool::GetListCount() const {
    std::uint32_t count = 0;
    for (const CViewItemList* list = m_all; list != nullptr; list = list->m_next) {
        ++count;
    }
    return count;
}

} // namespace wexo::impl_qhgl
