// The shared allocator's page pool: size classes and the first block's place, the route of large and
// over-aligned requests, reallocation in place and by move, pages returning to the pool, exhaustion
// falling back to the slot allocator, frees after a slot switch, and many threads at once.
#include "app/game/shared_memory_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/kernel/thread.h"
#include "testing/core/test_allocator.h"

namespace {

using wexo::ISharedMemoryAllocator;

// A slot allocator over its own range, so that the shared allocator can find it as a block's owner.
class CRangeAllocator final : public qhgl::IMemoryAllocator {
public:
    void* Allocate(qhgl::u64 size, const qhgl::AllocationTag*) override {
        if (m_used + size > sizeof(m_bytes)) {
            return nullptr;
        }
        void* block = m_bytes + m_used;
        m_used += (size + 15) & ~qhgl::u64{15};
        ++m_live;
        return block;
    }
    void* AllocateAligned(qhgl::u64 size, qhgl::u64, const qhgl::AllocationTag* tag) override {
        return Allocate(size, tag);
    }
    void Free(void* block) override { m_live -= block != nullptr ? 1 : 0; }
    qhgl::u64 GetBlockSize(const void*) override { return 0; }
    void* GetBase() override { return m_bytes; }
    qhgl::u64 GetUsableSize() override { return sizeof(m_bytes); }
    int32_t LiveBlocks() const { return m_live; }

private:
    alignas(16) uint8_t m_bytes[4096] = {};
    qhgl::u64 m_used = 0;
    int32_t m_live = 0;
};

class SharedAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        wexo::S_SHARED_ALLOCATOR_PARAMETERS parameters;
        parameters.slots[4] = &m_slot4;
        parameters.slots[15] = &m_backing;
        m_allocator = std::make_unique<wexo::CSecondSharedAllocator>(parameters);
    }
    uintptr_t Offset(const void* block) const {
        return reinterpret_cast<uintptr_t>(block) -
               reinterpret_cast<uintptr_t>(m_backing.Blocks()[0].address);
    }

    qhgl::test::CTestAllocator m_backing;
    CRangeAllocator m_slot4;
    std::unique_ptr<wexo::CSecondSharedAllocator> m_allocator;
};

TEST_F(SharedAllocatorTest, SizeClassesAndRoutes) {
    ASSERT_TRUE(m_allocator->HasPool());
    EXPECT_EQ(m_allocator->GetPageCount(), 512u);
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 1u); // the reserved block's page
    ASSERT_EQ(m_backing.LiveBlocks(), 1);
    // The reserved block took page 31 (highest clear bit) at 496 bytes in; the next 16-byte block sits
    // below it on the same page.
    void* tiny = m_allocator->Allocate(0, nullptr);
    ASSERT_TRUE(m_allocator->IsPoolAddress(tiny));
    EXPECT_EQ(Offset(tiny), 31u * 4096 + 480);
    EXPECT_EQ(m_allocator->GetBlockSize(tiny), 16u);

    void* largest = m_allocator->Allocate(128, nullptr);
    EXPECT_TRUE(m_allocator->IsPoolAddress(largest));
    EXPECT_EQ(m_allocator->GetBlockSize(largest), 128u);
    void* big = m_allocator->Allocate(129, nullptr);
    EXPECT_FALSE(m_allocator->IsPoolAddress(big));
    EXPECT_EQ(m_backing.LiveBlocks(), 2);
    EXPECT_TRUE(m_allocator->IsPoolAddress(m_allocator->AllocateAligned(64, 16, nullptr)));
    void* aligned = m_allocator->AllocateAligned(64, 32, nullptr);
    EXPECT_FALSE(m_allocator->IsPoolAddress(aligned));
    EXPECT_EQ(m_allocator->Allocate(0x7ffffffffffffff7ull, nullptr), nullptr);
    m_allocator->Free(big);
    m_allocator->Free(aligned);
    m_allocator->Free(nullptr);
}

TEST_F(SharedAllocatorTest, ReallocateKeepsOrMovesAndPagesReturn) {
    auto* block = static_cast<uint8_t*>(m_allocator->Allocate(40, nullptr));
    ASSERT_EQ(m_allocator->GetBlockSize(block), 48u);
    std::memset(block, 0x5A, 48);
    const uint32_t pagesWithBlock = m_allocator->GetUsedPageCount();
    EXPECT_EQ(m_allocator->Reallocate(block, 48, nullptr), block);
    auto* moved = static_cast<uint8_t*>(m_allocator->Reallocate(block, 49, nullptr));
    ASSERT_NE(moved, block);
    EXPECT_EQ(m_allocator->GetBlockSize(moved), 64u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(moved[i], 0x5A) << i;
    }
    // The 48-byte page emptied and went back; the 64-byte page is in use.
    EXPECT_EQ(m_allocator->GetUsedPageCount(), pagesWithBlock);
    m_allocator->Free(moved);
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 1u);
    // The freed page serves another class next.
    void* other = m_allocator->Allocate(100, nullptr);
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 2u);
    m_allocator->Free(other);
}

