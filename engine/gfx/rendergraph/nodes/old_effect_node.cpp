// The "OldEffect" node: the scene colour choice and clear, the inputs of the effect drawers, the sky dome of
// the first draw timing and the effect reduction levels.
#include "engine/gfx/rendergraph/nodes/old_effect_node.h"

#include <algorithm>

#include "engine/framework/engine.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"
#include "engine/gfx/rendergraph/nodes/view_node.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kTranslucentHashes[2] = {0x45A0F6C7u, 0x93637E41u};
constexpr std::uint32_t kCompanionHash = 0x18C86C69u;
constexpr std::uint32_t kReductionHashes[2] = {0x0EBA1D12u, 0xF7C57A53u};
constexpr std::uint32_t kFixedObjectHash = 0xF8097008u;
constexpr std::uint32_t kSharedTiming = 3;
constexpr std::uint32_t kTranslucencyWorkBit = 1u << 10;
constexpr std::uint32_t kClearTemporalTargets = 1u << 3;
constexpr std::uint64_t kDepthWordBase = 0x7000700000000003ull; // test and writes on, stencil off

} // namespace

bool IsHighRangePixelFormat(std::int32_t format) {
    switch (format) {
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 14:
    case 31:
    case 32:
    case 76:
    case 77:
    case 78:
    case 79:
    case 94:
    case 101:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
    case 118:
    case 119:
    case 120:
        return true;
    default:
        return false;
    }
}

float EffectReductionFactor(float scale) {
    return std::clamp(scale * 2.0f, 0.1f, 1.0f);
}

std::int32_t EffectRenderStateIndex(std::uint32_t offset, std::uint32_t drawTiming, bool hasSettings,
                                    std::int32_t toneCurve, std::uint32_t visibilityFlag) {
    std::int32_t index = static_cast<std::int32_t>(offset & 0xFu);
    if (drawTiming == 0 && hasSettings) {
        index += (visibilityFlag >> 23 & 1u) != 0 ? std::clamp(toneCurve, 0, 3) : toneCurve;
    }
    return index;
}

COldEffectNode::COldEffectNode(CObject* const (&objects)[E_OBJECT_COUNT], const S_HASHES& hashes,
                               std::uint32_t drawTiming, std::uint32_t word)
    : m_hashes(hashes), m_drawTiming(drawTiming), m_word(word) {
    std::copy(std::begin(objects), std::end(objects), m_objects);
}

ResultWord COldEffectNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    CObject* const inputs[] = {m_objects[E_DEPTH], m_objects[E_SHADOW_MAP], m_objects[E_NORMAL]};
    return MakeResult(PrepareNodeObjects(engine, inputs, 3));
}

CObject* COldEffectNode::Cached(CEngine* engine, E_OBJECT index, std::uint32_t nameHash, bool* found) {
    if (m_objects[index] == nullptr && nameHash != 0) {
        // A texture that fails its build is dropped and looked for again next frame.
        m_objects[index] = AcquireBuiltObject(engine, nameHash);
        if (found != nullptr) {
            *found = m_objects[index] != nullptr;
        }
    }
    return m_objects[index];
}

