// Lookup in the render-node kind table.
#include "engine/gfx/rendergraph/render_node_kinds.h"

namespace wexo::impl_qhgl {

const S_RENDER_NODE_KIND* FindRenderNodeKind(std::uint32_t typeHash) {
    for (const S_RENDER_NODE_KIND& kind : kRenderNodeKinds) {
        if (kind.typeHash == typeHash) {
            return &kind;
        }
    }
    return nullptr;
}

} // namespace wexo::impl_qhgl
