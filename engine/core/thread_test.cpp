// Engine threads and event-driven workers.
#include "engine/core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/core/allocator.h"
#include "engine/core/system.h"
#include "platform/kernel/clock.h"

namespace qhgl {
namespace {

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override { m_system->Release(); }

    CSystem* m_system = nullptr;
};

struct S_RUN {
    std::atomic<int> runs{0};
    std::atomic<CThread*> seenThread{nullptr};
    std::string osName;
};

u32 RecordRun(CThread* thread, void* data) {
    auto* run = static_cast<S_RUN*>(data);
    run->seenThread = thread;
    run->osName = plat::CurrentThreadName();
    ++run->runs;
    return 0xC0DE;
}

TEST_F(ThreadTest, ThreadWaitsForItsSignalThenRunsAndReportsItsExitCode) {
    IMemoryAllocator* allocator = m_system->GetDefaultAllocator();
    const u64 blocksBefore = allocator->GetUsedBlockCount();
    S_RUN run;
    CThread* thread = CreateEngineThread(&RecordRun, &run, 0x8000, 4, 7, "WEXOResourceScheduler");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(allocator->GetBlockTag(thread), kTagSystem);
    EXPECT_TRUE(thread->HasName());
    EXPECT_STREQ(thread->GetName(), "WEXOResourceScheduler");
    EXPECT_EQ(thread->GetData(), &run);
    EXPECT_EQ(thread->GetPriorityLevel(), 4);
    EXPECT_NE(thread->GetThreadId(), 0u);
    // Parked on its event until signalled.
    plat::Sleep(20);
    EXPECT_EQ(run.runs.load(), 0);
    thread->Signal();
    EXPECT_EQ(CSystem::JoinThread(thread), 0xC0DEu);
    EXPECT_EQ(run.runs.load(), 1);
    EXPECT_EQ(run.seenThread.load(), thread);
    EXPECT_EQ(run.osName, "WEXOResourceScheduler");
    // The thread dropped its own reference; the creator's is the last.
    EXPECT_EQ(thread->GetLockedReferenceCount(), 1);
    EXPECT_EQ(thread->Release(), 0);
    EXPECT_EQ(allocator->GetUsedBlockCount(), blocksBefore);
}

struct S_GATED_RUN {
    std::atomic<bool> entered{false};
    std::atomic<bool> proceed{false};
    std::atomic<CThread*> seenThread{nullptr};
    std::string name;
};

// Holds the thread inside its entry until the test lets it go on, then reads its record.
u32 GatedRun(CThread* thread, void* data) {
    auto* run = static_cast<S_GATED_RUN*>(data);
    run->entered = true;
    while (!run->proceed.load()) {
        plat::Sleep(1);
    }
    run->name = thread->GetName();
    run->seenThread = thread;
    return 7;
}

TEST_F(ThreadTest, ARecordReleasedByItsCreatorFirstLivesUntilTheThreadEnds) {
    IMemoryAllocator* allocator = m_system->GetDefaultAllocator();
    const u64 blocksBefore = allocator->GetUsedBlockCount();
    S_GATED_RUN run;
    CThread* thread = CreateEngineThread(&GatedRun, &run, 0, 3, 0, "LetGoEarly");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetLockedReferenceCount(), 2) << "the creator's reference and the thread's own";
    thread->Signal();
    while (!run.entered.load()) {
        plat::Sleep(1);
    }
    EXPECT_EQ(thread->Release(), 1);
    // The thread goes on with a live record and frees it with its own last reference.
    run.proceed = true;
    for (int i = 0; i < 5000 && allocator->GetUsedBlockCount() != blocksBefore; ++i) {
        plat::Sleep(1);
    }
    EXPECT_EQ(run.seenThread.load(), thread);
    EXPECT_EQ(run.name, "LetGoEarly");
    EXPECT_EQ(allocator->GetUsedBlockCount(), blocksBefore);
}

struct S_WAKES {
    std::atomic<bool> started{false};
    std::atomic<int> passes{0};
    std::atomic<bool> stop{false};
};

