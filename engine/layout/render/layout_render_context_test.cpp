// The render-list ring: one writer and one reader never hold the same list, the write pointer moves only
// onto a free list, and the reader takes the newest complete list (again when it has caught up).
#include "engine/layout/render/layout_render_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/kernel/thread.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

class LayoutRenderContextTest : public ::testing::Test {
protected:
    CLayoutRenderContext* Make(s32 lists) {
        CLayoutRenderContext* context = CreateRenderContext(&m_allocator);
        EXPECT_NE(context, nullptr);
        context->AddReference();
        CLayoutRenderContext::SInit init;
        init.listCount = lists;
        init.sharedQueues = m_queues;
        init.sizes.vertexBytes = 4096;
        EXPECT_TRUE(context->Init(init));
        return context;
    }
    void SetUp() override {
        m_queues = new CLayoutSharedQueues;
        m_queues->AddReference();
    }
    void TearDown() override {
        m_queues->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    }
    test::CTestAllocator m_allocator;
    CLayoutSharedQueues* m_queues = nullptr;
};

TEST_F(LayoutRenderContextTest, OneListAlternatesBetweenWriterAndReader) {
    CLayoutRenderContext* context = Make(1);
    CLayoutRenderList* list = context->AcquireWriteList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(context->AcquireWriteList(), nullptr); // held already
    EXPECT_EQ(context->AcquireReadList(true), nullptr);
    context->ReleaseWriteList(true);
    EXPECT_EQ(context->GetWriteList(), list); // nowhere to move
    EXPECT_EQ(context->AcquireReadList(true), list);
    EXPECT_EQ(context->AcquireReadList(true), nullptr); // one read list at a time
    EXPECT_EQ(context->AcquireWriteList(), nullptr);
    context->ReleaseReadList();
    EXPECT_EQ(context->AcquireWriteList(), list);
    context->ReleaseWriteList(false);
    context->Release();
}

TEST_F(LayoutRenderContextTest, TwoListsReadTheOneBeforeTheWriter) {
    CLayoutRenderContext* context = Make(2);
    CLayoutRenderList* first = context->AcquireWriteList();
    context->ReleaseWriteList(true);
    CLayoutRenderList* second = context->GetWriteList();
    EXPECT_NE(second, first);
    EXPECT_EQ(context->GetLastCompletedList(), first);
    for (int frame = 0; frame < 3; ++frame) {
        CLayoutRenderList* written = context->AcquireWriteList();
        ASSERT_NE(written, nullptr);
        CLayoutRenderList* read = context->AcquireReadList(false);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read, written);
        EXPECT_EQ(read, written->previous);
        // The reader holds the list after the writer's: the writer records into its own again.
        context->ReleaseWriteList(true);
        EXPECT_EQ(context->GetWriteList(), written);
        context->ReleaseReadList();
    }
    context->ReleaseWriteList(false);
    context->Release();
}

TEST_F(LayoutRenderContextTest, ThreeListsGiveACaughtUpReaderTheSameListAgain) {
    CLayoutRenderContext* context = Make(3);
    context->AcquireWriteList();
    context->ReleaseWriteList(true); // list 0 complete, writer on list 1
    CLayoutRenderList* read = context->AcquireReadList(false);
    ASSERT_NE(read, nullptr);
    context->ReleaseReadList();
    EXPECT_EQ(context->AcquireReadList(false), read); // nothing newer yet
    context->ReleaseReadList();

    CLayoutRenderList* before = context->GetWriteList();
    context->AcquireWriteList();
    context->ReleaseWriteList(false); // no move
    EXPECT_EQ(context->GetWriteList(), before);
    context->AcquireWriteList();
    context->ReleaseWriteList(true);
    EXPECT_EQ(context->AcquireReadList(false), before); // the next complete list
    context->ReleaseReadList();

    EXPECT_EQ(m_queues->flushCount, 2u);
    EXPECT_NE(context->TryAcquireSharedA(), nullptr);
    EXPECT_EQ(context->TryAcquireSharedA(), nullptr);
    context->ReleaseSharedA();
    EXPECT_NE(context->TryAcquireSharedA(), nullptr);
    context->ReleaseSharedA();

    SLayoutBufferPair* pair = context->NextBufferPair();
    EXPECT_EQ(context->NextBufferPair(), pair->next);
    EXPECT_EQ(pair->next->next->next, pair); // a ring of three

    context->ClearAllLists();
    CLayoutRenderList* list = context->TryAcquireList(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetClearCount(), 1u);
    EXPECT_EQ(list->GetSizes().vertexBytes, 4096u);
    EXPECT_EQ(context->TryAcquireList(0), nullptr);
    context->ReleaseList(list);
    context->Release();
}

struct SWriter {
    CLayoutRenderContext* context;
    std::atomic<CLayoutRenderList*>* writing;
    std::atomic<u32>* overlaps;
    std::atomic<u32>* frames;
};

u32 WriteFrames(void* argument) {
    auto* writer = static_cast<SWriter*>(argument);
    for (int frame = 0; frame < 2000; ++frame) {
        CLayoutRenderList* list = writer->context->AcquireWriteList();
        if (!list) {
            continue;
        }
        writer->writing->store(list);
        if (list->busy.load() != 1) {
            writer->overlaps->fetch_add(1);
        }
        writer->writing->store(nullptr);
        writer->context->ReleaseWriteList(true);
        writer->frames->fetch_add(1);
    }
    return 0;
}

// A writer thread and this thread as the reader: the list read is never the one being written.
TEST_F(LayoutRenderContextTest, WriterAndReaderThreadsNeverShareAList) {
    CLayoutRenderContext* context = Make(3);
    std::atomic<CLayoutRenderList*> writing{nullptr};
    std::atomic<u32> overlaps{0};
    std::atomic<u32> frames{0};
    SWriter writer{context, &writing, &overlaps, &frames};
    plat::S_THREAD_START start;
    start.entry = &WriteFrames;
    start.argument = &writer;
    start.name = "LayoutListWriter";
    start.suspended = false;
    std::unique_ptr<plat::CThread> thread = plat::CThread::Create(start);
    ASSERT_NE(thread, nullptr);
    u32 reads = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        CLayoutRenderList* list = context->AcquireReadList(frame % 7 == 0);
        if (!list) {
            continue;
        }
        if (writing.load() == list) {
            overlaps.fetch_add(1);
        }
        ++reads;
        context->ReleaseReadList();
    }
    thread->Join();
    EXPECT_EQ(overlaps.load(), 0u);
    EXPECT_GT(frames.load(), 0u);
    EXPECT_GT(reads, 0u);
    context->Release();
}

TEST_F(LayoutRenderContextTest, InitRefusesWithoutQueuesOrWithABadCount) {
    CLayoutRenderContext* context = CreateRenderContext(&m_allocator);
    ASSERT_NE(context, nullptr);
    context->AddReference();
    CLayoutRenderContext::SInit init;
    EXPECT_FALSE(context->Init(init)); // no shared queues
    init.sharedQueues = m_queues;
    init.listCount = 0;
    EXPECT_FALSE(context->Init(init));
    init.listCount = 128;
    EXPECT_FALSE(context->Init(init));
    EXPECT_EQ(context->AcquireWriteList(), nullptr);
    EXPECT_EQ(context->GetListCount(), 0u);
    context->Release();
}

} // namespace
} // namespace qhgl::scl
