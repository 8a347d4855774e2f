// A first-fit heap living entirely inside a caller's memory block: address-ordered free blocks with
// coalescing, used blocks in allocation order, low or high placement, and a process-wide list of live
// heaps so that a stale or foreign heap handle is refused on destruction.
#pragma once

#include <cstdint>

#include "engine/sound/core/heap.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CQHSLHeap final : public IQHSLHeap {
public:
    // Bytes from a block's start to the earliest user pointer.
    static constexpr std::uint32_t kBlockHeader = 56;
    // Smallest remainder a cut leaves as a free block of its own.
    static constexpr std::uint32_t kMinFreeBlock = 64;

    void* Allocate(std::uint32_t size, std::uint32_t alignment, bool fromBottom, QHSLResult* result) override;
    QHSLResult Free(void* pointer) override;
    std::uint32_t GetAllocatedSize(void* pointer) override;
    QHSLResult GetStats(QHSLHeapStats* out) override;

    struct Block;

private:
    friend QHSLResult CreateHeap(void* memory, std::uint32_t size, CQHSLHeap** out);
    friend QHSLResult DestroyHeap(CQHSLHeap* heap, void** memory, std::uint32_t* size);
    friend class CQHSLHeapList;

    CQHSLHeap(void* memory, std::uint32_t size);
    ~CQHSLHeap() = default;
    // The header of a live block of this heap behind pointer, or null.
    Block* LiveBlock(void* pointer) const;
    void UnlinkFree(Block* block);
    void InsertFreeAfter(Block* previous, Block* block);

    // Links in the process-wide list of live heaps.
    CQHSLHeap* m_nextHeap = nullptr;
    CQHSLHeap* m_previousHeap = nullptr;

    plat::CCriticalSection m_lock;
    void* m_memory;
    std::uint32_t m_size;
    std::uint8_t* m_areaStart;
    std::uint8_t* m_areaEnd;
    Block* m_usedFirst = nullptr;
    Block* m_usedLast = nullptr;
    Block* m_freeFirst = nullptr;
    Block* m_freeLast = nullptr;
    std::uint32_t m_usedCount = 0;
    std::uint32_t m_usedBytes = 0;
    std::uint32_t m_freeCount = 0;
    std::uint32_t m_freeBytes = 0;
    std::uint32_t m_failed = 0;
};

// -1 for null memory or out, or a size of 160 bytes or less.
QHSLResult CreateHeap(void* memory, std::uint32_t size, CQHSLHeap** out);
// -1 for a heap not in the live list; reports the memory and size given at creation. Blocks still
// allocated do not prevent the destruction; the memory stays the caller's.
QHSLResult DestroyHeap(CQHSLHeap* heap, void** memory, std::uint32_t* size);

} // namespace qhgl
