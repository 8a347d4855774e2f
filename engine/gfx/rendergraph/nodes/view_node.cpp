// The "View" node: creation, preparation, the lazily found resources and the frame's scene passes.
#include "engine/gfx/rendergraph/nodes/view_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

namespace {

namespace dl = qhgl::dl;
using namespace view_node;

constexpr std::uint32_t kEqual = 2;
constexpr std::uint32_t kLessEqual = 3;
constexpr std::uint32_t kGreaterEqual = 6;
constexpr std::uint64_t kNormalWordBase = 0x7000700000000001ull;
constexpr std::uint64_t kStencilWritingWordBase = 0x7200720000FFFF83ull;
constexpr std::uint64_t kDepthWriteBit = 2;
constexpr std::uint32_t kDepthComparisonShift = 3;
constexpr std::uint32_t kLightGroupTopBit = 1u << 31;
constexpr std::uint32_t kPlanarArrayFirstEntry = 20;
constexpr std::uint32_t kCubicArrayFirstEntry = 148;
constexpr std::uint32_t kPlanarArrayCount = 64;
constexpr std::uint32_t kCubicArrayCount = 96;
constexpr std::uint32_t kTranslucencyWorkBit = 1u << 10;

std::uint32_t Bit(std::uint32_t word, std::uint32_t bit) {
    return word >> bit & 1u;
}

std::uint64_t WithComparison(std::uint64_t word, std::uint32_t comparison) {
    return (word & ~(0xFull << kDepthComparisonShift)) | static_cast<std::uint64_t>(comparison)
                                                             << kDepthComparisonShift;
}

// The frame's view settings as the scene pass reads them (defaults without settings).
bool ReadSceneSettings(const CRenderGraphFrameContext* context, S_VIEW_SCENE_SETTINGS* out) {
    const IRenderViewSettings* settings = context != nullptr ? context->ViewSettings : nullptr;
    if (settings == nullptr) {
        return false;
    }
    out->visiblityFlag = settings->GetFlagWord(TypeHash("VisiblityFlag"));
    out->selectedObjectsVisiblityFlag = settings->GetFlagWord(TypeHash("SelectedObjectsVisiblityFlag"));
    out->indexedRampType = static_cast<std::int32_t>(settings->GetFlagWord(TypeHash("IndexedRampType")));
    out->alphaStorageType = static_cast<std::int32_t>(settings->GetFlagWord(TypeHash("AlphaStorageType")));
    out->mainLightGroup = static_cast<std::int8_t>(settings->GetFlagWord(TypeHash("MainLightGroup")) & 0xFFu);
    out->forceSpecialAlphaLightGroup =
        static_cast<std::int8_t>(settings->GetFlagWord(TypeHash("ForceSpecialAlphaLightGroup")) & 0xFFu);
    return true;
}

} // namespace

std::uint64_t PackViewNodeOptions(std::uint16_t flag, std::uint8_t renderType, std::uint8_t viewId,
                                  std::uint32_t maxParallelLights, bool needClearSubShadow, bool cwRendering,
                                  std::uint32_t flag2, bool usesRsm) {
    std::uint64_t word = 0;
    word |= static_cast<std::uint64_t>(Bit(flag, 1)) << 4 | static_cast<std::uint64_t>(Bit(flag, 3)) << 5 |
            static_cast<std::uint64_t>(Bit(flag, 4)) << 6 | static_cast<std::uint64_t>(Bit(flag, 2)) << 7;
    word |= static_cast<std::uint64_t>(renderType) << kRenderTypeShift;
    word |= static_cast<std::uint64_t>(maxParallelLights & 7u) << kParallelLightShift;
    word |= static_cast<std::uint64_t>(flag >> 5 & 7u) << 19;
    word |= needClearSubShadow ? kNeedClearSubShadow : 0;
    word |= cwRendering ? kCWRendering : 0;
    word |= static_cast<std::uint64_t>(viewId & 0x7Fu) << kViewIdShift;
    word |= Bit(flag, 0) != 0 ? kFlag0 : 0;
    word |= static_cast<std::uint64_t>(flag >> 8 & 0xFFu) << kFlagHighShift;
    word |= Bit(flag2, 0) != 0 ? kFlag2Bit0 : 0;
    word |= Bit(flag2, 1) != 0 ? kFlag2Bit1 : 0;
    word |= usesRsm ? kUsesRsm : 0;
    word |= Bit(flag2, 2) != 0 ? kFlag2Bit2 : 0;
    word |= Bit(flag2, 3) != 0 ? kFlag2Bit3 : 0;
    return word;
}

bool ViewNodeFlag(std::uint64_t options, std::uint32_t bit) {
    switch (bit) {
    case 0:
        return (options & kFlag0) != 0;
    case 1:
        return (options >> 4 & 1u) != 0;
    case 2:
        return (options >> 7 & 1u) != 0;
    case 3:
        return (options >> 5 & 1u) != 0;
    case 4:
        return (options >> 6 & 1u) != 0;
    case 5:
    case 6:
    case 7:
        return (options >> (19 + bit - 5) & 1u) != 0;
    default:
        return bit < 16 && (options >> (kFlagHighShift + bit - 8) & 1u) != 0;
    }
}

