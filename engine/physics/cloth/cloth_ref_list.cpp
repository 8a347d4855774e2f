// The counted reference list of the cloth layer.
#include "engine/physics/cloth/cloth_ref_list.h"

#include <cstring>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/system.h"

namespace qhgl {

namespace {
constexpr u32 kClothAllocationCategory = 8;
// A list built in place starts from this many slots on its first Add.
constexpr u32 kFirstGrowthSlots = 4;
} // namespace

CResource** CClothRefList::AllocateSlots(IMemoryAllocator* allocator, u32 slots) {
    const AllocationTag tag(kClothAllocationCategory);
    const u64 bytes = (static_cast<u64>(slots) * sizeof(CResource*) + 15u) & ~u64{15};
    return static_cast<CResource**>(allocator->AllocateCleared(bytes, &tag));
}

void CClothRefList::ReleaseItem(CResource* item) {
    if (item != nullptr) {
        item->Release();
    }
}

CClothRefList* CClothRefList::Create(u32 capacity, IMemoryAllocator* allocator) {
    allocator = ResolveAllocator(allocator);
    if (allocator == nullptr) {
        return nullptr;
    }
    const AllocationTag tag(kClothAllocationCategory);
    void* block = allocator->AllocateAlignedCleared(sizeof(CClothRefList), alignof(CClothRefList), &tag);
    if (block == nullptr) {
        return nullptr;
    }
    auto* list = new (block) CClothRefList(allocator);
    list->m_ownsBlock = true;
    list->SetReferenceCount(1);
    list->m_capacity = capacity;
    if (capacity > 0) {
        list->m_items = AllocateSlots(allocator, capacity);
        if (list->m_items == nullptr) {
            list->DeleteThis();
            return nullptr;
        }
    }
    return list;
}

CClothRefList::~CClothRefList() {
    m_count = 0;
    m_capacity = 0;
    m_items = nullptr;
}

bool CClothRefList::Add(CResource* item) {
    if (item == nullptr) {
        return false;
    }
    if (m_count >= m_capacity) {
        const u32 grown = m_capacity == 0 ? kFirstGrowthSlots : m_capacity * 2;
        if (grown <= m_capacity) {
            return false;
        }
        CResource** slots = AllocateSlots(m_allocator, grown);
        if (slots == nullptr) {
            return false;
        }
        if (m_count > 0) {
            std::memcpy(slots, m_items, m_count * sizeof(CResource*));
        }
        m_allocator->Free(m_items);
        m_items = slots;
        m_capacity = grown;
    }
    item->AddReference();
    m_items[m_count++] = item;
    return true;
}

bool CClothRefList::Remove(CResource* item) {
    if (m_items == nullptr) {
        return false;
    }
    // Every occurrence goes: after a removal the same index is looked at again, since the next entry moved
    // into it.
    bool removed = false;
    u32 i = 0;
    while (i < m_count) {
        if (m_items[i] != item) {
            ++i;
            continue;
        }
        ReleaseItem(m_items[i]);
        for (u32 j = i + 1; j < m_count; ++j) {
            m_items[j - 1] = m_items[j];
        }
        m_items[m_count - 1] = nullptr;
        --m_count;
        removed = true;
    }
    return removed;
}

void CClothRefList::Clear() {
    if (m_items == nullptr) {
        return;
    }
    // Slots are emptied before the releases run, so a final release that reaches back here sees no
    // half-released item.
    const u32 count = m_count;
    m_count = 0;
    for (u32 i = 0; i < count; ++i) {
        CResource* item = m_items[i];
        m_items[i] = nullptr;
        ReleaseItem(item);
    }
}

void CClothRefList::DeleteThis() {
    Clear();
    IMemoryAllocator* allocator = m_allocator;
    const bool ownsBlock = m_ownsBlock;
    if (allocator != nullptr) {
        allocator->Free(m_items);
    }
    m_items = nullptr;
    this->~CClothRefList();
    if (allocator != nullptr && ownsBlock) {
        allocator->Free(this);
    }
}

} // namespace qhgl
