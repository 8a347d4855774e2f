// Tests of the update thread: passes woken by mixer steps call the host's callback with the frames
// rendered (none for a bare wake-up), removing the callback waits for a running call, the block boundary
// holds the thread, and the load check compares the blocks rendered with the engine calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/sound/core/system.h"

namespace qhgl {
namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<std::uint32_t> frames{0};
    std::atomic<bool> slow{false};
    std::atomic<bool> inside{false};
};

void OnUpdate(CQHSLSystem*, std::uint64_t user, std::uint32_t frames) {
    auto* calls = reinterpret_cast<Calls*>(user);
    calls->inside.store(true);
    if (calls->slow.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    calls->frames.store(frames);
    calls->count.fetch_add(1);
    calls->inside.store(false);
}

bool WaitFor(const std::atomic<int>& value, int at_least) {
    for (int i = 0; i < 2000 && value.load() < at_least; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return value.load() >= at_least;
}

TEST(SoundUpdateThread, PassesCallTheHostWithTheFramesRendered) {
    CQHSLSystem system(QHSLSystemHeaps{});
    Calls calls;
    // Without a thread the callback is installed at once.
    ASSERT_EQ(system.SetEventCallback(&OnUpdate, reinterpret_cast<std::uint64_t>(&calls)), kQHSLOk);
    ASSERT_EQ(system.StartUpdateThread(), kQHSLOk);
    EXPECT_EQ(system.StartUpdateThread(), kQHSLAlreadyDone);
    system.SignalUpdate(2);
    ASSERT_TRUE(WaitFor(calls.count, 1));
    EXPECT_EQ(calls.frames.load(), 960u);
    EXPECT_EQ(system.UpdateBlockCounter(), 2u);
    system.SignalUpdate(0); // a bare wake-up still calls back, with no frames
    ASSERT_TRUE(WaitFor(calls.count, 2));
    EXPECT_EQ(calls.frames.load(), 0u);

    // Removing the callback returns only once a running call has left it; no call follows.
    calls.slow.store(true);
    system.SignalUpdate(1);
    for (int i = 0; i < 1000 && !calls.inside.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(system.SetEventCallback(nullptr, 0), kQHSLOk);
    EXPECT_FALSE(calls.inside.load());
    const int before = calls.count.load();
    system.SignalUpdate(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calls.count.load(), before);
    EXPECT_EQ(system.StopUpdateThread(), kQHSLOk);
    EXPECT_EQ(system.StopUpdateThread(), kQHSLNoOutput);
}

TEST(SoundUpdateThread, TheBlockBoundaryHoldsTheThread) {
    CQHSLSystem system(QHSLSystemHeaps{});
    Calls calls;
    ASSERT_EQ(system.SetEventCallback(&OnUpdate, reinterpret_cast<std::uint64_t>(&calls)), kQHSLOk);
    ASSERT_EQ(system.StartUpdateThread(), kQHSLOk);
    system.HoldAtBlockBoundary();
    ASSERT_TRUE(system.WaitForBlockBoundary(2000));
    const int held = calls.count.load();
    system.SignalUpdate(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(calls.count.load(), held);
    system.EndBlockBoundary();
    EXPECT_TRUE(WaitFor(calls.count, held + 1));
    // Teardown joins the thread (also from the destructor).
}

TEST(SoundUpdateThread, TheLoadCheckComparesBlocksWithEngineCalls) {
    for (const std::uint32_t blocks : {102u, 103u}) {
        CQHSLSystem system(QHSLSystemHeaps{});
        Calls calls;
        system.SetOutputSampleRate(48000);
        ASSERT_EQ(system.SetRenderLoadCheck(60.0f, 7, 9), kQHSLOk);
        ASSERT_EQ(system.SetEventCallback(&OnUpdate, reinterpret_cast<std::uint64_t>(&calls)), kQHSLOk);
        ASSERT_EQ(system.StartUpdateThread(), kQHSLOk);
        for (int i = 0; i < 60; ++i) {
            system.CountEngineCall();
        }
        system.SignalUpdate(blocks);
        ASSERT_TRUE(WaitFor(calls.count, 1));
        const CQHSLSystem::QHSLLoadVerdict verdict = system.LastLoadVerdict();
        EXPECT_EQ(verdict.overloaded, blocks == 103u ? 1u : 0u) << blocks;
        EXPECT_EQ(verdict.a, 7u);
        EXPECT_EQ(verdict.b, 9u);
    }
}

} // namespace
} // namespace qhgl
