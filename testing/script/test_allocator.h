// A heap allocator for tests: counts live blocks and bytes, records tags, and can be told to refuse
// the n-th request so failure paths can be walked.
#pragma once

#include "engine/core/allocator.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace zop::test {

class CTestAllocator final : public qhgl::IMemoryAllocator {
public:
    ~CTestAllocator() override;

    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag* tag) override;
    void* AllocateAligned(qhgl::u64 size, qhgl::u64 alignment, const qhgl::AllocationTag* tag) override;
    void Free(void* block) override;
    qhgl::u64 GetBlockSize(const void* block) override;
    bool IsThreadSafe() override { return true; }

    // Refuses the request made after `remaining` more successful ones (negative: never).
    void FailAfter(int64_t remaining);
    uint64_t LiveBlocks() const;
    uint64_t TotalRequests() const;
    uint32_t LastTag() const;
    // Every allocation tag seen so far.
    std::set<uint32_t> Tags() const;
    uint64_t LastSize() const;

private:
    struct S_BLOCK_INFO {
        void* m_raw;
        uint64_t m_size;
    };
    mutable std::mutex m_mutex;
    std::map<void*, S_BLOCK_INFO> m_blocks;
    int64_t m_failAfter = -1;
    uint64_t m_requests = 0;
    uint32_t m_lastTag = 0;
    std::set<uint32_t> m_tags;
    uint64_t m_lastSize = 0;
};

} // namespace zop::test
