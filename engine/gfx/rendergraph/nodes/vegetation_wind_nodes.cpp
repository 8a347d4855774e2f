// The vegetation wind nodes: their objects, their checks and the hand-over to the wind passes.
#include "engine/gfx/rendergraph/nodes/vegetation_wind_nodes.h"

#include "engine/gfx/rendergraph/pass_helpers.h"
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

// --- SnowDeform
// ---------------------------------------------------------------------------------------------

ResultWord CSnowDeformNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_shader, 1));
}

bool CSnowDeformNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || ResolveNodeView(renderer, context, m_word & (7u << 24)) == nullptr) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word & (7u << 24));
    if (!IsTerrainDeformActive(context, slot)) {
        return false;
    }
    // The depth texture is looked up once; one that is still building is looked at again next frame.
    if ((m_word & kDepthLookedUp) == 0 && m_depthHash != 0) {
        if (m_depth == nullptr) {
            m_depth = ResolveNodeObject(engine, m_depthHash);
        }
        if (m_depth == nullptr) {
            m_word |= kDepthLookedUp | kDepthMissing;
        } else if (PrepareNodeObjects(engine, &m_depth, 1)) {
            m_word |= kDepthLookedUp;
        }
    }
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    qhgl::CShader* shader = access != nullptr && m_shader != nullptr ? access->GetShader(m_shader) : nullptr;
    const qhgl::S_TEXTURE* depth = access != nullptr && m_depth != nullptr
                                       ? access->GetTexture(engine, m_depth, frameNumber, context)
                                       : nullptr;
    if (context->ViewSettings == nullptr || shader == nullptr) {
        return false;
    }
    renderer->RunSnowDeformPass(context, slot, shader, depth);
    return true;
}

void CSnowDeformNode::OnDeviceReset(CEngine* engine) {
    ReleaseNodeObject(engine, m_depth);
    m_depth = nullptr;
    m_word &= ~(kDepthLookedUp | kDepthMissing);
    if (CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine)) {
        renderer->ReleaseSnowDeformBuffers();
    }
}

void CSnowDeformNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_depth);
    ReleaseNodeObject(engine, m_view);
    ReleaseNodeObject(engine, m_shader);
    m_depth = m_view = m_shader = nullptr;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kSnowDeformProperties[] = {
    {0x5000001u, "ViewObjectNameHash"},
    {0x1000001u, "ViewID"},
    {0x5000001u, "SnowDeformShaderObjectNameHash"},
    {0x5000001u, "DepthTextureObjectNameHash"},
};
} // namespace

CSnowDeformTypeInfo::CSnowDeformTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_SNOWDEFORM), kSnowDeformProperties, 4) {}

CRenderGraphNode* CSnowDeformTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t viewHash = 0;
    std::uint8_t viewId = 0;
    std::uint32_t shaderHash = 0;
    std::uint32_t depthHash = 0;
    void* destinations[] = {&viewHash, &viewId, &shaderHash, &depthHash};
    const std::uint32_t sizes[] = {4, 1, 4, 4};
    ReadParameters(destinations, sizes, 4, list);
    CObject* view = ResolveNodeObject(engine, viewHash);
    if (view == nullptr) {
        return nullptr;
    }
    CObject* shader = ResolveNodeObject(engine, shaderHash);
    auto* node =
        AllocateNode<CSnowDeformNode>(engine, 0, view, shader, depthHash, PackViewWord(viewId, true));
    if (node == nullptr) {
        ReleaseNodeObject(engine, view);
        ReleaseNodeObject(engine, shader);
    }
    return node;
}

template class CVegetationWindTypeInfo<E_VEGETATION_WIND::GRASS>;
template class CVegetationWindTypeInfo<E_VEGETATION_WIND::TREE>;

} // namespace wexo::impl_qhgl
