// The cloth layer's process-wide scratch block: kinds reserve their share when they are built and take
// temporary arrays from it by bump allocation while they step.
#pragma once

#include <atomic>

#include "engine/core/types.h"

namespace qhgl {

class IMemoryAllocator;

class CClothWorkBuffer {
public:
    // A buffer with no allocator, no block and one use (the owner's).
    CClothWorkBuffer() = default;
    ~CClothWorkBuffer();
    CClothWorkBuffer(const CClothWorkBuffer&) = delete;
    CClothWorkBuffer& operator=(const CClothWorkBuffer&) = delete;

    // The one buffer every controller set shares, made on first use and destroyed at process exit.
    static CClothWorkBuffer& Shared();
    // Drops the shared buffer's base use at shut-down: its block goes back to its allocator.
    static void ShutdownShared();

    // Makes sure the block holds `bytes`. A first block is at least 64 KiB; a later one is exactly the
    // size asked. The bump position goes back to the start. False when the block could not be allocated
    // (the buffer then has none); 0 bytes asks for nothing.
    bool Reserve(u32 bytes);
    // Moves the block to another allocator: the old block goes back to the old one; `bytes` 0 keeps the
    // size. Without an allocator or a size the buffer holds no block.
    void SetAllocator(IMemoryAllocator* allocator, u32 bytes);

    CClothWorkBuffer* Acquire() {
        m_useCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    // The last use frees the block and forgets the allocator.
    void Release();

    // Bump allocation of 16-byte aligned scratch; null when the block has no room left.
    void* Push(u32 bytes);
    // Gives back everything pushed after `mark` (a value of `Top`).
    void Rewind(u8* mark) { m_top = mark; }
    u8* Top() const { return m_top; }

    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    const u8* GetBase() const { return m_base; }
    u32 GetSize() const { return m_size; }
    s32 GetUseCount() const { return m_useCount.load(std::memory_order_relaxed); }

private:
    void FreeBlock();

    IMemoryAllocator* m_allocator = nullptr;
    u8* m_base = nullptr;
    u8* m_top = nullptr;
    u32 m_size = 0;
    std::atomic<s32> m_useCount{1};
};

} // namespace qhgl
