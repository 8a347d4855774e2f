// Tests of the view clean-up: render-state release waiting on pending work, the frame reset, object chains
// processed in order, serially and on workers.
#include "engine/gfx/view/view_release.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/framework/renderer_interface.h"
#include "engine/framework/task_scheduler.h"
#include "engine/gfx/view/entry_chunk.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_test_support.h"
#include "testing/resource/engine_services.h"

namespace wexo::impl_qhgl {
namespace {

class CRecordingState final : public CViewRenderState {
public:
    void Cancel() override { ++cancels; }
    void Detach() override { ++detaches; }
    void ReleaseResources(CEngine*) override {
        busyAtRelease = m_busy.load();
        ++releases;
    }
    int cancels = 0;
    int detaches = 0;
    int releases = 0;
    std::uint32_t busyAtRelease = 0xFFFFFFFFu;
};

class CFlushingRenderer final : public IRenderer {
public:
    explicit CFlushingRenderer(CViewRenderState* s) : state(s) {}
    bool HasPendingWork() const override { return true; }
    // The view's pending work finishes once it has been pushed out a few times.
    void FlushPendingWork() override {
        if (++flushes == 3) {
            state->m_busy.store(0);
        }
    }
    CViewRenderState* state;
    int flushes = 0;
};

TEST(ViewRelease, IdleStateIsReleasedAtOnceAndListsGoBackToDefaults) {
    test::S_ViewEngine k;
    CRecordingState state;
    ASSERT_NE(state.m_sharedPool.Allocate(&k.engine, 100), nullptr);
    ASSERT_NE(state.m_framePools[3][1].Allocate(&k.engine, 8), nullptr);
    ASSERT_NE(state.m_nodes.Allocate(&k.engine, 8), nullptr);
    state.m_lists[VIEW_LIST_LIGHTS].count = 9;
    state.m_lists[VIEW_LIST_DECALS1] = S_VIEW_RENDER_LIST{5, 32, 32, 1};
    state.m_frameRanges[4].end.store(77);
    ReleaseViewRenderState(state, nullptr, &k.engine);
    EXPECT_EQ(state.cancels + state.detaches, 0) << "nothing pending: no cancel, no detach";
    EXPECT_EQ(state.releases, 1);
    EXPECT_EQ(state.m_lists[VIEW_LIST_LIGHTS].count, 0u);
    const S_VIEW_RENDER_LIST& decals = state.m_lists[VIEW_LIST_DECALS1];
    EXPECT_EQ(decals.count, 0u);
    EXPECT_EQ(decals.cellWidth, 64u);
    EXPECT_EQ(decals.cellHeight, 64u);
    EXPECT_EQ(decals.slices, 16u);
    EXPECT_EQ(state.m_frameRanges[4].end.load(), 0u);
    EXPECT_EQ(state.m_sharedPool.head, nullptr);
    EXPECT_EQ(state.m_framePools[3][1].count, 0u);
    EXPECT_EQ(state.m_nodes.head, nullptr);
    // The allocator checks for leaks when the engine goes.
}

TEST(ViewRelease, PendingWorkIsCancelledOnceAndFlushedUntilDone) {
    test::S_ViewEngine k;
    CRecordingState state;
    state.m_busy.store(1u | kViewRenderCancelledBit);
    CFlushingRenderer renderer(&state);
    k.engine.SetRenderer(&renderer);
    ReleaseViewRenderState(state, nullptr, &k.engine);
    EXPECT_EQ(state.cancels, 0) << "the cancel step had already run";
    EXPECT_EQ(state.detaches, 1);
    EXPECT_EQ(renderer.flushes, 3);
    EXPECT_EQ(state.busyAtRelease, 0u) << "resources go only after the work is done";
    k.engine.SetRenderer(nullptr);
}

TEST(ViewRelease, WaitingReleaseHelpsTheScheduler) {
    test::S_ViewEngine k;
    CRecordingState state;
    state.m_busy.store(1);
    // Pending work that only a thread running tasks finishes: the scheduler has no workers.
    class CFinish final : public CTask {
    public:
        explicit CFinish(CViewRenderState* s) : state(s) {}
        void Execute(CWorkerContext*) override { state->m_busy.store(0); }
        CViewRenderState* state;
    };
    CTaskScheduler scheduler(nullptr);
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    scheduler.PushReadyTask(scheduler.AllocateTask<CFinish>(S_TASK_DESCRIPTION{}, &state));
    ReleaseViewRenderState(state, &context, &k.engine);
    EXPECT_EQ(state.cancels, 1);
    EXPECT_EQ(state.detaches, 1);
    EXPECT_EQ(state.busyAtRelease, 0u);
}

TEST(ViewRelease, FrameResetClearsWhatTheFrameGathered) {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    void* lights[4] = {};
    CViewFrame frame(camera, 0.0f, lights, 4, lists, nullptr);
    void* items[4] = {&frame, &frame, &frame, &frame};
    std::uint8_t chain[16];
    frame.m_drawItems = items;
    frame.m_drawItemCapacity = 3;
    frame.m_drawItemCounter = ~7; // still appending, past the capacity
    frame.m_effectGroups[2].mainChain = chain;
    frame.m_effectGroups[3].layerChains[7] = chain;
    frame.m_lightCountWord.store(-5);
    frame.m_oceanRecord = chain;
    ResetFrameContext(frame);
    EXPECT_EQ(items[2], nullptr);
    EXPECT_NE(items[3], nullptr) << "nothing beyond the table's capacity is touched";
    EXPECT_EQ(frame.m_drawItems, nullptr);
    EXPECT_EQ(frame.m_drawItemCounter, 0);
    EXPECT_EQ(frame.m_effectGroups[2].mainChain, nullptr);
    EXPECT_EQ(frame.m_effectGroups[3].layerChains[7], nullptr);
    EXPECT_EQ(frame.GetLightCount(), 0u);
    EXPECT_EQ(frame.m_oceanRecord, nullptr);
}

// Records the objects it is given and on which thread; asks for scratch on workers.
class CCollectingHandler final : public IObjectChainHandler {
public:
    void ProcessObject(CWorkerContext*, CEngine*, void* object, std::uintptr_t user, void* scratch) override {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(object)));
        users.push_back(user);
        if (scratch != nullptr) {
            std::memset(scratch, 0xAB, itemScratch);
            ++withScratch;
        }
        if (std::this_thread::get_id() != caller) {
            ++onWorkers;
        }
    }
    std::uint32_t GetItemScratchSize(CEngine*, std::uint32_t, std::uintptr_t) override { return itemScratch; }
    std::uint32_t GetFixedScratchSize(CEngine*, std::uint32_t, std::uintptr_t) override { return 3; }
    std::mutex mutex;
    std::vector<int> seen;
    std::vector<std::uintptr_t> users;
    std::uint32_t itemScratch = 24;
    int withScratch = 0;
    int onWorkers = 0;
    std::thread::id caller = std::this_thread::get_id();
};

