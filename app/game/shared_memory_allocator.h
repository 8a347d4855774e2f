// The framework's shared allocator: sixteen slot allocators and the current-slot word that chooses which
// of them serves a request; and the allocator reference that forwards to one shared allocator.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"

namespace wexo {

inline constexpr uint32_t kSharedAllocatorSlotCount = 16;
inline constexpr uint32_t kSharedAllocatorDefaultSlot = 15;

// The parameter block a shared allocator is built from: one allocator per slot (null for none).
struct S_SHARED_ALLOCATOR_PARAMETERS {
    qhgl::IMemoryAllocator* slots[kSharedAllocatorSlotCount] = {};
};

// Requests go to the slot allocator named by the current slot (slot 15 when that slot is empty); a block
// is returned to the slot allocator whose range holds it, so moving the current slot never misroutes a
// free. The lock-free page pool for blocks of up to 128 bytes is not part of this allocator yet: small
// requests take the same route as large ones.
class ISharedMemoryAllocator : public qhgl::IMemoryAllocator {
public:
    explicit ISharedMemoryAllocator(const S_SHARED_ALLOCATOR_PARAMETERS& parameters);

    // The slot that serves the next requests; an index past 15 is refused (false).
    bool SetCurrentSlot(uint32_t slot);
    uint32_t GetCurrentSlot() const { return m_currentSlot.load(std::memory_order_acquire); }
    qhgl::IMemoryAllocator* GetSlot(uint32_t slot) const {
        return slot < kSharedAllocatorSlotCount ? m_slots[slot] : nullptr;
    }

    uint64_t GetLargestFreeBlock() override;
    uint64_t GetUsedSize(uint32_t tagId) override;
    uint64_t GetUsableSize() override;
    void* Allocate(uint64_t size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const qhgl::AllocationTag* tag) override;
    void* Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    uint64_t GetUsedBlockCount() override;
    uint64_t GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return true; }
    uint32_t GetBlockTag(const void* block) override;

private:
    qhgl::IMemoryAllocator* Serving();
    qhgl::IMemoryAllocator* Owner(const void* block);

    qhgl::IMemoryAllocator* m_slots[kSharedAllocatorSlotCount];
    std::atomic<uint32_t> m_currentSlot{kSharedAllocatorDefaultSlot};
};

// Instances differ in the size of their page pool (N bitmap words of 32 pages).
template <uint32_t Step, uint32_t Alignment, uint32_t Classes, uint32_t PageWords, uint32_t PoolWords>
class CSharedMemoryAllocator final : public ISharedMemoryAllocator {
public:
    using ISharedMemoryAllocator::ISharedMemoryAllocator;
    static constexpr uint32_t kPoolPages = 32 * PoolWords;
};

using CMainSharedAllocator = CSharedMemoryAllocator<16, 16, 8, 8, 256>;
using CSecondSharedAllocator = CSharedMemoryAllocator<16, 16, 8, 8, 16>;

// A small allocator object that forwards every operation to one shared allocator.
class CAllocatorReference final : public qhgl::IMemoryAllocator {
public:
    explicit CAllocatorReference(qhgl::IMemoryAllocator* target) : m_target(target) {}

    uint64_t GetLargestFreeBlock() override { return m_target->GetLargestFreeBlock(); }
    uint64_t GetUsedSize(uint32_t tagId) override { return m_target->GetUsedSize(tagId); }
    uint64_t GetUsableSize() override { return m_target->GetUsableSize(); }
    void* Allocate(uint64_t size, const qhgl::AllocationTag* tag) override {
        return m_target->Allocate(size, tag);
    }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const qhgl::AllocationTag* tag) override {
        return m_target->AllocateAligned(size, alignment, tag);
    }
    void* Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) override {
        return m_target->Reallocate(block, size, tag);
    }
    void Free(void* block) override { m_target->Free(block); }
    uint64_t GetUsedBlockCount() override { return m_target->GetUsedBlockCount(); }
    uint64_t GetBlockSize(const void* block) override { return m_target->GetBlockSize(block); }
    bool IsThreadSafe() override { return m_target->IsThreadSafe(); }
    uint32_t GetBlockTag(const void* block) override { return m_target->GetBlockTag(block); }
    qhgl::IMemoryAllocator* GetUnderlyingAllocator() override { return m_target; }

private:
    qhgl::IMemoryAllocator* m_target;
};

} // namespace wexo
