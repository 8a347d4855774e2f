// Tests of the heap inside a caller block: placement, alignment, cutting, coalescing, refusals and the
// live-heap list.
#include "engine/sound/core/caller_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace qhgl {
namespace {

struct HeapFixture {
    explicit HeapFixture(std::uint32_t size) : memory(size) {
        EXPECT_EQ(CreateHeap(memory.data(), size, &heap), kQHSLOk);
    }
    ~HeapFixture() {
        if (heap != nullptr) {
            DestroyHeap(heap, nullptr, nullptr);
        }
    }
    QHSLHeapStats Stats() {
        QHSLHeapStats stats{};
        heap->GetStats(&stats);
        return stats;
    }
    std::vector<std::uint8_t> memory;
    CQHSLHeap* heap = nullptr;
};

TEST(SoundCallerHeap, CreateAndDestroyAreChecked) {
    std::vector<std::uint8_t> memory(4096);
    CQHSLHeap* heap = nullptr;
    EXPECT_EQ(CreateHeap(nullptr, 4096, &heap), kQHSLBadArgument);
    EXPECT_EQ(CreateHeap(memory.data(), 160, &heap), kQHSLBadArgument);
    EXPECT_EQ(CreateHeap(memory.data(), 4096, nullptr), kQHSLBadArgument);
    ASSERT_EQ(CreateHeap(memory.data() + 3, 4093, &heap), kQHSLOk);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(heap) % 8, 0u);
    void* given = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(DestroyHeap(heap, &given, &size), kQHSLOk);
    EXPECT_EQ(given, memory.data() + 3);
    EXPECT_EQ(size, 4093u);
    EXPECT_EQ(DestroyHeap(heap, nullptr, nullptr), kQHSLBadArgument);
}

TEST(SoundCallerHeap, PlacementAlignmentAndCutting) {
    HeapFixture f(8192);
    const QHSLHeapStats empty = f.Stats();
    EXPECT_EQ(empty.freeCount, 1u);
    QHSLResult result = 1;
    EXPECT_EQ(f.heap->Allocate(0, 8, true, &result), nullptr);
    EXPECT_EQ(result, kQHSLBadArgument);
    for (std::uint32_t alignment : {0u, 5u, 8u, 24u, 64u}) {
        void* low = f.heap->Allocate(40, alignment, true, &result);
        void* high = f.heap->Allocate(40, alignment, false, &result);
        const std::uint32_t expected = std::max(8u, std::bit_ceil(std::max(alignment, 1u)));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(low) % expected, 0u) << alignment;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(high) % expected, 0u) << alignment;
        EXPECT_LT(low, high);
        EXPECT_EQ(f.heap->GetAllocatedSize(low), 40u);
        f.heap->Free(low);
        f.heap->Free(high);
    }
    EXPECT_EQ(f.Stats().freeCount, 1u);
    EXPECT_EQ(f.Stats().freeBytes, empty.freeBytes);

    // A request that would leave a remainder below 64 bytes takes the whole free block.
    const std::uint32_t whole = empty.freeBytes - CQHSLHeap::kBlockHeader - 56;
    void* all = f.heap->Allocate(whole, 8, true, &result);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(f.Stats().freeCount, 0u);
    EXPECT_EQ(f.Stats().usedBytes, empty.freeBytes);
    EXPECT_EQ(f.heap->Allocate(8, 8, true, &result), nullptr);
    EXPECT_EQ(result, kQHSLOutOfMemory);
    EXPECT_EQ(f.Stats().failedAllocations, 1u);
    EXPECT_EQ(f.heap->Free(all), kQHSLOk);
    EXPECT_EQ(f.heap->Free(all), kQHSLBadArgument);
    EXPECT_EQ(f.heap->GetAllocatedSize(all), 0u);
}

TEST(SoundCallerHeap, ForeignPointersAreRefusedAndEveryFreeOrderCoalesces) {
    HeapFixture a(16384);
    HeapFixture b(16384);
    QHSLResult result;
    void* fromB = b.heap->Allocate(32, 8, true, &result);
    EXPECT_EQ(a.heap->Free(fromB), kQHSLBadArgument);
    int local = 0;
    EXPECT_EQ(a.heap->Free(&local), kQHSLBadArgument);
    EXPECT_EQ(a.heap->Free(nullptr), kQHSLBadArgument);

    const std::uint32_t freeBytes = a.Stats().freeBytes;
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint8_t*> blocks;
        for (int i = 0; i < 40; ++i) {
            auto* p = static_cast<std::uint8_t*>(
                a.heap->Allocate(1 + rng() % 200, 8u << (rng() % 3), rng() % 2, &result));
            if (p != nullptr) {
                std::fill(p, p + a.heap->GetAllocatedSize(p), static_cast<std::uint8_t>(i));
                blocks.push_back(p);
            }
        }
        EXPECT_EQ(a.heap->Free(blocks[0] + 8), kQHSLBadArgument); // inside a block
        std::shuffle(blocks.begin(), blocks.end(), rng);
        for (std::uint8_t* p : blocks) {
            ASSERT_EQ(a.heap->Free(p), kQHSLOk);
        }
        ASSERT_EQ(a.Stats().freeCount, 1u) << round;
        ASSERT_EQ(a.Stats().freeBytes, freeBytes);
        ASSERT_EQ(a.Stats().usedCount, 0u);
    }
}

} // namespace
} // namespace qhgl
