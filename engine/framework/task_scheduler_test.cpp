// Task scheduler: many tasks on many workers, parent/child waits, continuations and shutdown.
#include "engine/framework/task_scheduler.h"

#include <gtest/gtest.h>

#include "engine/core/spin_lock.h"
#include "platform/kernel/clock.h"
#include "testing/resource/engine_services.h"

#include <atomic>
#include <pthread.h>
#include <set>
#include <string>

namespace wexo {
namespace {

// Workers are engine threads, which need the system object.
class TaskScheduler : public ::testing::Test {
protected:
    qhgl::test::CEngineServices m_services;
};

class CCountingTask final : public CTask {
public:
    explicit CCountingTask(std::atomic<int>* counter) : m_counter(counter) {}
    void Execute(CWorkerContext*) override { m_counter->fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int>* m_counter;
};

TEST_F(TaskScheduler, RunsManyTasksAcrossWorkers) {
    CTaskScheduler scheduler(nullptr);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{4, 0x40000}));
    EXPECT_FALSE(scheduler.Start(S_TASK_SCHEDULER_START{4, 0x40000})) << "already running";
    std::atomic<int> counter{0};
    for (int i = 0; i < 5000; ++i) {
        scheduler.PushReadyTask(scheduler.AllocateTask<CCountingTask>(S_TASK_DESCRIPTION{}, &counter));
    }
    while (counter.load() < 5000) {
        plat::YieldThread();
    }
    scheduler.Stop();
    EXPECT_EQ(counter.load(), 5000);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0u) << "every worker joined";
    EXPECT_GE(CTaskScheduler::GetDefaultWorkerCount(), 1u);
}

// A parent that spawns children and waits for them; each child records that the parent is still waiting.
class CParentTask final : public CTask {
public:
    CParentTask(std::atomic<int>* done, std::atomic<int>* violations)
        : m_done(done), m_violations(violations) {}
    void Execute(CWorkerContext* context) override {
        constexpr int kChildren = 16;
        m_pendingChildren.store(kChildren + 1);
        for (int i = 0; i < kChildren; ++i) {
            auto* child = context->m_scheduler->AllocateTask<CChildTask>(S_TASK_DESCRIPTION{this, 1}, this);
            context->m_scheduler->PushReadyTask(child);
        }
        context->m_scheduler->WaitForChildTasks(context, this);
        if (m_childrenRan.load() != kChildren) {
            m_violations->fetch_add(1);
        }
        m_done->fetch_add(1);
    }
    class CChildTask final : public CTask {
    public:
        explicit CChildTask(CParentTask* parent) : m_owner(parent) {}
        void Execute(CWorkerContext*) override {
            if (m_depth != m_owner->m_depth + 1) {
                m_owner->m_violations->fetch_add(1);
            }
            m_owner->m_childrenRan.fetch_add(1);
        }
        CParentTask* m_owner;
    };
    std::atomic<int>* m_done;
    std::atomic<int>* m_violations;
    std::atomic<int> m_childrenRan{0};
};

TEST_F(TaskScheduler, ParentsWaitForTheirChildren) {
    CTaskScheduler scheduler(nullptr);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{3, 0x40000}));
    std::atomic<int> done{0};
    std::atomic<int> violations{0};
    for (int i = 0; i < 50; ++i) {
        scheduler.PushReadyTask(
            scheduler.AllocateTask<CParentTask>(S_TASK_DESCRIPTION{}, &done, &violations));
    }
    while (done.load() < 50) {
        plat::YieldThread();
    }
    scheduler.Stop();
    EXPECT_EQ(violations.load(), 0);
}

// A continuation runs again once all its children finished.
class CJoinTask final : public CTask {
public:
    CJoinTask(std::atomic<int>* counter, std::atomic<int>* seen) : m_counter(counter), m_seen(seen) {}
    void Execute(CWorkerContext*) override {
        ++m_runs;
        if (m_runs == 2) {
            m_seen->store(m_counter->load());
        }
    }
    std::atomic<int>* m_counter;
    std::atomic<int>* m_seen;
    int m_runs = 1;
};

TEST_F(TaskScheduler, ContinuationRequeuesAtZero) {
    CTaskScheduler scheduler(nullptr);
    std::atomic<int> counter{0};
    std::atomic<int> seen{-1};
    CJoinTask join(&counter, &seen);
    join.m_flags = kTaskFlagRequeue;
    join.m_pendingChildren.store(8);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{2, 0x40000}));
    for (int i = 0; i < 8; ++i) {
        scheduler.PushReadyTask(
            scheduler.AllocateTask<CCountingTask>(S_TASK_DESCRIPTION{&join, 1}, &counter));
    }
    while (seen.load() < 0) {
        plat::YieldThread();
    }
    scheduler.Stop();
    EXPECT_EQ(seen.load(), 8) << "ran after every child";
}

