// Allocation helpers of the script layer and its process-wide default allocator and environment.
#include "engine/script/vm/script_memory.h"

#include "engine/core/allocator.h"

#include <atomic>

namespace zop {

namespace {

constexpr qhgl::AllocationTag kTag{qhgl::kTagScript};

// The script layer's only process-wide state: set while scripting is set up, read by call-ins on any
// task thread, so the words are atomic and publish what they point at.
std::atomic<qhgl::IMemoryAllocator*> g_defaultAllocator{nullptr};
std::atomic<S_SCRIPT_ENVIRONMENT*> g_environment{nullptr};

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

void SetDefaultAllocator(qhgl::IMemoryAllocator* allocator) {
    g_defaultAllocator.store(allocator, std::memory_order_release);
}
qhgl::IMemoryAllocator* GetDefaultAllocator() {
    return g_defaultAllocator.load(std::memory_order_acquire);
}
void ClearDefaultAllocator() {
    g_defaultAllocator.store(nullptr, std::memory_order_release);
}
void* DefaultAllocate(size_t size) {
    return Allocate(GetDefaultAllocator(), size);
}
void DefaultFree(void* block) {
    Free(GetDefaultAllocator(), block);
}

void SetScriptEnvironment(S_SCRIPT_ENVIRONMENT* environment) {
    g_environment.store(environment, std::memory_order_release);
}
S_SCRIPT_ENVIRONMENT* GetScriptEnvironment() {
    return g_environment.load(std::memory_order_acquire);
}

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
