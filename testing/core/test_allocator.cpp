// The test allocator over the C heap.
#include "testing/core/test_allocator.h"

#include <cstdlib>

namespace qhgl::test {
namespace {

constexpr u64 kMinAlignment = 16;

} // namespace

CTestAllocator::~CTestAllocator() {
    // Tests assert their own leaks; what is left here is only given back.
    for (auto& entry : m_blocks) {
        std::free(entry.second.raw);
    }
}

void* CTestAllocator::Allocate(u64 size, const AllocationTag* tag) {
    return AllocateAligned(size, kMinAlignment, tag);
}

bool CTestAllocator::Refuse() {
    if (m_failAfter < 0) {
        return false;
    }
    if (m_failAfter > 0) {
        --m_failAfter;
        return false;
    }
    if (m_failMode == EFail::Once) {
        m_failAfter = -1;
    }
    m_failed = true;
    return true;
}

void* CTestAllocator::AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) {
    if (alignment < kMinAlignment) {
        alignment = kMinAlignment;
    }
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests;
        m_lastTag = tag != nullptr ? tag->tag : 0;
        m_lastSize = size;
        m_largestSize = size > m_largestSize ? size : m_largestSize;
        m_tags.insert(m_lastTag);
        // Sizes no heap could give are refused like an exhausted heap, not passed to malloc.
        refused = Refuse() || (alignment & (alignment - 1)) != 0 || size > UINT64_MAX / 4 ||
                  (m_refuseAbove != 0 && size > m_refuseAbove);
    }
    void* raw = refused ? nullptr : std::malloc(size + alignment);
    if (raw == nullptr) {
        ReportAllocationFailure(size, alignment, tag);
        return nullptr;
    }
    const auto address =
        (reinterpret_cast<std::uintptr_t>(raw) + alignment) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    void* block = reinterpret_cast<void*>(address);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks[block] = S_RECORD{raw, size, alignment, tag != nullptr ? tag->tag : 0};
    return block;
}

void CTestAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    void* raw = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_blocks.find(block);
        if (found == m_blocks.end()) {
            std::abort(); // a block this allocator never gave out, or one freed twice
        }
        raw = found->second.raw;
        m_blocks.erase(found);
    }
    std::free(raw);
}

u64 CTestAllocator::GetBlockSize(const void* block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_blocks.find(block);
    return found != m_blocks.end() ? found->second.size : 0;
}

u32 CTestAllocator::GetBlockTag(const void* block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_blocks.find(block);
    return found != m_blocks.end() ? found->second.tag : 0;
}

void CTestAllocator::FailAfter(std::int64_t granted, EFail mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failAfter = granted;
    m_failMode = mode;
    m_failed = false;
}

bool CTestAllocator::Failed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

std::int64_t CTestAllocator::LiveBlocks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::int64_t>(m_blocks.size());
}

std::vector<CTestAllocator::S_BLOCK> CTestAllocator::Blocks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<S_BLOCK> blocks;
    blocks.reserve(m_blocks.size());
    for (const auto& [address, record] : m_blocks) {
        blocks.push_back(S_BLOCK{address, record.size, record.alignment, record.tag});
    }
    return blocks;
}

std::uint64_t CTestAllocator::TotalRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

u32 CTestAllocator::LastTag() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastTag;
}

u64 CTestAllocator::LastSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSize;
}

std::set<u32> CTestAllocator::Tags() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tags;
}

u64 CTestAllocator::LargestRequest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_largestSize;
}

void CTestAllocator::ResetLargestRequest() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_largestSize = 0;
}

void CTestAllocator::RefuseAbove(u64 bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseAbove = bytes;
}

} // namespace qhgl::test
