// Thread-safe heap over the C heap.
#include "engine/core/engine_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qhgl {

struct CEngineHeap::S_HEADER {
    u64 size;   // bytes asked for
    u64 offset; // from the C heap's block to the payload
    u32 tag;
    u32 check;
    u64 reserved;
};

namespace {

constexpr u32 kLiveCheck = 0x48454150u;
constexpr u64 kHeaderSize = 32;
constexpr u64 kMinimumAlignment = 16;

} // namespace

CEngineHeap& CEngineHeap::Get() {
    static CEngineHeap heap;
    return heap;
}

CEngineHeap::S_HEADER* CEngineHeap::HeaderOf(const void* block) const {
    if (!block || (reinterpret_cast<std::uintptr_t>(block) & (kMinimumAlignment - 1)) != 0) {
        return nullptr;
    }
    auto* header = reinterpret_cast<S_HEADER*>(const_cast<u8*>(static_cast<const u8*>(block)) - kHeaderSize);
    return header->check == kLiveCheck ? header : nullptr;
}

void CEngineHeap::NoteAllocated(u32 tag, u64 bytes) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_usedBytes += bytes;
    m_peakBytes = std::max(m_peakBytes, m_usedBytes);
    ++m_usedBlocks;
    for (u32 i = 0; i < m_tagCount; ++i) {
        if (m_tagUse[i].tag == tag) {
            m_tagUse[i].bytes += bytes;
            return;
        }
    }
    if (m_tagCount < kTagSlots) {
        m_tagUse[m_tagCount++] = {tag, bytes};
    } else {
        m_otherTagBytes += bytes;
    }
}

void CEngineHeap::NoteFreed(u32 tag, u64 bytes) {
    plat::CCriticalSectionGuard guard(m_lock);
    m_usedBytes -= bytes;
    --m_usedBlocks;
    for (u32 i = 0; i < m_tagCount; ++i) {
        if (m_tagUse[i].tag == tag) {
            m_tagUse[i].bytes -= bytes;
            return;
        }
    }
    m_otherTagBytes -= bytes;
}

u64 CEngineHeap::GetLargestFreeBlock() {
    // The C heap grows on demand: answer the largest request it could be asked for.
    return std::numeric_limits<s64>::max() / 2;
}

u64 CEngineHeap::GetUsedSize(u32 tagId) {
    plat::CCriticalSectionGuard guard(m_lock);
    if (tagId == kAnyAllocationTag) {
        return m_usedBytes;
    }
    for (u32 i = 0; i < m_tagCount; ++i) {
        if (m_tagUse[i].tag == tagId) {
            return m_tagUse[i].bytes;
        }
    }
    return 0;
}

void* CEngineHeap::Allocate(u64 size, const AllocationTag* tag) {
    return AllocateAligned(size, kMinimumAlignment, tag);
}

void* CEngineHeap::AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) {
    alignment = std::max(alignment, kMinimumAlignment);
    const u64 limit = std::numeric_limits<s64>::max() / 2;
    if ((alignment & (alignment - 1)) != 0 || size > limit || alignment > limit) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    void* raw = std::malloc(size + alignment + kHeaderSize);
    if (!raw) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    const auto rawAddress = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t payload = (rawAddress + kHeaderSize + alignment - 1) & ~(alignment - 1);
    auto* header = reinterpret_cast<S_HEADER*>(payload - kHeaderSize);
    header->size = size;
    header->offset = payload - rawAddress;
    header->tag = tag ? tag->tag : 0;
    header->check = kLiveCheck;
    header->reserved = 0;
    NoteAllocated(header->tag, size);
    return reinterpret_cast<void*>(payload);
}

void* CEngineHeap::Reallocate(void* block, u64 size, const AllocationTag* tag) {
    if (!block) {
        return Allocate(size, tag);
    }
    S_HEADER* header = HeaderOf(block);
    if (!header) {
        ReportAllocationFailure(size, kMinimumAlignment, tag);
        return nullptr;
    }
    const AllocationTag kept(header->tag);
    void* moved = Allocate(size, tag ? tag : &kept);
    if (!moved) {
        return nullptr;
    }
    std::memcpy(moved, block, std::min(header->size, size));
    Free(block);
    return moved;
}

void CEngineHeap::Free(void* block) {
    S_HEADER* header = HeaderOf(block);
    if (!header) {
        return;
    }
    NoteFreed(header->tag, header->size);
    header->check = 0;
    std::free(static_cast<u8*>(block) - header->offset);
}

u64 CEngineHeap::GetUsedBlockCount() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_usedBlocks;
}

u64 CEngineHeap::GetPeakSize() {
    plat::CCriticalSectionGuard guard(m_lock);
    return m_peakBytes;
}

void CEngineHeap::ResetPeak() {
    plat::CCriticalSectionGuard guard(m_lock);
    m_peakBytes = m_usedBytes;
}

u64 CEngineHeap::GetBlockSize(const void* block) {
    S_HEADER* header = HeaderOf(block);
    return header ? header->size : 0;
}

u32 CEngineHeap::GetBlockTag(const void* block) {
    S_HEADER* header = HeaderOf(block);
    return header ? header->tag : 0;
}

} // namespace qhgl
