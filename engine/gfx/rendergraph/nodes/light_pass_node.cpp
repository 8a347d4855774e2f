// The "LightPass" node: its references, its checks, the light walk and the hand-over of the planned passes.
#include "engine/gfx/rendergraph/nodes/light_pass_node.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"
#include "engine/gfx/rendergraph/nodes/light_pass_plan.h"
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
    {kHash, "GBufferNSTextureObjectNameHash"},
    {kHash, "LightPassShaderObjectHash"},
    {kHash, "LightGroupID"},
    {kHash, "ShadowmapTextureObjectNameHash"},
    {0x5000008u, "ParallelStencilLightGroupMask"},
    {kHash, "GBufferRSTextureObjectNameHash"},
    {kHash, "GBufferTNTextureObjectNameHash"},
    {0x5000002u, "TPlanarShadowmapTextureObjectNameHash"},
    {0x5000002u, "TCubicShadowmapTextureObjectNameHash"},
    {0x5000002u, "TPlanarShadowmapZSurfaceObjectNameHash"},
    {0x5000002u, "TCubicShadowmapZSurfaceObjectNameHash"},
    {kByte, "IsNotDrawParallelLight0"},
    {0x1000008u, "IsNotDrawParallelSubLight"},
    {kHash, "GBufferABTextureObjectNameHash"},
    {0x5000020u, "TCubicShadowmapArrayTextureObjectNameHash"},
    {0x5000020u, "TPlanarShadowmapArrayTextureObjectNameHash"},
    {kHash, "ESMShaderObjectHash"},
    {0x5000020u, "TCubicExponentialShadowmapArrayTextureObjectNameHash"},
    {0x5000020u, "TPlanarExponentialShadowmapArrayTextureObjectNameHash"},
    {kByte, "IsDrawLocalLightArrayShadowmapOnly"},
    {kByte, "SeparateAlphaTestOnDrawLocalLightShadowmap"},
};
constexpr std::uint32_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);
constexpr std::uint32_t kSizes[kPropertyCount] = {4, 1, 4, 4, 4, 4,   4,   32, 4,   4,   8, 8,
                                                  8, 8, 1, 8, 4, 128, 128, 4,  128, 128, 1, 1};

using R = CLightPassNode::E_REF;
constexpr R kPrepareOrder[] = {R::D1, R::NS, R::RS, R::TN, R::AB, R::SHADER, R::SHADOW_MAP, R::ESM_SHADER};

} // namespace

CLightPassNode::CLightPassNode(CObject* const (&refs)[REF_COUNT], std::uint32_t flags,
                               const std::uint32_t (&stencil)[8])
    : m_flags(flags) {
    std::memcpy(m_refs, refs, sizeof m_refs);
    std::memcpy(m_stencil, stencil, sizeof m_stencil);
}

ResultWord CLightPassNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    for (R ref : kPrepareOrder) {
        if (!PrepareNodeObjects(engine, &m_refs[ref], 1)) {
            return MakeResult(false);
        }
    }
    return MakeResult(true);
}

bool CLightPassNode::PrepareWork(CEngine* engine, CRenderGraphFrameContext* context,
                                 S_LIGHT_PASS_WORK* work) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    IRenderGraphView* view = ResolveNodeView(renderer, context, m_flags & (0x7Fu << 24));
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    if (view == nullptr || access == nullptr) {
        return false;
    }
    const float scale = GetCameraResolutionScale(view);
    *work = S_LIGHT_PASS_WORK{};
    work->context = context;
    work->engine = engine;
    work->viewSlot = GetViewSlot(renderer, m_flags & (0x7Fu << 24));
    work->flags = m_flags;
    work->stencil = m_stencil;
    const R targets[5] = {R::D1, R::NS, R::RS, R::TN, R::AB};
    for (std::uint32_t i = 0; i < 5; ++i) {
        CObject* object = m_refs[targets[i]];
        work->gbuffer[i] =
            object != nullptr ? access->GetSurface(engine, renderer, object, 0, scale) : nullptr;
    }
    work->shader = m_refs[R::SHADER] != nullptr ? access->GetShader(m_refs[R::SHADER]) : nullptr;
    work->shadowMap = m_refs[R::SHADOW_MAP] != nullptr
                          ? access->GetTexture(engine, m_refs[R::SHADOW_MAP], 0, context)
                          : nullptr;
    // The view setting's flag word switches the casters (both on without one) and its group byte replaces
    // the node's light group.
    const IRenderViewSettings* settings = context->ViewSettings;
    const std::uint32_t settingFlags = settings != nullptr ? settings->GetFlagWord(TypeHash("Flag")) : ~0u;
    work->ownCasters = (settingFlags >> 11 & 1u) != 0;
    work->furtherCasters = (settingFlags >> 12 & 1u) != 0;
    const std::uint32_t groupOverride =
        settings != nullptr ? settings->GetFlagWord(TypeHash("LightGroupID")) : 0u;
    work->exclusionMask =
        ClusteredExclusionMask(static_cast<std::uint8_t>(m_flags), static_cast<std::uint8_t>(groupOverride));
    return true;
}

bool CLightPassNode::ExecuteShadowOnly(CEngine* engine, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    S_LIGHT_PASS_WORK work;
    if (renderer == nullptr || !PrepareWork(engine, context, &work)) {
        return false;
    }
    return renderer->RunLightPassShadowOnly(work);
}

