// The shared allocator: the lock-free page pool for small blocks and the slot routing of everything else.
#include "app/game/shared_memory_allocator.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/kernel/clock.h"

namespace wexo {

namespace {

using S_RECORD = ISharedMemoryAllocator::S_RECORD;

constexpr uint64_t kLargestRequest = 0x7ffffffffffffff7ull;
constexpr uint32_t kFreePagesBit = 1u << 31;
// The tag a pooled block is moved with when Reallocate grows it past its page's block size.
constexpr qhgl::AllocationTag kMoveTag{48};

uint32_t SizeClass(uint64_t size) {
    return size <= 16 ? 0 : static_cast<uint32_t>((size - 17) >> 4) + 1;
}

// Bits past the capacity are kept set while the record is live, so they are never handed out.
void MarkPastCapacity(std::atomic<uint32_t>* bits, uint32_t words, uint32_t capacity, bool set) {
    for (uint32_t w = 0; w < words; ++w) {
        const uint32_t first = 32 * w;
        uint32_t mask = 0;
        if (first >= capacity) {
            mask = ~0u;
        } else if (capacity - first < 32) {
            mask = ~0u << (capacity - first);
        }
        if (mask != 0) {
            set ? bits[w].fetch_or(mask) : bits[w].fetch_and(~mask);
        }
    }
}

// Takes one unit: reserves a count (the record refuses below `minimum` and when full, clearing its
// summary bit), then sets the highest clear bit of the first word that has one. 0 when nothing.
uintptr_t RecordAllocate(S_RECORD& record, std::atomic<uint32_t>* bits, uint32_t words, uint32_t span,
                         uintptr_t base, std::atomic<uint32_t>* summary, uint32_t summaryBit,
                         uint32_t minimum) {
    const uint32_t unit = record.unit.load();
    if (unit == 0) {
        return 0;
    }
    const uint32_t capacity = span / unit;
    uint32_t count = record.count.load();
    for (;;) {
        if (count < minimum) {
            return 0;
        }
        if (count >= capacity) {
            summary->fetch_and(~summaryBit);
            return 0;
        }
        if (record.count.compare_exchange_weak(count, count + 1)) {
            break;
        }
    }
    for (uint32_t w = 0; w < words; ++w) {
        uint32_t word = bits[w].load();
        while (word != ~0u) {
            const uint32_t bit = 31 - static_cast<uint32_t>(std::countl_one(word));
            if (bits[w].compare_exchange_weak(word, word | (1u << bit))) {
                return base + uintptr_t{unit} * (32 * w + bit);
            }
        }
    }
    return 0;
}

uintptr_t RecordInitialise(S_RECORD& record, std::atomic<uint32_t>* bits, uint32_t words, uint32_t span,
                           uint32_t unit, uintptr_t base, std::atomic<uint32_t>* summary,
                           uint32_t summaryBit) {
    record.unit.store(unit);
    MarkPastCapacity(bits, words, span / unit, true);
    summary->fetch_or(summaryBit);
    const uintptr_t first = RecordAllocate(record, bits, words, span, base, summary, summaryBit, 0);
    record.state.fetch_and(~ISharedMemoryAllocator::kRetired);
    return first;
}

// Gives a unit back; true when the record became empty (it is then retired and uninitialised).
bool RecordRelease(S_RECORD& record, std::atomic<uint32_t>* bits, uint32_t words, uint32_t span,
                   uintptr_t address, uintptr_t base, std::atomic<uint32_t>* summary, uint32_t summaryBit) {
    const uint32_t unit = record.unit.load();
    const auto index = static_cast<uint32_t>((address - base) / unit);
    bits[index / 32].fetch_and(~(1u << (index % 32)));
    summary->fetch_or(summaryBit);
    if (record.count.fetch_sub(1) != 1) {
        return false;
    }
    record.state.fetch_or(ISharedMemoryAllocator::kRetired);
    while (record.users.load() != 0) {
        plat::Sleep(0);
    }
    summary->fetch_and(~summaryBit);
    MarkPastCapacity(bits, words, span / unit, false);
    record.unit.store(0);
    return true;
}

} // namespace

ISharedMemoryAllocator::ISharedMemoryAllocator(const S_SHARED_ALLOCATOR_PARAMETERS& parameters,
                                               uint32_t poolWords)
    : m_poolWords(poolWords) {
    for (uint32_t i = 0; i < kSharedAllocatorSlotCount; ++i) {
        m_slots[i] = parameters.slots[i];
    }
    qhgl::IMemoryAllocator* backing = m_slots[kSharedAllocatorDefaultSlot];
    const uint32_t pages = 32 * poolWords;
    if (backing == nullptr || poolWords == 0) {
        return;
    }
    m_poolBits = new (std::nothrow) std::atomic<uint32_t>[poolWords]();
    m_classBits = new (std::nothrow) std::atomic<uint32_t>[uintptr_t{kClassCount} * poolWords]();
    m_pages = new (std::nothrow) S_RECORD[pages];
    m_pageBits = new (std::nothrow) std::atomic<uint32_t>[uintptr_t{kPageWords} * pages]();
    const qhgl::AllocationTag tag{kPoolTag};
    m_poolBlock =
        m_poolBits != nullptr && m_classBits != nullptr && m_pages != nullptr && m_pageBits != nullptr
            ? backing->AllocateAligned(uint64_t{kPageSize} * pages, 16, &tag)
            : nullptr;
    if (m_poolBlock == nullptr) {
        // Without the pool every request goes to the slot allocators.
        return;
    }
    m_poolBase.store(reinterpret_cast<uintptr_t>(m_poolBlock));
    const uintptr_t firstPage =
        RecordInitialise(m_poolRecord, m_poolBits, poolWords, pages, 1, 1, &m_freePages, kFreePagesBit) - 1;
    const auto page = static_cast<uint32_t>(firstPage);
    m_reservedBlock = reinterpret_cast<void*>(RecordInitialise(m_pages[page], PageBits(page), kPageWords,
                                                               kPageSize, kMinBlockSize, PageBase(page),
                                                               ClassWord(0, page), 1u << (page % 32)));
}

ISharedMemoryAllocator::~ISharedMemoryAllocator() {
    if (m_reservedBlock != nullptr) {
        PoolRelease(m_reservedBlock);
    }
    if (m_poolBlock != nullptr && m_slots[kSharedAllocatorDefaultSlot] != nullptr) {
        m_slots[kSharedAllocatorDefaultSlot]->Free(m_poolBlock);
    }
    for (qhgl::IMemoryAllocator*& slot : m_slots) {
        slot = nullptr;
    }
    delete[] m_poolBits;
    delete[] m_classBits;
    delete[] m_pages;
    delete[] m_pageBits;
}

bool ISharedMemoryAllocator::SetCurrentSlot(uint32_t slot) {
    if (slot >= kSharedAllocatorSlotCount) {
        return false;
    }
    m_currentSlot.store(slot, std::memory_order_release);
    return true;
}

bool ISharedMemoryAllocator::IsPoolAddress(const void* address) const {
    const uintptr_t base = m_poolBase.load();
    const auto at = reinterpret_cast<uintptr_t>(address);
    return base != 0 && at >= base && at < base + uintptr_t{kPageSize} * 32 * m_poolWords;
}

void* ISharedMemoryAllocator::SmallAllocate(uint64_t size) {
    if (!HasPool()) {
        return nullptr;
    }
    const uint32_t sizeClass = SizeClass(size);
    for (uint32_t w = 0; w < m_poolWords; ++w) {
        std::atomic<uint32_t>* classWord = m_classBits + uintptr_t{m_poolWords} * sizeClass + w;
        uint32_t word = classWord->load();
        while (word != 0) {
            const uint32_t page = 32 * w + static_cast<uint32_t>(std::countr_zero(word));
            S_RECORD& record = m_pages[page];
            record.users.fetch_add(1);
            uintptr_t block = 0;
            if ((record.state.load() & kRetired) == 0) {
                block = RecordAllocate(record, PageBits(page), kPageWords, kPageSize, PageBase(page),
                                       classWord, 1u << (page % 32), 1);
            }
            record.users.fetch_sub(1);
            if (block != 0) {
                return reinterpret_cast<void*>(block);
            }
            word = classWord->load();
        }
    }
    m_poolRecord.users.fetch_add(1);
    uintptr_t taken = 0;
    if ((m_poolRecord.state.load() & kRetired) == 0) {
        taken = RecordAllocate(m_poolRecord, m_poolBits, m_poolWords, 32 * m_poolWords, 1, &m_freePages,
                               kFreePagesBit, 1);
    }
    m_poolRecord.users.fetch_sub(1);
    if (taken == 0) {
        return nullptr;
    }
    const auto page = static_cast<uint32_t>(taken - 1);
    return reinterpret_cast<void*>(RecordInitialise(m_pages[page], PageBits(page), kPageWords, kPageSize,
                                                    kMinBlockSize * (sizeClass + 1), PageBase(page),
                                                    ClassWord(sizeClass, page), 1u << (page % 32)));
}

void ISharedMemoryAllocator::PoolRelease(void* block) {
    const uintptr_t base = m_poolBase.load();
    const auto page = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(block) - base) >> 12);
    S_RECORD& record = m_pages[page];
    const uint32_t unit = record.unit.load();
    if (unit == 0) {
        return;
    }
    const uint32_t sizeClass = unit / kMinBlockSize - 1;
    if (!RecordRelease(record, PageBits(page), kPageWords, kPageSize, reinterpret_cast<uintptr_t>(block),
                       PageBase(page), ClassWord(sizeClass, page), 1u << (page % 32))) {
        return;
    }
    if (RecordRelease(m_poolRecord, m_poolBits, m_poolWords, 32 * m_poolWords, uintptr_t{page} + 1, 1,
                      &m_freePages, kFreePagesBit)) {
        m_poolBase.store(0);
    }
}

