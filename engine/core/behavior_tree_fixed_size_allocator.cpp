// Pooled allocator of the behaviour-tree library.
#include "engine/core/behavior_tree_fixed_size_allocator.h"

#include <algorithm>
#include <cstring>

#include "engine/core/debug_log.h"
#include "engine/core/lock_object.h"
#include "engine/core/system.h"

using namespace qhgl;

struct CBehaviorTreeFixedSizeAllocator::S_POOL {
    u8* memory; // block from the parent holding every block of the pool
    u64 blockSize;
    u64 blockCount;
    u64 alignment;
    u8* freeHead; // usable part of the first free block, null when the pool is full
    u64 usedCount;
    u8* first;  // usable part of block 0
    u64 stride; // distance between two blocks' usable parts
};

namespace {

// Header before every usable part: {recorded size, link}. In a pool the link is the next free block
// (null at the end, kInUse while handed out); for a block from the parent it is negative: -k means the
// parent's block starts 16 * k bytes before the usable part (-1: right before the header).
struct S_HEADER {
    u64 size;
    s64 link;
};
static_assert(sizeof(S_HEADER) == CBehaviorTreeFixedSizeAllocator::kHeaderSize);

constexpr s64 kInUse = 1;

S_HEADER* HeaderOf(const void* block) {
    return reinterpret_cast<S_HEADER*>(const_cast<u8*>(static_cast<const u8*>(block)) - sizeof(S_HEADER));
}

constexpr u64 AlignUp(u64 value, u64 alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}
constexpr bool IsPowerOfTwo(u64 value) {
    return value != 0 && (value & (value - 1)) == 0;
}

const AllocationTag kDefaultTag(kBehaviorTreeAllocationTag);

} // namespace

// Holds the lock while locking is enabled.
class CBehaviorTreeFixedSizeAllocator::CGuard {
public:
    explicit CGuard(const CBehaviorTreeFixedSizeAllocator& owner)
        : m_lock(owner.m_lockingEnabled ? owner.m_lock : nullptr) {
        if (m_lock) {
            m_lock->Enter();
        }
    }
    ~CGuard() {
        if (m_lock) {
            m_lock->Leave();
        }
    }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

private:
    CLockObject* m_lock;
};

bool CBehaviorTreeFixedSizeAllocator::Initialize(const S_BEHAVIOR_TREE_POOL_DESCRIPTION* descriptions,
                                                 s32 count, IMemoryAllocator* parent, bool parentFallback) {
    Finalize();
    parent = ResolveAllocator(parent);
    if (!parent || count < 0 || (count > 0 && !descriptions)) {
        return false;
    }
    for (s32 i = 0; i < count; ++i) {
        const S_BEHAVIOR_TREE_POOL_DESCRIPTION& d = descriptions[i];
        if (d.blockSize == 0 || d.blockCount == 0 || d.alignmentExponent >= 32 ||
            (u64{1} << d.alignmentExponent) >= d.blockSize || d.blockSize > (u64{1} << 40) ||
            d.blockCount > (u64{1} << 32)) {
            return false;
        }
    }
    m_parent = parent;
    if (count > 0) {
        m_pools = static_cast<S_POOL*>(
            parent->AllocateCleared(sizeof(S_POOL) * static_cast<u64>(count), &kDefaultTag));
        if (!m_pools) {
            m_parent = nullptr;
            return false;
        }
    }
    for (s32 i = 0; i < count; ++i) {
        const S_BEHAVIOR_TREE_POOL_DESCRIPTION& d = descriptions[i];
        S_POOL& pool = m_pools[i];
        pool.blockSize = d.blockSize;
        pool.blockCount = d.blockCount;
        pool.alignment = u64{1} << d.alignmentExponent;
        // Usable parts aligned to the pool's alignment and at least to 16, so headers stay aligned.
        const u64 placement = std::max<u64>(pool.alignment, kHeaderSize);
        pool.stride = AlignUp(kHeaderSize + pool.blockSize, placement);
        // Sizes whose product does not fit 64 bits are refused, not wrapped into a small block.
        const u64 slack = placement + kHeaderSize;
        const bool fits = pool.stride <= (~u64{0} - slack) / pool.blockCount;
        const u64 bytes = fits ? pool.stride * pool.blockCount + slack : 0;
        pool.memory = fits ? static_cast<u8*>(parent->Allocate(bytes, &kDefaultTag)) : nullptr;
        if (!pool.memory) {
            m_poolCount = i; // the pools built so far are given back below
            ReleasePools();
            return false;
        }
        const auto start = reinterpret_cast<std::uintptr_t>(pool.memory) + kHeaderSize;
        pool.first = reinterpret_cast<u8*>(AlignUp(start, placement));
        pool.freeHead = nullptr;
        for (u64 b = pool.blockCount; b-- > 0;) {
            u8* usable = pool.first + b * pool.stride;
            S_HEADER* header = HeaderOf(usable);
            header->size = pool.blockSize;
            header->link = static_cast<s64>(reinterpret_cast<std::uintptr_t>(pool.freeHead));
            pool.freeHead = usable;
        }
        pool.usedCount = 0;
    }
    m_poolCount = count;
    m_parentFallback = parentFallback;
    m_lockingEnabled = false;
    m_lock = CreateCriticalSectionLock(parent);
    return true;
}

