// The 2D bracket nodes.
#include "engine/gfx/rendergraph/nodes/two_d_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

bool CBegin2DNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext*) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer != nullptr && !renderer->IsSkipping()) {
        renderer->ApplyRasterStateWord(kBegin2DRasterStateWord);
        renderer->Begin2D();
    }
    return false;
}

bool CEnd2DNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext*) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer != nullptr && !renderer->IsSkipping()) {
        renderer->End2D();
    }
    return false;
}

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFadeInOutWeightHash = TypeHash("FadeInOutWeight");

void ApplyRenderStateObject(CRenderGraphRenderer& renderer, CObject* object, std::uint32_t wanted) {
    std::uint32_t kind = 0;
    std::uint64_t word = 0;
    IRenderGraphObjectAccess* access = renderer.GetObjectAccess();
    if (object == nullptr || access == nullptr || !access->GetRenderState(object, &kind, &word) ||
        (kind & 0x3Fu) != wanted) {
        return;
    }
    if (wanted == kRenderStateBlend) {
        renderer.SetColorTargetWriteState(word);
    } else {
        renderer.ApplyDepthStencilState(word);
    }
}

} // namespace

// --- DrawSprite --------------------------------------------------------------------------------------------

std::uint32_t SpriteColourByte(float component) {
    // Truncation toward zero of c x 255 in 32 bits, of which the low 8 bits are kept.
    const double scaled = static_cast<double>(component) * 255.0;
    if (!(std::fabs(scaled) < 2147483648.0)) {
        return 0; // out of the integer range (or NaN): no meaningful byte
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)) & 0xFFu;
}

ResultWord CDrawSpriteNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    if ((m_flags & kReady) != 0) {
        return MakeResult(true);
    }
    CObject* const objects[] = {m_texture, m_depthStencil, m_blend};
    if (!PrepareNodeObjects(engine, objects, 3)) {
        return MakeResult(false);
    }
    m_flags |= kReady;
    return MakeResult(true);
}

bool CDrawSpriteNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || renderer->GetDevice() == nullptr) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const qhgl::S_TEXTURE* texture = m_texture != nullptr && access != nullptr
                                         ? access->GetTexture(engine, m_texture, frameNumber, context)
                                         : nullptr;
    if ((m_flags & kTextured) != 0 && texture == nullptr) {
        return false;
    }
    ApplyRenderStateObject(*renderer, m_blend, kRenderStateBlend);
    ApplyRenderStateObject(*renderer, m_depthStencil, kRenderStateDepthStencil);
    qhgl::CmdSetTextureAndSampler(device, 4, 0, texture);
    device->Set2DVertexFormat(1, nullptr);
    if (IsRectangle()) {
        device->StretchRect(m_points, m_uvs, m_colours[0], 0.0f);
    } else {
        device->Draw2DQuadEx(m_points, m_uvs, m_colours, 0.0f);
    }
    return true;
}

void CDrawSpriteNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject* object : {m_texture, m_depthStencil, m_blend}) {
        ReleaseNodeObject(engine, object);
    }
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kDrawSpriteProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "Flag"},
    {MakePropertyTypeCode(E_PROPERTY_F32, 8), "DestinationPoints"},
    {MakePropertyTypeCode(E_PROPERTY_F32, 8), "SourceUVs"},
    {MakePropertyTypeCode(E_PROPERTY_VECTOR4, 4), "FlagmentColors"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "SourceTextureObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "DepthStencilObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "BlendObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_F32, 1), "SpriteDepth"},
};
} // namespace

CDrawSpriteTypeInfo::CDrawSpriteTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_DRAWSPRITE), kDrawSpriteProperties, 8) {}