qhgl::IMemoryAllocator* ISharedMemoryAllocator::Serving() {
    qhgl::IMemoryAllocator* slot = m_slots[GetCurrentSlot()];
    return slot != nullptr ? slot : m_slots[kSharedAllocatorDefaultSlot];
}

qhgl::IMemoryAllocator* ISharedMemoryAllocator::Owner(const void* block) {
    for (qhgl::IMemoryAllocator* slot : m_slots) {
        if (slot != nullptr && slot->Contains(block)) {
            return slot;
        }
    }
    return m_slots[kSharedAllocatorDefaultSlot];
}

uint64_t ISharedMemoryAllocator::GetLargestFreeBlock() {
    qhgl::IMemoryAllocator* slot = Serving();
    return slot != nullptr ? slot->GetLargestFreeBlock() : 0;
}

uint64_t ISharedMemoryAllocator::GetUsedSize(uint32_t tagId) {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsedSize(tagId) : 0;
}

uint64_t ISharedMemoryAllocator::GetUsableSize() {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsableSize() : 0;
}

void* ISharedMemoryAllocator::Allocate(uint64_t size, const qhgl::AllocationTag* tag) {
    if (size <= kMaxPoolBlockSize) {
        if (void* block = SmallAllocate(size)) {
            return block;
        }
    }
    qhgl::IMemoryAllocator* slot = Serving();
    if (slot == nullptr || size >= kLargestRequest) {
        qhgl::ReportAllocationFailure(size, 0, tag);
        return nullptr;
    }
    return slot->Allocate(size, tag);
}

