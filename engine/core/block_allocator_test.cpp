// Block allocator: constant overhead, tags, alignment, merging, failures and reallocation.
#include "engine/core/block_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace qhgl {
namespace {

struct S_FAILURE {
    u64 size;
    u64 alignment;
    u32 tag;
};
std::vector<S_FAILURE> g_failures;

void RecordFailure(u64 size, u64 alignment, const AllocationTag* tag) {
    g_failures.push_back({size, alignment, tag ? tag->tag : 0xFFFFFFFFu});
}

class BlockAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_failures.clear();
        m_previousHandler = SetAllocationFailureHandler(&RecordFailure);
    }
    void TearDown() override { SetAllocationFailureHandler(m_previousHandler); }

    alignas(128) u8 m_buffer[64 * 1024] = {};
    CMemoryAllocator m_allocator;
    AllocationFailureHandler m_previousHandler = nullptr;
};

TEST_F(BlockAllocatorTest, SetUpCostAndPerAllocationOverheadAreConstant) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, 256, 4, 4, 16));
    // 16 bucket pointers, then one free block whose header is 32 bytes.
    EXPECT_EQ(m_allocator.GetLargestFreeBlock(), 256u - 128u - 32u);

    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    const AllocationTag tag(kTagGame);
    for (u64 size : {1u, 16u, 17u, 48u, 100u, 1000u, 4096u}) {
        const u64 before = m_allocator.GetLargestFreeBlock();
        void* block = m_allocator.Allocate(size, &tag);
        ASSERT_NE(block, nullptr) << size;
        const u64 rounded = (size + 15) / 16 * 16;
        EXPECT_EQ(before - m_allocator.GetLargestFreeBlock(), rounded + 32) << size;
        EXPECT_GE(m_allocator.GetBlockSize(block), size);
    }
    EXPECT_TRUE(m_allocator.Validate());
}

TEST_F(BlockAllocatorTest, HeapSizedFromMeasuredCostsHoldsItsPayload) {
    // Measure as a caller sizing a heap does: set-up cost, then the cost of one 16-byte allocation.
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, 256, 4, 4, 16));
    const u64 setUp = 256 - m_allocator.GetLargestFreeBlock();
    const u64 before = m_allocator.GetLargestFreeBlock();
    ASSERT_NE(m_allocator.Allocate(16, nullptr), nullptr);
    const u64 cost = before - m_allocator.GetLargestFreeBlock();

    const u64 payload = 1000;
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, setUp + 2 * cost + payload, 4, 4, 16));
    EXPECT_NE(m_allocator.Allocate(payload, nullptr), nullptr);
    EXPECT_TRUE(g_failures.empty());
}

TEST_F(BlockAllocatorTest, BucketIndexFollowsSizeClasses) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 2, 16));
    // Size-class shift 2 is raised to the alignment shift 4.
    EXPECT_EQ(m_allocator.GetBucketIndex(0), 0u);
    EXPECT_EQ(m_allocator.GetBucketIndex(15), 0u);
    EXPECT_EQ(m_allocator.GetBucketIndex(16), 1u);
    EXPECT_EQ(m_allocator.GetBucketIndex(48), 3u);
    EXPECT_EQ(m_allocator.GetBucketIndex(240), 15u);
    EXPECT_EQ(m_allocator.GetBucketIndex(1u << 20), 15u);
}

TEST_F(BlockAllocatorTest, RecordsTagsAndStatistics) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    const AllocationTag game(kTagGame);
    const AllocationTag shader(kTagShader);
    void* a = m_allocator.Allocate(100, &game);
    void* b = m_allocator.Allocate(32, &shader);
    void* c = m_allocator.Allocate(10, nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(m_allocator.GetBlockTag(a), kTagGame);
    EXPECT_EQ(m_allocator.GetBlockTag(b), kTagShader);
    EXPECT_EQ(m_allocator.GetBlockTag(c), 0u);
    EXPECT_EQ(m_allocator.GetUsedSize(kTagGame), 112u);
    EXPECT_EQ(m_allocator.GetUsedSize(kTagShader), 32u);
    EXPECT_EQ(m_allocator.GetUsedSize(kAnyAllocationTag), 112u + 32u + 16u);
    EXPECT_EQ(m_allocator.GetUsedBlockCount(), 3u);
    m_allocator.Free(a);
    EXPECT_EQ(m_allocator.GetUsedSize(kTagGame), 0u);
    EXPECT_EQ(m_allocator.GetPeakSize(), 112u + 32u + 16u);
    m_allocator.ResetPeak();
    EXPECT_EQ(m_allocator.GetPeakSize(), 48u);
    EXPECT_FALSE(m_allocator.IsThreadSafe());
    EXPECT_EQ(m_allocator.GetUnderlyingAllocator(), &m_allocator);
    EXPECT_TRUE(m_allocator.Contains(b));
    EXPECT_FALSE(m_allocator.Contains(&game));
}

