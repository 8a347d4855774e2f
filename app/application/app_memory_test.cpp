// Application memory: regions, the application and work heaps, slot heaps and the application lock.
#include "app/application/app_memory.h"

#include <gtest/gtest.h>

#include "engine/core/system.h"

namespace {

class AppMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override {
        TermAppWorkHeap();
        TermAppHeap();
        ReleaseMemoryRegions();
        DestroyAppLock();
        m_system->Release();
    }
    qhgl::CSystem* m_system = nullptr;
};

TEST_F(AppMemoryTest, RegionsAreReservedOnceAndReleasedWhole) {
    EXPECT_EQ(AppAlloc(16, 64), nullptr); // no heap yet
    AllocateMemoryRegions();
    ASSERT_TRUE(AreMemoryRegionsAllocated());
    void* region7 = GetMemoryRegion(7);
    ASSERT_NE(region7, nullptr);
    AllocateMemoryRegions();
    EXPECT_EQ(GetMemoryRegion(7), region7);
    EXPECT_EQ(GetMemoryRegion(8), GetMemoryRegion(0));
    EXPECT_EQ(GetMemoryRegionSize(0), 908u * 1048576u);
    uint64_t total = 0;
    for (uint32_t i = 0; i < kMemoryRegionCount; ++i) {
        total += GetMemoryRegionSize(i);
    }
    EXPECT_EQ(total, 1480u * 1048576u);
    ReleaseMemoryRegions();
    EXPECT_FALSE(AreMemoryRegionsAllocated());
    for (uint32_t i = 0; i < kMemoryRegionCount; ++i) {
        EXPECT_EQ(GetMemoryRegion(i), nullptr);
    }
}

TEST_F(AppMemoryTest, ApplicationAndWorkHeapsServeAndTearDown) {
    AllocateMemoryRegions();
    ASSERT_TRUE(InitAppHeap());
    qhgl::IMemoryAllocator* heap = GetAppHeapAllocator();
    ASSERT_NE(heap, nullptr);
    EXPECT_TRUE(heap->IsThreadSafe());
    // The heap spans what region 7 had left after the heap object itself was carved from it.
    EXPECT_LT(heap->GetUsableSize(), GetMemoryRegionSize(7));
    EXPECT_GT(heap->GetUsableSize(), GetMemoryRegionSize(7) - 4096);
    auto* block = static_cast<uint8_t*>(AppAlloc(64, 1000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(block[999], 0);
    EXPECT_EQ(heap->GetBlockTag(block), kAppAllocationCategory);
    AppFree(block);

    ASSERT_TRUE(InitAppWorkHeap());
    qhgl::IMemoryAllocator* work = GetAppWorkHeap();
    ASSERT_NE(work, nullptr);
    void* buffer = work->Allocate(4096, nullptr);
    EXPECT_TRUE(work->Contains(buffer));
    work->Free(buffer);
    uint64_t usable = 0, used = 0, freeBytes = 0, largest = 0;
    GetAllocatorUsage(work, &usable, &used, &freeBytes, &largest);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(freeBytes, usable);
    TermAppWorkHeap();
    EXPECT_EQ(GetAppWorkHeap(), nullptr);
    TermAppHeap();
    EXPECT_EQ(GetAppHeapAllocator(), nullptr);
    EXPECT_EQ(AppAlloc(16, 64), nullptr);
}

TEST_F(AppMemoryTest, SlotHeapsClaimTheirSlotOnce) {
    AllocateMemoryRegions();
    CAppSafeMemoryAllocator first;
    CAppSafeMemoryAllocator second;
    EXPECT_FALSE(first.Initialize(GetMemoryRegion(1), GetMemoryRegionSize(1), 16, 5));
    ASSERT_TRUE(first.Initialize(GetMemoryRegion(1), GetMemoryRegionSize(1), 16, 0));
    EXPECT_FALSE(second.Initialize(GetMemoryRegion(2), GetMemoryRegionSize(2), 16, 0));
    void* block = first.AllocateAligned(256, 16, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(first.Contains(block));
    EXPECT_EQ(first.GetUnderlyingAllocator(), nullptr);
    first.Free(block);
    first.Terminate();
    EXPECT_EQ(first.GetLockSlot(), CAppSafeMemoryAllocator::kNoSlot);
    EXPECT_TRUE(second.Initialize(GetMemoryRegion(2), GetMemoryRegionSize(2), 1, 0));
    EXPECT_NE(second.Allocate(10, nullptr), nullptr);
    second.Terminate();
}

TEST_F(AppMemoryTest, AppLockDoesNothingWhileAbsent) {
    EnterAppLock();
    LeaveAppLock();
    CreateAppLock();
    EnterAppLock();
    EnterAppLock(); // re-entrant
    LeaveAppLock();
    LeaveAppLock();
    DestroyAppLock();
    EnterAppLock();
    LeaveAppLock();
}

} // namespace