CRenderGraphNode* CDrawSpriteTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t flag = 0;
    float points[8] = {};
    float uvs[8] = {};
    float colours[16] = {};
    std::uint32_t textureHash = 0;
    std::uint32_t depthStencilHash = 0;
    std::uint32_t blendHash = 0;
    float spriteDepth = 0.0f; // accepted and ignored: sprites are drawn at depth 0
    void* destinations[] = {&flag,      points,      uvs, colours, &textureHash, &depthStencilHash,
                            &blendHash, &spriteDepth};
    const std::uint32_t sizes[] = {4, 32, 32, 64, 4, 4, 4, 4};
    ReadParameters(destinations, sizes, 8, list);
    const bool textured = (flag & 1u) != 0;
    const bool rectangle = (flag & 2u) != 0;
    CObject* texture = ResolveNodeObject(engine, textureHash);
    CObject* depthStencil = ResolveNodeObject(engine, depthStencilHash);
    CObject* blend = ResolveNodeObject(engine, blendHash);
    if ((textured && texture == nullptr) || depthStencil == nullptr || blend == nullptr) {
        for (CObject* object : {texture, depthStencil, blend}) {
            ReleaseNodeObject(engine, object);
        }
        return nullptr;
    }
    const std::uint32_t nodeFlags =
        (textured ? CDrawSpriteNode::kTextured : 0u) | (rectangle ? CDrawSpriteNode::kRectangle : 0u);
    auto* node = AllocateNode<CDrawSpriteNode>(engine, 0, nodeFlags, texture, depthStencil, blend);
    if (node == nullptr) {
        for (CObject* object : {texture, depthStencil, blend}) {
            ReleaseNodeObject(engine, object);
        }
        return nullptr;
    }
    const std::uint32_t floats = rectangle ? 4u : 8u;
    std::copy(points, points + floats, node->m_points);
    std::copy(uvs, uvs + floats, node->m_uvs);
    for (std::uint32_t i = 0; i < (rectangle ? 1u : 4u); ++i) {
        node->m_colours[i] = SpriteColourByte(colours[4 * i]) | SpriteColourByte(colours[4 * i + 1]) << 8 |
                             SpriteColourByte(colours[4 * i + 2]) << 16 |
                             SpriteColourByte(colours[4 * i + 3]) << 24;
    }
    return node;
}

// --- Fade --------------------------------------------------------------------------------------------------

std::uint32_t FadeColour(float weight) {
    const float f = std::clamp(weight, -1.0f, 1.0f);
    const auto alpha = static_cast<std::uint32_t>(
        static_cast<std::int32_t>(std::fabs(static_cast<double>(f)) * 256.0 - 0.5));
    return (f > 0.0f ? 0x00FFFFFFu : 0u) | (alpha & 0xFFu) << 24;
}

ResultWord CFadeNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_sceneColour, 1));
}

bool CFadeNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    // No skip test: a fade covers the picture whatever the regions around it decided.
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    const IRenderGraphView* view = ResolveNodeView(renderer, context, m_viewWord);
    if (renderer == nullptr || view == nullptr || renderer->GetDevice() == nullptr) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    bool result = false;
    bool in2D = false;
    if (m_sceneColour != nullptr) {
        const qhgl::S_TEXTURE* texture =
            access != nullptr ? access->GetTexture(engine, m_sceneColour, frameNumber, context) : nullptr;
        if (renderer->Begin2D()) {
            in2D = true;
            const qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
            renderer->SetColorTargetWriteState(0x0100000000000000ull);
            qhgl::CmdSetTextureAndSampler(device, 4, 0, texture);
            device->Set2DVertexFormat(1, nullptr);
            const float rect[4] = {0.0f, 0.0f, static_cast<float>(viewport.width),
                                   static_cast<float>(viewport.height)};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            device->StretchRect(rect, uv, kWhite, 0.0f);
            qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
            result = true;
        }
    }
    const float weight = view->GetCameraParameter(kFadeInOutWeightHash);
    if (!(weight >= -1.0f / 256.0f && weight <= 1.0f / 256.0f)) {
        if (!in2D) {
            in2D = renderer->Begin2D();
        }
        const qhgl::CRenderTarget* target = device->GetCurrentRenderTarget(0);
        if (in2D && target != nullptr) {
            RecordAlphaTestEnable(device, 0);
            RecordBlendEnable(device, 0, 1);
            RecordBlendModeAllTargets(device, 0x554400u);
            device->Set2DVertexFormat(0, nullptr);
            qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
            qhgl::CmdSetTextureAndSampler(device, 4, 1, nullptr);
            const qhgl::s32* r = target->m_rects[0];
            const qhgl::s32 rect[4] = {r[0], r[1], r[0] + r[2], r[1] + r[3]};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            device->StretchRectInt(rect, uv, FadeColour(weight), 0.0f);
            result = true;
        }
    }
    if (in2D) {
        renderer->End2D();
    }
    return result;
}

void CFadeNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_view);
    ReleaseNodeObject(engine, m_sceneColour);
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kFadeProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "ViewObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U8, 1), "ViewID"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "SceneColorTextureObjectNameHash"},
};
} // namespace

CFadeTypeInfo::CFadeTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_FADE), kFadeProperties, 3) {}

CRenderGraphNode* CFadeTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t viewHash = 0;
    std::uint8_t viewId = 0;
    std::uint32_t sceneHash = 0;
    void* destinations[] = {&viewHash, &viewId, &sceneHash};
    const std::uint32_t sizes[] = {4, 1, 4};
    ReadParameters(destinations, sizes, 3, list);
    CObject* view = ResolveNodeObject(engine, viewHash);
    if (view == nullptr) {
        return nullptr;
    }
    CObject* scene = ResolveNodeObject(engine, sceneHash);
    auto* node = AllocateNode<CFadeNode>(engine, 0, view, scene, PackViewWord(viewId, false));
    if (node == nullptr) {
        ReleaseNodeObject(engine, view);
        ReleaseNodeObject(engine, scene);
    }
    return node;
}