void* ISharedMemoryAllocator::AllocateAligned(uint64_t size, uint64_t alignment,
                                              const qhgl::AllocationTag* tag) {
    if (alignment <= kMinBlockSize) {
        return Allocate(size, tag);
    }
    qhgl::IMemoryAllocator* slot = Serving();
    if (slot == nullptr) {
        qhgl::ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    return slot->AllocateAligned(size, alignment, tag);
}

void* ISharedMemoryAllocator::Reallocate(void* block, uint64_t size, const qhgl::AllocationTag* tag) {
    if (block == nullptr) {
        return Allocate(size, tag);
    }
    if (IsPoolAddress(block)) {
        const uint64_t unit = GetBlockSize(block);
        if (size <= unit) {
            return block;
        }
        void* moved = Allocate(size, &kMoveTag);
        if (moved != nullptr) {
            std::memcpy(moved, block, unit);
            Free(block);
        }
        return moved;
    }
    qhgl::IMemoryAllocator* owner = Owner(block);
    return owner != nullptr ? owner->Reallocate(block, size, tag) : nullptr;
}

void* ISharedMemoryAllocator::ReallocateAligned(void* block, uint64_t size, uint64_t alignment,
                                                const qhgl::AllocationTag* tag) {
    if (block == nullptr) {
        return AllocateAligned(size, alignment, tag);
    }
    if (IsPoolAddress(block)) {
        const uint64_t unit = GetBlockSize(block);
        if (size <= unit) {
            return block;
        }
        void* moved = AllocateAligned(size, alignment, tag);
        if (moved != nullptr) {
            std::memcpy(moved, block, unit);
            Free(block);
        }
        return moved;
    }
    qhgl::IMemoryAllocator* owner = Owner(block);
    return owner != nullptr ? owner->ReallocateAligned(block, size, alignment, tag) : nullptr;
}

void ISharedMemoryAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    if (IsPoolAddress(block)) {
        PoolRelease(block);
        return;
    }
    if (qhgl::IMemoryAllocator* owner = Owner(block)) {
        owner->Free(block);
    }
}

