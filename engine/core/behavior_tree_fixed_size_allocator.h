// Pooled allocator of the behaviour-tree library: pools of equal blocks taken from a parent allocator,
// with an optional fall-back to the parent for requests no pool can serve.
#pragma once

#include "engine/core/allocator.h"

namespace qhgl {
class CLockObject;
}

// Every allocation of the behaviour-tree library carries this tag number.
inline constexpr qhgl::u32 kBehaviorTreeAllocationTag = 4302;

struct S_BEHAVIOR_TREE_POOL_DESCRIPTION {
    qhgl::u64 blockSize;
    qhgl::u64 blockCount;
    qhgl::u32 alignmentExponent; // pool alignment = 1 << exponent, below the block size
};

class CBehaviorTreeFixedSizeAllocator final : public qhgl::IMemoryAllocator {
public:
    // Bytes before every block: its size and its free-list link.
    static constexpr qhgl::u64 kHeaderSize = 16;

    CBehaviorTreeFixedSizeAllocator() = default;
    // Returns nothing: Finalize does that.
    ~CBehaviorTreeFixedSizeAllocator() override = default;

    // Builds one pool per description from `parent` (the system's default allocator when null). False,
    // with everything taken given back, when a description is invalid (zero size or count, alignment not
    // below the block size) or an allocation fails. A second call finalises the first set of pools.
    bool Initialize(const S_BEHAVIOR_TREE_POOL_DESCRIPTION* descriptions, qhgl::s32 count,
                    qhgl::IMemoryAllocator* parent, bool parentFallback);
    // Drops the lock and gives every pool's memory and record, then the pool array, back to the parent.
    void Finalize();
    // Prints the pool table to the debugger output.
    void Dump();

    void SetLockingEnabled(bool enabled) { m_lockingEnabled = enabled; }
    bool IsLockingEnabled() const { return m_lockingEnabled; }
    bool HasParentFallback() const { return m_parentFallback; }
    qhgl::IMemoryAllocator* GetParent() const { return m_parent; }
    qhgl::s32 GetPoolCount() const { return m_poolCount; }
    qhgl::CLockObject* GetLock() const { return m_lock; }
    // Blocks in use / block count / block size of a pool (0 outside the pools).
    qhgl::u64 GetPoolUsedCount(qhgl::s32 pool) const;
    qhgl::u64 GetPoolBlockCount(qhgl::s32 pool) const;
    qhgl::u64 GetPoolBlockSize(qhgl::s32 pool) const;
    // Size recorded in a block's header (the pool's block size, or the size asked of the parent).
    qhgl::u64 GetRecordedSize(const void* block) const;

    // Interface: the range queries answer 0.
    qhgl::u64 GetLargestFreeBlock() override { return 0; }
    qhgl::u64 GetUsedSize(qhgl::u32) override { return 0; }
    qhgl::u64 GetUsableSize() override { return 0; }
    void* GetBase() override { return nullptr; }
    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateCleared(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) override;
    void* AllocateAlignedCleared(qhgl::u64 size, qhgl::u64 alignment,
                                 const qhgl::AllocationTag* tag) override;
    // A null block allocates with tag 4302; a block whose recorded size suffices comes back unchanged.
    void* Reallocate(void* block, qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    // Not offered: answers null and leaves the block alone.
    void* ReallocateAligned(void* block, qhgl::u64 size, qhgl::u64 alignment,
                            const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    // This allocator's used-block slot prints the pool table (Dump) and answers 0.
    qhgl::u64 GetUsedBlockCount() override {
        Dump();
        return 0;
    }
    qhgl::u64 GetPeakSize() override { return 0; }
    void ResetPeak() override {}
    qhgl::u64 GetBlockSize(const void*) override { return 0; }
    bool IsThreadSafe() override { return m_lockingEnabled; }
    qhgl::u32 GetBlockTag(const void*) override { return kBehaviorTreeAllocationTag; }
    qhgl::IMemoryAllocator* GetUnderlyingAllocator() override { return nullptr; }
    bool IsAvailable() override { return false; }
    bool Contains(const void*) override { return false; }

private:
    struct S_POOL;
    class CGuard;

    void* AllocateLocked(qhgl::u64 size, qhgl::u64 alignment, bool aligned, const qhgl::AllocationTag* tag);
    void FreeLocked(void* block);
    S_POOL* FindPool(const void* block) const;
    void ReleasePools();

    bool m_parentFallback = true;
    qhgl::IMemoryAllocator* m_parent = nullptr;
    qhgl::s32 m_poolCount = 0;
    S_POOL* m_pools = nullptr;
    qhgl::CLockObject* m_lock = nullptr;
    bool m_lockingEnabled = false;
};
