// Threads: suspended start, exit codes, joins with time-outs, names, priorities, stacks, suspension.
#include "platform/kernel/thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel/event.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

uint32_t ReturnArgument(void* argument) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

struct S_PROBE {
    std::atomic<bool> ran{false};
    std::atomic<uint32_t> id{0};
    CThread* self = nullptr;
    std::string nameSeen;
    CEvent release{true, false};
};

uint32_t Probe(void* argument) {
    auto* probe = static_cast<S_PROBE*>(argument);
    probe->id = CurrentThreadId();
    probe->self = CurrentThread();
    probe->nameSeen = CurrentThreadName();
    probe->ran = true;
    probe->release.Wait(kInfinite);
    return 7;
}

TEST(ThreadTest, SuspendedThreadRunsOnlyAfterResume) {
    S_PROBE probe;
    std::unique_ptr<CThread> thread = CThread::Create(&Probe, &probe, 0, true);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(thread->GetId(), 0u) << "the id is known before the thread runs";
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(probe.ran.load());
    EXPECT_EQ(thread->GetSuspendCount(), 1u);
    EXPECT_EQ(thread->GetExitCode(), kStillActive);

    EXPECT_EQ(thread->Resume(), 1u);
    while (!probe.ran.load()) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(thread->Resume(), 0u) << "resuming a running thread reports 0";
    EXPECT_EQ(probe.id.load(), thread->GetId());
    EXPECT_EQ(probe.self, thread.get());

    uint32_t code = 0;
    EXPECT_FALSE(thread->Join(20, &code)) << "join times out while the thread waits";
    EXPECT_EQ(thread->GetExitCode(), kStillActive);
    probe.release.Set();
    EXPECT_EQ(thread->Join(), 7u);
    EXPECT_TRUE(thread->HasEnded());
    EXPECT_EQ(thread->Resume(), kSuspendFailed);
}

TEST(ThreadTest, ExitCodeIsTheFull32BitResult) {
    for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFEu, kStillActive}) {
        std::unique_ptr<CThread> thread =
            CThread::Create(&ReturnArgument, reinterpret_cast<void*>(uintptr_t{value}), 0, false);
        ASSERT_NE(thread, nullptr);
        uint32_t code = 0;
        EXPECT_TRUE(thread->Join(5000, &code));
        EXPECT_EQ(code, value);
        EXPECT_EQ(thread->Wait(0), kWaitObject0) << "an ended thread stays signalled";
    }
}

TEST(ThreadTest, NullEntryFails) {
    EXPECT_EQ(CThread::Create(nullptr, nullptr, 0, false), nullptr);
}

TEST(ThreadTest, ReleasingANeverResumedThreadDoesNotRunIt) {
    S_PROBE probe;
    probe.release.Set();
    {
        std::unique_ptr<CThread> thread = CThread::Create(&Probe, &probe, 0, true);
        ASSERT_NE(thread, nullptr);
    }
    EXPECT_FALSE(probe.ran.load());
}

TEST(ThreadTest, NamesAreCutForTheSystemAndKeptWhole) {
    struct S_CASE {
        const char* name;
        const char* osName;
    };
    const S_CASE cases[] = {
        {"zlib_worker", "zlib_worker"},
        {"WEXOResourceScheduler", "WEXOResourceSch"},
        {"ThreadStartWorkerQueue", "ThreadStartWork"},
        {"exactly15chars_", "exactly15chars_"},
        // A two-byte character straddling byte 15 is dropped whole.
        {"fourteen chars\xC3\xA9xyz", "fourteen chars"},
    };
    for (const S_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        S_PROBE probe;
        S_THREAD_START start;
        start.entry = &Probe;
        start.argument = &probe;
        start.name = c.name;
        start.suspended = false;
        std::unique_ptr<CThread> thread = CThread::Create(start);
        ASSERT_NE(thread, nullptr);
        while (!probe.ran.load()) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(thread->GetName(), c.name);
        EXPECT_EQ(thread->GetOsName(), c.osName);
        EXPECT_EQ(probe.nameSeen, c.name);
        probe.release.Set();
        thread->Join();
    }
}

