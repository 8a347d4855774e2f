// Regions over reserved address space, the application and work heaps, the slot heaps and the lock.
#include "app/application/app_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <new>

#include "engine/core/lock_object.h"

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kRegionSizes[kMemoryRegionCount] = {908 * kMiB, 238 * kMiB, 20 * kMiB, 64 * kMiB,
                                                       110 * kMiB, 10 * kMiB,  2 * kMiB,  128 * kMiB};
constexpr uint64_t kWorkHeapSize = 0x200000;
constexpr qhgl::AllocationTag kAppTag{kAppAllocationCategory};

struct S_REGION_TABLE {
    std::mutex lock;
    bool allocated = false;
    void* regions[kMemoryRegionCount] = {};
};

S_REGION_TABLE& Regions() {
    static S_REGION_TABLE table;
    return table;
}

struct S_WORK_HEAP {
    int32_t state = 3;
    qhgl::CExclusiveSafeMemoryAllocator* allocator = nullptr;
    void* storage = nullptr;
    qhgl::CLockObject* lock = nullptr;
};

struct S_APP_CONTEXT {
    qhgl::CMemoryAllocator base;
    qhgl::CLockObject* heapLock = nullptr;
    void* allocatorStorage = nullptr;
    void* heapBlock = nullptr;
    std::atomic<CAppHeapAllocator*> heap{nullptr};
    S_WORK_HEAP work;
};

S_APP_CONTEXT& Context() {
    static S_APP_CONTEXT context;
    return context;
}

// One lock per slot heap.
struct S_SLOTS {
    plat::CCriticalSection locks[5];
    std::atomic<bool> inUse[5] = {};
};

S_SLOTS& Slots() {
    static S_SLOTS slots;
    return slots;
}

std::atomic<qhgl::CLockObject*> g_appLock{nullptr};

class CSlotScope {
public:
    explicit CSlotScope(uint32_t slot) : m_slot(slot) { LockMemorySlot(slot); }
    ~CSlotScope() { UnlockMemorySlot(m_slot); }
    CSlotScope(const CSlotScope&) = delete;
    CSlotScope& operator=(const CSlotScope&) = delete;

private:
    uint32_t m_slot;
};

} // namespace

