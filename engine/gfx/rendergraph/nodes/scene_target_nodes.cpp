// Scene target nodes.
#include "engine/gfx/rendergraph/nodes/scene_target_nodes.h"

#include <algorithm>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kU8 = MakePropertyTypeCode(E_PROPERTY_U8, 1);
constexpr std::uint32_t kU32 = MakePropertyTypeCode(E_PROPERTY_U32, 1);
constexpr std::uint32_t kS32 = MakePropertyTypeCode(E_PROPERTY_S32, 1);
constexpr std::uint32_t kU32x8 = MakePropertyTypeCode(E_PROPERTY_U32, 8);

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kClearSceneColorHash = TypeHash("ClearSceneColor");

// Formats whose colour can be copied with the view settings' scene-copy shader.
constexpr std::int32_t kSceneCopyFormats[] = {2,  3,  4,   11,  12,  13,  14,  31,  32,  76,  77, 78,
                                              79, 94, 101, 105, 106, 107, 108, 109, 118, 119, 120};

bool IsSceneCopyFormat(std::int32_t format) {
    return std::find(std::begin(kSceneCopyFormats), std::end(kSceneCopyFormats), format) !=
           std::end(kSceneCopyFormats);
}

// Bits 4-5 of the renderer's view-setting state: the stencil write-back mode.
std::uint32_t WriteBackMode(const CRenderGraphRenderer& renderer) {
    return (renderer.ViewSettingState >> 4) & 3u;
}

} // namespace

bool IsSceneDepthFormat(std::int32_t format) {
    static constexpr std::int32_t kDepthFormats[] = {5,  19, 20, 21, 31,  32,  47,  48,
                                                     74, 75, 78, 79, 108, 109, 110, 121};
    return std::find(std::begin(kDepthFormats), std::end(kDepthFormats), format) != std::end(kDepthFormats);
}

// --- BeginScene --------------------------------------------------------------------------------------------

bool CBeginSceneNode::Resolve(CEngine* engine, CRenderGraphRenderer* renderer, float scale) {
    const std::uint32_t count = EntryCount();
    const bool hasDepth = (m_word & kHasDepth) != 0;
    S_ENTRY* entries = Entries();
    for (std::uint32_t i = 0; i < count; ++i) {
        S_ENTRY& entry = entries[i];
        if (entry.object == nullptr) {
            entry.object = ResolveNodeObject(engine, entry.nameHash);
            if (entry.object == nullptr) {
                if (i == 0 && !hasDepth) {
                    continue; // an empty first colour entry keeps the current set's target 0
                }
                m_word |= kInvalid | kResolved;
                return true;
            }
        }
        if (!IsSuccess(entry.object->Build(nullptr, engine))) {
            return false;
        }
    }
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    qhgl::CRenderTarget* colour[kMaxColorTargets] = {};
    qhgl::CRenderTarget* depth = nullptr;
    std::uint32_t colourCount = 0;
    bool hasEmpty = false;
    bool valid = true;
    for (std::uint32_t i = 0; i < count && valid; ++i) {
        S_ENTRY& entry = entries[i];
        const bool isDepth = hasDepth && i == 0;
        if (entry.object == nullptr) {
            // Takes the current target 0 when pushed, so it has no surface to compare.
            ++colourCount;
            hasEmpty = true;
            continue;
        }
        if (entry.object->m_typeInfo != nullptr &&
            entry.object->m_typeInfo->GetTypeHash() == kCurrentColorTargetKindHash) {
            valid = !isDepth && (m_word & 0xFFu) == 1;
            if (valid) {
                m_word |= kResolved;
                return true;
            }
            break;
        }
        qhgl::CRenderTarget* surface =
            access != nullptr && entry.object->m_instance != nullptr &&
                    entry.surface < access->GetSurfaceCount(entry.object)
                ? access->GetSurface(engine, renderer, entry.object, entry.surface, scale)
                : nullptr;
        valid = surface != nullptr && IsSceneDepthFormat(surface->m_format) == isDepth;
        if (valid) {
            (isDepth ? depth : colour[colourCount++]) = surface;
        }
    }
    if (valid && !hasEmpty && renderer->GetDevice() != nullptr && (colourCount > 0 || depth != nullptr)) {
        valid =
            renderer->GetDevice()->AreTargetsCompatible(colour, static_cast<qhgl::s32>(colourCount), depth);
    }
    m_word |= kResolved | (valid ? 0u : kInvalid);
    return true;
}