std::uint32_t ViewNodeDepthComparison(std::uint64_t options, bool reversedDepth, bool beforeEqual) {
    std::uint32_t comparison = reversedDepth ? kGreaterEqual : kLessEqual;
    if (ViewNodeFlag(options, 11)) {
        comparison = comparison == kGreaterEqual ? kLessEqual : kGreaterEqual;
    }
    if (!beforeEqual && (options & kFlag2Bit1) != 0) {
        comparison = kEqual;
    }
    return comparison;
}

std::uint64_t ViewNodeDepthStencilWord(std::uint64_t options, bool reversedDepth) {
    const std::uint64_t word = kNormalWordBase | ((options & kFlag2Bit1) != 0 ? 0 : kDepthWriteBit);
    return WithComparison(word, ViewNodeDepthComparison(options, reversedDepth));
}

std::uint64_t ViewNodeStencilWritingWord(std::uint64_t options, bool reversedDepth) {
    return WithComparison(kStencilWritingWordBase, ViewNodeDepthComparison(options, reversedDepth));
}

bool ViewNodeFirstPassWritesStencil(std::uint64_t options) {
    const std::uint32_t renderType = static_cast<std::uint32_t>(options >> kRenderTypeShift & 0xFFu);
    return (renderType == 1 && !ViewNodeFlag(options, 1)) || (options & kFlag2Bit3) != 0;
}

std::uint32_t ViewNodeColourWriteMask(const S_VIEW_NODE_MASK_STATE& state) {
    std::uint32_t mask = state.colourTargetCount >= 32 ? 0xFFFFFFFFu : (1u << state.colourTargetCount) - 1u;
    const std::uint32_t offset = state.shaderStateOffset;
    if (!state.shadowOnlyMode) {
        return mask;
    }
    if ((offset == 18 || offset == 20 || offset == 22) && Bit(state.workFlags, 21) == 0 &&
        Bit(state.workFlags, 23) == 0 && !(state.translucentShadowSetting > 0.0f)) {
        mask &= ~(1u << 4);
    } else if (offset == 19 && Bit(state.workFlags, 22) == 0) {
        mask &= ~(1u << 4);
    }
    return mask;
}

std::int32_t RsmSizeClass(std::int32_t size) {
    std::int32_t exceeded = 0;
    for (const std::int32_t limit : {256, 512, 1024, 2048, 4096}) {
        exceeded += size > limit ? 1 : 0;
    }
    return exceeded;
}

std::int32_t InjectionShadowmapSizeClass(std::int32_t size) {
    return size <= 0 ? -1 : size < 512 ? 0 : size < 1024 ? 1 : size < 2048 ? 2 : 3;
}

std::int32_t TranslucentSpecularIndex(std::int32_t cameraResolution, bool hasSettings,
                                      std::int32_t settingsResolution) {
    if (cameraResolution != 0) {
        return cameraResolution > 0 ? 0 : (!hasSettings || settingsResolution == 0 ? 1 : 0);
    }
    return 1;
}

std::int32_t DepthBlurLevel(std::int32_t cameraLevel, bool hasSettings, std::int32_t settingsLevel) {
    return cameraLevel >= 0 ? cameraLevel : hasSettings ? settingsLevel : 1;
}

S_OBJECT_BLUR_STEP ComputeObjectBlurAlong(float dx, float dy, float width, float height) {
    S_OBJECT_BLUR_STEP out{24, {dx / width, dy / height}, {}};
    float scale = -12.0f;
    const float m = std::max(std::fabs(dx), std::fabs(dy));
    if (m <= 2.0f) {
        out.taps = std::max(1, static_cast<std::int32_t>(m * 24.0f * 0.5f));
        if (std::fabs(dx) >= std::fabs(dy)) {
            out.step[0] = (dx >= 0.0f ? 2.0f : -2.0f) / width;
            out.step[1] *= std::fabs(dx) > 0.0f ? 2.0f / std::fabs(dx) : 1.0f;
        } else {
            out.step[1] = (dy >= 0.0f ? 2.0f : -2.0f) / height;
            out.step[0] *= std::fabs(dy) > 0.0f ? 2.0f / std::fabs(dy) : 1.0f;
        }
        scale = 0.25f - static_cast<float>(out.taps) * 0.5f;
    }
    out.start[0] = out.step[0] * scale;
    out.start[1] = out.step[1] * scale;
    return out;
}

S_OBJECT_BLUR_STEP ComputeObjectBlurAcross(float dx, float dy, float width, float height) {
    S_OBJECT_BLUR_STEP out{4, {-dy / width, dx / height}, {}};
    const float m = std::max(std::fabs(dx), std::fabs(dy));
    if (m > 2.0f) {
        out.start[0] = out.step[0] * -2.0f;
        out.start[1] = out.step[1] * -2.0f;
        return out;
    }
    out.taps = std::max(1, static_cast<std::int32_t>(m * 4.0f * 0.5f));
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    if (alongX) {
        out.step[1] = (dx >= 0.0f ? 2.0f : -2.0f) / height;
        out.step[0] *= std::fabs(dx) > 0.0f ? 2.0f / std::fabs(dx) : 1.0f;
    } else {
        out.step[0] = (-dy >= 0.0f ? 2.0f : -2.0f) / width;
        out.step[1] *= std::fabs(dy) > 0.0f ? 2.0f / std::fabs(dy) : 1.0f;
    }
    const float scale = 0.25f - static_cast<float>(out.taps) * 0.5f;
    out.start[0] = out.step[0] * scale + (alongX ? 0.5f / width : 0.0f);
    out.start[1] = out.step[1] * scale + (alongX ? 0.0f : 0.5f / height);
    return out;
}

