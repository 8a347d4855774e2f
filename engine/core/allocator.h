// The engine's allocator interface (21 operations, in this order) and the process-wide handler that
// every allocator calls before it answers an allocation request with null.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

// Called with the request that could not be met; the allocator returns null afterwards.
using AllocationFailureHandler = void (*)(u64 size, u64 alignment, const AllocationTag* tag);

// Installs the handler (null: none); returns the previous one.
AllocationFailureHandler SetAllocationFailureHandler(AllocationFailureHandler handler);
AllocationFailureHandler GetAllocationFailureHandler();
// Calls the installed handler, if any.
void ReportAllocationFailure(u64 size, u64 alignment, const AllocationTag* tag);

// Tag id that GetUsedSize accepts to count every block whatever its tag.
inline constexpr u32 kAnyAllocationTag = 0xFFFFFFFFu;

class IMemoryAllocator {
public:
    IMemoryAllocator() = default;
    virtual ~IMemoryAllocator() = default;
    IMemoryAllocator(const IMemoryAllocator&) = delete;
    IMemoryAllocator& operator=(const IMemoryAllocator&) = delete;

    // Statistics and range. Bases answer 0 (or null) where the allocator keeps no such figure.
    virtual u64 GetLargestFreeBlock() { return 0; }
    // Bytes handed out for blocks of a tag id (kAnyAllocationTag: all blocks).
    virtual u64 GetUsedSize(u32 /*tagId*/) { return 0; }
    // Size in bytes of the range the allocator manages.
    virtual u64 GetUsableSize() { return 0; }
    // Start of that range.
    virtual void* GetBase() { return nullptr; }

    // Allocation. All return null on failure after calling the failure handler; the cleared forms zero
    // the requested size. The tag may be null (category 0).
    virtual void* Allocate(u64 size, const AllocationTag* tag) = 0;
    virtual void* AllocateCleared(u64 size, const AllocationTag* tag);
    virtual void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) = 0;
    virtual void* AllocateAlignedCleared(u64 size, u64 alignment, const AllocationTag* tag);
    // A null block allocates. On success the contents up to the smaller size are kept; on failure null is
    // returned and the old block stays valid and unchanged.
    virtual void* Reallocate(void* block, u64 size, const AllocationTag* tag);
    virtual void* ReallocateAligned(void* block, u64 size, u64 alignment, const AllocationTag* tag);
    // Null is ignored.
    virtual void Free(void* block) = 0;

    virtual u64 GetUsedBlockCount() { return 0; }
    // Peak of the bytes in use since creation or the last ResetPeak.
    virtual u64 GetPeakSize() { return 0; }
    virtual void ResetPeak() {}
    // Usable size of a block this allocator returned (at least what was asked); 0 for null.
    virtual u64 GetBlockSize(const void* block) = 0;
    virtual bool IsThreadSafe() { return false; }
    // Tag category recorded with a block (0 where the allocator records none).
    virtual u32 GetBlockTag(const void* /*block*/) { return 0; }
    // The allocator that actually owns the memory; wrappers answer the wrapped one.
    virtual IMemoryAllocator* GetUnderlyingAllocator() { return this; }
    // False when the allocator cannot serve requests at all (for example before it has memory).
    virtual bool IsAvailable() { return true; }
    // True when the address lies in [GetBase(), GetBase() + GetUsableSize()).
    virtual bool Contains(const void* address);
};

} // namespace qhgl