// A chain of pointer chunks holding 1..n as object pointers, 31 a chunk, newest first.
struct S_PointerChain {
    std::vector<std::vector<std::uint8_t>> chunks;
    std::uint8_t* newest = nullptr;
    explicit S_PointerChain(std::uint32_t n) {
        std::uint32_t value = 1;
        while (value <= n) {
            chunks.emplace_back(GetChunkBytes(kPointerChunk), 0);
            std::uint8_t* chunk = chunks.back().data();
            std::uint32_t count = 0;
            for (; count < kPointerChunk.capacity && value <= n; ++count, ++value) {
                void* object = reinterpret_cast<void*>(std::uintptr_t{value});
                std::memcpy(GetChunkEntry(chunk, kPointerChunk, count), &object, sizeof(object));
            }
            std::memcpy(chunk + kPointerChunk.entryBytes * kPointerChunk.capacity, &newest, sizeof(newest));
            SetChunkCount(chunk, kPointerChunk, count);
            newest = chunk;
        }
    }
};

TEST(ObjectChain, SerialProcessingGoesOldestFirstAndEmptiesTheChunks) {
    test::S_ViewEngine k;
    CCollectingHandler handler;
    S_PointerChain chain(70);
    EXPECT_EQ(GetObjectChainJobSize(&handler, &k.engine, 70, 0), 24u * 256u + 3u * 40u);
    ProcessObjectChain(chain.newest, nullptr, &k.engine, 5, &handler);
    std::vector<int> expected(70);
    for (int i = 0; i < 70; ++i) {
        expected[i] = i + 1;
    }
    EXPECT_EQ(handler.seen, expected);
    EXPECT_EQ(handler.withScratch, 0);
    EXPECT_TRUE(
        std::all_of(handler.users.begin(), handler.users.end(), [](std::uintptr_t u) { return u == 5; }));
    for (auto& chunk : chain.chunks) {
        EXPECT_EQ(GetChunkCount(chunk.data(), kPointerChunk), 0u);
        EXPECT_EQ(GetChunkLink(chunk.data(), kPointerChunk), nullptr);
    }
}

TEST(ObjectChain, ParallelProcessingUsesWorkersForChunksOfTwoOrMore) {
    qhgl::test::CEngineServices services; // workers are engine threads
    test::S_ViewEngine k;
    CTaskScheduler scheduler(nullptr);
    S_TASK_SCHEDULER_START start;
    start.workerCount = 2;
    ASSERT_TRUE(scheduler.Start(start));
    CWorkerContext context;
    context.m_scheduler = &scheduler;
    context.m_engine = &k.engine;
    SetParallelChainProcessing(true);

    CCollectingHandler single;
    S_PointerChain one(1);
    ProcessObjectChain(one.newest, &context, &k.engine, 0, &single);
    EXPECT_EQ(single.seen, std::vector<int>{1});
    EXPECT_EQ(single.withScratch, 0) << "one object stays on the calling thread";

    // 62 objects with large scratch: the job block exceeds the stack and is allocated.
    CCollectingHandler many;
    many.itemScratch = 600;
    S_PointerChain chain(62);
    ProcessObjectChain(chain.newest, &context, &k.engine, 9, &many);
    std::vector<int> seen = many.seen;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 62u);
    for (int i = 0; i < 62; ++i) {
        EXPECT_EQ(seen[i], i + 1);
    }
    EXPECT_EQ(many.withScratch, 62) << "every object ran as a job";
    for (auto& chunk : chain.chunks) {
        EXPECT_EQ(GetChunkCount(chunk.data(), kPointerChunk), 0u);
    }
    SetParallelChainProcessing(false);
    scheduler.Stop();
}

} // namespace
} // namespace wexo::impl_qhgl
