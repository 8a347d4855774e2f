// A sound-library heap for tests: blocks from the process heap (so the address sanitizer sees every
// overrun), counted, with a request that can be refused on demand.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "engine/sound/core/heap.h"

namespace qhgl::test {

class CTestSoundHeap final : public IQHSLHeap {
public:
    CTestSoundHeap() = default;
    ~CTestSoundHeap();
    CTestSoundHeap(const CTestSoundHeap&) = delete;
    CTestSoundHeap& operator=(const CTestSoundHeap&) = delete;

    void* Allocate(std::uint32_t size, std::uint32_t alignment, bool fromBottom, QHSLResult* result) override;
    QHSLResult Free(void* pointer) override;
    std::uint32_t GetAllocatedSize(void* pointer) override;
    QHSLResult GetStats(QHSLHeapStats* out) override;

    // Refuses the request made after `granted` more successful ones; negative: refuse nothing.
    void FailAfter(std::int64_t granted);
    std::uint32_t LiveBlocks() const;
    std::uint64_t Requests() const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<void*, std::uint32_t> m_blocks;
    std::int64_t m_failAfter = -1;
    std::uint64_t m_requests = 0;
    std::uint32_t m_failed = 0;
};

} // namespace qhgl::test
