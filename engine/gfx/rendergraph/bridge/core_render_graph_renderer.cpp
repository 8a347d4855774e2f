// The renderer core's frame operations around a render-graph run.
#include "engine/gfx/rendergraph/bridge/core_render_graph_renderer.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/view_passes/packed_state_words.h"
#include "engine/gfx/view_passes/pass_helpers.h"

namespace wexo::impl_qhgl {

CCoreRenderGraphRenderer::CCoreRenderGraphRenderer(const SRendererCreateParams& params) : CRenderer(params) {
    SetObjectAccess(&m_objectAccess);
}

CCoreRenderGraphRenderer::~CCoreRenderGraphRenderer() {
    if (m_locked) {
        CRenderer::Unlock();
    }
}

bool CCoreRenderGraphRenderer::BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                                               CRenderGraphFrameContext* context) {
    if (m_locked || !CRenderer::TryLock()) {
        ++m_refused;
        return false;
    }
    m_locked = true;
    if (CRenderGraphRenderer::GetDevice() == nullptr) {
        CRenderGraphRenderer::SetDevice(qhgl::GetGraphicsDevice());
    }
    if (!CRenderer::BeginRenderNode(engine, frameNumber, nullptr)) {
        CRenderer::Unlock();
        m_locked = false;
        ++m_refused;
        return false;
    }
    CRenderGraphRenderer::BeginRenderNode(engine, frameNumber, context);
    return true;
}

void CCoreRenderGraphRenderer::EndRenderNode(CEngine* engine, std::uint32_t frameNumber,
                                             std::uint32_t workCount, CRenderGraphFrameContext* context) {
    m_lastWorkCount = workCount;
    CRenderGraphRenderer::EndRenderNode(engine, frameNumber, workCount, context);
    CRenderer::EndRenderNode(engine, frameNumber, false, nullptr);
}

void CCoreRenderGraphRenderer::Present(CEngine* engine, std::uint32_t frameNumber,
                                       CRenderGraphFrameContext* context, bool present) {
    CRenderGraphRenderer::Present(engine, frameNumber, context, present);
    if (present) {
        CRenderer::Present(engine);
    }
    ++m_rendered;
    if (m_locked) {
        CRenderer::Unlock();
        m_locked = false;
    }
}

void CCoreRenderGraphRenderer::ApplyRasterStateWord(std::uint64_t word) {
    // Depth-bias values the word carries stay with the device's raster switch; nothing here keeps them.
    ApplyPackedRenderState(CRenderGraphRenderer::GetDevice(), word);
}

void CCoreRenderGraphRenderer::SetColorTargetWriteState(std::uint64_t word) {
    ApplyBlendStateWord(CRenderGraphRenderer::GetDevice(), &word);
}

void CCoreRenderGraphRenderer::ApplyDepthStencilState(std::uint64_t word) {
    ApplyDepthStencilStateWord(CRenderGraphRenderer::GetDevice(), &word);
}

} // namespace wexo::impl_qhgl