namespace {

void WriteBlurConstants(qhgl::CGraphicsDevice* device, const std::uint32_t (&handles)[3],
                        const S_OBJECT_BLUR_STEP& blur, float weight) {
    const auto word = [](float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    };
    const std::uint32_t taps = static_cast<std::uint32_t>(blur.taps);
    const std::uint32_t params[3] = {word(blur.step[0]), word(blur.step[1]), word(weight)};
    const std::uint32_t start[2] = {word(blur.start[0]), word(blur.start[1])};
    if (handles[0] != 0) {
        device->RecordPixelConstants(handles[0], &taps, 1);
    }
    if (handles[1] != 0) {
        device->RecordPixelConstants(handles[1], params, 3);
    }
    if (handles[2] != 0) {
        device->RecordPixelConstants(handles[2], start, 2);
    }
}

} // namespace

std::uint32_t CViewNode::RunObjectBlurPath(CEngine* engine, std::uint32_t frameNumber,
                                           CRenderGraphFrameContext* context,
                                           IViewScenePassServices& services,
                                           const S_VIEW_SCENE_SETTINGS* settings, S_VIEW_SCENE_PASS_INPUTS in,
                                           S_VIEW_NODE_SHADING_INPUTS* shading, std::uint32_t layerCount) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    qhgl::CGraphicsDevice* device = renderer != nullptr ? renderer->GetDevice() : nullptr;
    if (layerCount == 0 || device == nullptr) {
        return 0;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (m_blurTargets[k] == nullptr) {
            m_blurTargets[k] = AcquireBuiltObject(engine, kObjectBlurTargetHashes[k]);
        }
    }
    const IRenderViewSettings* viewSettings = context->ViewSettings;
    qhgl::CPixelShaderProgram* shader =
        viewSettings != nullptr ? viewSettings->GetPassShader(E_VIEW_SETTING_SHADER_OBJECT_BLUR) : nullptr;
    CObject* const colourObject = m_blurTargets[0];
    CObject* const workObject = m_blurTargets[1];
    CObject* const accumulationObject = m_blurTargets[2];
    CObject* const depthObject = m_blurTargets[3];
    if (colourObject == nullptr || workObject == nullptr || depthObject == nullptr ||
        m_objects[E_NO_BLURRED_DEPTH] == nullptr || shader == nullptr) {
        return 0;
    }
    const std::uint32_t handles[3] = {shader->FindConstant("sample_num"), shader->FindConstant("blur_params"),
                                      shader->FindConstant("start_offs")};
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    if (access == nullptr) {
        return 0;
    }
    const float scale = GetCameraResolutionScale(context->GetView(in.viewSlot));
    qhgl::CRenderTarget* depth = access->GetSurface(engine, renderer, depthObject, 0, scale);
    qhgl::CRenderTarget* colour = access->GetSurface(engine, renderer, colourObject, 0, scale);
    qhgl::CRenderTarget* work = access->GetSurface(engine, renderer, workObject, 0, scale);
    qhgl::CRenderTarget* accumulation =
        accumulationObject != nullptr ? access->GetSurface(engine, renderer, accumulationObject, 0, scale)
                                      : nullptr;
    if (depth == nullptr || colour == nullptr || work == nullptr) {
        return 0;
    }
    const auto textureOf = [&](CObject* object) {
        return object != nullptr ? access->GetTexture(engine, object, frameNumber, context) : nullptr;
    };
    const qhgl::S_TEXTURE* colourTexture = textureOf(colourObject);
    const qhgl::S_TEXTURE* workTexture = textureOf(workObject);
    const qhgl::S_TEXTURE* finalTexture =
        accumulation != nullptr ? textureOf(accumulationObject) : colourTexture;
    qhgl::CRenderTarget* second = accumulation != nullptr ? accumulation : colour;
    // The secondary blur texture (a global override or the settings' default texture) is not in this build.
    const qhgl::S_TEXTURE* secondary = nullptr;
    renderer->CopyDepthToTarget(
        access->GetTexture(engine, m_objects[E_NO_BLURRED_DEPTH], frameNumber, context), depth);

    const float farDepth = renderer->IsReversedDepth() ? 0.0f : 1.0f;
    float blurVector[4] = {};
    std::uint32_t counter = 0;
    shading->blurVector = blurVector;
    shading->shadowMapCounter = &counter;
    in.depthStencil = nullptr;
    in.useBlurLayerLists = true;
    in.stencilOff = false;
    std::uint32_t drawn = 0;
    for (std::uint32_t layer = 0; layer < layerCount; ++layer) {
        // a. The layer's objects into the colour target, four passes.
        std::fill(std::begin(blurVector), std::end(blurVector), 0.0f);
        in.blurLayerTag = (layer + 1) << 24;
        if (device->PushRenderTargetsWithDepth(&colour, depth, 1, true, 15, 0, farDepth, 0)) {
            qhgl::CRenderTarget* viewport = ApplyViewViewport(renderer, context, in.viewSlot);
            for (std::uint32_t j = 0; j < 4; ++j) {
                in.alphaTestOff = j % 2 == 0;
                in.renderType = j < 2 ? 0 : 1;
                in.listSelector = in.renderType;
                drawn += RunViewScenePass(services, device, settings, in);
            }
            RestoreFullViewport(device, &viewport);
            device->PopRenderTargets(1);
        }
        const float dx = blurVector[0];
        const float dy = blurVector[1];
        // b. Along the motion, into the work target.
        if (device->PushRenderTargets(&work, 1, true, 0, 0)) {
            if (renderer->Begin2D()) {
                renderer->SetColorTargetWriteState(0x0100000000000000ull);
                RecordAlphaTestEnable(device, 0);
                qhgl::CmdSetTextureAndSampler(device, 4, 0, colourTexture);
                qhgl::CmdSetTextureAndSampler(device, 4, 1, secondary);
                device->Set2DVertexFormat(5, shader);
                const S_OBJECT_BLUR_STEP along = ComputeObjectBlurAlong(
                    dx, dy, static_cast<float>(work->m_width), static_cast<float>(work->m_height));
                WriteBlurConstants(device, handles, along, 1.0f);
                const std::int32_t rect[4] = {0, 0, work->m_width, work->m_height};
                const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                device->StretchRectInt(rect, uv, 0xFFFFFFFFu, 0.0f);
                qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
                qhgl::CmdSetTextureAndSampler(device, 4, 1, nullptr);
                renderer->End2D();
            }
            device->PopRenderTargets(0);
        }
        // c. Across the motion, into the accumulation target (kept over the layers) or the colour target.
        const bool composite = accumulation == nullptr || layer + 1 == layerCount;
        const bool clear = accumulation == nullptr || layer == 0;
        if (device->PushRenderTargets(&second, 1, true, clear ? 15u : 0u, 0xFF000000u)) {
            if (renderer->Begin2D()) {
                renderer->SetColorTargetWriteState(0x0100500005040100ull);
                RecordAlphaTestEnable(device, 0);
                qhgl::CmdSetTextureAndSampler(device, 4, 0, workTexture);
                qhgl::CmdSetTextureAndSampler(device, 4, 1, secondary);
                device->Set2DVertexFormat(5, shader);
                const S_OBJECT_BLUR_STEP across = ComputeObjectBlurAcross(
                    dx, dy, static_cast<float>(second->m_width), static_cast<float>(second->m_height));
                WriteBlurConstants(device, handles, across, blurVector[2]);
                const std::int32_t rect[4] = {0, 0, work->m_width, work->m_height};
                const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                device->StretchRectInt(rect, uv, 0xFFFFFFFFu, 0.0f);
                qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
                qhgl::CmdSetTextureAndSampler(device, 4, 1, nullptr);
                renderer->End2D();
            }
            device->PopRenderTargets(composite ? 1u : 0u);
        }
        // d. The blurred layer over the current target.
        if (composite) {
            renderer->CompositeTexture(finalTexture, 1.0f);
        }
    }
    shading->blurVector = nullptr;
    return drawn;
}