bool CBeginSceneNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || context == nullptr) {
        return false;
    }
    const float scale = GetCameraResolutionScale(context->GetView(0));
    if ((m_word & kResolved) == 0 && !Resolve(engine, renderer, scale)) {
        renderer->NoteScenePush(false);
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    if ((m_word & kInvalid) != 0 || device == nullptr) {
        renderer->NoteScenePush(false);
        return false;
    }
    const bool hasDepth = (m_word & kHasDepth) != 0;
    const bool fullTarget = (m_word & kFullTarget) != 0;
    const std::uint32_t colourCount = m_word & 0xFFu;
    qhgl::CRenderTarget* colour[kMaxColorTargets] = {};
    qhgl::CRenderTarget* depth = nullptr;
    S_ENTRY* entries = Entries();
    for (std::uint32_t i = 0; i < EntryCount(); ++i) {
        S_ENTRY& entry = entries[i];
        // An empty first colour entry, or the "CurrentColor" kind, keeps the current set's target 0; the
        // device takes no empty entry, so that target is pushed again.
        const bool keepsCurrent = entry.object == nullptr ||
                                  (entry.object->m_typeInfo != nullptr &&
                                   entry.object->m_typeInfo->GetTypeHash() == kCurrentColorTargetKindHash);
        qhgl::CRenderTarget* surface =
            keepsCurrent        ? device->GetCurrentRenderTarget(0)
            : access != nullptr ? access->GetSurface(engine, renderer, entry.object, entry.surface, scale)
                                : nullptr;
        if (hasDepth && i == 0) {
            depth = surface;
        } else {
            colour[i - (hasDepth ? 1u : 0u)] = surface;
        }
    }
    bool pushed = false;
    if (colourCount > 0 && hasDepth) {
        pushed = device->PushRenderTargetsWithDepth(colour, depth, colourCount, fullTarget, 0, 0, 1.0f, 0);
    } else if (hasDepth) {
        pushed = device->PushDepthTarget(depth, fullTarget, 0, 1.0f, 0);
    } else {
        pushed = device->PushRenderTargets(colour, colourCount, fullTarget, 0, 0);
    }
    renderer->NoteScenePush(pushed);
    if (pushed && hasDepth && (m_word & kRefreshCaches) != 0 && WriteBackMode(*renderer) != 0) {
        renderer->RefreshSizeBoundCaches(WriteBackMode(*renderer));
    }
    return false;
}

void CBeginSceneNode::OnDeviceReset(CEngine* engine) {
    for (std::uint32_t i = 0; i < EntryCount(); ++i) {
        ReleaseNodeObject(engine, Entries()[i].object);
        Entries()[i].object = nullptr;
    }
    m_word &= ~kResolved;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kBeginSceneProperties[] = {
    {kU8, "Flag"},
    {kU8, "ColorRenderTargetNum"},
    {kU32x8, "ColorRenderTargetObjectNameHash"},
    {kU32x8, "ColorRenderTargetSurfaceID"},
    {kU32, "DepthRenderTargetObjectNameHash"},
    {kU32, "DepthRenderTargetSurfaceID"},
};
} // namespace

CBeginSceneTypeInfo::CBeginSceneTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_BEGINSCENE), kBeginSceneProperties, 6) {}

CRenderGraphNode* CBeginSceneTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint8_t flag = 0;
    std::uint8_t count = 0;
    std::uint32_t colourHashes[8] = {};
    std::uint32_t colourSurfaces[8] = {};
    std::uint32_t depthHash = 0;
    std::uint32_t depthSurface = 0;
    void* destinations[] = {&flag, &count, colourHashes, colourSurfaces, &depthHash, &depthSurface};
    const std::uint32_t sizes[] = {1, 1, 32, 32, 4, 4};
    ReadParameters(destinations, sizes, 6, list);
    // The arrays hold eight targets: a larger count is taken as eight.
    const std::uint32_t n =
        (flag & 0x0Au) != 0 ? std::min<std::uint32_t>(count, CBeginSceneNode::kMaxColorTargets) : 0u;
    const bool depth = (flag & 0x14u) != 0;
    const std::uint32_t word = n | ((flag & 0x40u) != 0 ? CBeginSceneNode::kRefreshCaches : 0u) |
                               (depth ? CBeginSceneNode::kHasDepth : 0u) |
                               ((flag & 1u) != 0 ? CBeginSceneNode::kFullTarget : 0u);
    const std::uint32_t entries = n + (depth ? 1u : 0u);
    auto* node = AllocateNode<CBeginSceneNode>(engine, sizeof(CBeginSceneNode::S_ENTRY) * entries, word);
    if (node == nullptr) {
        return nullptr;
    }
    CBeginSceneNode::S_ENTRY* at = node->Entries();
    if (depth) {
        *at++ = CBeginSceneNode::S_ENTRY{nullptr, depthSurface, depthHash};
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        *at++ = CBeginSceneNode::S_ENTRY{nullptr, colourSurfaces[i], colourHashes[i]};
    }
    return node;
}