// --- CopyColorRenderTarget ---------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kFrameCaptureTargetHash = TypeHash("FrameCaptureTarget");
constexpr std::int32_t kCopyIntoNamedTexture = -1;
constexpr std::int32_t kCaptureTargetCount = 4;
} // namespace

ResultWord CCopyColorRenderTargetNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_texture, 1));
}

CObject* CCopyColorRenderTargetNode::FindCaptureTarget(CEngine* engine, CRenderGraphRenderer* renderer,
                                                       const CRenderGraphFrameContext* context) {
    const IRenderGraphView* view = context->GetView(0);
    const std::uint32_t wanted = m_selfTiming >= 0 && m_selfTiming < kCaptureTargetCount && view != nullptr
                                     ? view->GetCameraParameterElement(
                                           kFrameCaptureTargetHash, static_cast<std::uint32_t>(m_selfTiming))
                                     : 0u;
    if (m_captureTarget != nullptr && m_captureHash != wanted) {
        ReleaseNodeObject(engine, m_captureTarget);
        m_captureTarget = nullptr;
    }
    if (m_captureTarget == nullptr && wanted != 0) {
        CObject* found = ResolveNodeObject(engine, wanted);
        if (found != nullptr && IsRenderTargetTextureKind(renderer, found)) {
            m_captureTarget = found;
            m_captureHash = wanted;
        } else {
            ReleaseNodeObject(engine, found);
        }
    }
    return m_captureTarget;
}

bool CCopyColorRenderTargetNode::Execute(CEngine* engine, std::uint32_t, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping()) {
        return false;
    }
    CObject* target = nullptr;
    if (m_selfTiming == kCopyIntoNamedTexture) {
        target = m_texture;
    } else if (context != nullptr) {
        target = FindCaptureTarget(engine, renderer, context);
    }
    if (target == nullptr || target->m_instance == nullptr) {
        return false;
    }
    const float scale = context != nullptr ? GetCameraResolutionScale(context->GetView(0)) : 1.0f;
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    qhgl::CRenderTarget* surface =
        access != nullptr ? access->GetSurface(engine, renderer, target, 0, scale) : nullptr;
    qhgl::CTexture* texture = access != nullptr ? access->GetDeviceTexture(target) : nullptr;
    if (surface == nullptr || texture == nullptr || device == nullptr) {
        return false;
    }
    RecordBlendEnable(device, 0, 0);
    RecordAlphaTestEnable(device, 0);
    // The whole of colour target 0 into the whole of the surface (the texture's level the surface draws).
    const std::int32_t destination[4] = {0, 0, surface->m_width, surface->m_height};
    device->CopyRenderTargetToTexture(0, nullptr, texture, destination);
    return true;
}

void CCopyColorRenderTargetNode::OnDeviceReset(CEngine* engine) {
    ReleaseNodeObject(engine, m_captureTarget);
    m_captureTarget = nullptr;
    m_captureHash = 0;
}

void CCopyColorRenderTargetNode::ReleaseNodeReferences(CEngine* engine) {
    ReleaseNodeObject(engine, m_texture);
    m_texture = nullptr;
    OnDeviceReset(engine);
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kCopyColorRenderTargetProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "SceneTextureObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "SelfTiming"},
};
} // namespace

CCopyColorRenderTargetTypeInfo::CCopyColorRenderTargetTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_COPYCOLORRENDERTARGET),
                               kCopyColorRenderTargetProperties, 2) {}

CRenderGraphNode* CCopyColorRenderTargetTypeInfo::CreateRenderNode(CEngine* engine,
                                                                   const CParameterList* list) {
    std::uint32_t textureHash = 0;
    std::int32_t selfTiming = kCopyIntoNamedTexture;
    void* destinations[] = {&textureHash, &selfTiming};
    const std::uint32_t sizes[] = {4, 4};
    ReadParameters(destinations, sizes, 2, list);
    // The texture is optional: without it the node copies only into capture targets.
    CObject* texture = ResolveNodeObject(engine, textureHash);
    auto* node = AllocateNode<CCopyColorRenderTargetNode>(engine, 0, texture, selfTiming);
    if (node == nullptr) {
        ReleaseNodeObject(engine, texture);
    }
    return node;
}

CRenderGraphNode* CBegin2DTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CBegin2DNode>(engine, 0);
}

CRenderGraphNode* CEnd2DTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList*) {
    return AllocateNode<CEnd2DNode>(engine, 0);
}

} // namespace wexo::impl_qhgl
