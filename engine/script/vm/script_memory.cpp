// Allocation helpers of the script layer and its process-wide default allocator and environment.
#include "engine/script/vm/script_memory.h"

#include "engine/core/allocator.h"

namespace zop {

namespace {

constexpr qhgl::AllocationTag kTag{qhgl::kTagScript};

// The script layer's only process-wide state (besides the environment record below).
qhgl::IMemoryAllocator* g_defaultAllocator = nullptr;
S_SCRIPT_ENVIRONMENT* g_environment = nullptr;

} // namespace

void* Allocate(qhgl::IMemoryAllocator* allocator, size_t size) {
    return allocator != nullptr ? allocator->Allocate(size, &kTag) : nullptr;
}

void* AllocateAligned(qhgl::IMemoryAllocator* allocator, size_t size, size_t alignment) {
    return allocator != nullptr ? allocator->AllocateAligned(size, alignment, &kTag) : nullptr;
}

void Free(qhgl::IMemoryAllocator* allocator, void* block) {
    if (allocator != nullptr && block != nullptr) {
        allocator->Free(block);
    }
}

void SetDefaultAllocator(qhgl::IMemoryAllocator* allocator) { g_defaultAllocator = allocator; }
qhgl::IMemoryAllocator* GetDefaultAllocator() { return g_defaultAllocator; }
void ClearDefaultAllocator() { g_defaultAllocator = nullptr; }
void* DefaultAllocate(size_t size) { return Allocate(g_defaultAllocator, size); }
void DefaultFree(void* block) { Free(g_defaultAllocator, block); }

void SetScriptEnvironment(S_SCRIPT_ENVIRONMENT* environment) { g_environment = environment; }
S_SCRIPT_ENVIRONMENT* GetScriptEnvironment() { return g_environment; }

S_ALLOCATOR_HOLDER* CreateAllocatorHolder(qhgl::IMemoryAllocator* allocator) {
    auto* holder = static_cast<S_ALLOCATOR_HOLDER*>(Allocate(allocator, sizeof(S_ALLOCATOR_HOLDER)));
    if (holder != nullptr) {
        holder->m_allocator = allocator;
    }
    return holder;
}

void DestroyAllocatorHolder(S_ALLOCATOR_HOLDER* holder) {
    if (holder != nullptr) {
        Free(holder->m_allocator, holder);
    }
}

} // namespace zop
