// Block allocator over a caller's buffer.
#include "engine/core/block_allocator.h"

#include <algorithm>
#include <cstring>

namespace qhgl {

// Every block, free or used, starts with this header, padded to the allocator's header size.
struct CMemoryAllocator::S_BLOCK_HEADER {
    u64 sizeAndFlags; // total bytes including the header; bit 0 set while in use
    u64 previousSize; // total bytes of the block physically before, 0 for the first
    u32 tag;
    u32 check; // kCheckWord while the header is live: rejects foreign pointers passed to Free
    u64 requested;
};

// Kept in the payload of a free block.
struct CMemoryAllocator::S_FREE_LINKS {
    S_BLOCK_HEADER* next;
    S_BLOCK_HEADER* previous;
};

namespace {

constexpr u64 kInUse = 1;
constexpr u32 kCheckWord = 0x4B4C4221u;
constexpr u32 kMinimumAlignmentShift = 4;
constexpr u32 kMaximumAlignmentShift = 16;
constexpr u32 kMaximumBucketCount = 4096;

constexpr u64 AlignUp(u64 value, u64 alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}
constexpr bool IsPowerOfTwo(u64 value) {
    return value != 0 && (value & (value - 1)) == 0;
}

u64 BlockSize(const void* header) {
    u64 word;
    std::memcpy(&word, header, sizeof(word));
    return word & ~kInUse;
}

} // namespace

CMemoryAllocator::~CMemoryAllocator() {
    Terminate();
}

bool CMemoryAllocator::Initialize(void* buffer, u64 size, u32 alignmentShift, u32 sizeClassShift,
                                  u32 bucketCount) {
    static_assert(sizeof(S_BLOCK_HEADER) == 32, "the smallest header size is 32 bytes");
    Terminate();
    if (!buffer || size == 0) {
        return false;
    }
    alignmentShift = std::clamp(alignmentShift, kMinimumAlignmentShift, kMaximumAlignmentShift);
    sizeClassShift = std::max(sizeClassShift, alignmentShift);
    sizeClassShift = std::min(sizeClassShift, 63u);
    bucketCount = std::clamp(bucketCount, 1u, kMaximumBucketCount);
    const u64 alignment = u64{1} << alignmentShift;
    const u64 headerSize = AlignUp(alignment, 32);

    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    if (begin + size < begin) {
        return false;
    }
    const std::uintptr_t end = begin + size;
    const std::uintptr_t tableStart = AlignUp(begin, alignment);
    const std::uintptr_t usableStart = AlignUp(tableStart + u64{bucketCount} * sizeof(void*), alignment);
    const std::uintptr_t usableEnd = end & ~(alignment - 1);
    if (tableStart >= end || usableStart >= usableEnd || usableEnd - usableStart < headerSize + alignment) {
        return false;
    }

    m_buckets = reinterpret_cast<S_BLOCK_HEADER**>(tableStart);
    m_bucketCount = bucketCount;
    m_sizeClassShift = sizeClassShift;
    m_alignment = alignment;
    m_headerSize = headerSize;
    m_base = reinterpret_cast<u8*>(usableStart);
    m_end = reinterpret_cast<u8*>(usableEnd);
    std::fill_n(m_buckets, bucketCount, nullptr);
    m_usedBytes = 0;
    m_peakBytes = 0;
    m_usedBlocks = 0;
    auto* first = reinterpret_cast<S_BLOCK_HEADER*>(m_base);
    MakeFreeBlock(first, usableEnd - usableStart, 0);
    InsertFree(first);
    return true;
}

void CMemoryAllocator::Terminate() {
    m_base = nullptr;
    m_end = nullptr;
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_usedBytes = 0;
    m_usedBlocks = 0;
}

u32 CMemoryAllocator::GetBucketIndex(u64 blockSize) const {
    if (m_bucketCount == 0) {
        return 0;
    }
    const u64 sizeClass = (blockSize >> m_sizeClassShift) + 1;
    return static_cast<u32>(std::min<u64>(std::max<u64>(sizeClass, 1), m_bucketCount) - 1);
}

CMemoryAllocator::S_BLOCK_HEADER* CMemoryAllocator::HeaderOf(const void* payload) const {
    const auto* p = static_cast<const u8*>(payload);
    if (!m_base || !p || p < m_base + m_headerSize || p >= m_end) {
        return nullptr;
    }
    if ((static_cast<u64>(p - m_base) & (m_alignment - 1)) != 0) {
        return nullptr;
    }
    auto* header = reinterpret_cast<S_BLOCK_HEADER*>(const_cast<u8*>(p) - m_headerSize);
    if (header->check != kCheckWord || (header->sizeAndFlags & kInUse) == 0) {
        return nullptr;
    }
    const u64 size = BlockSize(header);
    if (size < m_headerSize || size > static_cast<u64>(m_end - reinterpret_cast<u8*>(header))) {
        return nullptr;
    }
    return header;
}

CMemoryAllocator::S_BLOCK_HEADER* CMemoryAllocator::NextPhysical(S_BLOCK_HEADER* block) const {
    u8* next = reinterpret_cast<u8*>(block) + BlockSize(block);
    return next < m_end ? reinterpret_cast<S_BLOCK_HEADER*>(next) : nullptr;
}

CMemoryAllocator::S_BLOCK_HEADER* CMemoryAllocator::PreviousPhysical(S_BLOCK_HEADER* block) const {
    if (block->previousSize == 0) {
        return nullptr;
    }
    return reinterpret_cast<S_BLOCK_HEADER*>(reinterpret_cast<u8*>(block) - block->previousSize);
}

CMemoryAllocator::S_FREE_LINKS* CMemoryAllocator::LinksOf(S_BLOCK_HEADER* block) const {
    return reinterpret_cast<S_FREE_LINKS*>(reinterpret_cast<u8*>(block) + m_headerSize);
}

void CMemoryAllocator::MakeFreeBlock(S_BLOCK_HEADER* block, u64 size, u64 previousSize) {
    block->sizeAndFlags = size;
    block->previousSize = previousSize;
    block->tag = 0;
    block->check = kCheckWord;
    block->requested = 0;
}

void CMemoryAllocator::InsertFree(S_BLOCK_HEADER* block) {
    const u32 index = GetBucketIndex(BlockSize(block));
    S_FREE_LINKS* links = LinksOf(block);
    links->previous = nullptr;
    links->next = m_buckets[index];
    if (links->next) {
        LinksOf(links->next)->previous = block;
    }
    m_buckets[index] = block;
}

void CMemoryAllocator::RemoveFree(S_BLOCK_HEADER* block) {
    S_FREE_LINKS* links = LinksOf(block);
    if (links->previous) {
        LinksOf(links->previous)->next = links->next;
    } else {
        m_buckets[GetBucketIndex(BlockSize(block))] = links->next;
    }
    if (links->next) {
        LinksOf(links->next)->previous = links->previous;
    }
}

// Cuts a used block down to `keep` bytes when the rest can stand as a free block of its own, merging
// that rest with a free block that follows.
void CMemoryAllocator::SplitUsed(S_BLOCK_HEADER* block, u64 keep) {
    const u64 size = BlockSize(block);
    const u64 minimumBlock = m_headerSize + m_alignment;
    if (size < keep + minimumBlock) {
        return;
    }
    auto* rest = reinterpret_cast<S_BLOCK_HEADER*>(reinterpret_cast<u8*>(block) + keep);
    u64 restSize = size - keep;
    S_BLOCK_HEADER* after = NextPhysical(block);
    if (after && (after->sizeAndFlags & kInUse) == 0) {
        RemoveFree(after);
        restSize += BlockSize(after);
        after = NextPhysical(after);
    }
    block->sizeAndFlags = keep | kInUse;
    MakeFreeBlock(rest, restSize, keep);
    if (after) {
        after->previousSize = restSize;
    }
    InsertFree(rest);
}

void CMemoryAllocator::MarkUsed(S_BLOCK_HEADER* block, u64 requested, const AllocationTag* tag) {
    block->sizeAndFlags |= kInUse;
    block->tag = tag ? tag->tag : 0;
    block->check = kCheckWord;
    block->requested = requested;
    ++m_usedBlocks;
    NoteUsedChange(static_cast<s64>(BlockSize(block) - m_headerSize));
}

void CMemoryAllocator::NoteUsedChange(s64 delta) {
    m_usedBytes = static_cast<u64>(static_cast<s64>(m_usedBytes) + delta);
    m_peakBytes = std::max(m_peakBytes, m_usedBytes);
}

void* CMemoryAllocator::AllocateInternal(u64 size, u64 alignment, const AllocationTag* tag) {
    if (!m_base || !IsPowerOfTwo(alignment) || size > static_cast<u64>(m_end - m_base)) {
        return nullptr;
    }
    const u64 payload = AlignUp(std::max<u64>(size, 1), m_alignment);
    const u64 need = m_headerSize + payload;
    const u64 minimumBlock = m_headerSize + m_alignment;
    for (u32 bucket = GetBucketIndex(need); bucket < m_bucketCount; ++bucket) {
        for (S_BLOCK_HEADER* block = m_buckets[bucket]; block; block = LinksOf(block)->next) {
            const u64 blockSize = BlockSize(block);
            if (blockSize < need) {
                continue;
            }
            u64 lead = 0;
            if (alignment > m_alignment) {
                const auto payloadAddress = reinterpret_cast<std::uintptr_t>(block) + m_headerSize;
                lead = AlignUp(payloadAddress, alignment) - payloadAddress;
                // A gap before the block must be able to stand as a free block of its own.
                while (lead != 0 && lead < minimumBlock) {
                    lead += alignment;
                }
                if (blockSize < lead + need) {
                    continue;
                }
            }
            RemoveFree(block);
            if (lead != 0) {
                auto* aligned = reinterpret_cast<S_BLOCK_HEADER*>(reinterpret_cast<u8*>(block) + lead);
                const u64 previousSize = block->previousSize;
                MakeFreeBlock(aligned, blockSize - lead, lead);
                if (S_BLOCK_HEADER* after = NextPhysical(aligned)) {
                    after->previousSize = blockSize - lead;
                }
                MakeFreeBlock(block, lead, previousSize);
                InsertFree(block);
                block = aligned;
            }
            block->sizeAndFlags |= kInUse;
            SplitUsed(block, need);
            MarkUsed(block, size, tag);
            return reinterpret_cast<u8*>(block) + m_headerSize;
        }
    }
    return nullptr;
}

void* CMemoryAllocator::Allocate(u64 size, const AllocationTag* tag) {
    return AllocateAligned(size, m_alignment ? m_alignment : 1, tag);
}

void* CMemoryAllocator::AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) {
    void* block = AllocateInternal(size, std::max<u64>(alignment, 1), tag);
    if (!block) {
        ReportAllocationFailure(size, alignment, tag);
    }
    return block;
}

