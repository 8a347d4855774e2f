// Layout arenas and allocation contexts: pieces packed at their alignment, the one-way move to the
// general allocator, counts that return the whole block with its last piece, and frees by source.
#include "engine/layout/arena.h"

#include <gtest/gtest.h>

#include "engine/layout/allocator_holder.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

const AllocationTag kTag(kLayoutAllocationTag);

class ArenaTest : public ::testing::Test {
protected:
    test::CTestAllocator owner;
    test::CTestAllocator general;
};

TEST_F(ArenaTest, PiecesArePackedAtTheirAlignmentAndTheBlockGoesWithTheLastOne) {
    CArenaBlock* arena = CArenaBlock::Create(&owner, 100, 16);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(owner.LastSize(), 64u + 112u);
    EXPECT_EQ(arena->GetCapacity(), 112u);
    EXPECT_EQ(arena->GetBase(), arena->GetDataStart());
    CAllocContext context;
    context.Init(arena, &general);
    EXPECT_EQ(arena->GetReferenceCount(), 2);

    u8* pieces[3];
    const u32 sizes[3] = {24, 8, 40};
    const u64 offsets[3] = {0, 32, 48};
    for (int i = 0; i < 3; ++i) {
        pieces[i] = static_cast<u8*>(context.AllocateAligned(sizes[i], 16, &kTag));
        ASSERT_NE(pieces[i], nullptr) << i;
        EXPECT_EQ(static_cast<u64>(pieces[i] - arena->GetBase()), offsets[i]) << i;
        EXPECT_EQ(context.GetSource(), kAllocSourceArena);
    }
    EXPECT_EQ(arena->GetUsed(), 88u);
    EXPECT_EQ(context.GetFreeSize(), 24u);
    EXPECT_EQ(context.GetLargestFreeBlock(), 24u);
    // Unaligned requests follow at once.
    u8* packed = static_cast<u8*>(context.Allocate(3, &kTag));
    EXPECT_EQ(packed, arena->GetBase() + 88);
    EXPECT_EQ(arena->GetReferenceCount(), 6);

    // An address outside the arena is ignored; source 2 does nothing.
    int outside = 0;
    context.Free(&outside, kAllocSourceArena);
    context.Free(pieces[0], 2);
    EXPECT_EQ(arena->GetReferenceCount(), 6);
    for (u8* piece : pieces) {
        context.Free(piece, kAllocSourceArena);
    }
    context.Free(packed, kAllocSourceArena);
    EXPECT_EQ(owner.LiveBlocks(), 1);
    context.Release(); // the context's count
    EXPECT_EQ(context.GetArena(), nullptr);
    EXPECT_EQ(owner.LiveBlocks(), 1);
    arena->Release(); // the creator's: the whole block goes in one free
    EXPECT_EQ(owner.LiveBlocks(), 0);
    EXPECT_EQ(general.TotalRequests(), 0u);
}

TEST_F(ArenaTest, AFullArenaSendsThisAndEveryLaterRequestToTheAllocator) {
    CArenaBlock* arena = CArenaBlock::Create(&owner, 64, 16);
    CAllocContext context;
    context.Init(arena, &general);
    arena->Release();
    void* first = context.AllocateAligned(48, 16, &kTag);
    EXPECT_EQ(context.GetSource(), kAllocSourceArena);
    void* big = context.AllocateAligned(32, 16, &kTag); // 16 bytes left
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(context.GetSource(), kAllocSourceAllocator);
    EXPECT_EQ(general.LiveBlocks(), 1);
    void* small = context.Allocate(4, &kTag); // would fit the arena, still goes to the allocator
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(general.LiveBlocks(), 2);
    EXPECT_EQ(arena->GetUsed(), 48u);
    context.Free(big, kAllocSourceAllocator);
    context.Free(small, kAllocSourceAllocator);
    EXPECT_EQ(general.LiveBlocks(), 0);
    context.Free(first, kAllocSourceArena);
    context.Release();
    EXPECT_EQ(owner.LiveBlocks(), 0);
}

TEST_F(ArenaTest, AnArenaWithoutDataFallsBackAtOnceAndRefusalsAreNull) {
    CArenaBlock* arena = CArenaBlock::Create(&owner, 0, 16);
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(owner.LastSize(), 64u);
    EXPECT_EQ(arena->GetCapacity(), 0u);
    CAllocContext context;
    context.Init(arena, &general);
    arena->Release();
    void* piece = context.Allocate(8, &kTag);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(context.GetSource(), kAllocSourceAllocator);
    context.Free(piece, kAllocSourceAllocator);
    context.Release();
    EXPECT_EQ(owner.LiveBlocks(), 0);

    // Alignments that are not powers of two, and owners that refuse, make no arena.
    EXPECT_EQ(CArenaBlock::Create(&owner, 16, 0), nullptr);
    EXPECT_EQ(CArenaBlock::Create(&owner, 16, 24), nullptr);
    owner.FailAfter(0);
    EXPECT_EQ(CArenaBlock::Create(&owner, 16, 16), nullptr);

    // Without an arena the context uses its allocator; without either it answers null.
    CAllocContext plain;
    plain.Init(nullptr, &general);
    EXPECT_EQ(plain.GetSource(), kAllocSourceAllocator);
    void* block = plain.AllocateAligned(16, 16, &kTag);
    ASSERT_NE(block, nullptr);
    plain.Free(block, kAllocSourceAllocator);
    plain.Clear();
    EXPECT_EQ(plain.Allocate(16, &kTag), nullptr);
    EXPECT_EQ(plain.AllocateAligned(16, 16, &kTag), nullptr);
}

TEST(ArenaBudgetTest, ExtraBytesCountEightPerWeightedObject) {
    EXPECT_EQ(GetExtraArenaBytes(0, 0, 0, 0), 0u);
    EXPECT_EQ(GetExtraArenaBytes(1, 1, 1, 1), 232u);
    EXPECT_EQ(GetExtraArenaBytes(0xFFFFFFFFu, 0, 0, 0), 22u * 0xFFFFFFFFull * 8u);
}

} // namespace
} // namespace qhgl::scl