CViewNode::CViewNode(CObject* const (&objects)[E_OBJECT_COUNT],
                     const std::uint32_t (&lazyHashes)[E_PLANAR_ARRAY], std::uint64_t options,
                     std::uint32_t shaderStateOffset, std::uint32_t lightGroup, std::uint32_t rsmLightGroup)
    : m_options(options), m_shaderStateOffset(shaderStateOffset), m_lightGroup(lightGroup),
      m_rsmLightGroup(rsmLightGroup) {
    std::copy(std::begin(objects), std::end(objects), m_objects);
    std::copy(std::begin(lazyHashes), std::end(lazyHashes), m_lazyHashes);
}

ResultWord CViewNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    // One build step each, in order, while every earlier one is ready; the node itself is always ready.
    CObject* const chain[] = {
        m_objects[E_LBUFFER_D1],       m_objects[E_LBUFFER_S1],       m_objects[E_SHADOW_MAP],
        m_objects[E_S4_TRANSMIT],      m_objects[E_GBUFFER_ALBEDO],   m_objects[E_GBUFFER_SPECULAR],
        m_objects[E_GBUFFER_VELOCITY], m_objects[E_NO_BLURRED_DEPTH], m_objects[E_REFRACTION_DEPTH]};
    for (CObject* object : chain) {
        if (object != nullptr && !IsSuccess(object->Build(nullptr, engine))) {
            break;
        }
    }
    return MakeResult(true);
}

CObject* CViewNode::Lazy(CEngine* engine, std::uint32_t index, std::uint32_t nameHash) {
    if (index >= E_LAZY_COUNT) {
        return nullptr;
    }
    if (m_lazy[index] == nullptr && nameHash != 0) {
        m_lazy[index] = AcquireBuiltObject(engine, nameHash);
    }
    return m_lazy[index];
}

const qhgl::S_TEXTURE* CViewNode::LazyTexture(CEngine* engine, std::uint32_t index, std::uint32_t nameHash,
                                              std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CObject* object = Lazy(engine, index, nameHash);
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    IRenderGraphObjectAccess* access = renderer != nullptr ? renderer->GetObjectAccess() : nullptr;
    return object != nullptr && access != nullptr ? access->GetTexture(engine, object, frameNumber, context)
                                                  : nullptr;
}