void CMemoryAllocator::Free(void* payload) {
    S_BLOCK_HEADER* block = HeaderOf(payload);
    if (!block) {
        return;
    }
    u64 size = BlockSize(block);
    --m_usedBlocks;
    NoteUsedChange(-static_cast<s64>(size - m_headerSize));
    S_BLOCK_HEADER* after = NextPhysical(block);
    if (after && (after->sizeAndFlags & kInUse) == 0) {
        RemoveFree(after);
        size += BlockSize(after);
        after->check = 0;
        after = NextPhysical(after);
    }
    S_BLOCK_HEADER* before = PreviousPhysical(block);
    if (before && (before->sizeAndFlags & kInUse) == 0) {
        RemoveFree(before);
        size += BlockSize(before);
        block->check = 0;
        block = before;
    }
    MakeFreeBlock(block, size, block->previousSize);
    if (after) {
        after->previousSize = size;
    }
    InsertFree(block);
}

void* CMemoryAllocator::Reallocate(void* block, u64 size, const AllocationTag* tag) {
    return ReallocateAligned(block, size, m_alignment ? m_alignment : 1, tag);
}

void* CMemoryAllocator::ReallocateAligned(void* payload, u64 size, u64 alignment, const AllocationTag* tag) {
    if (!payload) {
        return AllocateAligned(size, alignment, tag);
    }
    S_BLOCK_HEADER* block = HeaderOf(payload);
    if (!block) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    alignment = std::max<u64>(alignment, 1);
    const bool aligned =
        IsPowerOfTwo(alignment) && (reinterpret_cast<std::uintptr_t>(payload) & (alignment - 1)) == 0;
    const u64 capacity = BlockSize(block) - m_headerSize;
    if (aligned && size <= static_cast<u64>(m_end - m_base)) {
        const u64 need = m_headerSize + AlignUp(std::max<u64>(size, 1), m_alignment);
        u64 available = BlockSize(block);
        S_BLOCK_HEADER* after = NextPhysical(block);
        if (need > available && after && (after->sizeAndFlags & kInUse) == 0) {
            available += BlockSize(after);
        }
        if (need <= available) {
            // Grow into the free neighbour or shrink in place: the payload does not move.
            if (need > BlockSize(block)) {
                RemoveFree(after);
                after->check = 0;
                block->sizeAndFlags = available | kInUse;
                if (S_BLOCK_HEADER* next = NextPhysical(block)) {
                    next->previousSize = available;
                }
            }
            SplitUsed(block, need);
            NoteUsedChange(static_cast<s64>(BlockSize(block) - m_headerSize) - static_cast<s64>(capacity));
            block->requested = size;
            return payload;
        }
    }
    void* moved = AllocateInternal(size, alignment, tag ? tag : nullptr);
    if (!moved) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    HeaderOf(moved)->tag = tag ? tag->tag : block->tag;
    std::memcpy(moved, payload, std::min(capacity, size));
    Free(payload);
    return moved;
}

