// The layout render context: its pass over the running list (keys, retries, retirement), its frame
// bracket, and the manager's list of contexts with the done words it signals and waits on.
#include "engine/layout/render_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "platform/kernel/thread.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

// A job that answers from a script of results, one per run, and records what it saw.
class CScriptedJob final : public IRenderJob {
public:
    CScriptedJob(s32 id, s32 key, std::vector<s32> results, std::vector<s32>* log)
        : m_id(id), m_key(key), m_results(std::move(results)), m_log(log) {}
    s32 GetJobKind() const override { return 0; }
    s32 GetKey() const override { return m_key; }
    s32 GetPhase() const override { return 0; }
    s32 Execute(CRenderJobContext*) override {
        m_log->push_back(m_id);
        const s32 result = m_results[m_runs < m_results.size() ? m_runs : m_results.size() - 1];
        ++m_runs;
        return result;
    }
    void Destroy() override { delete this; }
    s32 Id() const { return m_id; }

private:
    s32 m_id;
    s32 m_key;
    std::vector<s32> m_results;
    size_t m_runs = 0;
    std::vector<s32>* m_log;
};

std::vector<s32> Ids(CGpArray<IRenderJob*>& list) {
    std::vector<s32> ids;
    for (u32 i = 0; i < list.GetCount(); ++i) {
        ids.push_back(static_cast<CScriptedJob*>(*list.At(i))->Id());
    }
    return ids;
}

class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue = CRenderJobQueue::Create(&allocator);
        context = CRenderContext::Create(&allocator);
        ASSERT_NE(queue, nullptr);
        ASSERT_NE(context, nullptr);
        context->AddReference();
        CRenderContext::SInit init;
        init.sharedState = &shared;
        init.id = 3;
        context->Init(init);
    }
    void TearDown() override {
        context->Release();
        queue->Release();
        EXPECT_EQ(allocator.LiveBlocks(), 0);
    }
    void Add(s32 id, s32 key, std::vector<s32> results) {
        ASSERT_TRUE(queue->Append(new CScriptedJob(id, key, std::move(results), &log)));
    }

    test::CTestAllocator allocator;
    SSharedDrawingState shared;
    CRenderJobQueue* queue = nullptr;
    CRenderContext* context = nullptr;
    std::vector<s32> log;
};

TEST_F(RenderContextTest, RunsItsOwnAndUnkeyedJobsAndRetiresTheFinished) {
    EXPECT_NE(shared.cameraData, nullptr); // the context put its camera data in the shared state
    Add(0, -1, {kRenderJobFinished});
    Add(1, 7, {kRenderJobFinished}); // another context's job
    Add(2, 3, {kRenderJobRetry, kRenderJobGivenUp});
    Add(3, 3, {kRenderJobGivenUp});
    queue->Promote();

    EXPECT_EQ(context->ExecuteJobs(queue), 2u);
    EXPECT_EQ(log, (std::vector<s32>{0, 2, 3}));
    EXPECT_EQ(Ids(queue->Running()), (std::vector<s32>{1, 2}));
    EXPECT_TRUE(queue->Retired().IsEmpty()); // finished jobs wait for the frame end

    context->EndFrame(queue);
    EXPECT_EQ(queue->Retired().GetCount(), 2u);
    queue->DestroyRetired();

    EXPECT_EQ(context->ExecuteJobs(queue), 1u);
    EXPECT_EQ(Ids(queue->Running()), (std::vector<s32>{1}));

    // A running list held by someone else is left alone.
    ASSERT_TRUE(queue->TryLockRunning());
    EXPECT_EQ(context->ExecuteJobs(queue), 0u);
    queue->UnlockRunning();
    // Jobs that cannot reach a busy retired list stay with the context until a later frame end.
    ASSERT_TRUE(queue->TryLockRetired());
    context->EndFrame(queue);
    EXPECT_TRUE(queue->Retired().IsEmpty());
    queue->UnlockRetired();
    context->EndFrame(queue);
    EXPECT_EQ(queue->Retired().GetCount(), 1u);
}

TEST_F(RenderContextTest, PackerLivesForOneFrameAndNothingIsDrawn) {
    context->BeginFrame(64, 64);
    EXPECT_TRUE(context->GetRectPacker().Allocate(16, 16));
    context->EndFrame(nullptr);
    EXPECT_FALSE(context->GetRectPacker().Allocate(16, 16));
    context->BeginFrame(0, 0); // no shared atlas
    EXPECT_FALSE(context->GetRectPacker().Allocate(16, 16));
    EXPECT_FALSE(context->DrawLayout(nullptr));
}

struct SWaiter {
    CLayoutManager* manager;
    std::atomic<u32> passed{0};
};

u32 WaitForContexts(void* argument) {
    auto* waiter = static_cast<SWaiter*>(argument);
    waiter->manager->WaitRenderContexts();
    waiter->passed.store(1);
    return 0;
}

TEST(LayoutManagerRenderContexts, ListedWithIdsSignalledAndWaitedOn) {
    test::CTestAllocator allocator;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, 0);
    ASSERT_NE(manager, nullptr);
    CRenderContext* first = manager->CreateRenderContext(1);
    CRenderContext* second = manager->CreateRenderContext(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(second->GetId(), 1);
    EXPECT_EQ(second->GetCameraMode(), 0);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    EXPECT_EQ(first->GetSharedState(), manager->GetSharedDrawingState());
    CLayout* layout = manager->CreateLayout();

    // Font resets reach every context as a job keyed with its id.
    manager->SetFonts(nullptr, nullptr, nullptr);
    ASSERT_TRUE(manager->ResetFonts(nullptr, nullptr));
    CGpArray<IRenderJob*>& pending = manager->GetRenderJobQueue()->Pending();
    ASSERT_EQ(pending.GetCount(), 2u);
    EXPECT_EQ((*pending.At(0))->GetKey(), 0);
    EXPECT_EQ((*pending.At(1))->GetKey(), 1);
    EXPECT_EQ((*pending.At(1))->GetJobKind(), 2);

    // A word already set keeps its value; waiting takes every word back to 0.
    second->done.store(5);
    manager->SignalRenderContexts();
    EXPECT_EQ(first->done.load(), 1u);
    EXPECT_EQ(second->done.load(), 5u);
    second->done.store(0);
    manager->SignalRenderContexts();

    SWaiter waiter{manager};
    first->done.store(0); // the waiter blocks on the first context until it is signalled again
    plat::S_THREAD_START start;
    start.entry = &WaitForContexts;
    start.argument = &waiter;
    start.name = "RenderContextWaiter";
    start.suspended = false;
    auto thread = plat::CThread::Create(start);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(waiter.passed.load(), 0u);
    manager->SignalRenderContexts();
    thread->Join();
    EXPECT_EQ(waiter.passed.load(), 1u);
    EXPECT_EQ(first->done.load(), 0u);
    EXPECT_EQ(second->done.load(), 0u);

    // Releasing a context unlists only it; one that is not listed changes nothing.
    manager->ReleaseRenderContext(first);
    manager->ReleaseRenderContext(first);
    EXPECT_EQ(manager->GetRenderContextCount(), 1u);
    EXPECT_EQ(manager->GetRenderContext(0), second);
    EXPECT_EQ(manager->GetLayoutCount(), 1u);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    first->Release();
    second->Release();
    layout->Release();
    manager->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl::scl