bool CViewNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr || renderer->IsSkipping()) {
        return false;
    }
    const std::uint32_t viewWord = static_cast<std::uint32_t>(m_options >> kViewIdShift & 0x7Fu) << 24;
    const IRenderGraphView* view = ResolveNodeView(renderer, context, viewWord);
    if (view == nullptr) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, viewWord);
    S_VIEW_NODE_CLASSES classes;
    if (!view->GetViewNodeClasses(&classes)) {
        // The classes the camera's own values give; the slots and carried objects stay neutral.
        const IRenderViewSettings* settings = context->ViewSettings;
        const auto integer = [&](const char* name) {
            return static_cast<std::int32_t>(view->GetCameraParameter(TypeHash(name)));
        };
        classes.subShadowSizeClass = SubShadowmapSizeClass(integer("SubShadowmapResolution"));
        classes.rsmSizeClass = RsmSizeClass(integer("ReflectiveShadowmapSize"));
        classes.translucentSpecularIndex = TranslucentSpecularIndex(
            integer("ThinSurfaceBSDFResolution"), settings != nullptr,
            settings != nullptr
                ? static_cast<std::int32_t>(settings->GetFlagWord(TypeHash("ThinSurfaceBSDFResolution")))
                : 0);
        classes.depthBlurLevel = DepthBlurLevel(-1, false, 0);
    }
    if ((m_options & kUsesRsm) != 0 && !classes.hasRsmObject) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    qhgl::CRenderTarget* viewport = ApplyViewViewport(renderer, context, slot);
    const bool reversed = renderer->IsReversedDepth();
    const std::uint64_t normalWord = ViewNodeDepthStencilWord(m_options, reversed);
    const std::uint64_t stencilWord = ViewNodeStencilWritingWord(m_options, reversed);
    const bool firstWritesStencil = ViewNodeFirstPassWritesStencil(m_options);

    S_VIEW_NODE_MASK_STATE maskState{};
    const qhgl::S_RENDER_TARGET_SET* targets = device != nullptr ? device->TopRenderTargetSet() : nullptr;
    maskState.colourTargetCount = targets != nullptr ? targets->colorTargetCount : 0;
    maskState.shaderStateOffset = m_shaderStateOffset;
    maskState.shadowOnlyMode = (renderer->ModeWord & 3u) == 1u;
    maskState.workFlags = renderer->WorkFlags;
    maskState.translucentShadowSetting = classes.translucentShadowSetting;
    const std::uint32_t colourMask = ViewNodeColourWriteMask(maskState);

    // The scene-pass textures.
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const auto texture = [&](E_OBJECT index) -> const qhgl::S_TEXTURE* {
        return access != nullptr && m_objects[index] != nullptr
                   ? access->GetTexture(engine, m_objects[index], frameNumber, context)
                   : nullptr;
    };
    S_VIEW_NODE_SHADING_INPUTS shading{};
    shading.renderResourceKind =
        0x23u | (ViewNodeFlag(m_options, 7) || (m_options & kCWRendering) != 0 ? 0x10u : 0u) |
        (ViewNodeFlag(m_options, 12) ? 0x100u : 0u);
    shading.mrt = m_objects[E_MRT];
    shading.secondaryLights = m_objects[E_SECONDARY_LIGHTS];
    shading.lightBufferD1 = texture(E_LBUFFER_D1);
    shading.lightBufferS1 = texture(E_LBUFFER_S1);
    shading.shadowMap = texture(E_SHADOW_MAP);
    const SIZE_CLASS_RESOURCE_TABLE& table = GetSizeClassResourceTable();
    if (classes.subSpotShadowSlot >= 0 &&
        classes.subSpotShadowSlot < static_cast<std::int32_t>(kPlanarArrayCount)) {
        const auto i = static_cast<std::uint32_t>(classes.subSpotShadowSlot);
        shading.planarShadowArray = LazyTexture(
            engine, E_PLANAR_ARRAY + i, table.hashes[kPlanarArrayFirstEntry + i], frameNumber, context);
    }
    if (classes.subPointShadowSlot >= 0 &&
        classes.subPointShadowSlot < static_cast<std::int32_t>(kCubicArrayCount)) {
        const auto j = static_cast<std::uint32_t>(classes.subPointShadowSlot);
        shading.cubicShadowArray = LazyTexture(engine, E_CUBIC_ARRAY + j,
                                               table.hashes[kCubicArrayFirstEntry + j], frameNumber, context);
    }
    const qhgl::S_TEXTURE* transmit = texture(E_S4_TRANSMIT);
    shading.transmittance = transmit != nullptr ? transmit : shading.shadowMap;
    shading.gBufferAlbedo = texture(E_GBUFFER_ALBEDO);
    shading.gBufferSpecular = texture(E_GBUFFER_SPECULAR);
    shading.gBufferVelocity = texture(E_GBUFFER_VELOCITY);
    if ((m_options & kUsesRsm) != 0) {
        const std::int32_t c = classes.rsmSizeClass;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t index = E_RSM_EX + k * 8 + static_cast<std::uint32_t>(c);
            CObject* object = c >= 0 && c < 8 ? Lazy(engine, index, m_lazyHashes[index]) : nullptr;
            if (object == nullptr) {
                RestoreFullViewport(device, &viewport);
                return false;
            }
            shading.rsm[k] =
                access != nullptr ? access->GetTexture(engine, object, frameNumber, context) : nullptr;
        }
    }
    if (classes.subShadowSizeClass >= 0 && classes.subShadowSizeClass < 4) {
        const auto c = static_cast<std::uint32_t>(classes.subShadowSizeClass);
        shading.subShadowMap =
            LazyTexture(engine, E_SUB_SHADOW + c, m_lazyHashes[E_SUB_SHADOW + c], frameNumber, context);
        shading.subShadowDepth = LazyTexture(engine, E_SUB_SHADOW + 4 + c, m_lazyHashes[E_SUB_SHADOW + 4 + c],
                                             frameNumber, context);
    }
    if (classes.hasVolumetricFog && classes.injectionSizeClass >= 0 && classes.injectionSizeClass < 4) {
        const auto c = static_cast<std::uint32_t>(classes.injectionSizeClass);
        shading.injectionShadowMap = LazyTexture(engine, E_INJECTION_SHADOW + c,
                                                 m_lazyHashes[E_INJECTION_SHADOW + c], frameNumber, context);
        shading.injectionShadowDepth =
            LazyTexture(engine, E_INJECTION_SHADOW + 4 + c, m_lazyHashes[E_INJECTION_SHADOW + 4 + c],
                        frameNumber, context);
    }
    if ((renderer->WorkFlags & kTranslucencyWorkBit) != 0) {
        const std::uint32_t choice = classes.translucentSpecularIndex == 1 ? 1u : 0u;
        shading.translucentSpecular =
            LazyTexture(engine, E_TRANSLUCENT_SPECULAR + choice,
                        m_lazyHashes[E_TRANSLUCENT_SPECULAR + choice], frameNumber, context);
        shading.blurredDepth =
            classes.depthBlurLevel >= 1
                ? LazyTexture(engine, E_BLURRED_DEPTH, m_lazyHashes[E_BLURRED_DEPTH], frameNumber, context)
                : texture(E_NO_BLURRED_DEPTH);
        shading.refractionDepth = texture(E_REFRACTION_DEPTH);
    }
    shading.rsmLightGroup = m_rsmLightGroup;
    shading.maxParallelLights = static_cast<std::uint32_t>(m_options >> kParallelLightShift & 7u);
    shading.contextModeFlag = ViewNodeFlag(m_options, 12);
    shading.needClearSubShadow = (m_options & kNeedClearSubShadow) != 0;
    shading.cwRendering = (m_options & kCWRendering) != 0;
    shading.renderTypeOneSwitch = ViewNodeFlag(m_options, 8);
    shading.suspensionCheck = ViewNodeFlag(m_options, 9);
    shading.pathCSwitch = ViewNodeFlag(m_options, 10);
    shading.shadowOnlySuspension = ViewNodeFlag(m_options, 13);
    shading.drawListSwitch = ViewNodeFlag(m_options, 15);

    // The frame's shader time and the device's fill mode for the pass; both go back afterwards.
    const float savedTime =
        SetShaderTime(&renderer->ShaderClock, &renderer->ShaderClockDirty, context->FrameTime);
    const std::int32_t savedFill = device != nullptr ? device->m_fillMode : 0;

    S_VIEW_SCENE_SETTINGS settings;
    const bool hasSettings = ReadSceneSettings(context, &settings);
    std::uint32_t lightGroup = m_lightGroup & ~kLightGroupTopBit;
    std::uint32_t counter = 0;
    shading.shadowMapCounter = &counter;
    std::uint32_t drawn = 0;
    // The upload sub-pass needs the view's upload list, which the views do not carry in this build: such a
    // view draws nothing here.
    IViewScenePassServices* services = renderer->GetViewScenePassServices();
    if (hasSettings && settings.mainLightGroup != 0) {
        lightGroup = static_cast<std::uint32_t>(static_cast<std::uint8_t>(settings.mainLightGroup));
    }
    if (services != nullptr && !classes.hasUploadList) {
        S_VIEW_SCENE_PASS_INPUTS in;
        in.groupWalk = ViewNodeFlag(m_options, 4);
        in.colourState = ViewNodeFlag(m_options, 0);
        in.stencilTag = ViewNodeFlag(m_options, 1);
        in.keepColourOnLightGroups = ViewNodeFlag(m_options, 2);
        in.alphaTestOff = ViewNodeFlag(m_options, 3);
        in.colourWriteMask = colourMask;
        in.depthStencil = firstWritesStencil ? &stencilWord : &normalWord;
        in.renderType = static_cast<std::uint32_t>(m_options >> kRenderTypeShift & 0xFFu);
        in.viewSlot = slot;
        in.passCode = m_shaderStateOffset;
        in.listSelector = in.renderType;
        in.lightGroup = lightGroup;
        in.matchedOnSwitch = true;
        in.drawGroups = !ViewNodeFlag(m_options, 5);
        in.tagSelect = ViewNodeFlag(m_options, 6);
        in.stencilTagEnvironment = ViewNodeFlag(m_options, 7);
        in.modeFlag34 = shading.cwRendering;
        in.renderTypeOneSwitch = shading.renderTypeOneSwitch;
        in.stencilOff = (m_options & kFlag2Bit0) != 0;
        in.shadowOnlyTag = (m_options & kFlag2Bit2) != 0;
        in.shadowOnlyMode = maskState.shadowOnlyMode;
        in.passThrough = &shading;
        const S_VIEW_SCENE_SETTINGS* passSettings = hasSettings ? &settings : nullptr;
        if ((m_lightGroup & kLightGroupTopBit) != 0) {
            drawn = RunObjectBlurPath(engine, frameNumber, context, *services, passSettings, in, &shading,
                                      classes.blurLayerCount);
        } else {
            drawn = RunViewScenePass(*services, device, passSettings, in);
            if (ViewNodeFlag(m_options, 7)) {
                in.depthStencil = &normalWord;
                in.renderType = 0;
                in.listSelector = 1;
                in.stencilOff = false;
                drawn += RunViewScenePass(*services, device, passSettings, in);
            } else if (firstWritesStencil) {
                renderer->ApplyDepthStencilState(normalWord);
            }
        }
    }

    SetShaderTime(&renderer->ShaderClock, &renderer->ShaderClockDirty, savedTime);
    if (device != nullptr) {
        if (device->m_fillMode != savedFill) {
            device->WriteCommand(dl::SetFillMode, static_cast<std::uint32_t>(savedFill), nullptr, 0);
            device->m_fillMode = savedFill;
        }
        if ((m_options & kFlag2Bit1) != 0) {
            RecordDepthWriteEnable(device, 1);
            const auto comparison =
                static_cast<std::int32_t>(ViewNodeDepthComparison(m_options, reversed, true));
            if (device->m_depthFunc != comparison) {
                device->WriteCommand(dl::SetDepthFunc, static_cast<std::uint32_t>(comparison), nullptr, 0);
                device->m_depthFunc = comparison;
            }
        }
    }
    RestoreFullViewport(device, &viewport);
    return drawn != 0;
}