u64 CMemoryAllocator::GetBlockSize(const void* payload) {
    S_BLOCK_HEADER* block = HeaderOf(payload);
    return block ? BlockSize(block) - m_headerSize : 0;
}

u32 CMemoryAllocator::GetBlockTag(const void* payload) {
    S_BLOCK_HEADER* block = HeaderOf(payload);
    return block ? block->tag : 0;
}

u64 CMemoryAllocator::GetLargestFreeBlock() {
    if (!m_base) {
        return 0;
    }
    u64 largest = 0;
    for (u32 bucket = m_bucketCount; bucket-- > 0 && largest == 0;) {
        for (S_BLOCK_HEADER* block = m_buckets[bucket]; block; block = LinksOf(block)->next) {
            largest = std::max(largest, BlockSize(block));
        }
    }
    return largest > m_headerSize ? largest - m_headerSize : 0;
}

u64 CMemoryAllocator::GetUsedSize(u32 tagId) {
    if (!m_base) {
        return 0;
    }
    if (tagId == kAnyAllocationTag) {
        return m_usedBytes;
    }
    u64 used = 0;
    for (auto* block = reinterpret_cast<S_BLOCK_HEADER*>(m_base); block; block = NextPhysical(block)) {
        if ((block->sizeAndFlags & kInUse) && block->tag == tagId) {
            used += BlockSize(block) - m_headerSize;
        }
    }
    return used;
}

