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

private:
    CRenderStageProfiler m_profiler;
};

} // namespace wexo::impl_qhgl
