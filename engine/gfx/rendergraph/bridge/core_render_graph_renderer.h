// The engine's renderer when it draws render graphs: the renderer core with the render graph's run state,
// whose frame brackets drive the core's render node and present on the device.
#pragma once

#include <cstdint>

#include "engine/gfx/renderer/renderer.h"
#include "engine/gfx/rendergraph/bridge/render_resource_object_access.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

// Both bases are the engine's renderer interface; the engine holds the core's (`AsEngineRenderer`), from
// which the main loop finds the render-graph side and the render-resource kinds the core.
class CCoreRenderGraphRenderer : public CRenderer, public CRenderGraphRenderer {
public:
    // As the renderer creator constructs renderers. The graphics device behind the core's device port is
    // taken when a frame begins (the engine's device), unless one was set. The nodes reach the renderer's
    // texture and render-target objects through the render-resource object access.
    explicit CCoreRenderGraphRenderer(const SRendererCreateParams& params);
    ~CCoreRenderGraphRenderer() override;

    IRenderer* AsEngineRenderer() { return static_cast<CRenderer*>(this); }

    // A frame of the render graph, inside the renderer's lock: the lock (a frame is refused while another
    // thread holds it), the core's render node on the back buffer, then the run state cleared. A refused
    // frame leaves the lock free.
    bool BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                         CRenderGraphFrameContext* context) override;
    // The run state's end, then the core's (the closing clear, the frame on the device and the current
    // objects dropped).
    void EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                       CRenderGraphFrameContext* context) override;
    // Presents when asked, then leaves the lock.
    void Present(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                 bool present) override;
    // The view library's state words, applied through the view passes on the device of the frame: only the
    // states that differ from the device's recorded ones are recorded.
    void ApplyRasterStateWord(std::uint64_t word) override;
    void SetColorTargetWriteState(std::uint64_t word) override;
    void ApplyDepthStencilState(std::uint64_t word) override;

    using CRenderer::BeginRenderNode;
    using CRenderer::EndRenderNode;
    using CRenderer::Present;

    // Frames rendered and refused so far (a refused frame ran no node).
    std::uint64_t GetRenderedFrameCount() const { return m_rendered; }
    std::uint64_t GetRefusedFrameCount() const { return m_refused; }
    // The nodes that reported work in the last frame.
    std::uint32_t GetLastWorkCount() const { return m_lastWorkCount; }

private:
    CRenderResourceObjectAccess m_objectAccess;
    bool m_locked = false;
    std::uint64_t m_rendered = 0;
    std::uint64_t m_refused = 0;
    std::uint32_t m_lastWorkCount = 0;
};

} // namespace wexo::impl_qhgl
