// Run state and frame operations of the render-graph renderer.
#include "engine/gfx/rendergraph/render_graph_renderer.h"

#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

void CRenderGraphRenderer::PushSkip() {
    if (SkipDepth < kSkipStackDepth) {
        SkipStack[SkipDepth] = WorkFlags & kWorkFlagSkip;
    }
    ++SkipDepth;
}

void CRenderGraphRenderer::PopSkip() {
    if (SkipDepth == 0) {
        return;
    }
    --SkipDepth;
    const std::uint32_t saved = SkipStack[SkipDepth < kSkipStackDepth ? SkipDepth : kSkipStackDepth - 1];
    WorkFlags = (WorkFlags & ~kWorkFlagSkip) | saved;
}

void CRenderGraphRenderer::NoteScenePush(bool pushed) {
    m_scenePushes = m_scenePushes << 1 | (pushed ? 1u : 0u);
    ++m_sceneDepth;
}

bool CRenderGraphRenderer::TakeScenePush() {
    if (m_sceneDepth == 0) {
        return false;
    }
    --m_sceneDepth;
    const bool pushed = (m_scenePushes & 1u) != 0;
    m_scenePushes >>= 1;
    return pushed;
}

bool CRenderGraphRenderer::BeginRenderNode(CEngine*, std::uint32_t, CRenderGraphContext*) {
    WorkFlags = 0;
    ViewOffset = 0;
    SkipDepth = 0;
    m_scenePushes = 0;
    m_sceneDepth = 0;
    return true;
}

void CRenderGraphRenderer::EndRenderNode(CEngine*, std::uint32_t, std::uint32_t, CRenderGraphContext*) {
    ViewSettingState = 0;
}

void CRenderGraphRenderer::Present(CEngine*, std::uint32_t, CRenderGraphContext*, bool) {}

void CRenderGraphRenderer::BeginProfileMarker(const char* name) {
    BeginDeviceProfileEvent(name);
}

void CRenderGraphRenderer::EndProfileMarker() {
    EndDeviceProfileEvent();
}

void CRenderGraphRenderer::RunNestedRenderGraph(CEngine* engine, std::uint32_t frameNumber,
                                                CRenderGraphContext* context, CGraphContents* graph,
                                                std::uint32_t* workCount) {
    if (graph != nullptr) {
        CRenderGraph::RunRecords(this, engine, graph->m_firstInOrder, frameNumber, context, workCount);
    }
}

void CRenderGraphRenderer::BeginDeviceProfileEvent(const char* text) {
    if (m_device != nullptr) {
        m_device->BeginProfileEventPlain("%s", text);
    }
}

void CRenderGraphRenderer::EndDeviceProfileEvent() {
    if (m_device != nullptr) {
        m_device->EndProfileEvent();
    }
}

bool CRenderGraphRenderer::Begin2D() {
    return m_device != nullptr && m_device->Begin2D();
}

void CRenderGraphRenderer::End2D() {
    if (m_device != nullptr) {
        m_device->End2D();
    }
}

CRenderGraphRenderer* GetRenderGraphRenderer(const CEngine* engine) {
    return engine != nullptr ? dynamic_cast<CRenderGraphRenderer*>(engine->GetRenderer()) : nullptr;
}

} // namespace wexo::impl_qhgl
