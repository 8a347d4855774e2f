// The container family: arrays that ignore pushes until bound, grow by ten, keep external storage fixed,
// copy with a shared allocator and a separate buffer, release records exactly once; queues that pop from
// the front; and every operation reached through the read-only and full interfaces.
#include "engine/layout/gp_container.h"

#include <gtest/gtest.h>

#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

// A record: an element that embeds an array of the family, counting its live instances.
struct SRecord {
    static inline int live = 0;
    SRecord() { ++live; }
    SRecord(const SRecord& other) : values(other.values), tag(other.tag) { ++live; }
    SRecord& operator=(const SRecord& other) {
        values = other.values;
        tag = other.tag;
        return *this;
    }
    ~SRecord() { --live; }
    CGpArray<u16> values;
    u32 tag = 0;
};

class GpContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        holder = CAllocatorHolder::Create(&holders, &allocator);
        SRecord::live = 0;
    }
    void TearDown() override {
        holder->Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
        EXPECT_EQ(holders.LiveBlocks(), 0);
    }
    test::CTestAllocator holders;
    test::CTestAllocator allocator;
    CAllocatorHolder* holder = nullptr;
};

TEST_F(GpContainerTest, ArraysIgnorePushesUntilBoundThenGrowByTen) {
    CGpArray<u32> array;
    array.BindAllocator(holder);
    IGpContainer<u32>& container = array;
    container.Push(7);
    EXPECT_EQ(container.GetCount(), 0u);
    EXPECT_EQ(array.GetStorageState(), kGpStorageUnbound);
    EXPECT_EQ(allocator.TotalRequests(), 0u);

    container.Grow(0); // nothing allocated, but owned: the first push grows to ten
    EXPECT_EQ(array.GetStorageState(), kGpStorageOwned);
    EXPECT_EQ(allocator.TotalRequests(), 0u);
    for (u32 i = 0; i < 11; ++i) {
        container.Push(i);
    }
    EXPECT_EQ(container.GetCapacity(), 20u);
    EXPECT_EQ(*container.At(10), 10u);
    EXPECT_EQ(allocator.LastTag(), kLayoutAllocationTag);

    // Clear keeps the buffer; the next push reuses it.
    const std::uint64_t requests = allocator.TotalRequests();
    container.Clear();
    EXPECT_EQ(container.GetCount(), 0u);
    EXPECT_EQ(container.GetCapacity(), 20u);
    container.Push(5);
    EXPECT_EQ(allocator.TotalRequests(), requests);

    CGpArray<u32> exact;
    exact.BindAllocator(holder);
    exact.Reserve(1);
    EXPECT_EQ(exact.GetCapacity(), 1u);
    EXPECT_EQ(allocator.LastSize(), 4u);
    exact.Reserve(3);
    EXPECT_EQ(exact.GetCapacityBytes(), 12u);
    exact.Reserve(2); // never shrinks
    EXPECT_EQ(exact.GetCapacity(), 3u);
}

TEST_F(GpContainerTest, SwapPopAndFailedGrowthLeaveTheArrayValid) {
    CGpArray<u32> array;
    array.BindAllocator(holder);
    array.Reserve(4);
    for (u32 v : {1u, 2u, 3u}) {
        array.Push(v);
    }
    array.Swap(0xFFFFFFFFu, 0);
    array.Swap(0, 3);
    EXPECT_EQ(*array.At(0), 1u);
    array.Swap(0, 2);
    EXPECT_EQ(*array.At(0), 3u);
    EXPECT_EQ(*array.At(2), 1u);
    EXPECT_EQ(array.Pop(), 1u);
    EXPECT_EQ(array.GetCount(), 2u);

    allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    array.Push(9);
    array.Push(10);
    array.Push(11); // full, and no room can be made: dropped
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetCapacity(), 4u);
    array.Grow(100);
    EXPECT_EQ(array.GetCapacity(), 4u);
    EXPECT_EQ(*array.At(3), 10u);
    allocator.FailAfter(-1);

    array.Release();
    array.Release(); // nothing more to free
    EXPECT_EQ(array.Pop(), 0u);
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST_F(GpContainerTest, ExternalStorageIsFixedAndNeverFreed) {
    u32 block[3] = {};
    CGpArray<u32> array;
    array.BindExternal(holder, block, 3);
    for (u32 v : {4u, 5u, 6u, 7u}) {
        array.Push(v);
    }
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(block[2], 6u);
    array.Grow(10);
    array.Reserve(10);
    EXPECT_EQ(array.GetCapacity(), 3u);
    EXPECT_EQ(allocator.TotalRequests(), 0u);

    // A copy shares the allocator but owns its own buffer.
    CGpArray<u32> copy(array);
    EXPECT_EQ(copy.GetStorageState(), kGpStorageOwned);
    EXPECT_EQ(copy.GetBinding().GetPrimary(), holder);
    EXPECT_NE(copy.GetBuffer(), array.GetBuffer());
    EXPECT_EQ(copy.GetCount(), 3u);
    EXPECT_EQ(*copy.At(1), 5u);
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    array.Release();
    EXPECT_EQ(allocator.LiveBlocks(), 1); // the external block is the owner's
}

