// Run state and frame operations of the render-graph renderer.
#include "engine/gfx/rendergraph/render_graph_renderer.h"

#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"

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
    if (pushed) {
        m_scenePushTotal.fetch_add(1, std::memory_order_relaxed);
    }
}

bool CRenderGraphRenderer::TakeScenePush() {
    if (m_sceneDepth == 0) {
        return false;
    }
    --m_sceneDepth;
    const bool pushed = (m_scenePushes & 1u) != 0;
    m_scenePushes >>= 1;
    if (pushed) {
        m_scenePopTotal.fetch_add(1, std::memory_order_relaxed);
    }
    return pushed;
}

void CRenderGraphRenderer::ReleaseDeviceObjects() {
    SetOutputTexture(nullptr);
    for (S_RETIRED& retired : m_retired) {
        if (retired.target != nullptr) {
            retired.target->Release();
            retired.target = nullptr;
        }
    }
}

void CRenderGraphRenderer::SetOutputTexture(qhgl::CRenderTarget* target) {
    if (target != nullptr) {
        target->AddReference();
    }
    if (m_output != nullptr) {
        m_output->Release();
    }
    m_output = target;
}

void CRenderGraphRenderer::QueueDeferredRelease(qhgl::CRenderTarget* target) {
    if (target == nullptr) {
        return;
    }
    for (S_RETIRED& retired : m_retired) {
        if (retired.target == nullptr) {
            retired = S_RETIRED{target, 3};
            return;
        }
    }
    // Every slot waits: the oldest-looking entry is released now rather than losing the new one's reference.
    m_retired[0].target->Release();
    m_retired[0] = S_RETIRED{target, 3};
}

bool CRenderGraphRenderer::BeginRenderNode(CEngine*, std::uint32_t, CRenderGraphFrameContext*) {
    SetOutputTexture(nullptr);
    for (S_RETIRED& retired : m_retired) {
        if (retired.target != nullptr && --retired.framesLeft == 0) {
            retired.target->Release();
            retired.target = nullptr;
        }
    }
    WorkFlags = 0;
    ViewOffset = 0;
    SkipDepth = 0;
    m_scenePushes = 0;
    m_sceneDepth = 0;
    return true;
}

void CRenderGraphRenderer::EndRenderNode(CEngine*, std::uint32_t, std::uint32_t, CRenderGraphFrameContext*) {
    ViewSettingState = 0;
}

void CRenderGraphRenderer::Present(CEngine*, std::uint32_t, CRenderGraphFrameContext*, bool) {}

void CRenderGraphRenderer::BeginProfileMarker(const char* name) {
    BeginDeviceProfileEvent(name);
}

void CRenderGraphRenderer::EndProfileMarker() {
    EndDeviceProfileEvent();
}

void CRenderGraphRenderer::RunNestedRenderGraph(CEngine* engine, std::uint32_t frameNumber,
                                                CRenderGraphFrameContext* context, CGraphContents* graph,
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
