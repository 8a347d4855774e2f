// The application's memory: eight regions reserved once at start-up, the application heap and the work
// heap built on them, the five slot-locked heaps of the main game object, and the application lock that
// keeps game-side changes out of the renderer's way.
#pragma once

#include <cstdint>

#include "engine/core/block_allocator.h"
#include "engine/core/safe_allocator.h"

namespace qhgl {
class CLockObject;
}

inline constexpr uint32_t kMemoryRegionCount = 8;
inline constexpr uint32_t kAppAllocationCategory = 48;

// Regions (sizes in MiB: 908, 238, 20, 64, 110, 10, 2, 128). Reserved without committing memory: pages
// cost nothing until touched.
void AllocateMemoryRegions();
void ReleaseMemoryRegions();
bool AreMemoryRegionsAllocated();
// Region pointer; an index at or above the count yields region 0.
void* GetMemoryRegion(uint32_t index);
uint64_t GetMemoryRegionSize(uint32_t index);

// The application heap over region 7, serialised on its own lock.
class CAppHeapAllocator final : public qhgl::CLockedAllocatorBase {
public:
    // Takes a reference on the lock.
    explicit CAppHeapAllocator(qhgl::CLockObject* lock);
    ~CAppHeapAllocator() override;
    bool Initialize(void* buffer, uint64_t size, uint32_t alignmentShift, uint32_t sizeClassShift,
                    uint32_t buckets);
    void Clear();

protected:
    qhgl::IMemoryAllocator* Wrapped() override { return &m_allocator; }
    plat::CCriticalSection* Lock() override;

private:
    qhgl::CMemoryAllocator m_allocator;
    qhgl::CLockObject* m_lock;
};

bool InitAppHeap();
void TermAppHeap();
// Aligned and cleared, allocation category 48; null before InitAppHeap or on exhaustion.
void* AppAlloc(uint64_t alignment, uint64_t size);
void AppFree(void* block);
qhgl::IMemoryAllocator* GetAppHeapAllocator();

// The 2 MiB work heap over region 6 for short-lived buffers.
bool InitAppWorkHeap();
void TermAppWorkHeap();
qhgl::IMemoryAllocator* GetAppWorkHeap();

// Heaps of the main game object over regions 1 to 5, each serialised on one of five slot locks.
class CAppSafeMemoryAllocator final : public qhgl::IMemoryAllocator {
public:
    static constexpr uint32_t kNoSlot = 5;

    CAppSafeMemoryAllocator() = default;
    ~CAppSafeMemoryAllocator() override;

    // False when the slot is above 4 or in use by another heap.
    bool Initialize(void* memory, uint64_t size, uint64_t alignment, uint32_t lockSlot);
    void Terminate();
    uint32_t GetLockSlot() const { return m_slot; }

    uint64_t GetLargestFreeBlock() override;
    uint64_t GetUsedSize(uint32_t tagId) override;
    uint64_t GetUsableSize() override;
    void* GetBase() override;
    void* Allocate(uint64_t size, const qhgl::AllocationTag* tag) override;
    void* AllocateCleared(uint64_t size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const qhgl::AllocationTag* tag) override;
    void* AllocateAlignedCleared(uint64_t size, uint64_t alignment, const qhgl::AllocationTag* tag) override;
    void* Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) override;
    void* ReallocateAligned(void* block, uint64_t size, uint64_t alignment,
                            const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    uint64_t GetUsedBlockCount() override;
    uint64_t GetPeakSize() override;
    void ResetPeak() override;
    uint64_t GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return true; }
    uint32_t GetBlockTag(const void* block) override;
    IMemoryAllocator* GetUnderlyingAllocator() override { return nullptr; }
    bool IsAvailable() override { return m_allocator.IsAvailable(); }
    bool Contains(const void* address) override { return m_allocator.Contains(address); }

private:
    qhgl::CMemoryAllocator m_allocator;
    uint32_t m_slot = kNoSlot;
};

void LockMemorySlot(uint32_t slot);
void UnlockMemorySlot(uint32_t slot);

// Usable size, used bytes, free bytes (usable - used) and largest free block of an allocator.
void GetAllocatorUsage(qhgl::IMemoryAllocator* allocator, uint64_t* usable, uint64_t* used,
                       uint64_t* freeBytes, uint64_t* largestFree);

void CreateAppLock();
void DestroyAppLock();
void EnterAppLock();
void LeaveAppLock();
