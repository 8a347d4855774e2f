// Worker queue batches: every job once, capacity, thread count, waits without a batch.
#include "app/application/worker_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/system.h"

namespace {

struct S_RECORD {
    std::mutex lock;
    std::vector<int32_t> order;
    std::atomic<int32_t> calls{0};
};

S_RECORD* g_record = nullptr;

void RecordJob(void* job, int32_t index) {
    EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<intptr_t>(job)), index * 10);
    g_record->calls.fetch_add(1);
    std::lock_guard<std::mutex> guard(g_record->lock);
    g_record->order.push_back(index);
}

void OtherJob(void*, int32_t) {}

class WorkerQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        g_record = &m_record;
        m_queue.Create(&RecordJob, 64, "CommonWorkerQueue", 4, 0x10000);
    }
    void TearDown() override {
        m_queue.Destroy();
        m_system->Release();
    }
    void Push(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            m_queue.PushJob(reinterpret_cast<void*>(static_cast<intptr_t>(i * 10)));
        }
    }

    qhgl::CSystem* m_system = nullptr;
    S_RECORD m_record;
    CWorkerQueue m_queue;
};

TEST_F(WorkerQueueTest, EveryJobRunsOnceAndOverflowIsDropped) {
    Push(65);
    EXPECT_EQ(m_queue.GetCount(), 64);
    m_queue.Kick();
    m_queue.SetJobFunction(&OtherJob); // ignored during a batch
    m_queue.WaitAll();
    EXPECT_EQ(m_record.calls.load(), 64);
    std::vector<bool> seen(64, false);
    for (int32_t index : m_record.order) {
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
    }
    EXPECT_EQ(m_queue.GetCount(), 0);
    EXPECT_TRUE(m_queue.IsDone());
}

TEST_F(WorkerQueueTest, OneThreadRunsJobsInIndexOrderAndTheCountResets) {
    m_queue.SetThreadCount(0);
    m_queue.SetThreadCount(4);
    EXPECT_EQ(m_queue.GetThreadCount(), 3);
    m_queue.SetThreadCount(1);
    Push(20);
    m_queue.Kick();
    m_queue.WaitAll();
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 20; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(m_record.order, expected);
    EXPECT_EQ(m_queue.GetThreadCount(), 3);
}

TEST_F(WorkerQueueTest, WaitWithoutKickKeepsTheListAndEmptyBatchesEnd) {
    Push(3);
    m_queue.WaitAll();
    EXPECT_EQ(m_queue.GetCount(), 3);
    m_queue.Clear();
    m_queue.Kick();
    m_queue.WaitAll();
    EXPECT_EQ(m_record.calls.load(), 0);
    CWorkerQueue never;
    never.Destroy();
}

} // namespace