uint64_t ISharedMemoryAllocator::GetUsedBlockCount() {
    qhgl::IMemoryAllocator* slot = m_slots[kSharedAllocatorDefaultSlot];
    return slot != nullptr ? slot->GetUsedBlockCount() : 0;
}

uint64_t ISharedMemoryAllocator::GetBlockSize(const void* block) {
    if (block == nullptr) {
        return 0;
    }
    if (IsPoolAddress(block)) {
        const auto page =
            static_cast<uint32_t>((reinterpret_cast<uintptr_t>(block) - m_poolBase.load()) >> 12);
        return m_pages[page].unit.load();
    }
    qhgl::IMemoryAllocator* owner = Owner(block);
    return owner != nullptr ? owner->GetBlockSize(block) : 0;
}

uint32_t ISharedMemoryAllocator::GetBlockTag(const void* block) {
    if (block == nullptr || IsPoolAddress(block)) {
        return 0;
    }
    qhgl::IMemoryAllocator* owner = Owner(block);
    return owner != nullptr ? owner->GetBlockTag(block) : 0;
}

// ---- slot-indexed operations ----

uint64_t ISharedMemoryAllocator::GetLargestFreeBlockIn(uint32_t index) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->GetLargestFreeBlock() : 0;
}

uint64_t ISharedMemoryAllocator::GetUsedSizeByTagIn(uint32_t index, uint32_t tag) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->GetUsedSize(tag & 0xFFFF) : 0;
}

void* ISharedMemoryAllocator::GetEndIn(uint32_t index) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr && slot->GetBase() != nullptr
               ? static_cast<uint8_t*>(slot->GetBase()) + slot->GetUsableSize()
               : nullptr;
}

void* ISharedMemoryAllocator::GetBaseIn(uint32_t index) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->GetBase() : nullptr;
}

uint64_t ISharedMemoryAllocator::CountUsedBlocksIn(uint32_t index) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->GetUsedBlockCount() : 0xFFFFFFFFu;
}

uint64_t ISharedMemoryAllocator::GetTotalSizeIn(uint32_t index) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->GetUsableSize() : 0;
}

void ISharedMemoryAllocator::ResetPeakIn(uint32_t index) {
    if (qhgl::IMemoryAllocator* slot = GetSlot(index)) {
        slot->ResetPeak();
    }
}

