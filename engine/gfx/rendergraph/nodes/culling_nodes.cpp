// The light, decal and local ambient-specular map culling nodes.
#include "engine/gfx/rendergraph/nodes/culling_nodes.h"

#include <algorithm>

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kU8 = MakePropertyTypeCode(E_PROPERTY_U8, 1);
constexpr std::uint32_t kU32 = MakePropertyTypeCode(E_PROPERTY_U32, 1);

constexpr S_RENDER_NODE_PROPERTY kClusterLightProperties[] = {
    {kU32, "ViewObjectNameHash"},
    {kU8, "ViewID"},
    {kU32, "OpaqueDepthTextureObjectNameHash"},
    {kU32, "NormalTextureObjectNameHash"},
    {kU32, "ClusterLightCullingShaderObjectNameHash"},
};
constexpr S_RENDER_NODE_PROPERTY kTileLightProperties[] = {
    {kU32, "ViewObjectNameHash"},
    {kU32, "OpaqueDepthTextureObjectNameHash"},
    {kU32, "AlphaDepthTextureObjectNameHash"},
    {kU8, "ViewID"},
    {kU32, "NormalTextureObjectNameHash"},
};
constexpr S_RENDER_NODE_PROPERTY kDecalProperties[] = {
    {kU32, "ViewObjectNameHash"},
    {kU8, "ViewID"},
    {kU32, "OpaqueDepthTextureObjectNameHash"},
    {kU32, "NormalTextureObjectNameHash"},
    {kU32, "ClusterBoxCullingShaderObjectNameHash"},
    {kU32, "RainDropObjectNameHash"},
    {kU32, "CullingTargetType"},
};
constexpr S_RENDER_NODE_PROPERTY kLasmapProperties[] = {
    {kU32, "ViewObjectNameHash"},
    {kU8, "ViewID"},
    {kU32, "OpaqueDepthTextureObjectNameHash"},
    {kU32, "NormalTextureObjectNameHash"},
    {kU32, "ClusterBoxCullingShaderObjectNameHash"},
};

struct S_KIND_TABLE {
    E_RENDER_NODE_KIND kind;
    const S_RENDER_NODE_PROPERTY* properties;
    std::uint32_t count;
    // For each property, the object slot it names (E_COUNT: not an object; the view id and target type).
    CCullingNode::E_OBJECT slots[7];
};

constexpr CCullingNode::E_OBJECT kNone = CCullingNode::E_COUNT;
constexpr S_KIND_TABLE kKinds[] = {
    {E_RENDER_NODE_CLUSTERLIGHTCULLING,
     kClusterLightProperties,
     5,
     {CCullingNode::E_VIEW, kNone, CCullingNode::E_OPAQUE_DEPTH, CCullingNode::E_NORMALS,
      CCullingNode::E_SHADER}},
    {E_RENDER_NODE_TILELIGHTCULLING,
     kTileLightProperties,
     5,
     {CCullingNode::E_VIEW, CCullingNode::E_OPAQUE_DEPTH, CCullingNode::E_ALPHA_DEPTH, kNone,
      CCullingNode::E_NORMALS}},
    {E_RENDER_NODE_CLUSTERDECALCULLING,
     kDecalProperties,
     7,
     {CCullingNode::E_VIEW, kNone, CCullingNode::E_OPAQUE_DEPTH, CCullingNode::E_NORMALS,
      CCullingNode::E_SHADER, CCullingNode::E_RAIN_DROP, kNone}},
    {E_RENDER_NODE_CLUSTERLASMAPCULLING,
     kLasmapProperties,
     5,
     {CCullingNode::E_VIEW, kNone, CCullingNode::E_OPAQUE_DEPTH, CCullingNode::E_NORMALS,
      CCullingNode::E_SHADER}},
};

} // namespace

CCullingNode::CCullingNode(S_CULLING_WORK::E_KIND kind, CObject* const (&objects)[E_COUNT],
                           std::uint32_t word)
    : m_kind(kind), m_word(word) {
    std::copy(objects, objects + E_COUNT, m_objects);
}

