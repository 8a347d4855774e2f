// Lock-guarded allocators.
#include "engine/core/safe_allocator.h"

#include "engine/core/global_lock.h"
#include "engine/core/lock_object.h"

namespace qhgl {

// Each forwarding operation: take the lock, answer the neutral value when nothing is wrapped.
#define QH_FORWARD(neutral, call)                                                                            \
    CScope scope(Lock());                                                                                    \
    IMemoryAllocator* wrapped = Wrapped();                                                                   \
    return wrapped ? wrapped->call : neutral

u64 CLockedAllocatorBase::GetLargestFreeBlock() {
    QH_FORWARD(0, GetLargestFreeBlock());
}
u64 CLockedAllocatorBase::GetUsedSize(u32 tagId) {
    QH_FORWARD(0, GetUsedSize(tagId));
}
u64 CLockedAllocatorBase::GetUsableSize() {
    QH_FORWARD(0, GetUsableSize());
}
void* CLockedAllocatorBase::GetBase() {
    QH_FORWARD(nullptr, GetBase());
}
u64 CLockedAllocatorBase::GetUsedBlockCount() {
    QH_FORWARD(0, GetUsedBlockCount());
}
u64 CLockedAllocatorBase::GetPeakSize() {
    QH_FORWARD(0, GetPeakSize());
}
u64 CLockedAllocatorBase::GetBlockSize(const void* block) {
    QH_FORWARD(0, GetBlockSize(block));
}
u32 CLockedAllocatorBase::GetBlockTag(const void* block) {
    QH_FORWARD(0, GetBlockTag(block));
}
bool CLockedAllocatorBase::IsAvailable() {
    QH_FORWARD(false, IsAvailable());
}
bool CLockedAllocatorBase::Contains(const void* address) {
    QH_FORWARD(false, Contains(address));
}

#undef QH_FORWARD

// Allocation with nothing wrapped still reports the failure, as every allocator must.
#define QH_FORWARD_ALLOCATION(size, alignment, tag, call)                                                    \
    CScope scope(Lock());                                                                                    \
    IMemoryAllocator* wrapped = Wrapped();                                                                   \
    if (!wrapped) {                                                                                          \
        ReportAllocationFailure(size, alignment, tag);                                                       \
        return nullptr;                                                                                      \
    }                                                                                                        \
    return wrapped->call

void* CLockedAllocatorBase::Allocate(u64 size, const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, 0, tag, Allocate(size, tag));
}
void* CLockedAllocatorBase::AllocateCleared(u64 size, const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, 0, tag, AllocateCleared(size, tag));
}
void* CLockedAllocatorBase::AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, alignment, tag, AllocateAligned(size, alignment, tag));
}
void* CLockedAllocatorBase::AllocateAlignedCleared(u64 size, u64 alignment, const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, alignment, tag, AllocateAlignedCleared(size, alignment, tag));
}
void* CLockedAllocatorBase::Reallocate(void* block, u64 size, const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, 0, tag, Reallocate(block, size, tag));
}
void* CLockedAllocatorBase::ReallocateAligned(void* block, u64 size, u64 alignment,
                                              const AllocationTag* tag) {
    QH_FORWARD_ALLOCATION(size, alignment, tag, ReallocateAligned(block, size, alignment, tag));
}

#undef QH_FORWARD_ALLOCATION

void CLockedAllocatorBase::Free(void* block) {
    CScope scope(Lock());
    if (IMemoryAllocator* wrapped = Wrapped()) {
        wrapped->Free(block);
    }
}

void CLockedAllocatorBase::ResetPeak() {
    CScope scope(Lock());
    if (IMemoryAllocator* wrapped = Wrapped()) {
        wrapped->ResetPeak();
    }
}

IMemoryAllocator* CLockedAllocatorBase::GetUnderlyingAllocator() {
    IMemoryAllocator* wrapped = Wrapped();
    return wrapped ? wrapped->GetUnderlyingAllocator() : this;
}

CExclusiveSafeMemoryAllocator::CExclusiveSafeMemoryAllocator(CLockObject* lock) : m_lock(lock) {
    AddReferenceUnderGlobalLock(m_lock);
}

CExclusiveSafeMemoryAllocator::~CExclusiveSafeMemoryAllocator() {
    {
        CScope scope(Lock());
        m_allocator.Terminate();
    }
    ReleaseEngineObjectRef(m_lock);
}

plat::CCriticalSection* CExclusiveSafeMemoryAllocator::Lock() {
    return m_lock ? &m_lock->GetCriticalSection() : nullptr;
}

bool CExclusiveSafeMemoryAllocator::Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift,
                                               u32 bucketCount) {
    CScope scope(Lock());
    return m_allocator.Initialize(buffer, size, alignmentShift, sizeClassShift, bucketCount);
}

void CExclusiveSafeMemoryAllocator::Clear() {
    CScope scope(Lock());
    m_allocator.Terminate();
}

CSystemSafeMemoryAllocator::~CSystemSafeMemoryAllocator() {
    Terminate();
}

plat::CCriticalSection* CSystemSafeMemoryAllocator::Lock() {
    return &GetSharedAllocatorLock();
}

bool CSystemSafeMemoryAllocator::Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift,
                                            u32 bucketCount) {
    CScope scope(Lock());
    return m_allocator.Initialize(buffer, size, alignmentShift, sizeClassShift, bucketCount);
}

void CSystemSafeMemoryAllocator::Terminate() {
    CScope scope(Lock());
    m_allocator.Terminate();
}

plat::CCriticalSection* CSharedLockAllocator::Lock() {
    return &GetSharedAllocatorLock();
}

} // namespace qhgl