void* ISharedMemoryAllocator::AllocateIn(uint32_t index, uint64_t size, const qhgl::AllocationTag* tag) {
    if (size <= kMaxPoolBlockSize) {
        if (void* block = SmallAllocate(size)) {
            return block;
        }
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    if (slot == nullptr || size >= kLargestRequest) {
        return nullptr;
    }
    return slot->Allocate(size, tag);
}

void* ISharedMemoryAllocator::AllocateClearedIn(uint32_t index, uint64_t size,
                                                const qhgl::AllocationTag* tag) {
    void* block = AllocateIn(index, size, tag);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

void* ISharedMemoryAllocator::AllocateAlignedIn(uint32_t index, uint64_t size, uint64_t alignment,
                                                const qhgl::AllocationTag* tag) {
    if (alignment <= kMinBlockSize) {
        return AllocateIn(index, size, tag);
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->AllocateAligned(size, alignment, tag) : nullptr;
}

void* ISharedMemoryAllocator::AllocateAlignedClearedIn(uint32_t index, uint64_t size, uint64_t alignment,
                                                       const qhgl::AllocationTag* tag) {
    void* block = AllocateAlignedIn(index, size, alignment, tag);
    if (block != nullptr) {
        std::memset(block, 0, size);
    }
    return block;
}

void* ISharedMemoryAllocator::ReallocateIn(uint32_t index, void* block, uint64_t size,
                                           const qhgl::AllocationTag* tag) {
    if (block == nullptr) {
        return AllocateIn(index, size, tag);
    }
    if (IsPoolAddress(block)) {
        const uint64_t unit = GetBlockSize(block);
        if (size <= unit) {
            return block;
        }
        void* moved = AllocateIn(index, size, tag);
        if (moved != nullptr) {
            std::memcpy(moved, block, unit);
            FreeIn(index, block);
        }
        return moved;
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->Reallocate(block, size, tag) : nullptr;
}

void* ISharedMemoryAllocator::ReallocateAlignedIn(uint32_t index, void* block, uint64_t size,
                                                  uint64_t alignment, const qhgl::AllocationTag* tag) {
    if (block == nullptr) {
        return AllocateAlignedIn(index, size, alignment, tag);
    }
    if (IsPoolAddress(block)) {
        const uint64_t unit = GetBlockSize(block);
        if (size <= unit) {
            return block;
        }
        void* moved = AllocateAlignedIn(index, size, alignment, tag);
        if (moved != nullptr) {
            std::memcpy(moved, block, unit);
            FreeIn(index, block);
        }
        return moved;
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr ? slot->ReallocateAligned(block, size, alignment, tag) : nullptr;
}

void ISharedMemoryAllocator::FreeIn(uint32_t index, void* block) {
    if (block == nullptr) {
        return;
    }
    if (IsPoolAddress(block)) {
        PoolRelease(block);
    } else if (qhgl::IMemoryAllocator* slot = GetSlot(index)) {
        slot->Free(block);
    }
}

uint64_t ISharedMemoryAllocator::GetBlockSizeIn(uint32_t index, const void* block) {
    if (IsPoolAddress(block)) {
        return GetBlockSize(block);
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr && slot->Contains(block) ? slot->GetBlockSize(block) : 0;
}

uint64_t ISharedMemoryAllocator::GetBlockOffsetIn(uint32_t index, const void* block) {
    // Offsets are counted from the start of the range that holds the block.
    if (IsPoolAddress(block)) {
        return reinterpret_cast<uintptr_t>(block) - m_poolBase.load();
    }
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    if (slot == nullptr || !slot->Contains(block) || slot->GetBase() == nullptr) {
        return 0;
    }
    return reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(slot->GetBase());
}

bool ISharedMemoryAllocator::ContainsIn(uint32_t index, const void* block) {
    qhgl::IMemoryAllocator* slot = GetSlot(index);
    return slot != nullptr && slot->Contains(block);
}

} // namespace wexo
