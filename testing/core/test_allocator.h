// The allocator tests hand to the code under test: heap blocks with a header, counted and tagged, and a
// request that can be refused on demand so every allocation-failure path of a caller can be walked.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/allocator.h"

namespace qhgl::test {

class CTestAllocator final : public IMemoryAllocator {
public:
    // How long a refusal lasts: only the chosen request, or it and every later one (a heap that ran out).
    enum class EFail { Once, FromThenOn };

    struct S_BLOCK {
        const void* address;
        u64 size; // as asked
        u64 alignment;
        u32 tag;
    };

    CTestAllocator() = default;
    ~CTestAllocator() override;

    void* Allocate(u64 size, const AllocationTag* tag) override;
    void* AllocateAligned(u64 size, u64 alignment, const AllocationTag* tag) override;
    void Free(void* block) override;
    u64 GetBlockSize(const void* block) override;
    u32 GetBlockTag(const void* block) override;
    u64 GetUsedBlockCount() override { return static_cast<u64>(LiveBlocks()); }
    bool IsThreadSafe() override { return true; }

    // Refuses the request made after `granted` more successful ones; negative: refuse nothing. A refusal
    // calls the process-wide failure handler first, as every engine allocator does.
    void FailAfter(std::int64_t granted, EFail mode = EFail::Once);
    // True when a request was refused since the last FailAfter.
    bool Failed() const;

    std::int64_t LiveBlocks() const;
    // Every block still live, in no particular order.
    std::vector<S_BLOCK> Blocks() const;
    // Requests seen, refused ones included.
    std::uint64_t TotalRequests() const;
    u32 LastTag() const;
    u64 LastSize() const;
    // Every allocation tag seen so far.
    std::set<u32> Tags() const;
    // The largest size asked for so far, refused requests included: shows that a loader sized nothing from
    // a header word it had not checked yet.
    u64 LargestRequest() const;
    // Starts the largest-request figure again from 0 (for example after a set-up that is not under test).
    void ResetLargestRequest();
    // Requests above `bytes` are refused (the machine is spared them); 0 lifts the limit.
    void RefuseAbove(u64 bytes);

private:
    struct S_RECORD {
        void* raw;
        u64 size;
        u64 alignment;
        u32 tag;
    };
    bool Refuse(); // with m_mutex held

    mutable std::mutex m_mutex;
    std::unordered_map<const void*, S_RECORD> m_blocks;
    std::int64_t m_failAfter = -1;
    EFail m_failMode = EFail::Once;
    bool m_failed = false;
    std::uint64_t m_requests = 0;
    u32 m_lastTag = 0;
    u64 m_lastSize = 0;
    u64 m_largestSize = 0;
    u64 m_refuseAbove = 0;
    std::set<u32> m_tags;
};

} // namespace qhgl::test
