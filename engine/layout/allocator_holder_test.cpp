// The allocation front: holder lifetimes, per-layout heaps, and blocks moving into the fallback allocator
// when the preferred heap is full and back when it has room, contents kept and fresh blocks zeroed.
#include "engine/layout/allocator_holder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/block_allocator.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

bool AllBytes(const void* block, u64 size, u8 value) {
    const auto* bytes = static_cast<const u8*>(block);
    for (u64 i = 0; i < size; ++i) {
        if (bytes[i] != value) {
            return false;
        }
    }
    return true;
}

// A block allocator over its own buffer, so freed memory is handed out again with its old bytes.
struct SBufferHeap {
    explicit SBufferHeap(u64 size) : buffer(size) { heap.Initialize(buffer.data(), size, 4, 4, 8); }
    std::vector<u8> buffer;
    CMemoryAllocator heap;
};

class AllocatorHolderTest : public ::testing::Test {
protected:
    void TearDown() override { SetFallbackAllocator(nullptr); }
    test::CTestAllocator owner;
};

TEST_F(AllocatorHolderTest, HoldersLiveWhileCountedAndReturnToTheirOwner) {
    test::CTestAllocator target;
    CAllocatorHolder* holder = CAllocatorHolder::Create(&owner, &target);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetReferenceCount(), 1);
    EXPECT_EQ(owner.LastTag(), kLayoutAllocationTag);

    CAllocatorBinding binding;
    binding.Bind(holder);
    CAllocatorBinding copy;
    copy.CopyFrom(binding);
    SetFallbackAllocator(holder);
    EXPECT_EQ(holder->GetReferenceCount(), 4);
    holder->Release();
    SetFallbackAllocator(nullptr);
    copy.ReleasePrimary();
    EXPECT_EQ(copy.GetPrimary(), nullptr);
    EXPECT_EQ(copy.GetCurrent(), holder); // current is not a count and stays
    copy.Free(nullptr);                   // nothing to free
    EXPECT_EQ(owner.LiveBlocks(), 1);
    binding.ReleasePrimary();
    EXPECT_EQ(owner.LiveBlocks(), 0);
    EXPECT_EQ(target.TotalRequests(), 0u);

    owner.FailAfter(0);
    EXPECT_EQ(CAllocatorHolder::Create(&owner, &target), nullptr);
}

TEST_F(AllocatorHolderTest, HeapHoldersRoundTheirAreaAndRefuseSizesPastThirtyTwoBits) {
    u64 sizes[3] = {};
    const u32 asked[3] = {1, 16, 17};
    for (int i = 0; i < 3; ++i) {
        CAllocatorHolder* holder = CAllocatorHolder::CreateWithHeap(&owner, asked[i]);
        ASSERT_NE(holder, nullptr);
        sizes[i] = owner.LastSize();
        holder->Release();
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[2], sizes[1] + 16);
    EXPECT_EQ(owner.LiveBlocks(), 0);

    const std::uint64_t requests = owner.TotalRequests();
    EXPECT_EQ(CAllocatorHolder::CreateWithHeap(&owner, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(owner.TotalRequests(), requests);

    // A heap holder serves blocks from its area, all in one allocation of the owner.
    CAllocatorHolder* holder = CAllocatorHolder::CreateWithHeap(&owner, 4096);
    CAllocatorBinding binding;
    binding.Bind(holder);
    holder->Release();
    void* block = binding.Reallocate(nullptr, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(owner.LiveBlocks(), 1);
    binding.Free(block);
    binding.ReleasePrimary();
    EXPECT_EQ(owner.LiveBlocks(), 0);
}

TEST_F(AllocatorHolderTest, BlocksMoveIntoTheFallbackWhenTheHeapIsFullAndBackWhenItHasRoom) {
    SBufferHeap spare(1 << 16);
    CAllocatorHolder* fallback = CAllocatorHolder::Create(&owner, &spare.heap);
    SetFallbackAllocator(fallback);
    fallback->Release();

    CAllocatorHolder* heap = CAllocatorHolder::CreateWithHeap(&owner, 1024);
    CAllocatorBinding binding;
    binding.Bind(heap);
    heap->Release();

    // Fresh blocks are zeroed whichever allocator serves them, even over memory used before.
    void* dirty = binding.Reallocate(nullptr, 256);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, 256);
    binding.Free(dirty);
    void* block = binding.Reallocate(nullptr, 256);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(binding.GetCurrent(), heap);
    EXPECT_TRUE(AllBytes(block, 256, 0));
    std::memset(block, 0x5A, 256);

    // Too big for the heap: the block goes to the fallback with its contents, the heap copy is freed.
    const u64 heapFree = heap->GetAllocator()->GetLargestFreeBlock();
    block = binding.Reallocate(block, 8192);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(binding.GetCurrent(), fallback);
    EXPECT_EQ(binding.GetPrimary(), heap);
    EXPECT_TRUE(AllBytes(block, 256, 0x5A));
    EXPECT_GT(heap->GetAllocator()->GetLargestFreeBlock(), heapFree);

    // Growing inside the fallback while the heap still has no room.
    block = binding.Reallocate(block, 12000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(binding.GetCurrent(), fallback);
    EXPECT_TRUE(AllBytes(block, 256, 0x5A));

    // Shrinking tries the heap first: the block moves back, the fallback's copy is freed.
    const u64 fallbackUsed = spare.heap.GetUsedSize(kAnyAllocationTag);
    block = binding.Reallocate(block, 128);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(binding.GetCurrent(), heap);
    EXPECT_TRUE(AllBytes(block, 128, 0x5A));
    EXPECT_LT(spare.heap.GetUsedSize(kAnyAllocationTag), fallbackUsed);
    EXPECT_TRUE(spare.heap.Validate());

    binding.Free(block);
    binding.ReleasePrimary();
    SetFallbackAllocator(nullptr);
    EXPECT_EQ(owner.LiveBlocks(), 0);
}

TEST_F(AllocatorHolderTest, WithoutAFallbackAFailedGrowthKeepsTheOldBlock) {
    CAllocatorHolder* heap = CAllocatorHolder::CreateWithHeap(&owner, 512);
    CAllocatorBinding binding;
    binding.Bind(heap);
    heap->Release();
    void* block = binding.Reallocate(nullptr, 64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x11, 64);
    EXPECT_EQ(binding.Reallocate(block, 1 << 20), nullptr);
    EXPECT_EQ(binding.GetCurrent(), heap);
    EXPECT_TRUE(AllBytes(block, 64, 0x11));
    // A fallback that cannot serve either changes nothing.
    test::CTestAllocator refusing;
    refusing.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    CAllocatorHolder* fallback = CAllocatorHolder::Create(&owner, &refusing);
    SetFallbackAllocator(fallback);
    fallback->Release();
    EXPECT_EQ(binding.Reallocate(block, 1 << 20), nullptr);
    EXPECT_EQ(binding.GetCurrent(), heap);
    EXPECT_TRUE(AllBytes(block, 64, 0x11));
    binding.Free(block);
    binding.ReleasePrimary();
    SetFallbackAllocator(nullptr);
    EXPECT_EQ(owner.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl::scl
