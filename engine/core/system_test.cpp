// System object: creation paths, reference counting, default allocators and the clock.
#include "engine/core/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/core/block_allocator.h"
#include "engine/core/clock.h"
#include "engine/core/engine_heap.h"
#include "platform/kernel/clock.h"

namespace qhgl {
namespace {

TEST(SystemTest, AcquireWithoutAllocatorUsesTheEngineHeapAndCountsReferences) {
    ASSERT_EQ(GetSystem(), nullptr);
    CSystem* system = AcquireSystem(nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetSystem(), system);
    EXPECT_EQ(system->GetDefaultAllocator(), &CEngineHeap::Get());
    EXPECT_TRUE(system->GetDefaultAllocator()->IsThreadSafe());
    EXPECT_EQ(system->GetLockedReferenceCount(), 1);
    EXPECT_TRUE(system->QueryResourceFlag());

    // A second acquire (or create) hands out the same object with one more reference.
    EXPECT_EQ(AcquireSystem(nullptr, nullptr), system);
    EXPECT_EQ(CreateSystem(nullptr, 0, nullptr), system);
    EXPECT_EQ(CSystem::Acquire(nullptr, nullptr), system);
    EXPECT_EQ(system->GetLockedReferenceCount(), 4);
    EXPECT_EQ(system->Release(), 3);
    EXPECT_EQ(system->Release(), 2);
    EXPECT_EQ(system->Release(), 1);
    EXPECT_EQ(system->Release(), 0);
    EXPECT_EQ(GetSystem(), nullptr);
    EXPECT_EQ(GetSystemAllocator(), nullptr);
}

TEST(SystemTest, AcquireWithABlockAllocatorSerialisesIt) {
    std::unique_ptr<u8[]> buffer(new u8[64 * 1024]);
    CMemoryAllocator blockAllocator;
    // An allocator without memory is not available: no system.
    EXPECT_EQ(AcquireSystem(&blockAllocator, nullptr), nullptr);
    ASSERT_TRUE(blockAllocator.Initialize(buffer.get(), 64 * 1024, 4, 4, 16));

    CSystem* system = AcquireSystem(&blockAllocator, nullptr);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetAllocator(), &blockAllocator);
    EXPECT_GT(blockAllocator.GetUsedSize(kTagSystem), 0u);
    IMemoryAllocator* defaultAllocator = system->GetDefaultAllocator();
    EXPECT_NE(defaultAllocator, &blockAllocator);
    EXPECT_TRUE(defaultAllocator->IsThreadSafe());
    EXPECT_EQ(defaultAllocator->GetUnderlyingAllocator(), &blockAllocator);
    void* block = defaultAllocator->Allocate(100, nullptr);
    EXPECT_TRUE(blockAllocator.Contains(block));
    FreeBlock(block);
    EXPECT_EQ(system->Release(), 0);
    EXPECT_EQ(blockAllocator.GetUsedBlockCount(), 0u);
}

TEST(SystemTest, CreatePlacesTheObjectAtTheEndOfTheBlock) {
    std::unique_ptr<u8[]> buffer(new u8[32 * 1024]);
    EXPECT_EQ(CreateSystem(buffer.get(), kSystemObjectSize, nullptr), nullptr);
    EXPECT_EQ(CreateSystem(nullptr, 32 * 1024, nullptr), nullptr);

    CSystem* system = CreateSystem(buffer.get(), 32 * 1024, nullptr);
    ASSERT_NE(system, nullptr);
    auto* object = reinterpret_cast<u8*>(system);
    EXPECT_GT(object, buffer.get());
    EXPECT_LE(object + sizeof(CSystem), buffer.get() + 32 * 1024);
    EXPECT_GT(object + sizeof(CSystem) + 64, buffer.get() + 32 * 1024);
    EXPECT_EQ(system->GetAllocator(), nullptr);

    IMemoryAllocator* allocator = system->GetDefaultAllocator();
    ASSERT_NE(allocator, nullptr);
    EXPECT_TRUE(allocator->IsThreadSafe());
    auto* block = static_cast<u8*>(allocator->Allocate(1000, nullptr));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(block, buffer.get());
    EXPECT_LE(block + 1000, object);
    // The free-function forms go through the same allocator.
    block = static_cast<u8*>(Reallocate(block, 2000));
    ASSERT_NE(block, nullptr);
    EXPECT_LE(block + 2000, object);
    FreeBlock(block);
    EXPECT_EQ(allocator->GetUsedBlockCount(), 0u);
    EXPECT_EQ(system->Release(), 0);
    EXPECT_EQ(GetSystem(), nullptr);
}

TEST(SystemTest, ParametersCanNameASystemToAdopt) {
    CSystem* system = AcquireSystem(nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    // While one exists it is reused whatever the parameters say.
    S_SYSTEM_PARAMETERS parameters;
    parameters.system = system;
    EXPECT_EQ(CreateSystem(nullptr, 0, &parameters), system);
    EXPECT_EQ(system->GetLockedReferenceCount(), 2);
    system->Release();
    system->Release();
    EXPECT_EQ(GetSystem(), nullptr);
}

TEST(SystemTest, ClockFollowsTheSystemSetting) {
    EXPECT_EQ(GetSystemClockFrequency(), static_cast<u64>(plat::PerformanceFrequency()));
    S_SYSTEM_PARAMETERS parameters;
    parameters.flags = kSystemFlagLowResolutionClock;
    CSystem* system = AcquireSystem(nullptr, &parameters);
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->IsHighResolutionClock());
    EXPECT_EQ(GetSystemClockFrequency(), 1000u);
    const s64 milliseconds = plat::MillisecondsSinceStart();
    EXPECT_NEAR(static_cast<double>(GetSystemClockCount()), static_cast<double>(milliseconds), 50.0);

    system->SetHighResolutionClock(true);
    EXPECT_EQ(GetSystemClockFrequency(), static_cast<u64>(plat::PerformanceFrequency()));
    const s64 first = GetSystemClockCount();
    plat::Sleep(2);
    const s64 second = GetSystemClockCount();
    EXPECT_GE(second - first, static_cast<s64>(GetSystemClockFrequency() / 1000));
    system->Release();
}

TEST(SystemTest, ClockMayBeReadByOtherThreadsWhileItsSettingChanges) {
    CSystem* system = AcquireSystem(nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> badFrequencies{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const u64 frequency = GetSystemClockFrequency();
            if (frequency != 1000u && frequency != static_cast<u64>(plat::PerformanceFrequency())) {
                ++badFrequencies;
            }
            static_cast<void>(GetSystemClockCount());
        }
    });
    for (int i = 0; i < 2000; ++i) {
        system->SetHighResolutionClock((i & 1) != 0);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(badFrequencies.load(), 0);
    system->SetHighResolutionClock(true);
    system->Release();
}

TEST(SystemTest, SlotsAndCallbacksAreKept) {
    CSystem* system = AcquireSystem(nullptr, nullptr);
    ASSERT_NE(system, nullptr);
    int marker = 0;
    system->SetCallback(kSystemCallbackFigureResourceCreator, &marker);
    system->SetCallback(kSystemCallbackCount, &marker); // out of range: ignored
    EXPECT_EQ(system->GetCallback(kSystemCallbackFigureResourceCreator), &marker);
    EXPECT_EQ(system->GetCallback(kSystemCallbackCount), nullptr);
    system->SetGraphicsSlot(&marker);
    EXPECT_EQ(system->GetGraphicsSlot(), &marker);
    system->SetTimingValue(1234);
    EXPECT_EQ(system->GetTimingValue(), 1234u);
    system->Release();
}

} // namespace
} // namespace qhgl
