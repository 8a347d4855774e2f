// The 2D bracket nodes.
#include "engine/gfx/rendergraph/nodes/two_d_nodes.h"

#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

bool CBegin2DNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphContext*) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer != nullptr && !renderer->IsSkipping()) {
        renderer->ApplyRasterStateWord(kBegin2DRasterStateWord);
        renderer->Begin2D();
    }
    return false;
}

bool CEnd2DNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphContext*) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer != nullptr && !renderer->IsSkipping()) {
        renderer->End2D();
    }
    return false;
}

CRenderGraphNode* CBegin2DTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CBegin2DNode>(engine, 0);
}

CRenderGraphNode* CEnd2DTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CEnd2DNode>(engine, 0);
}

} // namespace wexo::impl_qhgl