ResultWord CCullingNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    // The textures and the shader (and the rain-drop object), in order; the view is the view objects' own.
    return MakeResult(PrepareNodeObjects(engine, m_objects + E_OPAQUE_DEPTH, E_COUNT - E_OPAQUE_DEPTH));
}

bool CCullingNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    if (context->GetView(slot) == nullptr) {
        return false;
    }
    const std::uint32_t targetType = (m_word >> 8) & 3u;
    if (m_kind == S_CULLING_WORK::E_CLUSTER_DECALS && (renderer->IsSkipping() || targetType > 1)) {
        return false;
    }
    if (m_kind != S_CULLING_WORK::E_CLUSTER_LIGHTS && context->ViewSettings == nullptr) {
        return false; // these kinds need the frame's view settings
    }
    if (m_kind == S_CULLING_WORK::E_TILE_LIGHTS &&
        (m_objects[E_OPAQUE_DEPTH] == nullptr || m_objects[E_ALPHA_DEPTH] == nullptr)) {
        return false;
    }
    bool secondSet = false;
    S_CULLING_WORK work{m_kind,
                        context,
                        engine,
                        slot,
                        renderer->RenderWidth,
                        renderer->RenderHeight,
                        m_objects[E_OPAQUE_DEPTH],
                        m_objects[E_ALPHA_DEPTH],
                        m_objects[E_NORMALS],
                        m_objects[E_SHADER],
                        targetType == 0 ? m_objects[E_RAIN_DROP] : nullptr,
                        targetType,
                        m_buffers,
                        m_lightCounts,
                        &secondSet};
    const bool ran = renderer->RunLightDecalCulling(work);
    if (m_kind == S_CULLING_WORK::E_CLUSTER_DECALS && ran) {
        renderer->WorkFlags |=
            (targetType == 0 ? kWorkFlagDecals : kWorkFlagDecals2) | (secondSet ? kWorkFlagSecondDecals : 0u);
    }
    // The tile and map kinds report their run whatever the work found; the others the work's answer.
    return m_kind == S_CULLING_WORK::E_TILE_LIGHTS || m_kind == S_CULLING_WORK::E_CLUSTER_LASMAPS ? true
                                                                                                  : ran;
}

void CCullingNode::OnDeviceReset(CEngine*) {
    if (m_kind == S_CULLING_WORK::E_CLUSTER_LIGHTS) {
        // The buffers are the device's; the work makes them again on its next run.
        m_buffers[0] = nullptr;
        m_buffers[1] = nullptr;
    }
}

void CCullingNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& object : m_objects) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

CCullingTypeInfo::CCullingTypeInfo(S_CULLING_WORK::E_KIND kind)
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(kKinds[kind].kind), kKinds[kind].properties,
                               kKinds[kind].count),
      m_cullingKind(kind) {}

CRenderGraphNode* CCullingTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    const S_KIND_TABLE& table = kKinds[m_cullingKind];
    std::uint32_t values[7] = {};
    std::uint8_t viewId = 0;
    void* destinations[7] = {};
    std::uint32_t sizes[7] = {};
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const bool isViewId = table.properties[i].typeCode == kU8;
        destinations[i] = isViewId ? static_cast<void*>(&viewId) : &values[i];
        sizes[i] = isViewId ? 1u : 4u;
    }
    ReadParameters(destinations, sizes, table.count, list);
    CObject* objects[CCullingNode::E_COUNT] = {};
    std::uint32_t targetType = 0;
    for (std::uint32_t i = 0; i < table.count; ++i) {
        if (table.slots[i] != kNone) {
            objects[table.slots[i]] = ResolveNodeObject(engine, values[i]);
        } else if (table.properties[i].typeCode == kU32) {
            targetType = values[i] & 3u;
        }
    }
    CCullingNode* node = nullptr;
    if (objects[CCullingNode::E_VIEW] != nullptr) {
        node = AllocateNode<CCullingNode>(engine, 0, m_cullingKind, objects,
                                          PackViewWord(viewId, true, targetType << 8));
    }
    if (node == nullptr) {
        for (CObject* object : objects) {
            ReleaseNodeObject(engine, object);
        }
    }
    return node;
}

} // namespace wexo::impl_qhgl