void AllocateMemoryRegions() {
    S_REGION_TABLE& table = Regions();
    std::lock_guard<std::mutex> guard(table.lock);
    for (uint32_t i = 0; i < kMemoryRegionCount; ++i) {
        if (table.regions[i] == nullptr) {
            void* region = mmap(nullptr, kRegionSizes[i], PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            table.regions[i] = region != MAP_FAILED ? region : nullptr;
        }
    }
    table.allocated = true;
}

void ReleaseMemoryRegions() {
    S_REGION_TABLE& table = Regions();
    std::lock_guard<std::mutex> guard(table.lock);
    for (uint32_t i = kMemoryRegionCount; i-- > 0;) {
        if (table.regions[i] != nullptr) {
            munmap(table.regions[i], kRegionSizes[i]);
            table.regions[i] = nullptr;
        }
    }
    table.allocated = false;
}

bool AreMemoryRegionsAllocated() {
    std::lock_guard<std::mutex> guard(Regions().lock);
    return Regions().allocated;
}

void* GetMemoryRegion(uint32_t index) {
    std::lock_guard<std::mutex> guard(Regions().lock);
    return Regions().regions[index < kMemoryRegionCount ? index : 0];
}

uint64_t GetMemoryRegionSize(uint32_t index) {
    return kRegionSizes[index < kMemoryRegionCount ? index : 0];
}

CAppHeapAllocator::CAppHeapAllocator(qhgl::CLockObject* lock) : m_lock(lock) {
    if (m_lock != nullptr) {
        m_lock->LockedAddReference();
    }
}

CAppHeapAllocator::~CAppHeapAllocator() {
    if (m_lock != nullptr) {
        qhgl::ReleaseEngineObjectRef(m_lock);
    }
}

plat::CCriticalSection* CAppHeapAllocator::Lock() {
    return m_lock != nullptr ? &m_lock->GetCriticalSection() : nullptr;
}

bool CAppHeapAllocator::Initialize(void* buffer, uint64_t size, uint32_t alignmentShift,
                                   uint32_t sizeClassShift, uint32_t buckets) {
    CScope scope(Lock());
    return m_allocator.Initialize(buffer, size, alignmentShift, sizeClassShift, buckets);
}

void CAppHeapAllocator::Clear() {
    CScope scope(Lock());
    m_allocator.Terminate();
}

bool InitAppHeap() {
    S_APP_CONTEXT& context = Context();
    if (context.heap.load() != nullptr) {
        return true;
    }
    void* region = GetMemoryRegion(7);
    if (region == nullptr || !context.base.Initialize(region, GetMemoryRegionSize(7), 4, 4, 1)) {
        return false;
    }
    context.allocatorStorage = context.base.AllocateAlignedCleared(sizeof(CAppHeapAllocator), 16, &kAppTag);
    const uint64_t heapSize = context.base.GetLargestFreeBlock();
    context.heapBlock = context.base.Allocate(heapSize, &kAppTag);
    context.heapLock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
    if (context.allocatorStorage == nullptr || context.heapBlock == nullptr) {
        return false;
    }
    auto* heap = new (context.allocatorStorage) CAppHeapAllocator(context.heapLock);
    heap->Initialize(context.heapBlock, heapSize, 4, 4, 1);
    context.heap.store(heap, std::memory_order_release);
    return true;
}

void TermAppHeap() {
    S_APP_CONTEXT& context = Context();
    if (CAppHeapAllocator* heap = context.heap.exchange(nullptr)) {
        heap->Clear();
        heap->~CAppHeapAllocator();
    }
    if (context.heapLock != nullptr) {
        qhgl::ReleaseEngineObjectRef(context.heapLock);
        context.heapLock = nullptr;
    }
    if (context.allocatorStorage != nullptr) {
        context.base.Free(context.allocatorStorage);
        context.allocatorStorage = nullptr;
    }
    if (context.heapBlock != nullptr) {
        context.base.Free(context.heapBlock);
        context.heapBlock = nullptr;
    }
    context.base.Terminate();
}

void* AppAlloc(uint64_t alignment, uint64_t size) {
    CAppHeapAllocator* heap = Context().heap.load(std::memory_order_acquire);
    return heap != nullptr ? heap->AllocateAlignedCleared(size, alignment, &kAppTag) : nullptr;
}

void AppFree(void* block) {
    if (CAppHeapAllocator* heap = Context().heap.load(std::memory_order_acquire)) {
        heap->Free(block);
    }
}

qhgl::IMemoryAllocator* GetAppHeapAllocator() {
    return Context().heap.load(std::memory_order_acquire);
}

bool InitAppWorkHeap() {
    S_WORK_HEAP& work = Context().work;
    work.state = 3;
    void* region = GetMemoryRegion(6);
    work.lock = qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr));
    work.storage = AppAlloc(16, sizeof(qhgl::CExclusiveSafeMemoryAllocator));
    if (work.storage != nullptr && work.lock != nullptr) {
        work.allocator = new (work.storage) qhgl::CExclusiveSafeMemoryAllocator(work.lock);
        work.allocator->Initialize(region, kWorkHeapSize, 4, 4, 16);
    }
    work.state = 0;
    return work.allocator != nullptr;
}

void TermAppWorkHeap() {
    S_WORK_HEAP& work = Context().work;
    if (work.allocator != nullptr) {
        work.allocator->Clear();
        work.allocator->~CExclusiveSafeMemoryAllocator();
        work.allocator = nullptr;
    }
    if (work.storage != nullptr) {
        AppFree(work.storage);
        work.storage = nullptr;
    }
    if (work.lock != nullptr) {
        qhgl::ReleaseEngineObjectRef(work.lock);
        work.lock = nullptr;
    }
    work.state = 3;
}

qhgl::IMemoryAllocator* GetAppWorkHeap() {
    return Context().work.allocator;
}

CAppSafeMemoryAllocator::~CAppSafeMemoryAllocator() {
    Terminate();
}

bool CAppSafeMemoryAllocator::Initialize(void* memory, uint64_t size, uint64_t alignment, uint32_t lockSlot) {
    bool expected = false;
    if (lockSlot > 4 || !Slots().inUse[lockSlot].compare_exchange_strong(expected, true)) {
        return false;
    }
    uint32_t shift = 0;
    for (uint64_t value = alignment; value > 1; value >>= 1) {
        ++shift;
    }
    {
        CSlotScope scope(lockSlot);
        m_allocator.Initialize(memory, size, shift, shift, 1);
    }
    m_slot = lockSlot;
    return true;
}

void CAppSafeMemoryAllocator::Terminate() {
    if (m_slot <= 4) {
        {
            CSlotScope scope(m_slot);
            m_allocator.Terminate();
        }
        Slots().inUse[m_slot].store(false);
    } else {
        m_allocator.Terminate();
    }
    m_slot = kNoSlot;
}

