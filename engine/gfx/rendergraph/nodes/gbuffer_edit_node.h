// The "GBufferEdit" node: paints decals, a snow cover and a screen map into copies of a view's G-buffer. It
// holds its targets, shaders and objects, chooses the passes of the frame (consuming the renderer's request
// bits) and hands them to the view passes' edit passes.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"

namespace wexo::impl_qhgl {

class CGBufferEditNode final : public CRenderGraphNode {
public:
    // Reference order: view; decal, PB2 decal, snow, PB2 snow, PB2 screen-map shaders; D1, AB, RS, NS, EM,
    // EditAB, EditRS, EditNS, EditEM; rain drop; screen map.
    enum E_REF : std::uint32_t {
        VIEW,
        DECAL_SHADER,
        PB2_DECAL_SHADER,
        SNOW_SHADER,
        PB2_SNOW_SHADER,
        PB2_SCREEN_MAP_SHADER,
        D1,
        AB,
        RS,
        NS,
        EM,
        EDIT_AB,
        EDIT_RS,
        EDIT_NS,
        EDIT_EM,
        RAIN_DROP,
        SCREEN_MAP,
        REF_COUNT
    };
    CGBufferEditNode(CObject* const (&refs)[REF_COUNT], std::uint32_t drawFlag, std::uint32_t word);
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void ReleaseNodeReferences(CEngine* engine) override;
    std::uint32_t GetWord() const { return m_word; }
    std::uint32_t GetDrawFlag() const { return m_drawFlag; }
    CObject* GetReference(E_REF ref) const { return m_refs[ref]; }

private:
    CObject* m_refs[REF_COUNT];
    std::uint32_t m_drawFlag;
    std::uint32_t m_word; // bits 8-9 "DrawType", bits 24-30 "ViewID"
};

class CGBufferEditTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CGBufferEditTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