void CBehaviorTreeFixedSizeAllocator::ReleasePools() {
    if (m_parent && m_pools) {
        for (s32 i = 0; i < m_poolCount; ++i) {
            m_parent->Free(m_pools[i].memory);
        }
        m_parent->Free(m_pools);
    }
    m_pools = nullptr;
    m_poolCount = 0;
}

void CBehaviorTreeFixedSizeAllocator::Finalize() {
    if (m_lock) {
        ReleaseEngineObjectRef(m_lock);
        m_lock = nullptr;
    }
    m_lockingEnabled = false;
    ReleasePools();
}

void CBehaviorTreeFixedSizeAllocator::Dump() {
    CGuard guard(*this);
    DebugPrintf("----- Dump FixedSizeAllocator -----\n");
    for (s32 i = 0; i < m_poolCount; ++i) {
        const S_POOL& pool = m_pools[i];
        DebugPrintf(" + BlockSize[%d] Alignment[%d], Use[%d/%d]\n", static_cast<int>(pool.blockSize),
                    static_cast<int>(pool.alignment), static_cast<int>(pool.usedCount),
                    static_cast<int>(pool.blockCount));
    }
}

CBehaviorTreeFixedSizeAllocator::S_POOL* CBehaviorTreeFixedSizeAllocator::FindPool(const void* block) const {
    const auto* p = static_cast<const u8*>(block);
    for (s32 i = 0; i < m_poolCount; ++i) {
        S_POOL& pool = m_pools[i];
        if (p >= pool.first && p < pool.first + pool.stride * pool.blockCount &&
            static_cast<u64>(p - pool.first) % pool.stride == 0) {
            return &pool;
        }
    }
    return nullptr;
}

void* CBehaviorTreeFixedSizeAllocator::AllocateLocked(u64 size, u64 alignment, bool aligned,
                                                      const AllocationTag* tag) {
    if (aligned && !IsPowerOfTwo(alignment)) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    for (s32 i = 0; i < m_poolCount; ++i) {
        S_POOL& pool = m_pools[i];
        if (pool.blockSize < size || !pool.freeHead) {
            continue;
        }
        if (aligned && (pool.alignment <= 1 || pool.alignment < alignment)) {
            continue;
        }
        u8* usable = pool.freeHead;
        S_HEADER* header = HeaderOf(usable);
        pool.freeHead = reinterpret_cast<u8*>(static_cast<std::uintptr_t>(header->link));
        header->link = kInUse;
        ++pool.usedCount;
        return usable;
    }
    if (!m_parentFallback || !m_parent || size > (u64{1} << 62)) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    // The parent's block carries our header; for alignments above 16 the usable part is pushed to the
    // next aligned address and the distance kept in the link.
    const u64 offset = aligned ? std::max<u64>(alignment, kHeaderSize) : kHeaderSize;
    u8* raw = aligned ? static_cast<u8*>(m_parent->AllocateAligned(size + offset, alignment, tag))
                      : static_cast<u8*>(m_parent->Allocate(size + offset, tag));
    if (!raw) {
        return nullptr;
    }
    u8* usable = raw + offset;
    S_HEADER* header = HeaderOf(usable);
    header->size = size;
    header->link = -static_cast<s64>(offset / kHeaderSize);
    return usable;
}

