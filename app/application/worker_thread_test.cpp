// Worker passes and the worker-thread manager's rows: order, capacity, waits, and pushes racing the
// end of a pass.
#include "app/application/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "app/application/worker_thread_mgr.h"
#include "engine/core/system.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/event.h"

namespace {

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
    }
    void TearDown() override {
        ReleaseWorkerThreadMgr();
        m_system->Release();
    }
    qhgl::CSystem* m_system = nullptr;
};

void CountPass(void* data) {
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

TEST_F(WorkerTest, EachKickRunsOnePassAndStopBeforeAnyKickRunsNone) {
    std::atomic<int> passes{0};
    {
        CWorkerThread worker;
        worker.Start(&CountPass, &passes, "TestWorker", 4, 0x8000);
        ASSERT_TRUE(worker.HasThread());
        worker.WaitIdle(); // nothing kicked: returns at once
        worker.Stop();
        EXPECT_FALSE(worker.HasThread());
        worker.Stop();
    }
    EXPECT_EQ(passes.load(), 0);
    CWorkerThread worker;
    worker.Start(&CountPass, &passes, nullptr, 4, 0x8000);
    for (int i = 1; i <= 3; ++i) {
        worker.Kick();
        worker.WaitIdle();
        EXPECT_EQ(passes.load(), i);
    }
    CWorkerThread neverStarted;
    neverStarted.Stop();
}

struct S_BLOCKING {
    plat::CEvent release{true, false};
    std::atomic<int> entered{0};
    std::atomic<int> passes{0};
};

void BlockingPass(void* data) {
    auto* blocking = static_cast<S_BLOCKING*>(data);
    blocking->entered.fetch_add(1);
    blocking->release.Wait(plat::kInfinite);
    blocking->passes.fetch_add(1);
}

TEST_F(WorkerTest, KickDuringAPassKeepsTheWorkerBusyUntilTheSecondPass) {
    S_BLOCKING blocking;
    CWorkerThread worker;
    worker.Start(&BlockingPass, &blocking, "TestWorker", 4, 0x8000);
    worker.Kick();
    while (blocking.entered.load() == 0) {
        plat::Sleep(0);
    }
    worker.Kick(); // during the first pass
    EXPECT_FALSE(worker.IsIdle());
    blocking.release.Set();
    worker.WaitIdle();
    EXPECT_EQ(blocking.passes.load(), 2);
}

struct S_ORDER {
    std::mutex lock;
    std::vector<int> seen;
    plat::CEvent* gate = nullptr;
};

struct S_JOB_ARG {
    S_ORDER* order;
    int value;
};

void RecordJob(void* data) {
    auto* arg = static_cast<S_JOB_ARG*>(data);
    if (arg->order->gate != nullptr && arg->value == 0) {
        arg->order->gate->Wait(plat::kInfinite);
    }
    std::lock_guard<std::mutex> guard(arg->order->lock);
    arg->order->seen.push_back(arg->value);
}

TEST_F(WorkerTest, RowsRunTheirJobsInPushOrderAndRefuseTheSeventeenthPendingJob) {
    ASSERT_TRUE(CreateWorkerThreadMgr(m_system->GetDefaultAllocator()));
    EXPECT_FALSE(CreateWorkerThreadMgr(m_system->GetDefaultAllocator()));
    EXPECT_TRUE(WorkerThreadMgrWait(2, true)); // never kicked

    plat::CEvent gate(true, false);
    S_ORDER order;
    order.gate = &gate;
    std::vector<S_JOB_ARG> args;
    for (int i = 0; i < 18; ++i) {
        args.push_back({&order, i});
    }
    // Job 0 holds the row; 16 more fill the ring; the next is refused.
    ASSERT_TRUE(WorkerThreadMgrPushJob(3, &RecordJob, "Test", &args[0]));
    while (WorkerThreadMgrWait(3, false)) {
        plat::Sleep(0);
    }
    plat::Sleep(5);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_TRUE(WorkerThreadMgrPushJob(3, &RecordJob, "Test", &args[i])) << i;
    }
    EXPECT_FALSE(WorkerThreadMgrPushJob(3, &RecordJob, "Test", &args[17]));
    EXPECT_FALSE(WorkerThreadMgrWait(3, false));
    gate.Set();
    EXPECT_TRUE(WorkerThreadMgrWait(3, true));
    std::vector<int> expected;
    for (int i = 0; i <= 16; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(order.seen, expected);

    EXPECT_FALSE(WorkerThreadMgrPushJob(6, &RecordJob, "Test", &args[0]));
    EXPECT_FALSE(WorkerThreadMgrPushJob(0, nullptr, "Test", nullptr));
    EXPECT_FALSE(WorkerThreadMgrPushJobByCore(9, &RecordJob, "Test", &args[0]));
    EXPECT_TRUE(WorkerThreadMgrWaitByCore(9, false));
}

TEST_F(WorkerTest, JobsPushedAsAPassEndsAreNeverStranded) {
    ASSERT_TRUE(CreateWorkerThreadMgr(m_system->GetDefaultAllocator()));
    std::atomic<int> runs{0};
    constexpr int kJobs = 2000;
    for (int i = 0; i < kJobs; ++i) {
        while (!WorkerThreadMgrPushJobByCore(4, &CountPass, "ThreadRequest", &runs)) {
            plat::Sleep(0);
        }
        if (i % 7 == 0) {
            plat::Sleep(0);
        }
    }
    const int64_t deadline = plat::MillisecondsSinceStart() + 5000;
    while (runs.load() < kJobs && plat::MillisecondsSinceStart() < deadline) {
        plat::Sleep(1);
    }
    EXPECT_EQ(runs.load(), kJobs);
}

TEST_F(WorkerTest, WithoutAManagerPushesFailAndWaitsPass) {
    EXPECT_EQ(GetWorkerThreadMgr(), nullptr);
    EXPECT_FALSE(WorkerThreadMgrPushJob(0, &CountPass, "Test", nullptr));
    EXPECT_TRUE(WorkerThreadMgrWait(0, true));
    EXPECT_FALSE(CreateWorkerThreadMgr(nullptr));
}

} // namespace
