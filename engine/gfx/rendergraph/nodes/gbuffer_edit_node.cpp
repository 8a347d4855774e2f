// The "GBufferEdit" node: its references, its checks and the hand-over of the chosen passes.
#include "engine/gfx/rendergraph/nodes/gbuffer_edit_node.h"

#include <cstring>

#include "engine/gfx/rendergraph/nodes/gbuffer_edit_plan.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_context.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kHash = 0x5000001u;
constexpr std::uint32_t kByte = 0x1000001u;
constexpr S_RENDER_NODE_PROPERTY kProperties[] = {
    {kHash, "ViewObjectNameHash"},
    {kByte, "ViewID"},
    {kHash, "GBufferD1TextureObjectNameHash"},
    {kHash, "GBufferABTextureObjectNameHash"},
    {kHash, "GBufferRSTextureObjectNameHash"},
    {kHash, "GBufferNSTextureObjectNameHash"},
    {kHash, "GBufferEditABTextureObjectNameHash"},
    {kHash, "GBufferEditRSTextureObjectNameHash"},
    {kHash, "GBufferEditNSTextureObjectNameHash"},
    {kHash, "GBufferEditDeferredDecalShaderObjectNameHash"},
    {kHash, "GBufferEditPB2DeferredDecalShaderObjectNameHash"},
    {kHash, "GBufferEditSnowCoverShaderObjectNameHash"},
    {kHash, "GBufferEditPB2SnowCoverShaderObjectNameHash"},
    {kHash, "GBufferEditEMTextureObjectNameHash"},
    {kHash, "DrawType"},
    {kHash, "RainDropObjectNameHash"},
    {kHash, "GBufferEMTextureObjectNameHash"},
    {kHash, "GBufferEditPB2ScreenMapShaderObjectNameHash"},
    {kHash, "ScreenMapObjectNameHash"},
    {kHash, "DrawFlag"},
};
constexpr std::uint32_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);

using R = CGBufferEditNode::E_REF;
// The reference each hash parameter fills (REF_COUNT for the plain values and "ViewID").
constexpr R kParameterRef[kPropertyCount] = {
    R::VIEW,
    R::REF_COUNT,
    R::D1,
    R::AB,
    R::RS,
    R::NS,
    R::EDIT_AB,
    R::EDIT_RS,
    R::EDIT_NS,
    R::DECAL_SHADER,
    R::PB2_DECAL_SHADER,
    R::SNOW_SHADER,
    R::PB2_SNOW_SHADER,
    R::EDIT_EM,
    R::REF_COUNT,
    R::RAIN_DROP,
    R::EM,
    R::PB2_SCREEN_MAP_SHADER,
    R::SCREEN_MAP,
    R::REF_COUNT,
};

// Build order of Prepare: the targets, the screen map, the rain drop, then the five shaders (the view is not
// tested).
constexpr R kPrepareOrder[] = {R::D1,
                               R::AB,
                               R::RS,
                               R::NS,
                               R::EM,
                               R::EDIT_AB,
                               R::EDIT_RS,
                               R::EDIT_NS,
                               R::EDIT_EM,
                               R::SCREEN_MAP,
                               R::RAIN_DROP,
                               R::DECAL_SHADER,
                               R::PB2_DECAL_SHADER,
                               R::SNOW_SHADER,
                               R::PB2_SNOW_SHADER,
                               R::PB2_SCREEN_MAP_SHADER};

float SecondOrFirst(const IRenderGraphView& view, std::uint32_t hash, bool second) {
    if (!second) {
        return view.GetCameraParameter(hash);
    }
    const std::uint32_t bits = view.GetCameraParameterElement(hash, 1);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

CGBufferEditNode::CGBufferEditNode(CObject* const (&refs)[REF_COUNT], std::uint32_t drawFlag,
                                   std::uint32_t word)
    : m_drawFlag(drawFlag), m_word(word) {
    std::memcpy(m_refs, refs, sizeof m_refs);
}

ResultWord CGBufferEditNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    for (R ref : kPrepareOrder) {
        if (!PrepareNodeObjects(engine, &m_refs[ref], 1)) {
            return MakeResult(false);
        }
    }
    return MakeResult(true);
}

