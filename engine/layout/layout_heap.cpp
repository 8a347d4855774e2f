// Layout heaps and the heap-reference operations of the containers.
#include "engine/layout/layout_heap.h"

#include <atomic>
#include <cstring>

namespace qhgl::scl {

namespace {

// Set once by the layout manager at start-up and cleared at shut-down.
std::atomic<CLayoutHeap*> g_fallbackHeap{nullptr};

void* AllocateFrom(CLayoutHeap* heap, u64 bytes) {
    if (!heap || !heap->GetAllocator()) {
        return nullptr;
    }
    const AllocationTag tag(kLayoutAllocationTag);
    return heap->GetAllocator()->AllocateAlignedCleared(bytes, 16, &tag);
}

} // namespace

CLayoutHeap* GetOwnerHeap(IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    auto* heap = new CLayoutHeap(allocator);
    heap->AddReference();
    return heap;
}

void SetFallbackLayoutHeap(CLayoutHeap* heap) {
    if (heap) {
        heap->AddReference();
    }
    if (CLayoutHeap* old = g_fallbackHeap.exchange(heap)) {
        old->Release();
    }
}

CLayoutHeap* GetFallbackLayoutHeap() {
    return g_fallbackHeap.load();
}

void AssignLayoutHeap(SHeapRef* ref, CLayoutHeap* heap) {
    if (heap) {
        heap->AddReference();
    }
    if (ref->own) {
        ref->own->Release();
    }
    ref->own = heap;
    ref->holder = heap;
}

void CopyLayoutHeap(SHeapRef* destination, const SHeapRef& source) {
    if (source.own) {
        source.own->AddReference();
    }
    destination->own = source.own;
    destination->holder = source.holder;
}

void ReleaseLayoutHeap(SHeapRef* ref) {
    if (ref->own) {
        ref->own->Release();
    }
    ref->own = nullptr;
}

void FreeLayoutHeapBlock(SHeapRef* ref, void* block) {
    if (!block) {
        return;
    }
    CLayoutHeap* heap = ref->holder ? ref->holder : ref->own;
    if (heap && heap->GetAllocator()) {
        heap->GetAllocator()->Free(block);
    }
}

void* ReallocLayoutHeapBlock(SHeapRef* ref, void* block, u64 oldBytes, u64 bytes) {
    // A new block is taken and the old contents copied, so the storage can move between the own heap and
    // the fallback heap; the own heap is tried first every time.
    CLayoutHeap* heap = ref->own;
    void* fresh = AllocateFrom(heap, bytes);
    if (!fresh) {
        heap = GetFallbackLayoutHeap();
        fresh = AllocateFrom(heap, bytes);
    }
    if (!fresh) {
        return nullptr;
    }
    if (block) {
        std::memcpy(fresh, block, oldBytes < bytes ? oldBytes : bytes);
        FreeLayoutHeapBlock(ref, block);
    }
    ref->holder = heap;
    return fresh;
}

} // namespace qhgl::scl