uint64_t CAppSafeMemoryAllocator::GetLargestFreeBlock() {
    CSlotScope scope(m_slot);
    return m_allocator.GetLargestFreeBlock();
}
uint64_t CAppSafeMemoryAllocator::GetUsedSize(uint32_t tagId) {
    CSlotScope scope(m_slot);
    return m_allocator.GetUsedSize(tagId);
}
uint64_t CAppSafeMemoryAllocator::GetUsableSize() {
    CSlotScope scope(m_slot);
    return m_allocator.GetUsableSize();
}
void* CAppSafeMemoryAllocator::GetBase() {
    CSlotScope scope(m_slot);
    return m_allocator.GetBase();
}
void* CAppSafeMemoryAllocator::Allocate(uint64_t size, const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.Allocate(size, tag);
}
void* CAppSafeMemoryAllocator::AllocateCleared(uint64_t size, const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.AllocateCleared(size, tag);
}
void* CAppSafeMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment,
                                               const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.AllocateAligned(size, alignment, tag);
}
void* CAppSafeMemoryAllocator::AllocateAlignedCleared(uint64_t size, uint64_t alignment,
                                                      const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.AllocateAlignedCleared(size, alignment, tag);
}
void* CAppSafeMemoryAllocator::Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.Reallocate(block, size, tag);
}
void* CAppSafeMemoryAllocator::ReallocateAligned(void* block, uint64_t size, uint64_t alignment,
                                                 const qhgl::AllocationTag* tag) {
    CSlotScope scope(m_slot);
    return m_allocator.ReallocateAligned(block, size, alignment, tag);
}
void CAppSafeMemoryAllocator::Free(void* block) {
    CSlotScope scope(m_slot);
    m_allocator.Free(block);
}
uint64_t CAppSafeMemoryAllocator::GetUsedBlockCount() {
    CSlotScope scope(m_slot);
    return m_allocator.GetUsedBlockCount();
}
uint64_t CAppSafeMemoryAllocator::GetPeakSize() {
    CSlotScope scope(m_slot);
    return m_allocator.GetPeakSize();
}
void CAppSafeMemoryAllocator::ResetPeak() {
    CSlotScope scope(m_slot);
    m_allocator.ResetPeak();
}
uint64_t CAppSafeMemoryAllocator::GetBlockSize(const void* block) {
    CSlotScope scope(m_slot);
    return m_allocator.GetBlockSize(block);
}
uint32_t CAppSafeMemoryAllocator::GetBlockTag(const void* block) {
    CSlotScope scope(m_slot);
    return m_allocator.GetBlockTag(block);
}

void LockMemorySlot(uint32_t slot) {
    if (slot <= 4) {
        Slots().locks[slot].Enter();
    }
}

void UnlockMemorySlot(uint32_t slot) {
    if (slot <= 4) {
        Slots().locks[slot].Leave();
    }
}

void GetAllocatorUsage(qhgl::IMemoryAllocator* allocator, uint64_t* usable, uint64_t* used,
                       uint64_t* freeBytes, uint64_t* largestFree) {
    const uint64_t usableSize = allocator->GetUsableSize();
    const uint64_t usedBytes = allocator->GetUsedSize(qhgl::kAnyAllocationTag);
    const uint64_t largest = allocator->GetLargestFreeBlock();
    if (usable != nullptr) {
        *usable = usableSize;
    }
    if (used != nullptr) {
        *used = usedBytes;
    }
    if (freeBytes != nullptr) {
        *freeBytes = usableSize - usedBytes;
    }
    if (largestFree != nullptr) {
        *largestFree = largest;
    }
}

void CreateAppLock() {
    if (g_appLock.load() == nullptr) {
        g_appLock.store(qhgl::CreateCriticalSectionLock(static_cast<qhgl::IMemoryAllocator*>(nullptr)));
    }
}

void DestroyAppLock() {
    if (qhgl::CLockObject* lock = g_appLock.exchange(nullptr)) {
        qhgl::ReleaseEngineObjectRef(lock);
    }
}

void EnterAppLock() {
    if (qhgl::CLockObject* lock = g_appLock.load(std::memory_order_acquire)) {
        lock->Enter();
    }
}

void LeaveAppLock() {
    if (qhgl::CLockObject* lock = g_appLock.load(std::memory_order_acquire)) {
        lock->Leave();
    }
}