// --- EndScene ----------------------------------------------------------------------------------------------

namespace {

// Writes the renderer's write-back texture for mode `mode` into the stencil of the current depth target.
void WriteStencilBack(CRenderGraphRenderer& renderer, const CRenderGraphFrameContext* context,
                      std::uint32_t mode) {
    qhgl::CGraphicsDevice* device = renderer.GetDevice();
    qhgl::CRenderTarget* depth = device->GetCurrentDepthTarget();
    if (!device->PushDepthTarget(depth, true, 0, 0.0f, 0)) {
        return;
    }
    RecordClear(device, 0x30, 0, 0.0f, 0);
    device->InvalidateShaderCacheForPartialClear(0x30);
    if (device->Begin2D()) {
        RecordDepthTestEnable(device, 1);
        RecordDepthWriteEnable(device, 1);
        const IRenderViewSettings* settings = context != nullptr ? context->ViewSettings : nullptr;
        device->Set2DVertexFormat(5, settings != nullptr
                                         ? settings->GetPassShader(E_VIEW_SETTING_SHADER_STENCIL_WRITE_BACK)
                                         : nullptr);
        if (const qhgl::S_TEXTURE* texture = renderer.GetWriteBackTexture(mode)) {
            qhgl::CmdSetTextureAndSampler(device, 4, 0, texture);
            S_STENCIL_STATE saved;
            BeginStencilTest(&saved, device, 7, 0, 255, 255, 2);
            const qhgl::s32 rect[4] = {0, 0, texture->width, texture->height};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            device->StretchRectInt(rect, uv, kWhite, 0.0f);
        }
        // Stencil off with operations (0, 0, 0) and write mask 0, as the write-back leaves it.
        S_STENCIL_STATE off{0,
                            0,
                            0,
                            static_cast<std::uint32_t>(device->m_stencilFunc),
                            device->m_stencilRef,
                            device->m_stencilReadMask,
                            0,
                            kStencilStateSaved};
        EndStencilTest(&off, device);
        qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
        device->End2D();
    }
    device->PopRenderTargets(0);
}

} // namespace

bool CEndSceneNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || context == nullptr) {
        return false;
    }
    // A "BeginScene" that pushed nothing (invalid, still resolving) leaves nothing to pop: popping would take
    // away a set of the nodes around this pair.
    if (!renderer->TakeScenePush() || renderer->GetDevice() == nullptr) {
        return false;
    }
    const std::uint32_t mode = WriteBackMode(*renderer);
    if ((m_writeBackMask & (1u << 24)) != 0 && mode != 0 && (m_writeBackMask & (1u << 30)) != 0) {
        WriteStencilBack(*renderer, context, mode);
    }
    renderer->GetDevice()->PopRenderTargets(m_writeBackMask & ~(3u << 24));
    return false;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kEndSceneProperties[] = {{kU32, "WriteBackMask"}};
} // namespace

CEndSceneTypeInfo::CEndSceneTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_ENDSCENE), kEndSceneProperties, 1) {}

CRenderGraphNode* CEndSceneTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t mask = 0;
    void* destinations[] = {&mask};
    const std::uint32_t sizes[] = {4};
    ReadParameters(destinations, sizes, 1, list);
    return AllocateNode<CEndSceneNode>(engine, 0, mask);
}

// --- ClearScene --------------------------------------------------------------------------------------------

ResultWord CClearSceneNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_sceneTexture, 1));
}