bool COldEffectNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    const IRenderGraphView* view = ResolveNodeView(renderer, context, m_word & (0x7Fu << 24));
    if (renderer == nullptr || view == nullptr || renderer->GetDevice() == nullptr) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const std::uint32_t slot = GetViewSlot(renderer, m_word & (0x7Fu << 24));
    const std::uint64_t comparison = renderer->IsReversedDepth() ? 6u : 3u;
    renderer->ApplyDepthStencilState(kDepthWordBase | comparison << 3);

    S_OLD_EFFECT_WORK work{};
    work.context = context;
    work.engine = engine;
    work.viewSlot = slot;
    work.drawTiming = m_drawTiming;
    work.renderingType = m_word >> 4 & 0xFFu;
    const float scale = context->GetViewResolutionScale(0);
    const auto surface = [&](CObject* object, float at) -> qhgl::CRenderTarget* {
        return access != nullptr && object != nullptr && object->m_instance != nullptr
                   ? access->GetSurface(engine, renderer, object, 0, at)
                   : nullptr;
    };
    const auto texture = [&](CObject* object) -> const qhgl::S_TEXTURE* {
        return access != nullptr && object != nullptr
                   ? access->GetTexture(engine, object, frameNumber, context)
                   : nullptr;
    };

    // Scene colour by the pixel format of colour target 0; a texture found this frame starts cleared.
    if (const qhgl::CRenderTarget* target = device->GetCurrentRenderTarget(0)) {
        const std::uint32_t choice = target->m_format == 107                    ? 2u
                                     : IsHighRangePixelFormat(target->m_format) ? 1u
                                                                                : 0u;
        bool found = false;
        CObject* scene =
            Cached(engine, static_cast<E_OBJECT>(E_SCENE_PLAIN + choice), m_hashes.scene[choice], &found);
        work.sceneTarget = surface(scene, scale);
        if (work.sceneTarget != nullptr && (found || (renderer->FrameFlags & kClearTemporalTargets) != 0)) {
            if (device->PushRenderTargets(&work.sceneTarget, 1, false, 15, 0)) {
                device->PopRenderTargets(0);
            }
        }
    }
    work.depthTarget = surface(m_objects[E_DEPTH], scale);
    work.normalTarget = surface(m_objects[E_NORMAL], scale);
    work.shadowMap = texture(m_objects[E_SHADOW_MAP]);
    const std::int32_t subClass = SubShadowmapSizeClass(
        static_cast<std::int32_t>(view->GetCameraParameter(TypeHash("SubShadowmapResolution"))));
    if (subClass >= 0) {
        const auto c = static_cast<std::uint32_t>(subClass);
        work.subShadowMap =
            texture(Cached(engine, static_cast<E_OBJECT>(E_SUB_SHADOW + c), m_hashes.subShadow[c]));
    }

    qhgl::CRenderTarget* viewport = ApplyViewViewport(renderer, context, slot);
    const IRenderViewSettings* settings = context->ViewSettings;
    if ((renderer->WorkFlags & kTranslucencyWorkBit) != 0) {
        const std::int32_t index = TranslucentSpecularIndex(
            static_cast<std::int32_t>(view->GetCameraParameter(TypeHash("ThinSurfaceBSDFResolution"))),
            settings != nullptr,
            settings != nullptr
                ? static_cast<std::int32_t>(settings->GetFlagWord(TypeHash("ThinSurfaceBSDFResolution")))
                : 0);
        const std::uint32_t choice = index == 1 ? 1u : 0u;
        work.translucentSpecular = texture(
            Cached(engine, static_cast<E_OBJECT>(E_TRANSLUCENT_0 + choice), kTranslucentHashes[choice]));
        work.companion = texture(Cached(engine, E_COMPANION, kCompanionHash));
    }
    work.renderStateIndex = EffectRenderStateIndex(
        m_word & 0xFu, m_drawTiming, settings != nullptr,
        settings != nullptr ? static_cast<std::int32_t>(settings->GetFlagWord(TypeHash("SceneToneCurve")))
                            : 0,
        settings != nullptr ? settings->GetFlagWord(TypeHash("VisiblityFlag")) : 0u);

    std::uint32_t drawn = 0;
    if (work.renderingType != 0) {
        drawn = renderer->DrawTypedEffects(work);
    } else {
        if (m_drawTiming == 0 && (renderer->ModeWord & 3u) == 1u &&
            renderer->ViewShowsSkyDome(context, slot)) {
            drawn += renderer->DrawSkyDome(work);
        }
        if (m_drawTiming >= kSharedTiming) {
            renderer->SetupScreenParameters(work, m_screenParameters);
        }
        drawn += renderer->DrawEffectDrawLists(work);

        // The reduced-resolution levels of this timing.
        S_EFFECT_REDUCTION_LEVEL levels[3] = {};
        bool present[3] = {};
        for (std::uint32_t level = 0; level < 3; ++level) {
            present[level] = renderer->GetEffectReductionLevel(work, level + 1, &levels[level]);
        }
        CObject* reduction[2] = {Cached(engine, E_REDUCTION, kReductionHashes[0]),
                                 Cached(engine, static_cast<E_OBJECT>(E_REDUCTION + 1), kReductionHashes[1])};
        if (device->GetCurrentRenderTarget(0) != nullptr && (present[0] || present[1] || present[2]) &&
            reduction[0] != nullptr && reduction[1] != nullptr) {
            renderer->BeginDeviceProfileEvent("EffReduction");
            const float viewScale = GetCameraResolutionScale(view);
            qhgl::CRenderTarget* const targets[2] = {surface(reduction[0], viewScale),
                                                     surface(reduction[1], viewScale)};
            if (m_drawTiming >= kSharedTiming) {
                // The shadow copy of the cleared depth is the view passes' (not in this build).
                RecordClear(device, 1u << 4, 0, 1.0f, 0);
            }
            const std::uint32_t savedFunction = static_cast<std::uint32_t>(device->m_stencilFunc);
            const std::uint32_t savedReference = device->m_stencilRef;
            const std::uint32_t savedReadMask = device->m_stencilReadMask;
            bool first = true;
            for (std::uint32_t level = 0; level < 3; ++level) {
                if (!present[level]) {
                    continue;
                }
                const float factor = EffectReductionFactor(levels[level].scale);
                if (levels[level].prepareDepth) {
                    renderer->PrepareReducedDepth(work, targets[1], levels[level].flag ? 0u : 3u, factor);
                }
                drawn += renderer->DrawEffectReductionLevel(work, level + 1, targets, factor, first);
                first = false;
            }
            SetStencilFunction(device, savedFunction, savedReference, savedReadMask);
            renderer->EndDeviceProfileEvent();
        }
    }
    RestoreFullViewport(device, &viewport);
    return drawn != 0;
}

