// Block allocator over a caller's buffer: boundary-tagged blocks with a constant header, free blocks kept
// in size-class buckets and merged with free neighbours. Not thread-safe; see the locked wrappers.
#pragma once

#include "engine/core/allocator.h"

namespace qhgl {

class CMemoryAllocator : public IMemoryAllocator {
public:
    // Constructed without a buffer: every request fails until Initialize.
    CMemoryAllocator() = default;
    // Detaches only; the buffer belongs to the caller.
    ~CMemoryAllocator() override;

    // Attaches a buffer (and forgets every block handed out before). Alignment = 1 << alignmentShift
    // (at least 16 in practice, so the block headers stay aligned); the size-class shift is raised to the
    // alignment shift when smaller. The bucket table (one pointer per bucket) sits at the aligned start,
    // the usable range follows it, both ends aligned to the alignment; afterwards the whole range is one
    // free block. False (and detached) when the buffer is null or too small.
    bool Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift, u32 bucketCount);
    // Detaches the buffer; later requests go to the failure handler and answer null.
    void Terminate();

    bool IsInitialized() const { return m_base != nullptr; }
    u64 GetAlignment() const { return m_alignment; }
    // Bytes every block spends before its payload: the alignment rounded up to 32.
    u64 GetHeaderSize() const { return m_headerSize; }
    u32 GetBucketCount() const { return m_bucketCount; }
    // Bucket that holds a free block of `blockSize` bytes (header included).
    u32 GetBucketIndex(u64 blockSize) const;

    u64 GetLargestFreeBlock() override;
    u64 GetUsedSize(u32 tagId) override;
    u64 GetUsableSize() override;
    void* GetBase() override { return m_base; }
    void* Allocate(u64 size, const AllocationTag* tag) override;
    void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override;
    void* Reallocate(void* block, u64 size, const AllocationTag* tag) override;
    void* ReallocateAligned(void* block, u64 size, u64 alignment, const AllocationTag* tag) override;
    // Null, foreign and already freed blocks are ignored.
    void Free(void* block) override;
    u64 GetUsedBlockCount() override { return m_usedBlocks; }
    u64 GetPeakSize() override { return m_peakBytes; }
    void ResetPeak() override { m_peakBytes = m_usedBytes; }
    u64 GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return false; }
    u32 GetBlockTag(const void* block) override;
    bool IsAvailable() override { return IsInitialized(); }

    // Walks every block and checks the links, sizes and neighbour merges; for tests and debugging.
    bool Validate() const;

private:
    struct S_BLOCK_HEADER;
    struct S_FREE_LINKS;

    S_BLOCK_HEADER* HeaderOf(const void* payload) const;
    S_BLOCK_HEADER* NextPhysical(S_BLOCK_HEADER* block) const;
    S_BLOCK_HEADER* PreviousPhysical(S_BLOCK_HEADER* block) const;
    S_FREE_LINKS* LinksOf(S_BLOCK_HEADER* block) const;
    void InsertFree(S_BLOCK_HEADER* block);
    void RemoveFree(S_BLOCK_HEADER* block);
    void MakeFreeBlock(S_BLOCK_HEADER* block, u64 size, u64 previousSize);
    void SplitUsed(S_BLOCK_HEADER* block, u64 keep);
    void* AllocateInternal(u64 size, u64 alignment, const AllocationTag* tag);
    void MarkUsed(S_BLOCK_HEADER* block, u64 requested, const AllocationTag* tag);
    void NoteUsedChange(s64 delta);

    u8* m_base = nullptr; // start of the usable range
    u8* m_end = nullptr;
    S_BLOCK_HEADER** m_buckets = nullptr;
    u32 m_bucketCount = 0;
    u32 m_sizeClassShift = 0;
    u64 m_alignment = 0;
    u64 m_headerSize = 0;
    u64 m_usedBytes = 0;
    u64 m_peakBytes = 0;
    u64 m_usedBlocks = 0;
};

} // namespace qhgl