TEST_F(BlockAllocatorTest, AlignedAllocationsAreAlignedAndCleared) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    std::memset(m_buffer + 512, 0xAB, sizeof(m_buffer) - 512);
    std::vector<void*> blocks;
    for (u64 alignment : {8u, 16u, 128u, 256u, 4096u}) {
        void* block = m_allocator.AllocateAlignedCleared(40, alignment, nullptr);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u) << alignment;
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(static_cast<u8*>(block)[i], 0) << alignment;
        }
        blocks.push_back(block);
        // A plain allocation between aligned ones keeps the gaps usable.
        blocks.push_back(m_allocator.Allocate(24, nullptr));
    }
    EXPECT_TRUE(m_allocator.Validate());
    for (void* block : blocks) {
        m_allocator.Free(block);
    }
    EXPECT_TRUE(m_allocator.Validate());
    EXPECT_EQ(m_allocator.GetUsedBlockCount(), 0u);
    EXPECT_EQ(m_allocator.GetLargestFreeBlock(), m_allocator.GetUsableSize() - 32);
}

TEST_F(BlockAllocatorTest, FreeMergesNeighboursInAnyOrder) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    const u64 initial = m_allocator.GetLargestFreeBlock();
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {0, 2, 1}};
    for (const auto& order : orders) {
        void* blocks[3] = {m_allocator.Allocate(64, nullptr), m_allocator.Allocate(64, nullptr),
                           m_allocator.Allocate(64, nullptr)};
        for (int index : order) {
            m_allocator.Free(blocks[index]);
            ASSERT_TRUE(m_allocator.Validate());
        }
        EXPECT_EQ(m_allocator.GetLargestFreeBlock(), initial);
    }
}

TEST_F(BlockAllocatorTest, FailuresCallTheHandlerAndReturnNull) {
    const AllocationTag tag(kTagGame);
    // No buffer yet.
    EXPECT_EQ(m_allocator.Allocate(16, &tag), nullptr);
    EXPECT_FALSE(m_allocator.IsAvailable());
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, 1024, 4, 4, 16));
    EXPECT_EQ(m_allocator.Allocate(4096, &tag), nullptr);
    EXPECT_EQ(m_allocator.AllocateAligned(1024, 64, &tag), nullptr);
    EXPECT_EQ(m_allocator.Allocate(~u64{0}, &tag), nullptr);
    m_allocator.Terminate();
    EXPECT_EQ(m_allocator.Allocate(16, &tag), nullptr);
    ASSERT_EQ(g_failures.size(), 5u);
    EXPECT_EQ(g_failures[1].size, 4096u);
    EXPECT_EQ(g_failures[2].alignment, 64u);
    for (const S_FAILURE& failure : g_failures) {
        EXPECT_EQ(failure.tag, kTagGame);
    }
    // Too small or null buffers are refused.
    EXPECT_FALSE(m_allocator.Initialize(m_buffer, 100, 4, 4, 16));
    EXPECT_FALSE(m_allocator.Initialize(nullptr, 4096, 4, 4, 16));
}