bool CGBufferEditNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr || renderer->IsSkipping() ||
        context->ViewSettings == nullptr) {
        return false;
    }
    IRenderGraphView* view = ResolveNodeView(renderer, context, m_word);
    if (view == nullptr) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    if (access == nullptr) {
        return false;
    }
    const float scale = GetCameraResolutionScale(view);
    auto surface = [&](R ref) {
        return m_refs[ref] != nullptr ? access->GetSurface(engine, renderer, m_refs[ref], 0, scale) : nullptr;
    };
    auto shader = [&](R ref) { return m_refs[ref] != nullptr ? access->GetShader(m_refs[ref]) : nullptr; };

    const std::uint32_t mode = renderer->ModeWord & 3u;
    S_GBUFFER_EDIT_WORK work{};
    work.context = context;
    work.engine = engine;
    work.viewSlot = slot;
    work.rendererMode = mode;
    work.drawType = (m_word >> 8) & 3u;
    work.drawFlag = m_drawFlag;
    work.d1 = surface(R::D1);
    work.ab = surface(R::AB);
    work.rs = surface(R::RS);
    work.ns = surface(R::NS);
    work.em = surface(R::EM);
    work.editAb = surface(R::EDIT_AB);
    work.editRs = surface(R::EDIT_RS);
    work.editNs = surface(R::EDIT_NS);
    work.editEm = surface(R::EDIT_EM);
    work.decalShader = shader(mode == 1 ? R::PB2_DECAL_SHADER : R::DECAL_SHADER);
    work.snowShader = shader(mode == 1 ? R::PB2_SNOW_SHADER : R::SNOW_SHADER);
    work.screenMapShader = mode == 1 ? shader(R::PB2_SCREEN_MAP_SHADER) : nullptr;
    work.rainDrop = m_refs[R::RAIN_DROP];
    work.screenMapObject = m_refs[R::SCREEN_MAP];
    if (work.d1 == nullptr || work.ab == nullptr || work.rs == nullptr || work.ns == nullptr ||
        work.editAb == nullptr || work.editRs == nullptr || work.editNs == nullptr ||
        work.editEm == nullptr ||
        (work.decalShader == nullptr && work.snowShader == nullptr && work.screenMapShader == nullptr)) {
        return false;
    }

    S_GBUFFER_EDIT_INPUT in{};
    in.drawType = work.drawType;
    in.drawFlag = m_drawFlag;
    in.decalShader = work.decalShader != nullptr;
    in.snowShader = work.snowShader != nullptr;
    in.screenMapShader = work.screenMapShader != nullptr;
    in.screenMapTexture = work.screenMapObject != nullptr &&
                          access->GetScreenMapState(work.screenMapObject, &in.screenMapEnabled);
    in.snowAmount = SecondOrFirst(*view, TypeHash("SnowRateScale"), mode == 1);
    in.snowBlurSamples =
        static_cast<std::int32_t>(view->GetCameraParameter(TypeHash("SnowNormalBlurSamplingNum")));
    const S_GBUFFER_EDIT_PASSES passes = SelectGBufferEditPasses(in, &renderer->WorkFlags);
    if (!passes.Any()) {
        return false;
    }
    work.decal = passes.decal;
    work.snow = passes.snow;
    work.screenMap = passes.screenMap;
    work.secondDecalSet = passes.secondDecalSet;
    return renderer->RunGBufferEditPasses(work);
}

void CGBufferEditNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& ref : m_refs) {
        ReleaseNodeObject(engine, ref);
        ref = nullptr;
    }
}

CGBufferEditTypeInfo::CGBufferEditTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_GBUFFEREDIT), kProperties, kPropertyCount) {}

CRenderGraphNode* CGBufferEditTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t values[kPropertyCount] = {};
    std::uint8_t viewId = 0;
    void* destinations[kPropertyCount];
    std::uint32_t sizes[kPropertyCount];
    for (std::uint32_t i = 0; i < kPropertyCount; ++i) {
        destinations[i] = i == 1 ? static_cast<void*>(&viewId) : static_cast<void*>(&values[i]);
        sizes[i] = i == 1 ? 1u : 4u;
    }
    ReadParameters(destinations, sizes, kPropertyCount, list);
    CObject* refs[CGBufferEditNode::REF_COUNT] = {};
    refs[R::VIEW] = ResolveNodeObject(engine, values[0]);
    if (refs[R::VIEW] == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 1; i < kPropertyCount; ++i) {
        if (kParameterRef[i] != R::REF_COUNT) {
            refs[kParameterRef[i]] = ResolveNodeObject(engine, values[i]);
        }
    }
    auto* node = AllocateNode<CGBufferEditNode>(engine, 0, refs, values[19],
                                                PackViewWord(viewId, false, (values[14] & 3u) << 8));
    if (node == nullptr) {
        for (CObject* ref : refs) {
            ReleaseNodeObject(engine, ref);
        }
    }
    return node;
}

} // namespace wexo::impl_qhgl
