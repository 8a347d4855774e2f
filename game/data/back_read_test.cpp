// Background-read worker: slot states through the pump, ordering, cancel, latch, stop, and many jobs
// pumped while other threads ask about them.
#include "game/data/back_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_runs{0};
std::atomic<bool> g_release{false};
std::atomic<bool> g_entered{false};
std::atomic<int> g_events[8];

void ResetJobs() {
    g_runs = 0;
    g_release = false;
    g_entered = false;
    for (auto& e : g_events) {
        e = 0;
    }
}

uint32_t QuickJob(int32_t event, uint32_t) {
    if (event == kBackReadEventRun) {
        ++g_runs;
    }
    return 0;
}

// Runs until released.
uint32_t BlockingJob(int32_t event, uint32_t) {
    if (event == kBackReadEventRun) {
        g_entered = true;
        while (!g_release.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ++g_runs;
    }
    return 0;
}

uint32_t Callback(int32_t event, uint32_t) {
    if (event >= 0 && event < 8) {
        ++g_events[event];
    }
    return 0;
}

template <int N> uint32_t Numbered(int32_t event, uint32_t value) {
    return QuickJob(event, value + N);
}

// Pumps until the key reaches the state or a second passes.
bool PumpUntil(CBackReadWorker& worker, BackReadFunction key, int32_t state) {
    for (int i = 0; i < 20000; ++i) {
        worker.Update(1);
        if (worker.IsInState(key, state)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

class BackReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetJobs();
        ASSERT_TRUE(m_worker.Start());
    }
    void TearDown() override {
        g_release = true;
        m_worker.Stop();
    }
    CBackReadWorker m_worker;
};

TEST_F(BackReadTest, RequestRunsOnThePumpAndStaysFinishedUntilRemoved) {
    EXPECT_FALSE(m_worker.IsBusy());
    ASSERT_TRUE(m_worker.AddRequest(&QuickJob, &Callback, 32, 0));
    EXPECT_FALSE(m_worker.AddRequest(&QuickJob, &Callback, 32, 0)); // a key holds one slot
    EXPECT_EQ(m_worker.GetRequestState(&QuickJob), kBackReadStateQueued);
    EXPECT_TRUE(m_worker.IsBusy());
    EXPECT_EQ(m_worker.CountJobs(), 1);
    EXPECT_TRUE(m_worker.HasPending());

    ASSERT_TRUE(PumpUntil(m_worker, &QuickJob, kBackReadStateFinished));
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(g_events[kBackReadEventFinished].load(), 1);
    EXPECT_GE(g_events[kBackReadEventFrame].load(), 1);
    EXPECT_TRUE(m_worker.HasRequest(&QuickJob));
    EXPECT_EQ(m_worker.CountJobs(), 0);
    EXPECT_FALSE(m_worker.IsBusy());

    m_worker.CancelRequest(&QuickJob);
    EXPECT_FALSE(m_worker.HasRequest(&QuickJob));
    EXPECT_EQ(m_worker.GetRequestState(&QuickJob), kBackReadStateNone);
    EXPECT_FALSE(m_worker.IsInState(&QuickJob, kBackReadStateNone)); // no slot answers no state
}

TEST_F(BackReadTest, EightSlotsRunByPriorityAndARunningJobCannotBeCancelled) {
    const BackReadFunction keys[] = {&Numbered<1>, &Numbered<2>, &Numbered<3>, &Numbered<4>,
                                     &Numbered<5>, &Numbered<6>, &Numbered<7>};
    ASSERT_TRUE(m_worker.AddRequest(&BlockingJob, nullptr, 50, 0));
    for (uint32_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(m_worker.AddRequest(keys[i], nullptr, 40 - i, 0)) << i;
    }
    EXPECT_FALSE(m_worker.AddRequest(&QuickJob, nullptr, 1, 0)); // all eight taken

    // The lowest priority value runs first: keys[6] (34) before the blocking job (50).
    ASSERT_TRUE(PumpUntil(m_worker, keys[6], kBackReadStateFinished));
    EXPECT_EQ(m_worker.GetRequestState(&BlockingJob), kBackReadStateQueued);
    for (int i = 5; i >= 0; --i) {
        ASSERT_TRUE(PumpUntil(m_worker, keys[i], kBackReadStateFinished)) << i;
        m_worker.CancelRequest(keys[i]);
    }
    ASSERT_TRUE(PumpUntil(m_worker, &BlockingJob, kBackReadStateRunning));
    while (!g_entered.load()) {
        std::this_thread::yield();
    }
    m_worker.CancelRequest(&BlockingJob);
    EXPECT_EQ(m_worker.GetRequestState(&BlockingJob), kBackReadStateRunning);
    EXPECT_FALSE(m_worker.IsIdle(false));
    g_release = true;
    EXPECT_TRUE(m_worker.IsIdle(true));
    ASSERT_TRUE(PumpUntil(m_worker, &BlockingJob, kBackReadStateFinished));
}

TEST_F(BackReadTest, CancelAllDropsQueuedRequestsAndLetsTheRunningJobEnd) {
    ASSERT_TRUE(m_worker.AddRequest(&BlockingJob, &Callback, 1, 0));
    ASSERT_TRUE(PumpUntil(m_worker, &BlockingJob, kBackReadStateRunning));
    while (!g_entered.load()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(m_worker.AddRequest(&QuickJob, &Callback, 32, 0));
    EXPECT_FALSE(m_worker.IsInterruptLatched());

    m_worker.CancelAll();
    EXPECT_EQ(g_events[kBackReadEventCancelled].load(), 1);
    EXPECT_FALSE(m_worker.HasRequest(&QuickJob));
    EXPECT_TRUE(m_worker.IsCancelling());
    EXPECT_EQ(m_worker.GetRequestState(&BlockingJob), kBackReadStateRunning);

    // The pending interrupt reaches the latch only when latched.
    EXPECT_FALSE(m_worker.IsInterruptLatched());
    m_worker.LatchPendingFlag();
    EXPECT_TRUE(m_worker.IsInterruptLatched());
    m_worker.ClearLatch();
    EXPECT_FALSE(m_worker.IsInterruptLatched());

    g_release = true;
    ASSERT_TRUE(PumpUntil(m_worker, &BlockingJob, kBackReadStateFinished));
    EXPECT_FALSE(m_worker.IsCancelling());
    EXPECT_EQ(g_runs.load(), 1);
}

TEST_F(BackReadTest, StopWithoutWaitReportsARunningWorker) {
    ASSERT_TRUE(m_worker.AddRequest(&BlockingJob, nullptr, 1, 0));
    ASSERT_TRUE(PumpUntil(m_worker, &BlockingJob, kBackReadStateRunning));
    while (!g_entered.load()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(m_worker.StopWorker(false));
    g_release = true;
    EXPECT_TRUE(m_worker.StopWorker(true));
    EXPECT_TRUE(m_worker.IsIdle(false));
    // A stopped worker starts nothing new.
    ASSERT_TRUE(m_worker.AddRequest(&QuickJob, nullptr, 1, 0));
    m_worker.Update(1);
    EXPECT_EQ(m_worker.GetRequestState(&QuickJob), kBackReadStateQueued);
}

TEST(BackReadFreeFunctionsTest, AnswerNeutrallyWithoutAWorker) {
    SetBackReadWorker(nullptr);
    EXPECT_FALSE(BackReadAddRequest(&QuickJob, nullptr, 32, 0));
    EXPECT_FALSE(BackReadHasRequest(&QuickJob));
    EXPECT_FALSE(IsBackReadBusy());
    EXPECT_TRUE(BackReadIsIdle(true));
    EXPECT_TRUE(StopBackReadWorker(false));
    EXPECT_EQ(CountBackReadJobs(), 0);
    EXPECT_EQ(BackReadGetRequestState(&QuickJob), kBackReadStateNone);
    UpdateBackgroundJobs();
    CancelBackReads();
}

// Jobs come and go while other threads ask about them; run under the thread sanitizer.
TEST_F(BackReadTest, PumpAndQueriesFromSeveralThreads) {
    SetBackReadWorker(&m_worker);
    std::atomic<bool> stop{false};
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t) {
        askers.emplace_back([&] {
            while (!stop.load()) {
                IsBackReadBusy();
                BackReadHasPending();
                CountBackReadJobs();
                BackReadHasRequest(&QuickJob);
                LatchPendingFlagLocked();
                IsBackReadInterruptLatched();
                std::this_thread::yield();
            }
        });
    }
    const BackReadFunction keys[] = {&QuickJob, &Numbered<1>, &Numbered<2>, &Numbered<3>};
    for (int round = 0; round < 300; ++round) {
        for (BackReadFunction key : keys) {
            BackReadAddRequest(key, &Callback, 32, 0);
        }
        for (int i = 0; i < 8; ++i) {
            UpdateBackgroundJobs();
        }
        for (BackReadFunction key : keys) {
            if (BackReadGetState(key, kBackReadStateFinished)) {
                BackReadCancelRequest(key);
            }
        }
        if (round % 50 == 0) {
            CancelBackReads();
            BackReadClearLatch();
        }
    }
    stop = true;
    for (std::thread& asker : askers) {
        asker.join();
    }
    EXPECT_TRUE(BackReadIsIdle(true));
    SetBackReadWorker(nullptr);
    EXPECT_GT(g_runs.load(), 0);
}

} // namespace