TEST_F(BlockAllocatorTest, InvalidFreesAreIgnored) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    void* a = m_allocator.Allocate(64, nullptr);
    void* b = m_allocator.Allocate(64, nullptr);
    m_allocator.Free(nullptr);
    int local = 0;
    m_allocator.Free(&local);
    m_allocator.Free(static_cast<u8*>(a) + 16);
    m_allocator.Free(a);
    m_allocator.Free(a); // second free of the same block
    EXPECT_EQ(m_allocator.GetUsedBlockCount(), 1u);
    EXPECT_TRUE(m_allocator.Validate());
    EXPECT_EQ(m_allocator.GetBlockSize(a), 0u);
    EXPECT_EQ(m_allocator.GetBlockSize(b), 64u);
}

TEST_F(BlockAllocatorTest, ReallocateKeepsContentsAndFailsSafely) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, 2048, 4, 4, 16));
    const AllocationTag tag(kTagGame);
    // Null block allocates.
    auto* a = static_cast<u8*>(m_allocator.Reallocate(nullptr, 32, &tag));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 32; ++i) {
        a[i] = static_cast<u8>(i);
    }
    // Shrinking keeps the block.
    EXPECT_EQ(m_allocator.Reallocate(a, 8, &tag), a);
    // Growing into the free neighbour keeps the block in place.
    auto* grown = static_cast<u8*>(m_allocator.Reallocate(a, 200, &tag));
    ASSERT_EQ(grown, a);
    // Growing past a used neighbour moves it and keeps the contents.
    void* blocker = m_allocator.Allocate(16, &tag);
    ASSERT_NE(blocker, nullptr);
    auto* moved = static_cast<u8*>(m_allocator.Reallocate(grown, 400, &tag));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(moved[i], i);
    }
    // Failure: null, handler called, old block valid and unchanged.
    const size_t failuresBefore = g_failures.size();
    EXPECT_EQ(m_allocator.Reallocate(moved, 1u << 20, &tag), nullptr);
    EXPECT_EQ(g_failures.size(), failuresBefore + 1);
    EXPECT_GE(m_allocator.GetBlockSize(moved), 400u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(moved[i], i);
    }
    // Aligned reallocation moves a block to the requested alignment.
    auto* aligned = static_cast<u8*>(m_allocator.ReallocateAligned(moved, 64, 256, &tag));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(aligned[7], 7);
    EXPECT_TRUE(m_allocator.Validate());
}

TEST_F(BlockAllocatorTest, RandomWorkloadKeepsTheHeapConsistent) {
    ASSERT_TRUE(m_allocator.Initialize(m_buffer, sizeof(m_buffer), 4, 4, 16));
    std::mt19937 random(1234);
    struct S_LIVE {
        u8* block;
        u64 size;
        u8 fill;
    };
    std::vector<S_LIVE> live;
    for (int step = 0; step < 4000; ++step) {
        const u32 action = random() % 10;
        if (action < 5 || live.empty()) {
            const u64 size = 1 + random() % 700;
            const u64 alignment = u64{1} << (random() % 9);
            auto* block = static_cast<u8*>(m_allocator.AllocateAligned(size, alignment, nullptr));
            if (block) {
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
                const u8 fill = static_cast<u8>(random());
                std::memset(block, fill, size);
                live.push_back({block, size, fill});
            }
        } else if (action < 8) {
            const size_t index = random() % live.size();
            S_LIVE entry = live[index];
            for (u64 i = 0; i < entry.size; ++i) {
                ASSERT_EQ(entry.block[i], entry.fill);
            }
            m_allocator.Free(entry.block);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            S_LIVE& entry = live[random() % live.size()];
            const u64 size = 1 + random() % 900;
            auto* block = static_cast<u8*>(m_allocator.Reallocate(entry.block, size, nullptr));
            if (block) {
                for (u64 i = 0; i < std::min(size, entry.size); ++i) {
                    ASSERT_EQ(block[i], entry.fill);
                }
                std::memset(block, entry.fill, size);
                entry.block = block;
                entry.size = size;
            }
        }
        if (step % 50 == 0) {
            ASSERT_TRUE(m_allocator.Validate()) << step;
        }
    }
    for (const S_LIVE& entry : live) {
        m_allocator.Free(entry.block);
    }
    EXPECT_TRUE(m_allocator.Validate());
    EXPECT_EQ(m_allocator.GetUsedSize(kAnyAllocationTag), 0u);
}

} // namespace
} // namespace qhgl
