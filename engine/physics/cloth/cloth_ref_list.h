// A counted list of counted references to engine resources, kept in insertion order; shared by the cloth
// controllers of one model object as the collision objects they test their nodes against.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;

class CClothRefList final : public CResource {
public:
    // A list of `capacity` slots on a block of `allocator` (null: the engine's default allocator), holding
    // one reference for its creator. Null when either allocation fails or there is no allocator.
    static CClothRefList* Create(u32 capacity, IMemoryAllocator* allocator);

    // A list built in place on the caller's memory: no references, no slots. It grows to four slots on its
    // first Add, since doubling nothing gives nothing.
    explicit CClothRefList(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    ~CClothRefList() override;

    // Takes a reference on `item` and appends it (duplicates are kept). False for a null item or when the
    // slot array cannot grow; then nothing changed.
    bool Add(CResource* item);
    // Drops every slot holding `item`, keeping the order of the rest. False when nothing was removed.
    bool Remove(CResource* item);
    // Releases every item; the slot array stays.
    void Clear();

    u32 GetCount() const { return m_count; }
    u32 GetCapacity() const { return m_capacity; }
    CResource* const* GetItems() const { return m_items; }

    // The final release: every item is released, the slot array (and a created list's own block) go back to
    // the allocator.
    void DeleteThis() override;

private:
    static CResource** AllocateSlots(IMemoryAllocator* allocator, u32 slots);
    static void ReleaseItem(CResource* item);

    IMemoryAllocator* m_allocator = nullptr;
    u32 m_count = 0;
    u32 m_capacity = 0;
    CResource** m_items = nullptr;
    // Set by Create: the final release then returns the list's own block too; a list built in place on the
    // caller's memory leaves it to the caller.
    bool m_ownsBlock = false;
};

} // namespace qhgl
