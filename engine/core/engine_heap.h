// The engine heap: a thread-safe allocator over the C heap, the default allocator of a system object
// that was given none. Every block carries a small header with its size and tag.
#pragma once

#include "engine/core/allocator.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CEngineHeap final : public IMemoryAllocator {
public:
    CEngineHeap() = default;
    ~CEngineHeap() override = default;

    // The process's heap object (lives until process exit).
    static CEngineHeap& Get();

    u64 GetLargestFreeBlock() override;
    u64 GetUsedSize(u32 tagId) override;
    void* Allocate(u64 size, const AllocationTag* tag) override;
    void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override;
    void* Reallocate(void* block, u64 size, const AllocationTag* tag) override;
    // Null is ignored. Other blocks must be live blocks of this heap: the C heap takes a freed block
    // back at once, so a second free cannot be told apart from a block handed out again since.
    void Free(void* block) override;
    u64 GetUsedBlockCount() override;
    u64 GetPeakSize() override;
    void ResetPeak() override;
    u64 GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return true; }
    u32 GetBlockTag(const void* block) override;

private:
    struct S_HEADER;
    static constexpr u32 kTagSlots = 64;
    struct S_TAG_USE {
        u32 tag;
        u64 bytes;
    };

    S_HEADER* HeaderOf(const void* block) const;
    void NoteAllocated(u32 tag, u64 bytes);
    void NoteFreed(u32 tag, u64 bytes);

    plat::CCriticalSection m_lock; // guards the statistics below
    u64 m_usedBytes = 0;
    u64 m_peakBytes = 0;
    u64 m_usedBlocks = 0;
    u32 m_tagCount = 0;
    S_TAG_USE m_tagUse[kTagSlots] = {};
    u64 m_otherTagBytes = 0; // tags beyond the table
};

} // namespace qhgl