// A task that asks for another turn until it has run a number of times, then finishes normally.
class CRetryTask final : public CTask {
public:
    CRetryTask(std::atomic<int>* runs, std::atomic<int>* destroyed, int turns)
        : m_runs(runs), m_destroyed(destroyed), m_turns(turns) {}
    ~CRetryTask() override { m_destroyed->fetch_add(1); }
    void Execute(CWorkerContext*) override {
        if (m_runs->fetch_add(1) + 1 < m_turns) {
            m_pendingChildren.store(1, std::memory_order_release);
            m_flags |= kTaskFlagRequeue;
        } else {
            m_flags &= ~kTaskFlagRequeue;
        }
    }
    std::atomic<int>* m_runs;
    std::atomic<int>* m_destroyed;
    int m_turns;
};

TEST_F(TaskScheduler, TaskAskingAgainRunsAgainAndIsFreedOnceDone) {
    CTaskScheduler scheduler(nullptr);
    std::atomic<int> runs{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> children{0};
    // Its parent waits for it like for any child: the retries do not count as finishing.
    CJoinTask parent(&runs, &children);
    parent.m_flags = kTaskFlagRequeue;
    parent.m_pendingChildren.store(1);
    scheduler.PushReadyTask(
        scheduler.AllocateTask<CRetryTask>(S_TASK_DESCRIPTION{&parent, 1}, &runs, &destroyed, 5));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    while (scheduler.RunOneTask(&context)) {
    }
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(destroyed.load(), 1) << "freed once, after its last turn";
    EXPECT_EQ(children.load(), 5) << "the parent ran after the last turn only";
    EXPECT_EQ(parent.m_pendingChildren.load(), 0u);
}

TEST_F(TaskScheduler, StopDestroysQueuedTasksAndHelpingRunsThem) {
    std::atomic<int> counter{0};
    {
        CTaskScheduler scheduler(nullptr);
        for (int i = 0; i < 10; ++i) {
            scheduler.PushReadyTask(scheduler.AllocateTask<CCountingTask>(S_TASK_DESCRIPTION{}, &counter));
        }
        // A thread that is not a worker can still run ready tasks while it waits.
        CWorkerContext context;
        context.m_scheduler = &scheduler;
        const std::uint8_t keepGoing = 1;
        EXPECT_TRUE(scheduler.ExecutePendingOrYield(&context, &keepGoing, 0));
        EXPECT_EQ(counter.load(), 10);
        for (int i = 0; i < 10; ++i) {
            scheduler.PushReadyTask(scheduler.AllocateTask<CCountingTask>(S_TASK_DESCRIPTION{}, &counter));
        }
    } // destroyed with queued tasks: no leak, no run
    EXPECT_EQ(counter.load(), 10);
}

TEST_F(TaskScheduler, CoreSpinLockWaitersHelp) {
    CTaskScheduler scheduler(nullptr);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{1, 0x40000}));
    scheduler.Stop();
    std::atomic<int> counter{0};
    scheduler.PushReadyTask(scheduler.AllocateTask<CCountingTask>(S_TASK_DESCRIPTION{}, &counter));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    // The hook runs the queued task for a waiter that names its context.
    ASSERT_NE(qhgl::GetSpinLockHelpHook(), nullptr);
    EXPECT_TRUE(qhgl::GetSpinLockHelpHook()(&context));
    EXPECT_EQ(counter.load(), 1);
    EXPECT_FALSE(qhgl::GetSpinLockHelpHook()(&context)) << "nothing left";
    EXPECT_FALSE(qhgl::GetSpinLockHelpHook()(nullptr));
}

TEST_F(TaskScheduler, WorkersAreNamed) {
    CTaskScheduler scheduler(nullptr);
    ASSERT_TRUE(scheduler.Start(S_TASK_SCHEDULER_START{2, 0x40000}));
    std::atomic<int> named{0};
    class CNameTask final : public CTask {
    public:
        explicit CNameTask(std::atomic<int>* named) : m_named(named) {}
        void Execute(CWorkerContext*) override {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            if (std::string(name).rfind("WEXOTaskSchedul", 0) == 0) {
                m_named->fetch_add(1);
            }
        }
        std::atomic<int>* m_named;
    };
    for (int i = 0; i < 4; ++i) {
        scheduler.PushReadyTask(scheduler.AllocateTask<CNameTask>(S_TASK_DESCRIPTION{}, &named));
    }
    while (scheduler.GetExecutedCount() < 4) {
        plat::YieldThread();
    }
    scheduler.Stop();
    EXPECT_EQ(named.load(), 4);
}

} // namespace
} // namespace wexo
