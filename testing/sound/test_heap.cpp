// A counted sound-library heap over the process heap for tests.
#include "testing/sound/test_heap.h"

#include <cstdlib>

namespace qhgl::test {

CTestSoundHeap::~CTestSoundHeap() {
    for (auto& [pointer, size] : m_blocks) {
        std::free(pointer);
    }
}

void* CTestSoundHeap::Allocate(std::uint32_t size, std::uint32_t alignment, bool, QHSLResult* result) {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_requests;
    if (size == 0) {
        *result = kQHSLBadArgument;
        return nullptr;
    }
    if (m_failAfter == 0) {
        m_failAfter = -1;
        ++m_failed;
        *result = kQHSLOutOfMemory;
        return nullptr;
    }
    if (m_failAfter > 0) {
        --m_failAfter;
    }
    std::size_t align = alignment < 8 ? 8 : alignment;
    const std::size_t rounded = (size + align - 1) / align * align;
    void* pointer = std::aligned_alloc(align, rounded);
    if (pointer == nullptr) {
        ++m_failed;
        *result = kQHSLOutOfMemory;
        return nullptr;
    }
    m_blocks.emplace(pointer, size);
    *result = kQHSLOk;
    return pointer;
}

QHSLResult CTestSoundHeap::Free(void* pointer) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_blocks.find(pointer);
    if (it == m_blocks.end()) {
        return kQHSLBadArgument;
    }
    m_blocks.erase(it);
    std::free(pointer);
    return kQHSLOk;
}

std::uint32_t CTestSoundHeap::GetAllocatedSize(void* pointer) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_blocks.find(pointer);
    return it == m_blocks.end() ? 0 : it->second;
}

QHSLResult CTestSoundHeap::GetStats(QHSLHeapStats* out) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::uint32_t used = 0;
    for (auto& [pointer, size] : m_blocks) {
        used += size;
    }
    *out = {0, used, 0, static_cast<std::uint32_t>(m_blocks.size()), 0, m_failed};
    return kQHSLOk;
}

void CTestSoundHeap::FailAfter(std::int64_t granted) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_failAfter = granted;
}

std::uint32_t CTestSoundHeap::LiveBlocks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<std::uint32_t>(m_blocks.size());
}

std::uint64_t CTestSoundHeap::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

} // namespace qhgl::test
