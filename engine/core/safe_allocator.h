// Lock-guarded allocators: a block allocator serialised on a shared lock object, a block allocator
// serialised on the engine's shared allocator lock, and an adapter that serialises any allocator on
// that same lock. All answer true to IsThreadSafe.
#pragma once

#include "engine/core/block_allocator.h"
#include "platform/kernel/critical_section.h"

namespace qhgl {

class CLockObject;

// Forwards every operation of a wrapped allocator inside a critical section.
class CLockedAllocatorBase : public IMemoryAllocator {
public:
    u64 GetLargestFreeBlock() override;
    u64 GetUsedSize(u32 tagId) override;
    u64 GetUsableSize() override;
    void* GetBase() override;
    void* Allocate(u64 size, const AllocationTag* tag) override;
    void* AllocateCleared(u64 size, const AllocationTag* tag) override;
    void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override;
    void* AllocateAlignedCleared(u64 size, u64 alignment, const AllocationTag* tag) override;
    void* Reallocate(void* block, u64 size, const AllocationTag* tag) override;
    void* ReallocateAligned(void* block, u64 size, u64 alignment, const AllocationTag* tag) override;
    void Free(void* block) override;
    u64 GetUsedBlockCount() override;
    u64 GetPeakSize() override;
    void ResetPeak() override;
    u64 GetBlockSize(const void* block) override;
    // True while a lock guards the calls.
    bool IsThreadSafe() override { return Lock() != nullptr; }
    u32 GetBlockTag(const void* block) override;
    IMemoryAllocator* GetUnderlyingAllocator() override;
    bool IsAvailable() override;
    bool Contains(const void* address) override;

protected:
    CLockedAllocatorBase() = default;
    // The wrapped allocator and the lock guarding it; both answer null/none until set.
    virtual IMemoryAllocator* Wrapped() = 0;
    virtual plat::CCriticalSection* Lock() = 0;

    class CScope {
    public:
        explicit CScope(plat::CCriticalSection* section) : m_section(section) {
            if (m_section) {
                m_section->Enter();
            }
        }
        ~CScope() {
            if (m_section) {
                m_section->Leave();
            }
        }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        plat::CCriticalSection* m_section;
    };
};

// A block allocator whose every call, set-up included, holds a shared lock object. Construction takes
// a reference on the lock (under the global lock); destruction drops it (the lock destroys itself at 0).
class CExclusiveSafeMemoryAllocator final : public CLockedAllocatorBase {
public:
    explicit CExclusiveSafeMemoryAllocator(CLockObject* lock);
    ~CExclusiveSafeMemoryAllocator() override;

    // CMemoryAllocator::Initialize under the lock.
    bool Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift, u32 bucketCount);
    // CMemoryAllocator::Terminate under the lock.
    void Clear();
    CLockObject* GetLockObject() const { return m_lock; }

protected:
    IMemoryAllocator* Wrapped() override { return &m_allocator; }
    plat::CCriticalSection* Lock() override;

private:
    CMemoryAllocator m_allocator;
    CLockObject* m_lock;
};

// A block allocator whose every call, set-up included, holds the engine's shared allocator lock.
class CSystemSafeMemoryAllocator final : public CLockedAllocatorBase {
public:
    CSystemSafeMemoryAllocator() = default;
    ~CSystemSafeMemoryAllocator() override;

    bool Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift, u32 bucketCount);
    void Terminate();

protected:
    IMemoryAllocator* Wrapped() override { return &m_allocator; }
    plat::CCriticalSection* Lock() override;

private:
    CMemoryAllocator m_allocator;
};

// Serialises an allocator that is not thread-safe on the engine's shared allocator lock.
class CSharedLockAllocator final : public CLockedAllocatorBase {
public:
    CSharedLockAllocator() = default;
    explicit CSharedLockAllocator(IMemoryAllocator* wrapped) : m_wrapped(wrapped) {}
    void SetWrapped(IMemoryAllocator* wrapped) { m_wrapped = wrapped; }

protected:
    IMemoryAllocator* Wrapped() override { return m_wrapped; }
    plat::CCriticalSection* Lock() override;

private:
    IMemoryAllocator* m_wrapped = nullptr;
};

} // namespace qhgl

// Names under which callers hold these allocators: a block allocator set up and cleared under a lock,
// and a plain block allocator over a caller's block.
using CLockedBlockAllocator = qhgl::CSystemSafeMemoryAllocator;
using CFixedBlockAllocator = qhgl::CMemoryAllocator;