bool CClearSceneNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || renderer->GetDevice() == nullptr) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    const IRenderViewSettings* settings = context != nullptr ? context->ViewSettings : nullptr;
    const S_PARAMETERS& p = m_parameters;
    const float depth = (p.flag & 1u) == 0 && renderer->IsReversedDepth() ? 1.0f - p.depth : p.depth;
    const std::uint32_t colour =
        settings != nullptr && (p.flag & 2u) != 0 ? settings->GetFlagWord(kClearSceneColorHash) : p.colour;
    const auto mask = static_cast<std::uint32_t>(p.target) & ~0x40u;
    bool result = false;
    if (((mask & 0xFu) != 0 && device->GetCurrentRenderTargetCount() > 0) ||
        ((mask & 0x30u) != 0 && device->GetCurrentDepthTarget() != nullptr)) {
        RecordClear(device, mask, colour, depth, static_cast<std::uint32_t>(p.stencil) & 0xFFu);
        result = true;
    }
    device->InvalidateShaderCacheForPartialClear(mask);

    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const qhgl::S_TEXTURE* texture =
        m_sceneTexture != nullptr && m_sceneTexture->m_instance != nullptr && access != nullptr
            ? access->GetTexture(engine, m_sceneTexture, frameNumber, context)
            : nullptr;
    if (texture != nullptr && device->Begin2D()) {
        const qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
        RecordDepthWriteEnable(device, 0);
        RecordDepthTestEnable(device, 0);
        RecordBlendEnable(device, 0, 0);
        RecordAlphaTestEnable(device, 0);
        device->Set2DVertexFormat(3, nullptr);
        qhgl::CmdSetTextureAndSampler(device, 4, 0, texture);
        const qhgl::CRenderTarget* target = device->GetCurrentRenderTarget(0);
        qhgl::CPixelShaderProgram* copy =
            settings != nullptr ? settings->GetPassShader(E_VIEW_SETTING_SHADER_SCENE_COPY) : nullptr;
        const bool copyShader = copy != nullptr && target != nullptr && IsSceneCopyFormat(target->m_format) &&
                                IsSceneCopyFormat(texture->Format()) && target->m_width == texture->width &&
                                target->m_height == texture->height;
        if (copyShader) {
            device->Set2DVertexFormat(5, copy);
        }
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(viewport.width),
                               static_cast<float>(viewport.height)};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->StretchRect(rect, uv, kWhite, 0.0f);
        if (copyShader) {
            device->Set2DVertexFormat(3, nullptr);
        }
        qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
        device->End2D();
        result = true;
    }

    if (p.clearInvalidTarget == -1) {
        return result;
    }
    qhgl::CPixelShaderProgram* clearInvalid =
        settings != nullptr ? settings->GetPassShader(E_VIEW_SETTING_SHADER_CLEAR_INVALID) : nullptr;
    if (clearInvalid != nullptr && p.clearInvalidTarget >= 0 &&
        static_cast<std::uint32_t>(p.clearInvalidTarget) < device->GetCurrentRenderTargetCount()) {
        qhgl::CRenderTarget* target =
            device->GetCurrentRenderTarget(static_cast<std::uint32_t>(p.clearInvalidTarget));
        if (device->PushRenderTargets(&target, 1, false, 0, 0)) {
            if (device->Begin2D()) {
                RecordDepthWriteEnable(device, 0);
                RecordDepthTestEnable(device, 0);
                RecordBlendEnable(device, 0, 0);
                RecordAlphaTestEnable(device, 0);
                device->Set2DVertexFormat(5, clearInvalid);
                const qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
                const qhgl::s32 rect[4] = {0, 0, viewport.width, viewport.height};
                const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                device->StretchRectInt(rect, uv, kWhite, 0.0f);
                device->Set2DVertexFormat(3, nullptr);
                device->End2D();
            }
            device->PopRenderTargets(0);
        }
    }
    return true;
}

void CClearSceneNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_sceneTexture);
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kClearSceneProperties[] = {
    {kS32, "Target"},
    {MakePropertyTypeCode(E_PROPERTY_U8, 4), "Color"},
    {MakePropertyTypeCode(E_PROPERTY_F32, 1), "Z"},
    {kS32, "Stencil"},
    {kU32, "SceneTextureObjectNameHash"},
    {kU32, "Flag"},
    {kS32, "ClearNaNTarget"},
};
} // namespace

CClearSceneTypeInfo::CClearSceneTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_CLEARSCENE), kClearSceneProperties, 7) {}

CRenderGraphNode* CClearSceneTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    CClearSceneNode::S_PARAMETERS p{0, 0, 0.0f, 0, 0, -1};
    std::uint32_t textureHash = 0;
    void* destinations[] = {
        &p.target, &p.colour, &p.depth, &p.stencil, &textureHash, &p.flag, &p.clearInvalidTarget};
    const std::uint32_t sizes[] = {4, 4, 4, 4, 4, 4, 4};
    ReadParameters(destinations, sizes, 7, list);
    CObject* texture = ResolveNodeObject(engine, textureHash);
    auto* node = AllocateNode<CClearSceneNode>(engine, 0, p, texture);
    if (node == nullptr) {
        ReleaseNodeObject(engine, texture);
    }
    return node;
}

} // namespace wexo::impl_qhgl
