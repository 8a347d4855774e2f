// Layout arenas and the allocation contexts that hand out their pieces.
#include "engine/layout/arena.h"

#include <cstdint>
#include <new>

#include "engine/layout/allocator_holder.h"

namespace qhgl::scl {

namespace {

constexpr u64 kArenaHead = 64;
static_assert(sizeof(CArenaBlock) <= kArenaHead, "the arena object must fit its head");

u64 RoundUp(u64 value, u64 alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

CArenaBlock* CArenaBlock::Create(IMemoryAllocator* owner, u32 size, u32 alignment) {
    if (!owner || alignment == 0 || (alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    const u64 head = RoundUp(kArenaHead, alignment);
    const u64 data = RoundUp(size, alignment);
    // The data size is kept in 32 bits; a rounding past that is refused.
    if (data > 0xFFFFFFFFu) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    auto* memory = static_cast<u8*>(owner->AllocateAlignedCleared(head + data, alignment, &tag));
    if (!memory) {
        return nullptr;
    }
    auto* arena = new (memory) CArenaBlock(owner, data ? memory + head : nullptr, static_cast<u32>(data));
    arena->AddReference();
    return arena;
}

CArenaBlock* CArenaBlock::Construct(void* memory, IMemoryAllocator* owner, void* data, u32 dataSize) {
    return memory ? new (memory) CArenaBlock(owner, static_cast<u8*>(data), data ? dataSize : 0) : nullptr;
}

CArenaBlock::~CArenaBlock() {
    m_dataStart = nullptr;
    m_dataSize = 0;
}

void CArenaBlock::DeleteThis() {
    IMemoryAllocator* owner = m_owner;
    this->~CArenaBlock();
    if (owner) {
        owner->Free(this);
    }
}

void CAllocContext::Init(CArenaBlock* arena, IMemoryAllocator* allocator) {
    m_allocator = allocator;
    m_arena = arena;
    if (arena) {
        arena->AddReference();
        m_useAllocator = kAllocSourceArena;
    } else {
        m_useAllocator = kAllocSourceAllocator;
    }
}

void* CAllocContext::FromAllocator(u32 size, u32 alignment, const AllocationTag* tag) {
    if (!m_allocator) {
        return nullptr; // no general allocator: the request fails and the context stays as it was
    }
    m_useAllocator = kAllocSourceAllocator;
    return alignment ? m_allocator->AllocateAlignedCleared(size, alignment, tag)
                     : m_allocator->AllocateCleared(size, tag);
}

void* CAllocContext::AllocateAligned(u32 size, u32 alignment, const AllocationTag* tag) {
    if (m_useAllocator != kAllocSourceArena || !m_arena) {
        // Once with the allocator, the alignment is not passed on.
        return m_allocator ? m_allocator->AllocateCleared(size, tag) : nullptr;
    }
    CArenaBlock& arena = *m_arena;
    if (!arena.m_base) {
        return FromAllocator(size, alignment, tag);
    }
    if (alignment > 1) {
        const auto next = reinterpret_cast<std::uintptr_t>(arena.m_base) + arena.m_used;
        const u64 gap = RoundUp(next, alignment) - next;
        if (arena.m_used + gap > arena.m_capacity) {
            return FromAllocator(size, alignment, tag);
        }
        arena.m_used += gap;
    }
    if (arena.m_used + size > arena.m_capacity) {
        return FromAllocator(size, alignment, tag);
    }
    // Never handed out before: the block was zero-filled when it was made.
    u8* piece = arena.m_base + arena.m_used;
    arena.m_used += size;
    arena.AddReference();
    return piece;
}

void* CAllocContext::Allocate(u32 size, const AllocationTag* tag) {
    if (m_useAllocator == kAllocSourceArena && m_arena && m_arena->m_base &&
        m_arena->m_used + size <= m_arena->m_capacity) {
        u8* piece = m_arena->m_base + m_arena->m_used;
        m_arena->m_used += size;
        m_arena->AddReference();
        return piece;
    }
    if (m_useAllocator == kAllocSourceArena) {
        return FromAllocator(size, 0, tag);
    }
    return m_allocator ? m_allocator->AllocateCleared(size, tag) : nullptr;
}

void CAllocContext::Free(void* block, u32 source) {
    if (!block) {
        return;
    }
    if (source == kAllocSourceArena) {
        if (m_arena && m_arena->Contains(block)) {
            m_arena->Release();
        }
    } else if (source == kAllocSourceAllocator) {
        if (m_allocator) {
            m_allocator->Free(block);
        }
    }
}

u32 CAllocContext::GetFreeSize() const {
    if (m_useAllocator == kAllocSourceArena && m_arena) {
        return static_cast<u32>(m_arena->m_capacity - m_arena->m_used);
    }
    return m_allocator
               ? static_cast<u32>(m_allocator->GetUsableSize() - m_allocator->GetUsedSize(kAnyAllocationTag))
               : 0;
}

u64 CAllocContext::GetLargestFreeBlock() const {
    if (m_useAllocator == kAllocSourceArena && m_arena) {
        return m_arena->m_capacity - m_arena->m_used;
    }
    return m_allocator ? m_allocator->GetLargestFreeBlock() : 0;
}

void CAllocContext::Release() {
    if (m_arena) {
        m_arena->Release();
    }
    Clear();
}

void CAllocContext::Clear() {
    m_allocator = nullptr;
    m_arena = nullptr;
    m_useAllocator = 0;
}

u64 GetExtraArenaBytes(u32 a, u32 b, u32 c, u32 d) {
    return (22 * u64{a} + 5 * u64{b} + u64{c} + u64{d}) * 8;
}

} // namespace qhgl::scl