void CViewNode::OnDeviceReset(CEngine* engine) {
    for (CObject*& object : m_lazy) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

void CViewNode::ReleaseNodeReferences(CEngine* engine) {
    OnDeviceReset(engine);
    for (CObject*& object : m_blurTargets) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
    for (CObject*& object : m_objects) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

namespace {
constexpr std::uint32_t kHash = 0x5000001u;
constexpr S_RENDER_NODE_PROPERTY kViewProperties[] = {
    {kHash, "ViewObjectNameHash"},
    {0x3000001u, "Flag"},
    {0x1u, "RenderType"},
    {0x1000001u, "ViewID"},
    {0x1000001u, "QHGLShaderRenderStateOffset"},
    {kHash, "MRTObjectNameHash"},
    {kHash, "SecondaryLightContainerObjectNameHash"},
    {kHash, "LBufferD1TextureObjectNameHash"},
    {kHash, "LBufferS1TextureObjectNameHash"},
    {kHash, "ShadowmapTextureObjectNameHash"},
    {kHash, "LightGroupID"},
    {kHash, "GBufferAlbedoTextureObjectNameHash"},
    {kHash, "GBufferSpecularTextureObjectNameHash"},
    {kHash, "RSMLightedColorTextureObjectNameHash"},
    {kHash, "RSMNormalTextureObjectNameHash"},
    {kHash, "RSMAlbedoTextureObjectNameHash"},
    {kHash, "MaxParallelLightNum"},
    {kHash, "S4TransmitTextureObjectNameHash"},
    {kHash, "RSMLightGroupID"},
    {0x5000008u, "RSMLightedColorTextureEXObjectNameHash"},
    {0x5000008u, "RSMNormalTextureEXObjectNameHash"},
    {0x5000008u, "RSMAlbedoTextureEXObjectNameHash"},
    {0x5000008u, "RSMDepthTextureEXObjectNameHash"},
    {kHash, "GBufferVelocityTextureObjectNameHash"},
    {0x5000004u, "SubShadowMapObjectNameHash"},
    {0x5000004u, "SubShadowMapDepthBufferObjectNameHash"},
    {0x1000001u, "NeedClearSubShadowMap"},
    {0x1000001u, "CWRendering"},
    {0x5000020u, "CubicArrayShadowMapObjectNameHash"},
    {0x5000020u, "PlanarArrayShadowMapObjectNameHash"},
    {0x5000004u, "VFInjectionShadowMapObjectNameHash"},
    {0x5000004u, "VFInjectionShadowMapDepthBufferObjectNameHash"},
    {kHash, "TranslucentSpecularTextureObjectNameHash"},
    {kHash, "FullSizeTranslucentSpecularTextureObjectNameHash"},
    {kHash, "BlurredDepthTextureObjectNameHash"},
    {kHash, "NoBlurredDepthTextureObjectNameHash"},
    {kHash, "RefractionDepthTextureObjectNameHash"},
    {kHash, "Flag2"},
};
constexpr std::uint32_t kViewPropertyCount = sizeof(kViewProperties) / sizeof(kViewProperties[0]);
} // namespace

CViewNodeTypeInfo::CViewNodeTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_VIEW), kViewProperties, kViewPropertyCount) {}

