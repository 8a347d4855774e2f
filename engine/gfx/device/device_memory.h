// Allocation helpers of the device layer: objects constructed in place in one block from an engine
// allocator, and the Direct3D reference helpers.
#pragma once

#include "engine/core/allocator.h"
#include "engine/core/types.h"

#include <new>
#include <utility>

namespace qhgl {

inline constexpr u32 kTagDeviceObject = 5;
inline constexpr u32 kTagShaderObject = 6;

// Allocates sizeof(T) + extraBytes (16-byte aligned) and constructs T there; null when the allocator fails.
template <class T, class... A>
T* ConstructIn(IMemoryAllocator* allocator, u32 tag, u64 extraBytes, A&&... args) {
    if (!allocator)
        return nullptr;
    const AllocationTag allocationTag(tag);
    void* block = allocator->AllocateAligned(sizeof(T) + extraBytes, 16, &allocationTag);
    if (!block)
        return nullptr;
    return new (block) T(std::forward<A>(args)...);
}

template <class T> void DestructIn(IMemoryAllocator* allocator, T* object) {
    if (!object)
        return;
    object->~T();
    allocator->Free(object);
}

template <class T> void SafeRelease(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace qhgl