void COldEffectNode::OnDeviceReset(CEngine* engine) {
    for (std::uint32_t i = E_SCENE_PLAIN; i < E_FIXED; ++i) {
        if (i == E_DEPTH || i == E_SHADOW_MAP || i == E_NORMAL) {
            continue;
        }
        ReleaseNodeObject(engine, m_objects[i]);
        m_objects[i] = nullptr;
    }
}

void COldEffectNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& object : m_objects) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

namespace {
constexpr std::uint32_t kHash = 0x5000001u;
constexpr S_RENDER_NODE_PROPERTY kOldEffectProperties[] = {
    {kHash, "ViewObjectNameHash"},
    {kHash, "SceneTextureObjectNameHash"},
    {kHash, "DepthTextureObjectNameHash"},
    {0x1000001u, "ViewID"},
    {kHash, "HDRSceneTextureObjectNameHash"},
    {kHash, "ShadowmapTextureObjectNameHash"},
    {kHash, "NormalTextureObjectNameHash"},
    {0x1000001u, "QHGLShaderRenderStateOffset"},
    {kHash, "DrawTiming"},
    {0x5000004u, "SubShadowMapObjectNameHash"},
    {kHash, "HDRNASceneTextureObjectNameHash"},
    {0x1000001u, "RenderingType"},
};
} // namespace

COldEffectTypeInfo::COldEffectTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_OLDEFFECT), kOldEffectProperties, 12) {}

CRenderGraphNode* COldEffectTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t view = 0;
    COldEffectNode::S_HASHES hashes{};
    std::uint32_t depth = 0;
    std::uint8_t viewId = 0;
    std::uint32_t shadow = 0;
    std::uint32_t normal = 0;
    std::uint8_t offset = 0;
    std::uint32_t drawTiming = 0xFFFFFFFFu;
    std::uint8_t renderingType = 0;
    void* destinations[] = {
        &view,   &hashes.scene[0], &depth,      &viewId,          &hashes.scene[1], &shadow,
        &normal, &offset,          &drawTiming, hashes.subShadow, &hashes.scene[2], &renderingType};
    const std::uint32_t sizes[] = {4, 4, 4, 1, 4, 4, 4, 1, 4, 16, 4, 1};
    ReadParameters(destinations, sizes, 12, list);
    CObject* objects[COldEffectNode::E_OBJECT_COUNT] = {};
    objects[COldEffectNode::E_VIEW] = ResolveNodeObject(engine, view);
    if (objects[COldEffectNode::E_VIEW] == nullptr) {
        return nullptr;
    }
    objects[COldEffectNode::E_DEPTH] = ResolveNodeObject(engine, depth);
    objects[COldEffectNode::E_SHADOW_MAP] = ResolveNodeObject(engine, shadow);
    objects[COldEffectNode::E_NORMAL] = ResolveNodeObject(engine, normal);
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer != nullptr && (renderer->ModeWord & 3u) == 1u) {
        objects[COldEffectNode::E_FIXED] = ResolveNodeObject(engine, kFixedObjectHash);
    }
    const std::uint32_t word = (offset & 0xFu) | static_cast<std::uint32_t>(renderingType) << 4 |
                               static_cast<std::uint32_t>(viewId & 0x7Fu) << 24;
    auto* node = AllocateNode<COldEffectNode>(engine, 0, objects, hashes, drawTiming, word);
    if (node == nullptr) {
        for (CObject* object : objects) {
            ReleaseNodeObject(engine, object);
        }
    }
    return node;
}

} // namespace wexo::impl_qhgl