CRenderGraphNode* CViewNodeTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t viewHash = 0;
    std::uint16_t flag = 0;
    std::uint8_t renderType = 0;
    std::uint8_t viewId = 0;
    std::uint8_t offset = 0;
    std::uint32_t hashes[14] = {}; // parameters 5 to 18
    hashes[11] = 3;                // "MaxParallelLightNum"
    hashes[13] = 8;                // "RSMLightGroupID"
    std::uint32_t rsm[4][8] = {};
    std::uint32_t velocity = 0;
    std::uint32_t subShadow[2][4] = {};
    std::uint8_t needClear = 0;
    std::uint8_t cw = 0;
    std::uint32_t unusedArrays[2][32] = {};
    std::uint32_t injection[2][4] = {};
    std::uint32_t late[5] = {}; // parameters 32 to 36
    std::uint32_t flag2 = 0;
    void* destinations[kViewPropertyCount] = {&viewHash, &flag, &renderType, &viewId, &offset};
    std::uint32_t sizes[kViewPropertyCount] = {4, 2, 1, 1, 1};
    for (std::uint32_t i = 0; i < 14; ++i) {
        destinations[5 + i] = &hashes[i];
        sizes[5 + i] = 4;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        destinations[19 + i] = rsm[i];
        sizes[19 + i] = 32;
    }
    const std::pair<void*, std::uint32_t> rest[] = {
        {&velocity, 4},         {subShadow[0], 16},     {subShadow[1], 16}, {&needClear, 1},    {&cw, 1},
        {unusedArrays[0], 128}, {unusedArrays[1], 128}, {injection[0], 16}, {injection[1], 16}, {&late[0], 4},
        {&late[1], 4},          {&late[2], 4},          {&late[3], 4},      {&late[4], 4},      {&flag2, 4}};
    for (std::uint32_t i = 0; i < 15; ++i) {
        destinations[23 + i] = rest[i].first;
        sizes[23 + i] = rest[i].second;
    }
    ReadParameters(destinations, sizes, kViewPropertyCount, list);

    CObject* objects[CViewNode::E_OBJECT_COUNT] = {};
    const auto releaseAll = [&]() {
        for (CObject* object : objects) {
            ReleaseNodeObject(engine, object);
        }
    };
    objects[CViewNode::E_VIEW] = ResolveNodeObject(engine, viewHash);
    if (objects[CViewNode::E_VIEW] == nullptr) {
        return nullptr;
    }
    // A given MRT or secondary light container must exist.
    for (auto [index, hash] :
         {std::pair{CViewNode::E_MRT, hashes[0]}, std::pair{CViewNode::E_SECONDARY_LIGHTS, hashes[1]}}) {
        if (hash != 0 && (objects[index] = ResolveNodeObject(engine, hash)) == nullptr) {
            releaseAll();
            return nullptr;
        }
    }
    const std::pair<CViewNode::E_OBJECT, std::uint32_t> optional[] = {
        {CViewNode::E_LBUFFER_D1, hashes[2]},      {CViewNode::E_LBUFFER_S1, hashes[3]},
        {CViewNode::E_SHADOW_MAP, hashes[4]},      {CViewNode::E_S4_TRANSMIT, hashes[12]},
        {CViewNode::E_GBUFFER_ALBEDO, hashes[6]},  {CViewNode::E_GBUFFER_SPECULAR, hashes[7]},
        {CViewNode::E_GBUFFER_VELOCITY, velocity}, {CViewNode::E_NO_BLURRED_DEPTH, late[3]},
        {CViewNode::E_REFRACTION_DEPTH, late[4]}};
    for (const auto& [index, hash] : optional) {
        objects[index] = ResolveNodeObject(engine, hash);
    }
    std::uint32_t lazy[CViewNode::E_PLANAR_ARRAY] = {};
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::copy(rsm[k], rsm[k] + 8, lazy + CViewNode::E_RSM_EX + k * 8);
    }
    std::copy(subShadow[0], subShadow[0] + 4, lazy + CViewNode::E_SUB_SHADOW);
    std::copy(subShadow[1], subShadow[1] + 4, lazy + CViewNode::E_SUB_SHADOW + 4);
    std::copy(injection[0], injection[0] + 4, lazy + CViewNode::E_INJECTION_SHADOW);
    std::copy(injection[1], injection[1] + 4, lazy + CViewNode::E_INJECTION_SHADOW + 4);
    lazy[CViewNode::E_TRANSLUCENT_SPECULAR] = late[0];
    lazy[CViewNode::E_TRANSLUCENT_SPECULAR + 1] = late[1];
    lazy[CViewNode::E_BLURRED_DEPTH] = late[2];
    const bool usesRsm = hashes[8] != 0 && hashes[9] != 0 && hashes[10] != 0;
    const std::uint64_t options =
        PackViewNodeOptions(flag, renderType, viewId, hashes[11], needClear != 0, cw != 0, flag2, usesRsm);
    auto* node = AllocateNode<CViewNode>(engine, 0, objects, lazy, options, offset, hashes[5], hashes[13]);
    if (node == nullptr) {
        releaseAll();
    }
    return node;
}

} // namespace wexo::impl_qhgl