bool CLightPassNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr) {
        return false;
    }
    if ((renderer->ModeWord & 3u) == 1) {
        return ExecuteShadowOnly(engine, context);
    }
    S_LIGHT_PASS_WORK work;
    if (!PrepareWork(engine, context, &work) || work.gbuffer[0] == nullptr || work.gbuffer[1] == nullptr ||
        work.shader == nullptr) {
        return false;
    }
    IRenderGraphView* view = context->GetView(work.viewSlot);
    const std::int32_t countWord = view->LoadRegisteredLightCountWord();
    const std::uint32_t capacity = view->GetRegisteredLightCapacity();
    const std::uint32_t count =
        countWord >= 0
            ? std::min(capacity, static_cast<std::uint32_t>(countWord))
            : std::min(capacity, static_cast<std::uint32_t>(~static_cast<std::uint32_t>(countWord)));
    // The group records of group repetitions: every light's group mask, in list order.
    std::vector<std::uint32_t> masks(count, 0);
    std::vector<std::uint32_t> kinds(count, 0);
    std::vector<std::array<std::array<float, 3>, 4>> colours(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        float c[4][3] = {};
        if (view->GetLightEntry(i, &kinds[i], &masks[i], c)) {
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 3; ++j) {
                    colours[i][k][j] = c[k][j];
                }
            }
        } else {
            kinds[i] = 0;
        }
    }
    const IRenderViewSettings* settings = context->ViewSettings;
    const bool settingsGroup =
        settings != nullptr && (settings->GetFlagWord(TypeHash("LightGroupID")) & 0xFFu) != 0;
    std::vector<S_LIGHT_PASS_LIGHT> lights;
    std::vector<S_LIGHT_PASS> passes;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (kinds[i] < 1 || kinds[i] > 3 || (masks[i] & work.exclusionMask) != 0) {
            continue;
        }
        S_LIGHT_PASS_INPUT in{};
        in.kind = kinds[i];
        in.flags = m_flags;
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 3; ++j) {
                in.colours[k][j] = colours[i][k][j];
            }
        }
        in.stencilMasks = m_stencil;
        in.settingsGroup = settingsGroup;
        in.viewGroupMask = view->GetLightMask();
        in.lightMasks = masks.data();
        in.lightCount = count;
        const std::vector<S_LIGHT_PASS> planned = PlanLightPasses(in);
        if (kinds[i] == 1 && (m_flags & (1u << 17)) != 0) {
            continue; // array shadows only: no parallel light
        }
        lights.push_back({i, kinds[i], static_cast<std::uint32_t>(passes.size()),
                          static_cast<std::uint32_t>(planned.size())});
        passes.insert(passes.end(), planned.begin(), planned.end());
    }
    work.lights = lights.data();
    work.lightCount = static_cast<std::uint32_t>(lights.size());
    work.passes = passes.data();
    return renderer->RunLightPassLights(work);
}

void CLightPassNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& ref : m_refs) {
        ReleaseNodeObject(engine, ref);
        ref = nullptr;
    }
}

CLightPassTypeInfo::CLightPassTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_LIGHTPASS), kProperties, kPropertyCount) {}

CRenderGraphNode* CLightPassTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t total = 0;
    std::uint32_t offsets[kPropertyCount];
    for (std::uint32_t i = 0; i < kPropertyCount; ++i) {
        offsets[i] = total;
        total += (kSizes[i] + 3u) & ~3u;
    }
    std::vector<std::uint8_t> block(total, 0);
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t one = 1; // the stencil values start as eight 1s
        std::memcpy(block.data() + offsets[7] + 4 * i, &one, 4);
    }
    void* destinations[kPropertyCount];
    for (std::uint32_t i = 0; i < kPropertyCount; ++i) {
        destinations[i] = block.data() + offsets[i];
    }
    ReadParameters(destinations, kSizes, kPropertyCount, list);
    auto word = [&](std::uint32_t property) {
        std::uint32_t value = 0;
        std::memcpy(&value, block.data() + offsets[property], 4);
        return value;
    };
    auto byte = [&](std::uint32_t property) { return block[offsets[property]]; };

    CObject* refs[CLightPassNode::REF_COUNT] = {};
    refs[R::VIEW] = ResolveNodeObject(engine, word(0));
    if (refs[R::VIEW] == nullptr) {
        return nullptr;
    }
    refs[R::D1] = ResolveNodeObject(engine, word(2));
    refs[R::NS] = ResolveNodeObject(engine, word(3));
    refs[R::SHADER] = ResolveNodeObject(engine, word(4));
    refs[R::SHADOW_MAP] = ResolveNodeObject(engine, word(6));
    refs[R::RS] = ResolveNodeObject(engine, word(8));
    refs[R::TN] = ResolveNodeObject(engine, word(9));
    refs[R::AB] = ResolveNodeObject(engine, word(16));
    refs[R::ESM_SHADER] = ResolveNodeObject(engine, word(19));
    std::uint8_t skipSub[8];
    std::memcpy(skipSub, block.data() + offsets[15], 8);
    std::uint32_t stencil[8];
    std::memcpy(stencil, block.data() + offsets[7], sizeof stencil);
    const std::uint32_t flags = PackLightPassFlags(word(5), byte(14), skipSub, byte(22), byte(23), byte(1));
    auto* node = AllocateNode<CLightPassNode>(engine, 0, refs, flags, stencil);
    if (node == nullptr) {
        for (CObject* ref : refs) {
            ReleaseNodeObject(engine, ref);
        }
    }
    return node;
}

} // namespace wexo::impl_qhgl