void* CBehaviorTreeFixedSizeAllocator::Allocate(u64 size, const AllocationTag* tag) {
    CGuard guard(*this);
    return AllocateLocked(size, 1, false, tag);
}

void* CBehaviorTreeFixedSizeAllocator::AllocateCleared(u64 size, const AllocationTag* tag) {
    CGuard guard(*this);
    void* block = AllocateLocked(size, 1, false, tag);
    if (block) {
        std::memset(block, 0, size);
    }
    return block;
}

void* CBehaviorTreeFixedSizeAllocator::AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) {
    CGuard guard(*this);
    return AllocateLocked(size, alignment, true, tag);
}

void* CBehaviorTreeFixedSizeAllocator::AllocateAlignedCleared(u64 size, u64 alignment,
                                                              const AllocationTag* tag) {
    CGuard guard(*this);
    void* block = AllocateLocked(size, alignment, true, tag);
    if (block) {
        std::memset(block, 0, size);
    }
    return block;
}

void* CBehaviorTreeFixedSizeAllocator::Reallocate(void* block, u64 size, const AllocationTag* tag) {
    CGuard guard(*this);
    if (!block) {
        return AllocateLocked(size, 1, false, &kDefaultTag);
    }
    const u64 recorded = HeaderOf(block)->size;
    if (recorded >= size) {
        return block;
    }
    void* moved = AllocateLocked(size, 1, false, tag);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, recorded);
    FreeLocked(block);
    return moved;
}

void* CBehaviorTreeFixedSizeAllocator::ReallocateAligned(void*, u64, u64, const AllocationTag*) {
    return nullptr;
}

void CBehaviorTreeFixedSizeAllocator::FreeLocked(void* block) {
    if (!block) {
        return;
    }
    S_HEADER* header = HeaderOf(block);
    if (S_POOL* pool = FindPool(block)) {
        if (header->link != kInUse) {
            return; // already free: a second release would corrupt the free list
        }
        header->link = static_cast<s64>(reinterpret_cast<std::uintptr_t>(pool->freeHead));
        pool->freeHead = static_cast<u8*>(block);
        --pool->usedCount;
        return;
    }
    if (m_parentFallback && m_parent && header->link < 0) {
        m_parent->Free(static_cast<u8*>(block) - static_cast<u64>(-header->link) * kHeaderSize);
    }
}

void CBehaviorTreeFixedSizeAllocator::Free(void* block) {
    CGuard guard(*this);
    FreeLocked(block);
}

u64 CBehaviorTreeFixedSizeAllocator::GetPoolUsedCount(s32 pool) const {
    return pool >= 0 && pool < m_poolCount ? m_pools[pool].usedCount : 0;
}

u64 CBehaviorTreeFixedSizeAllocator::GetPoolBlockCount(s32 pool) const {
    return pool >= 0 && pool < m_poolCount ? m_pools[pool].blockCount : 0;
}

u64 CBehaviorTreeFixedSizeAllocator::GetPoolBlockSize(s32 pool) const {
    return pool >= 0 && pool < m_poolCount ? m_pools[pool].blockSize : 0;
}

u64 CBehaviorTreeFixedSizeAllocator::GetRecordedSize(const void* block) const {
    return block ? HeaderOf(block)->size : 0;
}