// After the start signal the same event serves as the thread's wake-up event.
u32 WakeLoop(CThread* thread, void* data) {
    auto* wakes = static_cast<S_WAKES*>(data);
    wakes->started = true;
    for (;;) {
        thread->WaitEvent(plat::kInfinite);
        if (wakes->stop.load()) {
            return static_cast<u32>(wakes->passes.load());
        }
        ++wakes->passes;
    }
}

TEST_F(ThreadTest, RecordEventWakesTheThreadAgainAfterTheStart) {
    S_WAKES wakes;
    CThread* thread = CreateEngineThread(&WakeLoop, &wakes, 0, 3, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->HasName());
    EXPECT_STREQ(thread->GetName(), "");
    thread->Signal(); // start
    while (!wakes.started.load()) {
        plat::Sleep(1);
    }
    // Each signal gives one pass (auto-reset: nothing is left set afterwards).
    for (int round = 1; round <= 3; ++round) {
        thread->Signal();
        while (wakes.passes.load() < round) {
            plat::Sleep(1);
        }
        plat::Sleep(5);
        EXPECT_EQ(wakes.passes.load(), round);
    }
    wakes.stop = true;
    thread->Signal();
    EXPECT_EQ(CSystem::JoinThread(thread), 3u);
    thread->Release();
}

TEST_F(ThreadTest, PriorityLevelsAreClampedToTheTable) {
    struct S_CASE {
        s32 level;
        s32 expected;
    };
    for (const S_CASE& c : {S_CASE{-3, 0}, S_CASE{0, 0}, S_CASE{6, 6}, S_CASE{9, 6}}) {
        S_RUN run;
        CThread* thread = CreateEngineThread(&RecordRun, &run, 0, c.level, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(thread->GetPriorityLevel(), c.expected);
        EXPECT_EQ(thread->GetHandle()->GetPriorityLevel(), c.expected);
        thread->Signal();
        CSystem::JoinThread(thread);
        thread->Release();
    }
}

TEST(ThreadNoSystemTest, CreationFailsWithoutSystemOrEntry) {
    ASSERT_EQ(GetSystem(), nullptr);
    S_RUN run;
    EXPECT_EQ(CreateEngineThread(&RecordRun, &run, 0, 3, 0, "x"), nullptr);
    CSystem* system = AcquireSystem(nullptr, nullptr);
    EXPECT_EQ(CreateEngineThread(nullptr, &run, 0, 3, 0, "x"), nullptr);
    EXPECT_EQ(CSystem::JoinThread(nullptr), 0u);
    system->Release();
}

struct S_WORKER {
    std::atomic<int> passes{0};
};

u32 WorkerLoop(CEventThread* record) {
    auto* worker = static_cast<S_WORKER*>(record->GetOwner());
    for (;;) {
        record->WaitStart();
        if (record->IsQuitRequested()) {
            return 7;
        }
        ++worker->passes;
        record->SetDone();
    }
}

TEST(EventThreadTest, OneSignalGivesOnePassAndStopEndsTheThread) {
    S_WORKER worker;
    CEventThread record;
    ASSERT_TRUE(record.Create(&WorkerLoop, 3, &worker, "ThreadSwapCondition"));
    EXPECT_FALSE(record.Create(&WorkerLoop, 3, &worker)); // one thread per record
    ASSERT_TRUE(record.Resume());
    // The done event starts set: waiting before any signal returns at once.
    record.WaitDone();
    for (int pass = 1; pass <= 3; ++pass) {
        record.Signal();
        record.WaitDone();
        EXPECT_EQ(worker.passes.load(), pass);
    }
    plat::CThread* thread = record.GetThread();
    ASSERT_NE(thread, nullptr);
    record.Stop();
    EXPECT_FALSE(record.HasThread());
    EXPECT_EQ(worker.passes.load(), 3);
    // Stopping twice, or a record that never made a thread, does nothing.
    record.Stop();
}

TEST(EventThreadTest, StopWithoutResumeDoesNotRunTheEntry) {
    S_WORKER worker;
    {
        CEventThread record;
        ASSERT_TRUE(record.Create(&WorkerLoop, 0, &worker));
        record.Signal();
    }
    EXPECT_EQ(worker.passes.load(), 0);
}

} // namespace
} // namespace qhgl
