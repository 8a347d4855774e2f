// The application's renderer: the render-graph renderer over the renderer core with the render-stage
// profiler of the application's renderer class.
#pragma once

#include "app/application/render_stage_profiler.h"
#include "engine/gfx/rendergraph/bridge/core_render_graph_renderer.h"

namespace wexo::impl_qhgl {

class CZevraRenderer final : public CCoreRenderGraphRenderer {
public:
    // Every argument goes to the base unchanged; then the profiler takes the engine clock's rate and the
    // GPU timestamp rate the graphics device holds now. Nothing switches the profiler on.
    explicit CZevraRenderer(const SRendererCreateParams& params);
    ~CZevraRenderer() override = default;

    CRenderStageProfiler& GetStageProfiler() { return m_profiler; }
    const CRenderStageProfiler& GetStageProfiler() const { return m_profiler; }

    // The frame brackets and the per-node hook time the profiler's stages around the base renderer's work.
    bool BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                         CRenderGraphFrameContext* context) override;
    void EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                       CRenderGraphFrameContext* context) override;
    void OnRecordDone(const S_GRAPH_RECORD* record) override;

private:
    // The profiler's device services over the renderer's device.
    class CProfilerDevice final : public IStageProfilerDevice {
    public:
        explicit CProfilerDevice(CZevraRenderer& renderer) : m_renderer(renderer) {}
        void IssueTimestamp(uint32_t query) override;
        uint64_t ReadTimestamp(uint32_t query) override;
        uint64_t TimestampFrequency() override;
        void BeginEvent(const char* name) override;
        void EndEvent() override;
        void BeginStatistics(uint32_t query) override;
        void EndStatistics(uint32_t query) override;
        void ReadStatistics(uint32_t query, uint64_t counters[11]) override;

    private:
        CZevraRenderer& m_renderer;
    };

    CRenderStageProfiler m_profiler;
    CProfilerDevice m_profilerDevice{*this};
};

} // namespace wexo::impl_qhgl
