// Layout arenas and allocation contexts: one zero-filled block per layout handed out front to back and
// never reused piece by piece, counted by its pieces, and the context that routes a layout's requests to
// its arena while the arena has room and to a general allocator after that.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

namespace qhgl::scl {

// One allocation holds the arena object (a head of 64 bytes rounded up to the alignment) and its data
// area. The creator holds one count, every piece handed out one more; the block goes back to its owner
// allocator with the last count.
class CArenaBlock : public CResource {
public:
    // An arena of size data bytes (rounded up to the alignment) with count 1; null when the alignment is
    // not a power of two or the owner cannot allocate.
    static CArenaBlock* Create(IMemoryAllocator* owner, u32 size, u32 alignment);
    // An arena header in given memory (count 0) over a caller-provided data area; its DeleteThis frees
    // the header's memory to owner.
    static CArenaBlock* Construct(void* memory, IMemoryAllocator* owner, void* data, u32 dataSize);

    ~CArenaBlock() override;
    void DeleteThis() override;

    u8* GetBase() const { return m_base; }
    u64 GetUsed() const { return m_used; }
    u64 GetCapacity() const { return m_capacity; }
    u8* GetDataStart() const { return m_dataStart; }
    u32 GetDataSize() const { return m_dataSize; }
    bool Contains(const void* block) const {
        const u8* p = static_cast<const u8*>(block);
        return m_dataStart && p >= m_dataStart && p < m_dataStart + m_dataSize;
    }

private:
    friend class CAllocContext;
    CArenaBlock(IMemoryAllocator* owner, u8* data, u32 dataSize)
        : m_base(data), m_capacity(data ? dataSize : 0), m_owner(owner), m_dataStart(data),
          m_dataSize(dataSize) {}

    u8* m_base;
    u64 m_used = 0;
    u64 m_capacity;
    IMemoryAllocator* m_owner;
    u8* m_dataStart;
    u32 m_dataSize;
};

// Where a piece came from; objects keep it with their context and pass it back when they free.
inline constexpr u32 kAllocSourceArena = 0;
inline constexpr u32 kAllocSourceAllocator = 1;

// A layout's allocation context. It moves from its arena to its allocator once, at the first request the
// arena cannot serve, and never back. Pieces of the arena must be freed while the context still holds
// the arena (before Release).
class CAllocContext {
public:
    // Keeps both; an arena gains one count and requests go to it, without one they go to the allocator.
    void Init(CArenaBlock* arena, IMemoryAllocator* allocator);
    // Zero-filled memory or null. The arena's pieces are packed without rounding.
    void* Allocate(u32 size, const AllocationTag* tag);
    // Zero-filled memory at the alignment (a power of two) or null.
    void* AllocateAligned(u32 size, u32 alignment, const AllocationTag* tag);
    // Source 0: an arena piece (the arena loses a count; addresses outside it are ignored); source 1: the
    // allocator frees it; any other source: nothing.
    void Free(void* block, u32 source);
    // The source of the next piece, which is the source of a piece read right after its allocation.
    u32 GetSource() const { return m_useAllocator; }
    u32 GetFreeSize() const;
    u64 GetLargestFreeBlock() const;
    // Gives back the arena's count, then clears arena, flag and allocator.
    void Release();
    // Zeroes the three fields, taking or giving no count.
    void Clear();

    CArenaBlock* GetArena() const { return m_arena; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }

private:
    // The allocator's piece; the context stays with the allocator from now on.
    void* FromAllocator(u32 size, u32 alignment, const AllocationTag* tag);

    IMemoryAllocator* m_allocator = nullptr;
    CArenaBlock* m_arena = nullptr;
    u32 m_useAllocator = kAllocSourceAllocator;
};

// Extra arena bytes for objects made after loading: (22 a + 5 b + c + d) x 8.
u64 GetExtraArenaBytes(u32 a, u32 b, u32 c, u32 d);

} // namespace qhgl::scl
