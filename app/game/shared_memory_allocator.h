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

// Blocks of up to 128 bytes (alignment up to 16) come without a lock from a pool of 4096-byte pages carved
// from one block of the backing allocator (slot 15); each page serves one size class (16 to 128 bytes in
// steps of 16) and returns to the pool when its last block is freed. Larger requests, and small ones the
// pool cannot serve, go to the slot allocator named by the current slot (slot 15 when that slot is empty).
// A block outside the pool is returned to the first slot allocator that contains it (slot 15 when none
// does), so moving the current slot never misroutes a free.
class ISharedMemoryAllocator : public qhgl::IMemoryAllocator {
public:
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kMinBlockSize = 16;
    static constexpr uint32_t kMaxPoolBlockSize = 128;
    static constexpr uint32_t kClassCount = 8;
    static constexpr uint32_t kPageWords = 8;
    static constexpr uint32_t kPoolTag = 0x3069;

    // poolWords: bitmap words of the page pool (32 pages each). Without the pool block (the backing
    // allocator refused it) every request goes to the slot allocators.
    ISharedMemoryAllocator(const S_SHARED_ALLOCATOR_PARAMETERS& parameters, uint32_t poolWords);
    ~ISharedMemoryAllocator() override;

    // The slot that serves the next requests; an index past 15 is refused (false).
    bool SetCurrentSlot(uint32_t slot);
    uint32_t GetCurrentSlot() const { return m_currentSlot.load(std::memory_order_acquire); }
    qhgl::IMemoryAllocator* GetSlot(uint32_t slot) const {
        return slot < kSharedAllocatorSlotCount ? m_slots[slot] : nullptr;
    }

    uint32_t GetPageSize() const { return kPageSize; }
    uint32_t GetPageCount() const { return 32 * m_poolWords; }
    uint32_t GetUsedPageCount() const { return m_poolRecord.count.load(); }
    uint32_t GetMinBlockSize() const { return kMinBlockSize; }
    uint32_t GetMaxPoolBlockSize() const { return kMaxPoolBlockSize; }
    bool IsPoolAddress(const void* address) const;
    bool HasPool() const { return m_poolBase.load() != 0; }

    // The same operations on one slot allocator by index; an empty slot answers 0, null or false
    // (CountUsedBlocksIn: 0xFFFFFFFF). Pooled sizes still come from the pool.
    uint64_t GetLargestFreeBlockIn(uint32_t index);
    uint64_t GetUsedSizeByTagIn(uint32_t index, uint32_t tag);
    void* GetEndIn(uint32_t index);
    void* GetBaseIn(uint32_t index);
    uint64_t CountUsedBlocksIn(uint32_t index);
    uint64_t GetTotalSizeIn(uint32_t index);
    void ResetPeakIn(uint32_t index);
    void* AllocateIn(uint32_t index, uint64_t size, const qhgl::AllocationTag* tag);
    void* AllocateClearedIn(uint32_t index, uint64_t size, const qhgl::AllocationTag* tag);
    void* AllocateAlignedIn(uint32_t index, uint64_t size, uint64_t alignment,
                            const qhgl::AllocationTag* tag);
    void* AllocateAlignedClearedIn(uint32_t index, uint64_t size, uint64_t alignment,
                                   const qhgl::AllocationTag* tag);
    void* ReallocateIn(uint32_t index, void* block, uint64_t size, const qhgl::AllocationTag* tag);
    void* ReallocateAlignedIn(uint32_t index, void* block, uint64_t size, uint64_t alignment,
                              const qhgl::AllocationTag* tag);
    void FreeIn(uint32_t index, void* block);
    uint64_t GetBlockSizeIn(uint32_t index, const void* block);
    uint64_t GetBlockOffsetIn(uint32_t index, const void* block);
    bool ContainsIn(uint32_t index, const void* block);

    uint64_t GetLargestFreeBlock() override;
    uint64_t GetUsedSize(uint32_t tagId) override;
    uint64_t GetUsableSize() override;
    void* Allocate(uint64_t size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const qhgl::AllocationTag* tag) override;
    void* Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) override;
    void* ReallocateAligned(void* block, uint64_t size, uint64_t alignment,
                            const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    uint64_t GetUsedBlockCount() override;
    uint64_t GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return true; }
    uint32_t GetBlockTag(const void* block) override;
    qhgl::IMemoryAllocator* GetUnderlyingAllocator() override { return nullptr; }
    bool Contains(const void*) override { return false; }

    // The occupancy record of the page pool and of each page: the retired bit blocks new allocations,
    // users counts threads inside, unit is the block size (0 while not initialised), count the units
    // handed out.
    struct S_RECORD {
        std::atomic<uint32_t> state{kRetired};
        std::atomic<uint32_t> users{0};
        std::atomic<uint32_t> unit{0};
        std::atomic<uint32_t> count{0};
    };
    static constexpr uint32_t kRetired = 0x40000000u;

private:
    qhgl::IMemoryAllocator* Serving();
    qhgl::IMemoryAllocator* Owner(const void* block);
    void* SmallAllocate(uint64_t size);
    void PoolRelease(void* block);
    uintptr_t PageBase(uint32_t page) const { return m_poolBase.load() + uintptr_t{kPageSize} * page; }
    std::atomic<uint32_t>* PageBits(uint32_t page) { return m_pageBits + uintptr_t{kPageWords} * page; }
    std::atomic<uint32_t>* ClassWord(uint32_t sizeClass, uint32_t page) {
        return m_classBits + uintptr_t{m_poolWords} * sizeClass + page / 32;
    }

    qhgl::IMemoryAllocator* m_slots[kSharedAllocatorSlotCount];
    std::atomic<uint32_t> m_currentSlot{kSharedAllocatorDefaultSlot};
    const uint32_t m_poolWords;
    void* m_reservedBlock = nullptr;
    std::atomic<uint32_t> m_freePages{0};
    std::atomic<uintptr_t> m_poolBase{0};
    void* m_poolBlock = nullptr;
    S_RECORD m_poolRecord;
    std::atomic<uint32_t>* m_poolBits = nullptr;
    std::atomic<uint32_t>* m_classBits = nullptr;
    S_RECORD* m_pages = nullptr;
    std::atomic<uint32_t>* m_pageBits = nullptr;
};

// Instances differ in the size of their page pool (N bitmap words of 32 pages).
template <uint32_t Step, uint32_t Alignment, uint32_t Classes, uint32_t PageWords, uint32_t PoolWords>
class CSharedMemoryAllocator final : public ISharedMemoryAllocator {
public:
    static_assert(Step == 16 && Alignment == 16 && Classes == 8 && PageWords == 8, "one design");
    static constexpr uint32_t kPoolPages = 32 * PoolWords;
    explicit CSharedMemoryAllocator(const S_SHARED_ALLOCATOR_PARAMETERS& parameters)
        : ISharedMemoryAllocator(parameters, PoolWords) {}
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
