// Nodes of the kinds whose passes are not in this build.
#include "engine/gfx/rendergraph/nodes/inert_node_kinds.h"

namespace wexo::impl_qhgl {

CRenderGraphNode* CInertRenderNodeTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CInertRenderNode>(engine, 0);
}

} // namespace wexo::impl_qhgl
