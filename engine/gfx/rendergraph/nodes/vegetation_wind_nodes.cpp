// The vegetation wind nodes: their objects, their checks and the hand-over to the wind passes.
#include "engine/gfx/rendergraph/nodes/vegetation_wind_nodes.h"

#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

ResultWord CVegetationWindNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_shader, 1));
}

bool CVegetationWindNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    // Neither kind tests the skip bit: the fields move on inside skipped regions too.
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr) {
        return false;
    }
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    qhgl::CShader* shader = access != nullptr && m_shader != nullptr ? access->GetShader(m_shader) : nullptr;
    const IRenderGraphView* view = ResolveNodeView(renderer, context, m_word);
    if (view == nullptr || context->ViewSettings == nullptr || shader == nullptr) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    if (m_kind == E_VEGETATION_WIND::GRASS) {
        renderer->RunGrassVertexDisplacementPass(context, slot, shader);
    } else {
        renderer->RunTree2WindPass(context, slot, shader);
    }
    return true;
}

void CVegetationWindNode::OnDeviceReset(CEngine* engine) {
    if (CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine)) {
        if (m_kind == E_VEGETATION_WIND::GRASS) {
            renderer->ReleaseGrassDisplacementBuffers();
        } else {
            renderer->ReleaseTreeWindBuffers();
        }
    }
}

void CVegetationWindNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_view);
    ReleaseNodeObject(engine, m_shader);
    m_view = nullptr;
    m_shader = nullptr;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kGrassProperties[] = {
    {0x5000001u, "ViewObjectNameHash"},
    {0x1000001u, "ViewID"},
    {0x5000001u, "GrassVertexDisplacementShaderObjectNameHash"},
};
constexpr S_RENDER_NODE_PROPERTY kTreeProperties[] = {
    {0x5000001u, "ViewObjectNameHash"},
    {0x1000001u, "ViewID"},
    {0x5000001u, "Tree2WindShaderObjectNameHash"},
};
} // namespace

template <E_VEGETATION_WIND Kind>
CVegetationWindTypeInfo<Kind>::CVegetationWindTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(Kind == E_VEGETATION_WIND::GRASS
                                                     ? E_RENDER_NODE_GRASSVERTEXDISPLACEMENT
                                                     : E_RENDER_NODE_TREE2WIND),
                               Kind == E_VEGETATION_WIND::GRASS ? kGrassProperties : kTreeProperties, 3) {}

template <E_VEGETATION_WIND Kind>
CRenderGraphNode* CVegetationWindTypeInfo<Kind>::CreateRenderNode(CEngine* engine,
                                                                  const CParameterList* list) {
    std::uint32_t viewHash = 0;
    std::uint8_t viewId = 0;
    std::uint32_t shaderHash = 0;
    void* destinations[] = {&viewHash, &viewId, &shaderHash};
    const std::uint32_t sizes[] = {4, 1, 4};
    ReadParameters(destinations, sizes, 3, list);
    CObject* view = ResolveNodeObject(engine, viewHash);
    if (view == nullptr) {
        return nullptr;
    }
    CObject* shader = ResolveNodeObject(engine, shaderHash);
    auto* node = AllocateNode<CVegetationWindNode>(engine, 0, Kind, view, shader, PackViewWord(viewId, true));
    if (node == nullptr) {
        ReleaseNodeObject(engine, view);
        ReleaseNodeObject(engine, shader);
    }
    return node;
}

template class CVegetationWindTypeInfo<E_VEGETATION_WIND::GRASS>;
template class CVegetationWindTypeInfo<E_VEGETATION_WIND::TREE>;

} // namespace wexo::impl_qhgl
