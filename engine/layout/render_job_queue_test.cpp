// The render-job queue: drops by kind keeping the others' order, promotion up to the running capacity
// ordered by phase, retired entries destroyed, busy locks skipped, and clearing destroying what is left.
#include "engine/layout/render_job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/kernel/thread.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

class CTestJob final : public IRenderJob {
public:
    CTestJob(s32 kind, s32 phase, std::vector<s32>* destroyed, s32 id)
        : m_kind(kind), m_phase(phase), m_destroyed(destroyed), m_id(id) {}
    s32 GetJobKind() const override { return m_kind; }
    s32 GetPhase() const override { return m_phase; }
    void Destroy() override {
        m_destroyed->push_back(m_id);
        delete this;
    }
    s32 Id() const { return m_id; }

private:
    s32 m_kind;
    s32 m_phase;
    std::vector<s32>* m_destroyed;
    s32 m_id;
};

std::vector<s32> Ids(CGpArray<IRenderJob*>& list) {
    std::vector<s32> ids;
    for (u32 i = 0; i < list.GetCount(); ++i) {
        ids.push_back(static_cast<CTestJob*>(*list.At(i))->Id());
    }
    return ids;
}

class RenderJobQueueTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(allocator.LiveBlocks(), 0); }
    IRenderJob* Job(s32 kind, s32 phase = 0) { return new CTestJob(kind, phase, &destroyed, nextId++); }
    test::CTestAllocator allocator;
    std::vector<s32> destroyed;
    s32 nextId = 0;
};

TEST_F(RenderJobQueueTest, DropsByKindKeepTheOthersInOrder) {
    CRenderJobQueue* queue = CRenderJobQueue::Create(&allocator);
    ASSERT_NE(queue, nullptr);
    for (s32 kind : {0, 1, 2, 1}) {
        ASSERT_TRUE(queue->Append(Job(kind)));
    }
    queue->DropPendingOfKind(1);
    EXPECT_EQ(Ids(queue->Pending()), (std::vector<s32>{0, 2}));
    EXPECT_EQ(destroyed, (std::vector<s32>{1, 3}));
    queue->Promote();
    queue->Append(Job(5));
    queue->DropRunningOfKind(0);
    EXPECT_EQ(Ids(queue->Running()), (std::vector<s32>{2}));
    queue->DropAllPending();
    queue->DropAllRunning();
    EXPECT_TRUE(queue->Pending().IsEmpty());
    EXPECT_TRUE(queue->Running().IsEmpty());
    EXPECT_EQ(destroyed.size(), 5u);
    queue->Release();
}

TEST_F(RenderJobQueueTest, PromotionFillsTheRunningCapacityHighestPhaseFirst) {
    CRenderJobQueue* queue = CRenderJobQueue::Create(&allocator);
    for (s32 i = 0; i < 600; ++i) {
        ASSERT_TRUE(queue->Append(Job(0, i == 1 ? 2 : 0)));
    }
    EXPECT_EQ(queue->Promote(), 1);
    EXPECT_EQ(queue->Running().GetCount(), 512u);
    EXPECT_EQ(queue->Pending().GetCount(), 88u);
    EXPECT_EQ(static_cast<CTestJob*>(*queue->Running().At(0))->Id(), 1);
    EXPECT_EQ(static_cast<CTestJob*>(*queue->Pending().At(0))->Id(), 512);

    // A busy running lock skips the promotion.
    ASSERT_TRUE(queue->TryLockRunning());
    EXPECT_EQ(queue->Promote(), 1);
    EXPECT_EQ(queue->Pending().GetCount(), 88u);
    queue->UnlockRunning();

    // The render context hands finished jobs to the retired list; they are destroyed there.
    queue->Retired().Push(queue->Running().Pop());
    ASSERT_TRUE(queue->TryLockRetired());
    queue->DestroyRetired(); // busy: skipped
    EXPECT_EQ(queue->Retired().GetCount(), 1u);
    queue->UnlockRetired();
    queue->DestroyRetired();
    EXPECT_TRUE(queue->Retired().IsEmpty());

    queue->Release(); // clearing destroys the rest
    EXPECT_EQ(destroyed.size(), 600u);
}

TEST_F(RenderJobQueueTest, ClearingAnUninitialisedQueueOnlyZeroesItsLocks) {
    CRenderJobQueue* queue = CRenderJobQueue::Create(&allocator);
    queue->Append(Job(3));
    queue->Clear();
    EXPECT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(queue->GetSharedLock(), nullptr);
    IRenderJob* orphan = Job(3);
    EXPECT_FALSE(queue->Append(orphan)); // not initialised: the job stays the caller's
    orphan->Destroy();
    queue->Clear();
    queue->Release();
    EXPECT_EQ(destroyed.size(), 2u);
    allocator.FailAfter(0);
    EXPECT_EQ(CRenderJobQueue::Create(&allocator), nullptr);
}

// A job counting its destruction, for jobs made on other threads.
class CCountedJob final : public IRenderJob {
public:
    CCountedJob(s32 kind, std::atomic<s32>* destroyed) : m_kind(kind), m_destroyed(destroyed) {}
    s32 GetJobKind() const override { return m_kind; }
    s32 GetPhase() const override { return m_kind; }
    void Destroy() override {
        m_destroyed->fetch_add(1, std::memory_order_relaxed);
        delete this;
    }

private:
    s32 m_kind;
    std::atomic<s32>* m_destroyed;
};

struct SProducer {
    CRenderJobQueue* queue;
    std::atomic<s32>* destroyed;
    s32 appended = 0;
};

uint32_t Produce(void* argument) {
    auto* producer = static_cast<SProducer*>(argument);
    for (s32 i = 0; i < 2000; ++i) {
        auto* job = new CCountedJob(i % kRenderJobKindLimit, producer->destroyed);
        if (producer->queue->Append(job)) {
            ++producer->appended;
        } else {
            job->Destroy();
        }
    }
    return 0;
}

TEST(RenderJobQueueThreads, AppendsFromOtherThreadsMeetPromotionAndDropsWithoutLoss) {
    test::CTestAllocator allocator;
    CRenderJobQueue* queue = CRenderJobQueue::Create(&allocator);
    ASSERT_NE(queue, nullptr);
    std::atomic<s32> destroyed{0};
    SProducer producers[2] = {{queue, &destroyed}, {queue, &destroyed}};
    std::unique_ptr<plat::CThread> threads[2];
    const char* names[2] = {"JobProducer0", "JobProducer1"};
    for (int i = 0; i < 2; ++i) {
        plat::S_THREAD_START start;
        start.entry = &Produce;
        start.argument = &producers[i];
        start.name = names[i];
        start.suspended = false;
        threads[i] = plat::CThread::Create(start);
        ASSERT_NE(threads[i], nullptr);
    }
    // The render context's side: promote, run (here: retire everything), destroy, drop a kind now and then.
    for (int frame = 0; frame < 200; ++frame) {
        queue->Promote();
        if (queue->TryLockRunning()) {
            if (queue->TryLockRetired()) {
                while (!queue->Running().IsEmpty()) {
                    queue->Retired().Push(queue->Running().Pop());
                }
                queue->UnlockRetired();
            }
            queue->UnlockRunning();
        }
        queue->DestroyRetired();
        if (frame % 10 == 0) {
            queue->DropPendingOfKind(frame % kRenderJobKindLimit);
        }
    }
    for (auto& thread : threads) {
        thread->Join();
    }
    const s32 appended = producers[0].appended + producers[1].appended;
    queue->Release();
    EXPECT_EQ(destroyed.load(), 4000);
    EXPECT_GT(appended, 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl::scl
