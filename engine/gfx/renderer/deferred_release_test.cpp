// Tests of deferred release: two drains of delay behind fences, lock-free queueing from many threads.
#include "engine/gfx/renderer/deferred_release.h"

#include "engine/gfx/renderer/test_render_device.h"
#include "testing/core/test_allocator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

using test::CCountedObject;
using test::CRecordingRenderDevice;

TEST(DeferredRelease, ReleasedTwoDrainsLaterAfterTheFence) {
    qhgl::test::CTestAllocator allocator;
    SDeferredReleaseList list;
    list.nodeAllocator = &allocator;
    CRecordingRenderDevice device;
    std::atomic<int> destroyed{0};

    // Nothing pending and nothing two drains back: only the bound slots are reset.
    EXPECT_EQ(DrainDeferredReleases(&list, &device), 0u);
    EXPECT_EQ(device.TakeCalls(), (std::vector<std::string>{"ResetCachedBindings"}));

    ASSERT_TRUE(QueueDeferredRelease(&list, new CCountedObject(&destroyed)));
    ASSERT_TRUE(QueueDeferredRelease(&list, new CCountedObject(&destroyed)));
    EXPECT_EQ(DrainDeferredReleases(&list, &device), 0u); // frame f closes the batch behind fence 1
    EXPECT_EQ(device.TakeCalls(), (std::vector<std::string>{"IssueFence", "ResetCachedBindings"}));
    EXPECT_EQ(DrainDeferredReleases(&list, &device), 0u); // f + 1
    EXPECT_EQ(destroyed.load(), 0);
    device.TakeCalls();
    EXPECT_EQ(DrainDeferredReleases(&list, &device), 2u); // f + 2
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(device.TakeCalls(), (std::vector<std::string>{"WaitForFence 1", "UnbindCachedObjects"}));
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(DeferredRelease, FailedNodeLeavesTheObjectUnqueued) {
    qhgl::test::CTestAllocator allocator;
    SDeferredReleaseList list;
    list.nodeAllocator = &allocator;
    std::atomic<int> destroyed{0};
    auto* object = new CCountedObject(&destroyed);
    allocator.FailAfter(0);
    EXPECT_FALSE(QueueDeferredRelease(&list, object));
    allocator.FailAfter(-1);
    EXPECT_EQ(list.head.load(), nullptr);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(DeferredRelease, QueueingFromManyThreadsLosesNothing) {
    qhgl::test::CTestAllocator allocator;
    SDeferredReleaseList list;
    list.nodeAllocator = &allocator;
    std::atomic<int> destroyed{0};
    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                QueueDeferredRelease(&list, new CCountedObject(&destroyed));
            }
        });
    }
    // The render thread drains while the others queue.
    std::uint32_t released = 0;
    for (int i = 0; i < 50; ++i) {
        released += DrainDeferredReleases(&list, nullptr);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    FlushDeferredReleases(&list, nullptr);
    EXPECT_EQ(destroyed.load(), kThreads * kEach);
    EXPECT_LE(released, std::uint32_t(kThreads * kEach));
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
