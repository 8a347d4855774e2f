// A heap allocator for tests with block counting and failure injection.
#include "testing/script/test_allocator.h"

#include <cstdlib>

namespace zop::test {

CTestAllocator::~CTestAllocator() {
    for (auto& entry : m_blocks) {
        std::free(entry.second.m_raw);
    }
}

void* CTestAllocator::Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) {
    return AllocateAligned(size, 16, tag);
}

void* CTestAllocator::AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_requests;
    m_lastTag = tag != nullptr ? tag->tag : 0;
    m_tags.insert(m_lastTag);
    m_lastSize = size;
    if (m_failAfter == 0) {
        m_failAfter = -1;
        return nullptr;
    }
    if (m_failAfter > 0) {
        --m_failAfter;
    }
    if (alignment < 16) {
        alignment = 16;
    }
    void* raw = std::malloc(size + alignment);
    if (raw == nullptr) {
        return nullptr;
    }
    uintptr_t address =
        (reinterpret_cast<uintptr_t>(raw) + alignment) & ~(static_cast<uintptr_t>(alignment) - 1);
    void* block = reinterpret_cast<void*>(address);
    m_blocks[block] = S_BLOCK_INFO{raw, size};
    return block;
}

void CTestAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_blocks.find(block);
    if (found == m_blocks.end()) {
        std::abort(); // freeing a block this allocator never gave out is a test failure
    }
    std::free(found->second.m_raw);
    m_blocks.erase(found);
}

qhgl::u64 CTestAllocator::GetBlockSize(const void* block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_blocks.find(const_cast<void*>(block));
    return found != m_blocks.end() ? found->second.m_size : 0;
}

void CTestAllocator::FailAfter(int64_t remaining) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failAfter = remaining;
}

uint64_t CTestAllocator::LiveBlocks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

uint64_t CTestAllocator::TotalRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

uint32_t CTestAllocator::LastTag() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastTag;
}

uint64_t CTestAllocator::LastSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSize;
}

std::set<uint32_t> CTestAllocator::Tags() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tags;
}

} // namespace zop::test
