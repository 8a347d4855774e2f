// Collision visualizer: colour table, display flags and the release of its tables.
#include "engine/physics/collision_kinds/collision_visualizer.h"

#include <thread>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/physics/collision_kinds/collision_debug_mesh.h"

namespace wexo::impl_qhgl {

namespace {

const std::uint32_t kShapeColours[qhgl::kShapeKindCount] = {
    0x8000ffffu, 0x80ff00ffu, 0x80ffff00u, 0x80ffffffu, 0x808080ffu, 0x8000ff00u, 0x80ff0000u, 0x800000ffu};

void ReadLock(std::atomic<std::uint32_t>& word) {
    for (;;) {
        const std::uint32_t previous = word.fetch_add(1, std::memory_order_acquire);
        if (static_cast<std::int32_t>(previous) >= 0) {
            return;
        }
        word.fetch_sub(1, std::memory_order_relaxed);
        std::this_thread::yield();
    }
}
void ReadUnlock(std::atomic<std::uint32_t>& word) {
    word.fetch_sub(1, std::memory_order_release);
}
void WriteLock(std::atomic<std::uint32_t>& word) {
    std::uint32_t expected = 0;
    while (!word.compare_exchange_weak(expected, 0x80000000u, std::memory_order_acquire)) {
        expected = 0;
        std::this_thread::yield();
    }
}
void WriteUnlock(std::atomic<std::uint32_t>& word) {
    word.store(0, std::memory_order_release);
}

// Empties and frees the holder's map, then the holder.
void FreeHolder(S_TREE_MAP_HOLDER* holder, CEngine* engine) {
    WriteLock(holder->lock);
    if (holder->map != nullptr) {
        qhgl::IMemoryAllocator* allocator = holder->map->m_allocator;
        holder->map->Clear();
        holder->map->~COrderedTreeMap();
        if (allocator != nullptr) {
            allocator->Free(holder->map);
        } else {
            engine->GetObjectAllocator()->Free(holder->map);
        }
        holder->map = nullptr;
    }
    WriteUnlock(holder->lock);
    holder->~S_TREE_MAP_HOLDER();
    engine->GetObjectAllocator()->Free(holder);
}

} // namespace

void CDefaultCollisionColorTable::GetColor(std::uint32_t* out, const qhgl::CCollisionObject* object) const {
    const std::uint32_t kind = object != nullptr ? object->GetShapeKind() : 0xFFu;
    *out = kind < qhgl::kShapeKindCount ? kShapeColours[kind] : 0x80000000u;
}

std::uint32_t CCollisionVisualizerObject::SetDisplayFlags(std::uint32_t mask, bool on) {
    const std::uint32_t old = m_displayFlags;
    if (on) {
        m_displayFlags |= mask;
        return m_displayFlags;
    }
    m_displayFlags &= ~mask;
    return old;
}

bool CCollisionVisualizerObject::GetLocalBounds(CEngine*, qhgl::S_VECTOR4* min, qhgl::S_VECTOR4* max) {
    *min = qhgl::S_VECTOR4{-0.5f * m_scale.x, -0.5f * m_scale.y, -0.5f * m_scale.z, 1.0f};
    *max = qhgl::S_VECTOR4{0.5f * m_scale.x, 0.5f * m_scale.y, 0.5f * m_scale.z, 1.0f};
    return true;
}

void CCollisionVisualizerObject::ReleaseHeld(CWorkerContext* context, CEngine* engine) {
    if (m_displaysets != nullptr) {
        S_TREE_MAP_HOLDER* holder = m_displaysets;
        std::vector<std::uint64_t> keys;
        ReadLock(holder->lock);
        if (holder->map != nullptr) {
            keys.resize(holder->map->m_size);
            keys.resize(holder->map->CollectKeys(keys.data(), static_cast<std::uint32_t>(keys.size())));
        }
        ReadUnlock(holder->lock);
        for (const std::uint64_t key : keys) {
            ReadLock(holder->lock);
            S_TREE_MAP_ENTRY* entry = holder->map->Find(key);
            CObject* object = entry != nullptr ? reinterpret_cast<CObject*>(entry->value) : nullptr;
            ReadUnlock(holder->lock);
            DropObject(object, context, engine);
            WriteLock(holder->lock);
            holder->map->Erase(key);
            WriteUnlock(holder->lock);
        }
        FreeHolder(holder, engine);
        m_displaysets = nullptr;
    }
    if (m_collisionObjects != nullptr) {
        S_TREE_MAP_HOLDER* holder = m_collisionObjects;
        std::vector<std::uint64_t> values;
        ReadLock(holder->lock);
        if (holder->map != nullptr) {
            std::vector<std::uint64_t> keys(holder->map->m_size);
            keys.resize(holder->map->CollectKeys(keys.data(), static_cast<std::uint32_t>(keys.size())));
            for (const std::uint64_t key : keys) {
                values.push_back(holder->map->Find(key)->value);
            }
        }
        ReadUnlock(holder->lock);
        for (const std::uint64_t value : values) {
            WriteLock(holder->lock);
            holder->map->Erase(value);
            WriteUnlock(holder->lock);
            if (value != 0) {
                reinterpret_cast<qhgl::CCollisionObject*>(value)->Release();
            }
        }
        FreeHolder(holder, engine);
        m_collisionObjects = nullptr;
    }
    for (std::uint32_t i = 0; i < m_engineReferenceCount && m_engineReferences != nullptr; ++i) {
        if (m_engineReferences[i] != nullptr) {
            m_engineReferences[i]->Release();
            m_engineReferences[i] = nullptr;
        }
    }
    DropObject(m_heldObject, context, engine);
    m_heldObject = nullptr;
}

} // namespace wexo::impl_qhgl
