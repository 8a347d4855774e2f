// Layout heaps as the layout containers name them: a heap is an allocator holder, a container's heap
// reference is an allocator binding, and the fallback heap is the library-wide fallback allocator.
#pragma once

#include "engine/layout/allocator_holder.h"

namespace qhgl::scl {

using CLayoutHeap = CAllocatorHolder;
using SHeapRef = CAllocatorBinding;

// A new heap over the allocator (the holder itself taken from it) with one reference; null for a null
// allocator or when it cannot allocate.
inline CLayoutHeap* GetOwnerHeap(IMemoryAllocator* allocator) {
    return CAllocatorHolder::Create(allocator, allocator);
}
inline void SetFallbackLayoutHeap(CLayoutHeap* heap) {
    SetFallbackAllocator(heap);
}
inline CLayoutHeap* GetFallbackLayoutHeap() {
    return GetFallbackAllocator();
}

inline void AssignLayoutHeap(SHeapRef* ref, CLayoutHeap* heap) {
    ref->Bind(heap);
}
inline void CopyLayoutHeap(SHeapRef* destination, const SHeapRef& source) {
    destination->CopyFrom(source);
}
inline void ReleaseLayoutHeap(SHeapRef* ref) {
    ref->ReleasePrimary();
}
inline void FreeLayoutHeapBlock(SHeapRef* ref, void* block) {
    ref->Free(block);
}
// The block at its new size with the old contents (a fresh block zero-filled); null with the old block
// left valid when neither the own heap nor the fallback can provide it. The old size is the allocators'.
inline void* ReallocLayoutHeapBlock(SHeapRef* ref, void* block, u64 oldBytes, u64 bytes) {
    (void)oldBytes;
    return ref->Reallocate(block, bytes);
}

} // namespace qhgl::scl
