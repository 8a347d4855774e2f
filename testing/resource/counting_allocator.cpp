// Counting test allocator over the C heap, with failure injection.
#include "testing/resource/counting_allocator.h"

#include <cstdlib>
#include <cstring>

namespace qh_testing {
namespace {

// Header just before every user pointer: the raw allocation, the asked size and the tag, so aligned and
// plain blocks free the same way.
struct S_HEADER {
    void* raw;
    qhgl::u64 size;
    qhgl::u32 tag;
};
constexpr qhgl::u64 kMinAlignment = 16;

S_HEADER* HeaderOf(const void* block) {
    return reinterpret_cast<S_HEADER*>(const_cast<void*>(block)) - 1;
}

} // namespace

bool CCountingAllocator::ShouldFail() {
    std::int64_t left = m_failAfter.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            return true;
        }
        if (m_failAfter.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return false;
        }
    }
    return false;
}

void* CCountingAllocator::Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) {
    return AllocateAligned(size, kMinAlignment, tag);
}

void* CCountingAllocator::AllocateAligned(qhgl::u64 size, qhgl::u64 alignment,
                                          const qhgl::AllocationTag* tag) {
    if (alignment < kMinAlignment) {
        alignment = kMinAlignment;
    }
    if ((alignment & (alignment - 1)) != 0 || size > (UINT64_MAX / 4) || ShouldFail()) {
        qhgl::ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    void* raw = std::malloc(size + alignment + sizeof(S_HEADER));
    if (raw == nullptr) {
        qhgl::ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(S_HEADER);
    start = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    S_HEADER* header = reinterpret_cast<S_HEADER*>(start) - 1;
    header->raw = raw;
    header->size = size;
    header->tag = tag != nullptr ? tag->tag : 0;
    m_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(start);
}

void CCountingAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    m_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(HeaderOf(block)->raw);
}

qhgl::u64 CCountingAllocator::GetBlockSize(const void* block) {
    return block != nullptr ? HeaderOf(block)->size : 0;
}

qhgl::u32 CCountingAllocator::GetBlockTag(const void* block) {
    return block != nullptr ? HeaderOf(block)->tag : 0;
}

} // namespace qh_testing
