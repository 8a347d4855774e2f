// The engine system object and its creation.
#include "engine/core/system.h"

#include <new>

#include "engine/core/engine_heap.h"
#include "engine/core/global_lock.h"
#include "platform/kernel/clock.h"

namespace qhgl {
namespace {

std::atomic<CSystem*> g_system{nullptr};

constexpr u32 kDefaultAlignmentShift = 4;
constexpr u32 kDefaultSizeClassShift = 4;
constexpr u32 kDefaultBucketCount = 16;

CSystem* AdoptExisting(CSystem* system) {
    system->AddReference();
    g_system.store(system, std::memory_order_release);
    return system;
}

} // namespace

std::atomic<HeightMapReadHookFunction> HeightMapReadHook{nullptr};

CSystem::CSystem(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* parameters)
    : m_allocator(allocator) {
    SetHighResolutionClock(!(parameters && (parameters->flags & kSystemFlagLowResolutionClock)));
}

CSystem::~CSystem() = default;

void CSystem::SetHighResolutionClock(bool enabled) {
    m_clockFrequency.store(enabled ? static_cast<u64>(plat::PerformanceFrequency()) : 1000u,
                           std::memory_order_release);
    m_highResolutionClock.store(enabled, std::memory_order_release);
}

void CSystem::SetCallback(u32 index, void* callback) {
    if (index < kSystemCallbackCount) {
        m_callbacks[index] = callback;
    }
}

s32 CSystem::Release() {
    CEngineGlobalLockGuard guard;
    const s32 count = --m_referenceCount;
    if (count == 0) {
        DeleteThis();
    }
    return count;
}

void CSystem::DeleteThis() {
    CEngineGlobalLockGuard guard;
    CSystem* self = this;
    g_system.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    IMemoryAllocator* allocator = m_allocator;
    this->~CSystem();
    if (allocator) {
        allocator->Free(this);
    }
}

CSystem* CreateSystem(void* memory, u64 size, const S_SYSTEM_PARAMETERS* parameters) {
    CEngineGlobalLockGuard guard;
    if (CSystem* existing = g_system.load(std::memory_order_acquire)) {
        return AdoptExisting(existing);
    }
    if (parameters && parameters->system) {
        return AdoptExisting(parameters->system);
    }
    if (!memory || size <= kSystemObjectSize || size < sizeof(CSystem)) {
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t place = (begin + size - sizeof(CSystem)) & ~(std::uintptr_t{alignof(CSystem)} - 1);
    if (place < begin) {
        return nullptr;
    }
    auto* system = new (reinterpret_cast<void*>(place)) CSystem(nullptr, parameters);
    const u32 alignmentShift =
        parameters && parameters->alignmentShift ? parameters->alignmentShift : kDefaultAlignmentShift;
    const u32 sizeClassShift =
        parameters && parameters->sizeClassShift ? parameters->sizeClassShift : kDefaultSizeClassShift;
    const u32 bucketCount =
        parameters && parameters->bucketCount ? parameters->bucketCount : kDefaultBucketCount;
    if (!system->m_placedAllocator.Initialize(memory, place - begin, alignmentShift, sizeClassShift,
                                              bucketCount)) {
        system->~CSystem();
        return nullptr;
    }
    system->m_defaultAllocator = &system->m_placedAllocator;
    system->SetReferenceCount(1);
    g_system.store(system, std::memory_order_release);
    return system;
}

CSystem* AcquireSystem(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* description, u64 optionA,
                       u64 optionB) {
    static_cast<void>(optionA);
    static_cast<void>(optionB);
    CEngineGlobalLockGuard guard;
    if (CSystem* existing = g_system.load(std::memory_order_acquire)) {
        return AdoptExisting(existing);
    }
    if (description && description->system) {
        return AdoptExisting(description->system);
    }
    if (!allocator) {
        allocator = &CEngineHeap::Get();
    }
    if (!allocator->IsAvailable()) {
        return nullptr;
    }
    const AllocationTag tag(kTagSystem);
    void* memory = allocator->AllocateAligned(sizeof(CSystem), alignof(CSystem), &tag);
    if (!memory) {
        return nullptr;
    }
    auto* system = new (memory) CSystem(allocator, description);
    if (allocator->IsThreadSafe()) {
        system->m_defaultAllocator = allocator;
    } else {
        system->m_sharedLockAllocator.SetWrapped(allocator);
        system->m_defaultAllocator = &system->m_sharedLockAllocator;
    }
    system->SetReferenceCount(1);
    g_system.store(system, std::memory_order_release);
    return system;
}

CSystem* CSystem::Acquire(IMemoryAllocator* allocator, const S_SYSTEM_PARAMETERS* description, u64 optionA,
                          u64 optionB) {
    return AcquireSystem(allocator, description, optionA, optionB);
}

CSystem* GetSystem() {
    return g_system.load(std::memory_order_acquire);
}

IMemoryAllocator* GetSystemAllocator() {
    CSystem* system = GetSystem();
    return system ? system->GetDefaultAllocator() : nullptr;
}

IMemoryAllocator* ResolveAllocator(IMemoryAllocator* allocator) {
    return allocator ? allocator : GetSystemAllocator();
}

void* Reallocate(void* block, u64 size) {
    IMemoryAllocator* allocator = GetSystemAllocator();
    if (!allocator) {
        ReportAllocationFailure(size, 0, nullptr);
        return nullptr;
    }
    return allocator->Reallocate(block, size, nullptr);
}

void FreeBlock(void* block) {
    if (IMemoryAllocator* allocator = GetSystemAllocator()) {
        allocator->Free(block);
    }
}

} // namespace qhgl
