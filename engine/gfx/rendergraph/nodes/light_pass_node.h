// The "LightPass" node: holds the view's G-buffer, light-pass shader, shadow map and filter shader, walks the
// view's registered lights of its light group, plans each light's passes and hands them to the view passes'
// light drawing (or, in renderer mode 1, to their shadow-only variant).
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

struct S_LIGHT_PASS_WORK;

class CLightPassNode final : public CRenderGraphNode {
public:
    enum E_REF : std::uint32_t { VIEW, D1, NS, RS, TN, AB, SHADER, SHADOW_MAP, ESM_SHADER, REF_COUNT };
    CLightPassNode(CObject* const (&refs)[REF_COUNT], std::uint32_t flags, const std::uint32_t (&stencil)[8]);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    // Renderer mode 1: the shadow-only variant.
    bool ExecuteShadowOnly(CEngine* engine, CRenderGraphFrameContext* context);
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetFlags() const { return m_flags; }
    const std::uint32_t* GetStencilMasks() const { return m_stencil; }

private:
    // The work of this frame without its lights; false when the view or a required object is missing.
    bool PrepareWork(CEngine* engine, CRenderGraphFrameContext* context, S_LIGHT_PASS_WORK* work);

    CObject* m_refs[REF_COUNT];
    std::uint32_t m_flags;
    std::uint32_t m_stencil[8];
};

class CLightPassTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CLightPassTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
