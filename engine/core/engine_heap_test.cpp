// Engine heap: tags, alignment, reallocation and failures.
#include "engine/core/engine_heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qhgl {
namespace {

int g_failures = 0;
void CountFailure(u64, u64, const AllocationTag*) {
    ++g_failures;
}

TEST(EngineHeapTest, BooksBlocksPerTagAndAlignsThem) {
    CEngineHeap heap;
    EXPECT_TRUE(heap.IsThreadSafe());
    const AllocationTag game(kTagGame);
    const AllocationTag framework(kTagFramework);
    void* a = heap.Allocate(100, &game);
    void* b = heap.AllocateAlignedCleared(48, 128, &framework);
    void* c = heap.AllocateAligned(8, 4096, &game);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 128, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 4096, 0u);
    for (int i = 0; i < 48; ++i) {
        ASSERT_EQ(static_cast<u8*>(b)[i], 0);
    }
    EXPECT_EQ(heap.GetUsedSize(kTagGame), 108u);
    EXPECT_EQ(heap.GetUsedSize(kTagFramework), 48u);
    EXPECT_EQ(heap.GetUsedSize(kAnyAllocationTag), 156u);
    EXPECT_EQ(heap.GetBlockTag(b), kTagFramework);
    EXPECT_EQ(heap.GetBlockSize(a), 100u);
    EXPECT_EQ(heap.GetUsedBlockCount(), 3u);
    heap.Free(a);
    heap.Free(b);
    heap.Free(c);
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetUsedSize(kAnyAllocationTag), 0u);
    EXPECT_EQ(heap.GetPeakSize(), 156u);
    heap.ResetPeak();
    EXPECT_EQ(heap.GetPeakSize(), 0u);
}

TEST(EngineHeapTest, ReallocateKeepsContentsAndTag) {
    CEngineHeap heap;
    const AllocationTag game(kTagGame);
    auto* block = static_cast<char*>(heap.Reallocate(nullptr, 6, &game));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "heap!", 6);
    block = static_cast<char*>(heap.Reallocate(block, 4000, nullptr));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "heap!");
    EXPECT_EQ(heap.GetBlockTag(block), kTagGame);
    heap.Free(block);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
}

TEST(EngineHeapTest, ImpossibleRequestsCallTheHandler) {
    CEngineHeap heap;
    g_failures = 0;
    const AllocationFailureHandler previous = SetAllocationFailureHandler(&CountFailure);
    EXPECT_EQ(heap.Allocate(~u64{0} - 8, nullptr), nullptr);
    EXPECT_EQ(heap.AllocateAligned(16, 24, nullptr), nullptr); // not a power of two
    void* block = heap.Allocate(16, nullptr);
    EXPECT_EQ(heap.Reallocate(block, ~u64{0} / 2, nullptr), nullptr);
    EXPECT_EQ(heap.GetBlockSize(block), 16u); // the old block is kept
    heap.Free(block);
    SetAllocationFailureHandler(previous);
    EXPECT_EQ(g_failures, 3);
}

} // namespace
} // namespace qhgl
