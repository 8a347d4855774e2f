// Layout heaps: counted wrappers of an allocator from which the layout containers take their storage, with
// the library-wide fallback heap used when a container's own heap is exhausted.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/resource.h"

namespace qhgl::scl {

// Allocations of the layout library carry this tag.
inline constexpr u32 kLayoutAllocationTag = 40;

class CLayoutHeap : public CResource {
public:
    explicit CLayoutHeap(IMemoryAllocator* allocator) : m_allocator(allocator) {}
    void DeleteThis() override { delete this; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    // True when the allocator reports a free block larger than bytes.
    bool CanProvide(u64 bytes) const { return m_allocator && m_allocator->GetLargestFreeBlock() > bytes; }

private:
    IMemoryAllocator* m_allocator;
};

// A container's own heap (counted) and the heap that currently holds its storage.
struct SHeapRef {
    CLayoutHeap* own = nullptr;
    CLayoutHeap* holder = nullptr;
};

// A new heap over the allocator with one reference; null for a null allocator.
CLayoutHeap* GetOwnerHeap(IMemoryAllocator* allocator);
// The library-wide fallback heap (set by the layout manager; null when none). The setter adds a reference
// to the new heap and releases the old one.
void SetFallbackLayoutHeap(CLayoutHeap* heap);
CLayoutHeap* GetFallbackLayoutHeap();

void AssignLayoutHeap(SHeapRef* ref, CLayoutHeap* heap);
void CopyLayoutHeap(SHeapRef* destination, const SHeapRef& source);
void ReleaseLayoutHeap(SHeapRef* ref);
void FreeLayoutHeapBlock(SHeapRef* ref, void* block);
// A block of the new size holding the old contents (a new block is zero-filled): the own heap first, the
// fallback heap when it fails; null with the old block left valid when neither can provide it.
void* ReallocLayoutHeapBlock(SHeapRef* ref, void* block, u64 oldBytes, u64 bytes);

} // namespace qhgl::scl