TEST(ThreadTest, RenamingFromUtf16) {
    S_PROBE probe;
    std::unique_ptr<CThread> thread = CThread::Create(&Probe, &probe, 0, true);
    ASSERT_NE(thread, nullptr);
    thread->SetName(std::u16string_view(u"WORKTHREADMGR::12"));
    EXPECT_EQ(thread->GetName(), "WORKTHREADMGR::12");
    EXPECT_EQ(thread->GetOsName(), "WORKTHREADMGR::");
    probe.release.Set();
    thread->Resume();
    thread->Join();
}

TEST(ThreadTest, Utf16ToUtf8) {
    EXPECT_EQ(Utf16ToUtf8(u"abc"), "abc");
    EXPECT_EQ(Utf16ToUtf8(u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD"
                                 "b");
}

TEST(ThreadTest, PriorityLevelsMapToValues) {
    const int32_t expected[] = {-15, -2, -1, 0, 1, 2, 15};
    for (int32_t level = 0; level < kPriorityLevelCount; ++level) {
        EXPECT_EQ(PriorityValueFromLevel(level), expected[level]);
        EXPECT_EQ(PriorityLevelFromValue(expected[level]), level);
    }
    EXPECT_EQ(PriorityValueFromLevel(-3), -15);
    EXPECT_EQ(PriorityValueFromLevel(99), 15);
    EXPECT_EQ(PriorityLevelFromValue(3), -1);

    // Every level is kept even where the system refuses to raise priority.
    S_PROBE probe;
    probe.release.Set();
    for (int32_t level = 0; level < kPriorityLevelCount; ++level) {
        S_THREAD_START start;
        start.entry = &ReturnArgument;
        start.priorityLevel = level;
        std::unique_ptr<CThread> thread = CThread::Create(start);
        ASSERT_NE(thread, nullptr) << "priority never makes creation fail";
        EXPECT_EQ(thread->GetPriorityLevel(), level);
        EXPECT_EQ(thread->GetPriority(), expected[level]);
        thread->Resume();
        thread->Join();
    }
    std::unique_ptr<CThread> thread = CThread::Create(&ReturnArgument, nullptr, 0, true);
    EXPECT_TRUE(thread->SetPriority(-2));
    EXPECT_EQ(thread->GetPriorityLevel(), 1);
    EXPECT_FALSE(thread->SetPriority(5));
    EXPECT_FALSE(thread->SetPriorityLevel(7));
    EXPECT_EQ(thread->GetPriority(), -2);
    thread->Resume();
    thread->Join();
}

TEST(ThreadTest, StackSizeIsRoundedUpToPagesAndTheMinimum) {
    for (uint32_t requested : {0u, 0xFFFFu, 32768u, 131072u, 512u * 1024u, 3u * 1024u * 1024u + 1u}) {
        std::unique_ptr<CThread> thread = CThread::Create(&ReturnArgument, nullptr, requested, false);
        ASSERT_NE(thread, nullptr);
        EXPECT_GE(thread->GetStackSize(), requested);
        EXPECT_GE(thread->GetStackSize(), 1024u * 1024u);
        EXPECT_EQ(thread->GetStackSize() % 4096u, 0u);
        thread->Join();
    }
}

struct S_SUSPEND_PROBE {
    CEvent tick{false, false};
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
};

uint32_t CountTicks(void* argument) {
    auto* probe = static_cast<S_SUSPEND_PROBE*>(argument);
    while (!probe->stop.load()) {
        if (probe->tick.Wait(kInfinite) == kWaitObject0) {
            probe->ticks.fetch_add(1);
        }
    }
    return 0;
}

TEST(ThreadTest, SuspensionCountsAndTakesEffectAtTheNextWait) {
    S_SUSPEND_PROBE probe;
    std::unique_ptr<CThread> thread = CThread::Create(&CountTicks, &probe, 0, false);
    ASSERT_NE(thread, nullptr);
    probe.tick.Set();
    while (probe.ticks.load() < 1) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(thread->Suspend(), 0u);
    EXPECT_EQ(thread->Suspend(), 1u);
    // The thread may already sit inside its wait: one more tick can pass, then it parks.
    probe.tick.Set();
    std::this_thread::sleep_for(20ms);
    const int parkedAt = probe.ticks.load();
    probe.tick.Set();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(probe.ticks.load(), parkedAt) << "a suspended thread does not pass its next wait";
    EXPECT_EQ(thread->Resume(), 2u);
    EXPECT_EQ(thread->Resume(), 1u);
    probe.stop = true;
    probe.tick.Set();
    EXPECT_EQ(thread->Join(), 0u);
    EXPECT_GE(probe.ticks.load(), parkedAt);
}

uint32_t SuspendSelf(void* argument) {
    auto* counter = static_cast<std::atomic<int>*>(argument);
    counter->fetch_add(1);
    CurrentThread()->Suspend();
    counter->fetch_add(1);
    return 5;
}

TEST(ThreadTest, ThreadSuspendingItselfStopsAtOnce) {
    std::atomic<int> counter{0};
    std::unique_ptr<CThread> thread = CThread::Create(&SuspendSelf, &counter, 0, false);
    ASSERT_NE(thread, nullptr);
    while (thread->GetSuspendCount() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(thread->Resume(), 1u);
    EXPECT_EQ(thread->Join(), 5u);
    EXPECT_EQ(counter.load(), 2);
}

struct S_SELF_RELEASE {
    std::unique_ptr<CThread> thread;
    CEvent created{true, false};
    CEvent released{true, false};
    bool objectGoneAfterRelease = false;
};

uint32_t ReleaseOwnObject(void* argument) {
    auto* probe = static_cast<S_SELF_RELEASE*>(argument);
    probe->created.Wait(kInfinite);
    probe->thread.reset(); // the last holder of the object is the thread itself
    probe->objectGoneAfterRelease = CurrentThread() == nullptr;
    probe->released.Set();
    return 3;
}

TEST(ThreadTest, ThreadMayDestroyItsOwnObject) {
    S_SELF_RELEASE probe;
    probe.thread = CThread::Create(&ReleaseOwnObject, &probe, 0, false);
    ASSERT_NE(probe.thread, nullptr);
    probe.created.Set();
    ASSERT_EQ(probe.released.Wait(5000), kWaitObject0);
    EXPECT_TRUE(probe.objectGoneAfterRelease);
    // The thread ends on its own; give it time so sanitizers see it finish.
    std::this_thread::sleep_for(20ms);
}

TEST(ThreadTest, ThreadsCanBeWaitedOnAmongOtherObjects) {
    CEvent never(true, false);
    std::unique_ptr<CThread> thread = CThread::Create(&ReturnArgument, nullptr, 0, false);
    ASSERT_NE(thread, nullptr);
    CWaitObject* objects[] = {&never, thread.get()};
    EXPECT_EQ(WaitForObjects(objects, 2, false, 5000), kWaitObject0 + 1);
}

uint32_t ReportProcessor(void*) {
    return static_cast<uint32_t>(sched_getcpu());
}

TEST(ThreadTest, AffinityMaskPinsTheThread) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int last = -1;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            last = cpu;
        }
    }
    if (last < 0) {
        GTEST_SKIP() << "no processor below 64 available";
    }
    S_THREAD_START start;
    start.entry = &ReportProcessor;
    start.affinityMask = uint64_t{1} << last;
    start.suspended = false;
    std::unique_ptr<CThread> thread = CThread::Create(start);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Join(), static_cast<uint32_t>(last));
    EXPECT_FALSE(thread->SetAffinityMask(1)) << "an ended thread cannot be placed";
}

TEST(ThreadTest, CurrentThreadFacts) {
    EXPECT_NE(CurrentThreadId(), 0u);
    EXPECT_EQ(CurrentThread(), nullptr) << "not started through CThread";
    uint32_t otherId = 0;
    std::thread other([&] { otherId = CurrentThreadId(); });
    other.join();
    EXPECT_NE(otherId, CurrentThreadId());
    EXPECT_GE(ProcessorCount(), 1u);

    std::thread named([] {
        SetCurrentThreadName("ThreadSwapCondition");
        EXPECT_EQ(CurrentThreadName(), "ThreadSwapCondition");
    });
    named.join();
    EXPECT_EQ(CutUtf8("short", 15), "short");
}

} // namespace
} // namespace plat
