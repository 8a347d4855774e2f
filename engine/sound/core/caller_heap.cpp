// First-fit heap inside a caller block, and the process-wide list of live heaps.
#include "engine/sound/core/caller_heap.h"

#include <cstring>
#include <new>

namespace qhgl {

struct CQHSLHeap::Block {
    Block* self;
    CQHSLHeap* owner;
    std::uint32_t size;       // header included
    std::uint32_t userOffset; // 0 while free
    std::uint32_t requested;  // 0 while free
    Block* previous;
    Block* next;
};
static_assert(sizeof(CQHSLHeap::Block) <= CQHSLHeap::kBlockHeader - 4,
              "the offset word precedes the user pointer");

namespace {

std::uintptr_t AlignUp(std::uintptr_t value, std::uintptr_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::uintptr_t AlignDown(std::uintptr_t value, std::uintptr_t alignment) {
    return value / alignment * alignment;
}

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

// The live heaps: one process-wide list, built before any heap exists.
class CQHSLHeapList {
public:
    void Add(CQHSLHeap* heap) {
        plat::CCriticalSectionGuard guard(m_lock);
        heap->m_previousHeap = m_last;
        heap->m_nextHeap = nullptr;
        if (m_last != nullptr) {
            m_last->m_nextHeap = heap;
        } else {
            m_first = heap;
        }
        m_last = heap;
        ++m_count;
    }

    // Unlinks the heap when it is listed and hands back what it was created with; false otherwise.
    bool Remove(CQHSLHeap* heap) {
        plat::CCriticalSectionGuard guard(m_lock);
        CQHSLHeap* it = m_first;
        while (it != nullptr && it != heap) {
            it = it->m_nextHeap;
        }
        if (it == nullptr) {
            return false;
        }
        (heap->m_previousHeap ? heap->m_previousHeap->m_nextHeap : m_first) = heap->m_nextHeap;
        (heap->m_nextHeap ? heap->m_nextHeap->m_previousHeap : m_last) = heap->m_previousHeap;
        heap->m_nextHeap = nullptr;
        heap->m_previousHeap = nullptr;
        --m_count;
        return true;
    }

    static CQHSLHeapList& Instance() {
        static CQHSLHeapList list;
        return list;
    }

private:
    plat::CCriticalSection m_lock;
    CQHSLHeap* m_first = nullptr;
    CQHSLHeap* m_last = nullptr;
    std::uint32_t m_count = 0;
};

CQHSLHeap::CQHSLHeap(void* memory, std::uint32_t size) : m_memory(memory), m_size(size) {
    const std::uintptr_t objectStart = AlignUp(Address(memory), 8);
    m_areaStart = reinterpret_cast<std::uint8_t*>(AlignUp(objectStart + sizeof(CQHSLHeap), 8));
    const std::uintptr_t end = Address(memory) + size;
    m_areaEnd = m_areaStart + AlignDown(end - Address(m_areaStart), 8);
    auto* block = reinterpret_cast<Block*>(m_areaStart);
    *block = {block, this, static_cast<std::uint32_t>(m_areaEnd - m_areaStart), 0, 0, nullptr, nullptr};
    m_freeFirst = block;
    m_freeLast = block;
    m_freeCount = 1;
    m_freeBytes = block->size;
}

QHSLResult CreateHeap(void* memory, std::uint32_t size, CQHSLHeap** out) {
    // Room for the heap object, one block header and some area, whatever the block's alignment.
    if (memory == nullptr || out == nullptr || size <= 160 ||
        size < sizeof(CQHSLHeap) + 16 + CQHSLHeap::kMinFreeBlock) {
        return kQHSLBadArgument;
    }
    void* place = reinterpret_cast<void*>(AlignUp(Address(memory), 8));
    auto* heap = new (place) CQHSLHeap(memory, size);
    CQHSLHeapList::Instance().Add(heap);
    *out = heap;
    return kQHSLOk;
}

QHSLResult DestroyHeap(CQHSLHeap* heap, void** memory, std::uint32_t* size) {
    if (heap == nullptr || !CQHSLHeapList::Instance().Remove(heap)) {
        return kQHSLBadArgument;
    }
    if (memory != nullptr) {
        *memory = heap->m_memory;
    }
    if (size != nullptr) {
        *size = heap->m_size;
    }
    // Waits for an operation in progress on another thread before the object ends.
    heap->m_lock.Enter();
    heap->m_lock.Leave();
    heap->~CQHSLHeap();
    return kQHSLOk;
}

void CQHSLHeap::UnlinkFree(Block* block) {
    (block->previous ? block->previous->next : m_freeFirst) = block->next;
    (block->next ? block->next->previous : m_freeLast) = block->previous;
    block->previous = nullptr;
    block->next = nullptr;
}

void CQHSLHeap::InsertFreeAfter(Block* previous, Block* block) {
    block->previous = previous;
    block->next = previous ? previous->next : m_freeFirst;
    (block->next ? block->next->previous : m_freeLast) = block;
    (previous ? previous->next : m_freeFirst) = block;
}

void* CQHSLHeap::Allocate(std::uint32_t size, std::uint32_t alignment, bool fromBottom, QHSLResult* result) {
    if (size == 0) {
        *result = kQHSLBadArgument;
        return nullptr;
    }
    std::uintptr_t d = 8;
    while (d < alignment) {
        d <<= 1;
    }
    plat::CCriticalSectionGuard guard(m_lock);
    Block* chosen = nullptr;
    std::uintptr_t user = 0;
    if (fromBottom) {
        for (Block* n = m_freeFirst; n != nullptr; n = n->next) {
            const std::uintptr_t e = Address(n) + n->size;
            const std::uintptr_t u = AlignUp(Address(n) + kBlockHeader, d);
            if (u > e || e - u < size) {
                continue;
            }
            const std::uintptr_t c = AlignUp(u + size, d);
            if (e >= c + kMinFreeBlock) {
                auto* rest = reinterpret_cast<Block*>(c);
                *rest = {rest, this, static_cast<std::uint32_t>(e - c), 0, 0, nullptr, nullptr};
                InsertFreeAfter(n, rest);
                n->size = static_cast<std::uint32_t>(c - Address(n));
                ++m_freeCount;
            }
            chosen = n;
            user = u;
            break;
        }
    } else {
        for (Block* n = m_freeLast; n != nullptr; n = n->previous) {
            const std::uintptr_t e = Address(n) + n->size;
            if (e - Address(n) < size) {
                continue;
            }
            const std::uintptr_t u = AlignDown(e - size, d);
            if (u < Address(n) + kBlockHeader) {
                continue;
            }
            if (u - kBlockHeader >= Address(n) + kMinFreeBlock) {
                auto* used = reinterpret_cast<Block*>(u - kBlockHeader);
                *used = {used, this, static_cast<std::uint32_t>(e - Address(used)), 0, 0, nullptr, nullptr};
                n->size = static_cast<std::uint32_t>(Address(used) - Address(n));
                InsertFreeAfter(n, used);
                ++m_freeCount;
                chosen = used;
            } else {
                chosen = n;
            }
            user = u;
            break;
        }
    }
    if (chosen == nullptr) {
        ++m_failed;
        *result = kQHSLOutOfMemory;
        return nullptr;
    }
    UnlinkFree(chosen);
    --m_freeCount;
    m_freeBytes -= chosen->size;
    chosen->userOffset = static_cast<std::uint32_t>(user - Address(chosen));
    chosen->requested = size;
    std::memcpy(reinterpret_cast<void*>(user - 4), &chosen->userOffset, 4);
    chosen->previous = m_usedLast;
    chosen->next = nullptr;
    (m_usedLast ? m_usedLast->next : m_usedFirst) = chosen;
    m_usedLast = chosen;
    ++m_usedCount;
    m_usedBytes += chosen->size;
    *result = kQHSLOk;
    return reinterpret_cast<void*>(user);
}

CQHSLHeap::Block* CQHSLHeap::LiveBlock(void* pointer) const {
    const std::uintptr_t p = Address(pointer);
    // Only pointers inside this heap's area are read at all, so a foreign pointer cannot fault.
    if (p % 8 != 0 || p < Address(m_areaStart) + kBlockHeader || p > Address(m_areaEnd)) {
        return nullptr;
    }
    std::uint32_t offset;
    std::memcpy(&offset, reinterpret_cast<const void*>(p - 4), 4);
    if (offset < kBlockHeader || p - offset < Address(m_areaStart) || (p - offset) % 8 != 0) {
        return nullptr;
    }
    auto* block = reinterpret_cast<Block*>(p - offset);
    if (block->self != block || block->owner != this || block->userOffset != offset ||
        block->requested == 0) {
        return nullptr;
    }
    return block;
}

QHSLResult CQHSLHeap::Free(void* pointer) {
    plat::CCriticalSectionGuard guard(m_lock);
    Block* h = LiveBlock(pointer);
    if (h == nullptr) {
        return kQHSLBadArgument;
    }
    (h->previous ? h->previous->next : m_usedFirst) = h->next;
    (h->next ? h->next->previous : m_usedLast) = h->previous;
    --m_usedCount;
    m_usedBytes -= h->size;
    h->requested = 0;
    h->userOffset = 0;
    h->previous = nullptr;
    h->next = nullptr;
    const std::uint32_t size = h->size;
    auto touches = [](const Block* low, const Block* high) {
        return Address(low) + low->size == Address(high);
    };
    if (m_freeFirst == nullptr) {
        m_freeFirst = h;
        m_freeLast = h;
        ++m_freeCount;
    } else if (Address(h) < Address(m_freeFirst)) {
        if (touches(h, m_freeFirst)) {
            Block* first = m_freeFirst;
            h->size += first->size;
            h->next = first->next;
            (h->next ? h->next->previous : m_freeLast) = h;
            first->self = nullptr;
        } else {
            h->next = m_freeFirst;
            m_freeFirst->previous = h;
            ++m_freeCount;
        }
        m_freeFirst = h;
    } else if (Address(h) > Address(m_freeLast)) {
        if (touches(m_freeLast, h)) {
            m_freeLast->size += h->size;
            h->self = nullptr;
        } else {
            InsertFreeAfter(m_freeLast, h);
            ++m_freeCount;
        }
    } else {
        Block* p = m_freeFirst;
        while (p != nullptr &&
               !(Address(p) < Address(h) && p->next != nullptr && Address(h) < Address(p->next))) {
            p = p->next;
        }
        if (p == nullptr) {
            return kQHSLWatcherFailed; // the free list is inconsistent; the block is lost to both lists
        }
        Block* q = p->next;
        if (touches(p, h)) {
            p->size += h->size;
            h->self = nullptr;
            if (touches(p, q)) {
                p->size += q->size;
                UnlinkFree(q);
                q->self = nullptr;
                --m_freeCount;
            }
        } else if (touches(h, q)) {
            h->size += q->size;
            InsertFreeAfter(p, h);
            UnlinkFree(q);
            q->self = nullptr;
        } else {
            InsertFreeAfter(p, h);
            ++m_freeCount;
        }
    }
    m_freeBytes += size;
    return kQHSLOk;
}

std::uint32_t CQHSLHeap::GetAllocatedSize(void* pointer) {
    plat::CCriticalSectionGuard guard(m_lock);
    const Block* block = LiveBlock(pointer);
    return block != nullptr ? block->requested : 0;
}

QHSLResult CQHSLHeap::GetStats(QHSLHeapStats* out) {
    plat::CCriticalSectionGuard guard(m_lock);
    *out = {m_size, m_usedBytes, m_freeBytes, m_usedCount, m_freeCount, m_failed};
    return kQHSLOk;
}

} // namespace qhgl
