// A heap allocator for tests: counts live blocks and can be told to fail, so every allocation-failure
// path of a caller can be reached.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/allocator.h"

namespace qh_testing {

class CCountingAllocator final : public qhgl::IMemoryAllocator {
public:
    CCountingAllocator() = default;
    ~CCountingAllocator() override = default;

    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    qhgl::u64 GetBlockSize(const void* block) override;
    qhgl::u64 GetUsedBlockCount() override { return static_cast<qhgl::u64>(GetLiveBlockCount()); }
    qhgl::u32 GetBlockTag(const void* block) override;
    bool IsThreadSafe() override { return true; }

    std::int64_t GetLiveBlockCount() const { return m_liveBlocks.load(std::memory_order_relaxed); }
    // The allocation after `count` more successful ones fails; -1 switches injection off.
    void FailAfter(std::int64_t count) { m_failAfter.store(count, std::memory_order_relaxed); }

private:
    bool ShouldFail();
    std::atomic<std::int64_t> m_liveBlocks{0};
    std::atomic<std::int64_t> m_failAfter{-1};
};

} // namespace qh_testing
