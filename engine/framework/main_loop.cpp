// The engine's main loop: graphs found by name, a task scheduler, and frames until the application ends it.
#include <memory>

#include "engine/framework/engine.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/task_scheduler.h"
#include "engine/framework/wait.h"

namespace wexo {

ResultWord CEngine::RunMainLoop(std::uint32_t taskGraphHash, std::uint32_t renderGraphHash,
                                const S_TASK_SCHEDULER_START* start, std::uint64_t, std::uint64_t, std::uint64_t,
                                std::uint64_t)
{
    if (m_taskScheduler != nullptr || (m_state.load(std::memory_order_acquire) & kEngineShuttingDownBit) != 0) {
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
        auto* tasks = static_cast<CGraphContents*>(taskGraph->m_instance);
        auto* render = static_cast<CGraphContents*>(renderGraph->m_instance);
        CRenderGraph::OrderRecords(render);
        S_MAIN_LOOP_RECORD record;
        record.running.store(1, std::memory_order_release);
        m_mainLoop.store(&record, std::memory_order_release);
        while (record.running.load(std::memory_order_acquire) != 0 &&
               (m_state.load(std::memory_order_acquire) & kEngineShuttingDownBit) == 0) {
            record.frame.fetch_add(1, std::memory_order_acq_rel);
            CTaskGraph::Run(tasks, scheduler.get(), &context, this);
            CRenderGraph::Run(render, &context, this);
            ++frames;
        }
        m_mainLoop.store(nullptr, std::memory_order_release);
    } else {
        LogFrameworkError("main loop: a graph failed to build");
    }
    scheduler->Stop();
    m_taskScheduler = nullptr;
    releaseGraphs();
    return MakeResult(built, frames);
}

} // namespace wexo