TEST_F(GpContainerTest, RecordsAreCopiedAndDestroyedThroughTheirOwnOperations) {
    {
        SRecord prototype;
        prototype.values.BindAllocator(holder);
        prototype.values.Reserve(2);
        prototype.values.Push(11);
        prototype.values.Push(12);
        prototype.tag = 3;

        CGpArray<SRecord> records;
        records.BindAllocator(holder);
        records.Reserve(1);
        records.Push(prototype);
        records.Push(prototype); // grows: records move bit for bit
        ASSERT_EQ(records.GetCount(), 2u);
        EXPECT_EQ(records.At(1)->tag, 3u);
        EXPECT_EQ(*records.At(1)->values.At(1), 12u);
        EXPECT_NE(records.At(1)->values.GetBuffer(), prototype.values.GetBuffer());
        EXPECT_EQ(SRecord::live, 3);

        CGpArray<SRecord> copy;
        copy = records;
        EXPECT_EQ(SRecord::live, 5);
        EXPECT_TRUE(copy.Resize(1, nullptr));
        EXPECT_EQ(SRecord::live, 4);

        const SRecord last = records.Pop();
        EXPECT_EQ(last.tag, 3u);
        EXPECT_EQ(SRecord::live, 4);
        records.Release();
        EXPECT_EQ(SRecord::live, 3);
        records.Release();
        EXPECT_EQ(SRecord::live, 3);
    }
    EXPECT_EQ(SRecord::live, 0);
}

TEST_F(GpContainerTest, ResizeFillsNewPlacesAndRefusesWhenItCannotGrow) {
    CGpArray<u32> array;
    array.BindAllocator(holder);
    const u32 fill = 0xAAu;
    EXPECT_TRUE(array.Resize(3, &fill));
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(*array.At(2), 0xAAu);
    EXPECT_TRUE(array.Resize(1, nullptr));
    EXPECT_EQ(array.GetCount(), 1u);
    allocator.FailAfter(0);
    EXPECT_FALSE(array.Resize(100, &fill));
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array.GetCapacity(), 3u);
}

TEST_F(GpContainerTest, QueuesPushAtTheBackAndPopAtTheFront) {
    CGpQueue<char> queue;
    queue.BindAllocator(holder);
    IGpQueue<char>& q = queue;
    EXPECT_EQ(q.GetKind(), kGpKindQueue);
    EXPECT_EQ(q.PopFront(), '\0');
    q.PushBack('a');
    q.Push('b');
    q.PushBack('c');
    EXPECT_EQ(q.GetCapacity(), 10u);
    EXPECT_EQ(q.PopFront(), 'a');
    EXPECT_EQ(q.GetCount(), 2u);
    EXPECT_EQ(*q.Front(), 'b');
    EXPECT_EQ(q.Pop(), 'c');
    const IGpReadContainer<char>& read = queue;
    EXPECT_EQ(read.GetCount(), 1u);
    EXPECT_FALSE(read.IsEmpty());
    q.Release();
    EXPECT_TRUE(read.IsEmpty());
}

} // namespace
} // namespace qhgl::scl
