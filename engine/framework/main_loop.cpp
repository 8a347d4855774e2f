// The engine's main loop: graphs found by name, a task scheduler, and frames until the application ends it.
#include <memory>

#include "engine/framework/engine.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/framework/wait.h"

namespace wexo {

namespace {

// Puts the graph waiting in the second slot in effect, built; a graph that is no task graph or fails to build
// is dropped and the one in effect stays.
void TakeNextTaskGraph(CEngine* engine, S_TASK_GRAPH_SLOTS* slots, CWorkerContext* context) {
    CObject* next = slots->m_next.exchange(nullptr, std::memory_order_acq_rel);
    if (next == nullptr) {
        return;
    }
    CObject* current = slots->m_current.load(std::memory_order_acquire);
    if (next != current && IsOrIsKindOf(next->m_typeInfo, engine, kTaskGraphHash)) {
        while (!IsSuccess(next->Build(context, engine))) {
            HelpOrYield(context);
        }
        if (next->m_instance != nullptr) {
            slots->m_current.store(next, std::memory_order_release);
            next = current; // the graph that was in effect is the one to let go
        } else {
            LogFrameworkError("main loop: the next task graph failed to build");
        }
    }
    next->Release(context, engine);
}

} // namespace

ResultWord CEngine::RunMainLoop(std::uint32_t taskGraphHash, std::uint32_t renderGraphHash,
                                const S_TASK_SCHEDULER_START* start, std::uint64_t, std::uint64_t,
                                std::uint64_t, std::uint64_t) {
    if (m_taskScheduler != nullptr || IsShuttingDown()) {
        return MakeResult(false);
    }
    CObject* taskGraph = FindObjectStrong(nullptr, taskGraphHash);
    CObject* renderGraph = FindObjectStrong(nullptr, renderGraphHash);
    auto releaseGraphs = [&]() {
        for (CObject* graph : {taskGraph, renderGraph}) {
            if (graph != nullptr) {
                graph->Release(nullptr, this);
            }
        }
    };
    if (taskGraph == nullptr || renderGraph == nullptr) {
        LogFrameworkError("main loop: graph 0x%08x or 0x%08x not found", taskGraphHash, renderGraphHash);
        releaseGraphs();
        return MakeResult(false);
    }
    S_TASK_SCHEDULER_START defaults;
    InitSchedulerStartRecord(&defaults);
    auto scheduler = std::make_unique<CTaskScheduler>(this);
    if (!scheduler->Start(start != nullptr ? *start : defaults)) {
        releaseGraphs();
        return MakeResult(false);
    }
    m_taskScheduler = scheduler.get();
    CWorkerContext context;
    context.m_scheduler = scheduler.get();
    context.m_engine = this;

    bool built = true;
    for (CObject* graph : {taskGraph, renderGraph}) {
        while (!IsSuccess(graph->Build(&context, this))) {
            HelpOrYield(&context);
        }
        built = built && graph->m_instance != nullptr;
    }
    std::uint64_t frames = 0;
    if (built) {
        // The render graph becomes the render root: each frame renders the context the frame task graph
        // committed with it.
        // A graph that is the root already (a loop run before) is committed as a frame, so the first frame
        // has a commit to render.
        CObject* root = AcquireRenderRoot(&context);
        CommitFrame(&context, root == renderGraph ? nullptr : renderGraph);
        if (root != nullptr) {
            root->Release(&context, this);
        }
        // The first slot takes over the loop's reference to the task graph.
        S_TASK_GRAPH_SLOTS slots;
        slots.m_current.store(taskGraph, std::memory_order_release);
        taskGraph = nullptr;
        S_TASK_GRAPH_SLOTS* const outerSlots = GetTaskGraphSlots();
        SetTaskGraphSlots(&slots);
        S_MAIN_LOOP_RECORD record;
        record.running.store(1, std::memory_order_release);
        m_mainLoop.store(&record, std::memory_order_release);
        while (record.running.load(std::memory_order_acquire) != 0 && !IsShuttingDown()) {
            record.frame.fetch_add(1, std::memory_order_acq_rel);
            TakeNextTaskGraph(this, &slots, &context);
            auto* tasks =
                static_cast<CGraphContents*>(slots.m_current.load(std::memory_order_acquire)->m_instance);
            CTaskGraph::Run(tasks, scheduler.get(), &context, this);
            if (m_frameHook.frame != nullptr) {
                m_frameHook.frame(m_frameHook.application, nullptr, this);
            }
            RenderFrame(nullptr, true, &context);
            ++frames;
        }
        m_mainLoop.store(nullptr, std::memory_order_release);
        ReleaseFrameContexts(&context);
        SetTaskGraphSlots(outerSlots);
        for (CObject* graph : {slots.m_current.exchange(nullptr), slots.m_next.exchange(nullptr)}) {
            if (graph != nullptr) {
                graph->Release(&context, this);
            }
        }
    } else {
        LogFrameworkError("main loop: a graph failed to build");
    }
    scheduler->Stop();
    m_taskScheduler = nullptr;
    releaseGraphs();
    return MakeResult(built, frames);
}

} // namespace wexo