TEST_F(SharedAllocatorTest, ExhaustedPoolFallsBackAndFreesFindTheirOwner) {
    // 4096 / 128 = 32 blocks a page: 511 free pages hold 16,352 blocks of 128 bytes.
    std::vector<void*> blocks;
    for (int i = 0; i < 511 * 32; ++i) {
        void* block = m_allocator->Allocate(128, nullptr);
        ASSERT_TRUE(m_allocator->IsPoolAddress(block)) << i;
        blocks.push_back(block);
    }
    EXPECT_EQ(m_allocator->GetUsedPageCount(), m_allocator->GetPageCount());
    // With every page in use a small request goes to the current slot's allocator.
    ASSERT_TRUE(m_allocator->SetCurrentSlot(4));
    void* fromSlot4 = m_allocator->Allocate(128, nullptr);
    EXPECT_FALSE(m_allocator->IsPoolAddress(fromSlot4));
    EXPECT_EQ(m_slot4.LiveBlocks(), 1);
    ASSERT_TRUE(m_allocator->SetCurrentSlot(15));
    m_allocator->Free(fromSlot4); // found through slot 4's Contains
    EXPECT_EQ(m_slot4.LiveBlocks(), 0);
    for (void* block : blocks) {
        m_allocator->Free(block);
    }
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 1u);
}

TEST_F(SharedAllocatorTest, SlotIndexedOperations) {
    void* fromSlot4 = m_allocator->AllocateIn(4, 256, nullptr);
    ASSERT_NE(fromSlot4, nullptr);
    EXPECT_TRUE(m_allocator->ContainsIn(4, fromSlot4));
    EXPECT_EQ(m_allocator->GetBlockOffsetIn(4, fromSlot4), 0u);
    EXPECT_EQ(m_allocator->GetBaseIn(4), fromSlot4);
    // Pooled sizes come from the pool whatever the index; an empty slot serves nothing else.
    void* pooled = m_allocator->AllocateIn(7, 32, nullptr);
    EXPECT_TRUE(m_allocator->IsPoolAddress(pooled));
    EXPECT_EQ(m_allocator->GetBlockSizeIn(7, pooled), 32u);
    EXPECT_EQ(m_allocator->AllocateIn(7, 256, nullptr), nullptr);
    EXPECT_EQ(m_allocator->CountUsedBlocksIn(7), 0xFFFFFFFFu);
    EXPECT_EQ(m_allocator->GetTotalSizeIn(7), 0u);
    EXPECT_FALSE(m_allocator->ContainsIn(7, fromSlot4));
    auto* cleared = static_cast<uint8_t*>(m_allocator->AllocateClearedIn(4, 200, nullptr));
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(cleared[199], 0);
    m_allocator->FreeIn(4, cleared);
    m_allocator->FreeIn(4, fromSlot4);
    m_allocator->FreeIn(7, pooled);
    EXPECT_EQ(m_slot4.LiveBlocks(), 0);
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 1u);
    EXPECT_EQ(m_allocator->GetPageSize(), 4096u);
    EXPECT_EQ(m_allocator->GetMaxPoolBlockSize(), 128u);
}

struct S_WORKER {
    ISharedMemoryAllocator* allocator;
    uint32_t seed;
    bool ok;
};

uint32_t Churn(void* argument) {
    auto* worker = static_cast<S_WORKER*>(argument);
    uint32_t state = worker->seed;
    std::vector<uint8_t*> held;
    for (int round = 0; round < 4000; ++round) {
        state = state * 1664525u + 1013904223u;
        if (held.size() < 64 && (state >> 28) < 10) {
            const uint32_t size = 1 + (state >> 8) % 128;
            auto* block = static_cast<uint8_t*>(worker->allocator->Allocate(size, nullptr));
            if (block == nullptr) {
                worker->ok = false;
                break;
            }
            std::memset(block, static_cast<int>(worker->seed & 0xFF), size);
            block[0] = static_cast<uint8_t>(worker->seed);
            held.push_back(block);
        } else if (!held.empty()) {
            uint8_t* block = held.back();
            held.pop_back();
            worker->ok = worker->ok && block[0] == static_cast<uint8_t>(worker->seed);
            worker->allocator->Free(block);
        }
    }
    for (uint8_t* block : held) {
        worker->ok = worker->ok && block[0] == static_cast<uint8_t>(worker->seed);
        worker->allocator->Free(block);
    }
    return 0;
}

TEST_F(SharedAllocatorTest, ManyThreadsShareThePool) {
    constexpr int kThreads = 4;
    S_WORKER workers[kThreads];
    std::unique_ptr<plat::CThread> threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        workers[i] = {m_allocator.get(), 0x9E37u * static_cast<uint32_t>(i + 1), true};
        plat::S_THREAD_START start;
        start.entry = &Churn;
        start.argument = &workers[i];
        start.name = "PoolChurn";
        start.suspended = false;
        threads[i] = plat::CThread::Create(start);
        ASSERT_NE(threads[i], nullptr);
    }
    for (int i = 0; i < kThreads; ++i) {
        threads[i]->Join();
        EXPECT_TRUE(workers[i].ok) << i;
    }
    EXPECT_EQ(m_allocator->GetUsedPageCount(), 1u);
}

} // namespace