u64 CMemoryAllocator::GetUsableSize() {
    return m_base ? static_cast<u64>(m_end - m_base) : 0;
}

bool CMemoryAllocator::Validate() const {
    if (!m_base) {
        return true;
    }
    u64 freeBlocks = 0;
    u64 previousSize = 0;
    bool previousFree = false;
    auto* block = reinterpret_cast<S_BLOCK_HEADER*>(m_base);
    for (;;) {
        const u64 size = BlockSize(block);
        if (block->check != kCheckWord || size < m_headerSize + m_alignment || (size & (m_alignment - 1)) ||
            block->previousSize != previousSize) {
            return false;
        }
        const bool isFree = (block->sizeAndFlags & kInUse) == 0;
        if (isFree && previousFree) {
            return false; // two free neighbours were not merged
        }
        freeBlocks += isFree ? 1 : 0;
        previousFree = isFree;
        previousSize = size;
        u8* next = reinterpret_cast<u8*>(block) + size;
        if (next > m_end) {
            return false;
        }
        if (next == m_end) {
            break;
        }
        block = reinterpret_cast<S_BLOCK_HEADER*>(next);
    }
    u64 listed = 0;
    for (u32 bucket = 0; bucket < m_bucketCount; ++bucket) {
        S_BLOCK_HEADER* previous = nullptr;
        for (S_BLOCK_HEADER* entry = m_buckets[bucket]; entry; entry = LinksOf(entry)->next) {
            if ((entry->sizeAndFlags & kInUse) || GetBucketIndex(BlockSize(entry)) != bucket ||
                LinksOf(entry)->previous != previous) {
                return false;
            }
            previous = entry;
            ++listed;
        }
    }
    return listed == freeBlocks;
}

} // namespace qhgl
