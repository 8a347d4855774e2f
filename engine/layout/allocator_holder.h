// The layout library's allocation front: counted holders of the allocators that serve growable storage,
// the binding each storage user carries (preferred holder and holder of the present block), and the
// library-wide fallback a block moves into while its preferred allocator has no room.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

namespace qhgl::scl {

// Allocations of the layout library carry this tag.
inline constexpr u32 kLayoutAllocationTag = 40;

// A counted reference to an allocator. The holder lives in memory of its owner allocator and gives it back
// there when its last count goes; its target allocator serves the blocks of everyone bound to it.
class CAllocatorHolder : public CResource {
public:
    // A holder zero-filled from the owner with count 1; null when the owner cannot allocate.
    static CAllocatorHolder* Create(IMemoryAllocator* owner, IMemoryAllocator* target);
    // A holder whose target is a private heap of size bytes (rounded up to 16) in the same allocation as
    // the holder; null when the owner cannot allocate or the total does not fit in 32 bits. Every block
    // served by the heap must be freed before its last count goes.
    static CAllocatorHolder* CreateWithHeap(IMemoryAllocator* owner, u32 size);
    // Constructs a holder in the given memory with count 0 (its DeleteThis frees that memory to owner).
    static CAllocatorHolder* Construct(void* memory, IMemoryAllocator* owner, IMemoryAllocator* target);

    ~CAllocatorHolder() override;
    // Runs the destructor and gives the holder's memory to the owner allocator.
    void DeleteThis() override;

    IMemoryAllocator* GetOwner() const { return m_owner; }
    IMemoryAllocator* GetAllocator() const { return m_target; }
    // True when the target reports a free block larger than bytes.
    bool CanProvide(u64 bytes) const { return m_target && m_target->GetLargestFreeBlock() > bytes; }

protected:
    CAllocatorHolder(IMemoryAllocator* owner, IMemoryAllocator* target) : m_owner(owner), m_target(target) {}

private:
    IMemoryAllocator* m_owner;
    IMemoryAllocator* m_target;
};

// What a storage user carries: the holder it prefers (one count held) and the holder whose target holds
// its present block (not counted; the fallback's while the block lives there).
class CAllocatorBinding {
public:
    // Both references null; no count is taken or given.
    void Clear() {
        m_primary = nullptr;
        m_current = nullptr;
    }
    // Both references copied; the primary gains one count.
    void CopyFrom(const CAllocatorBinding& source);
    // Drops the old primary, takes a count on the holder and makes it primary and current.
    void Bind(CAllocatorHolder* holder);
    // Drops the primary and sets it null; current is left as it is. Users call it last, after their block
    // went.
    void ReleasePrimary();
    // Gives a block to the current holder's target; a null block is ignored.
    void Free(void* block);
    // The block grown or shrunk to size, moved into the fallback when the preferred allocator cannot
    // serve it and back as soon as it can; a fresh block (null in) is zero-filled. Null on failure, with
    // the old block still valid and the binding unchanged.
    void* Reallocate(void* block, u64 size);

    CAllocatorHolder* GetPrimary() const { return m_primary; }
    CAllocatorHolder* GetCurrent() const { return m_current; }

private:
    CAllocatorHolder* m_primary = nullptr;
    CAllocatorHolder* m_current = nullptr;
};

// The library-wide fallback: the old holder loses its count, the new one (null removes it) gains one.
void SetFallbackAllocator(CAllocatorHolder* holder);
CAllocatorHolder* GetFallbackAllocator();

} // namespace qhgl::scl
