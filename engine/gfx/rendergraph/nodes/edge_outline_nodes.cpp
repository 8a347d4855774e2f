// The contour nodes: edge drawing and composite, and the per-light-group outline addition.
#include "engine/gfx/rendergraph/nodes/edge_outline_nodes.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/shader_program.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/shader/edge_pass_shader.h"
#include "engine/gfx/shaders/outline_addition_shader.h"
#include "engine/gfx/viewpasses/pass_state_recorders.h"

namespace wexo::impl_qhgl {

namespace {

namespace dl = qhgl::dl;

constexpr std::uint32_t kStripTopology = 4;
constexpr std::uint32_t kNoCulling = 1;

std::uint32_t Bit(std::uint32_t word, std::uint32_t bit) {
    return word >> bit & 1u;
}

std::uint32_t SettingsWord(const CRenderGraphFrameContext* context, const char* name) {
    return context->ViewSettings != nullptr ? context->ViewSettings->GetFlagWord(TypeHash(name)) : 0u;
}

void RecordCullMode(qhgl::CGraphicsDevice* device, std::int32_t mode) {
    if (device->m_cullMode != mode) {
        device->WriteCommand(dl::SetCullMode, static_cast<std::uint32_t>(mode), nullptr, 0);
        device->m_cullMode = mode;
    }
}

void DrawVertices(qhgl::CGraphicsDevice* device, std::uint32_t count) {
    const std::uint32_t words[2] = {0, count};
    device->WriteCommand(dl::Draw, kStripTopology, words, 2);
}

// Cull mode, depth writes and depth test for a screen pass, and their values before it.
struct S_SCREEN_STATE {
    std::int32_t cull;
    std::uint8_t depthWrite;
    std::uint8_t depthTest;
};
S_SCREEN_STATE EnterScreenState(qhgl::CGraphicsDevice* device) {
    const S_SCREEN_STATE saved{device->m_cullMode, device->m_depthWriteEnable, device->m_depthTestEnable};
    RecordCullMode(device, kNoCulling);
    RecordDepthWriteEnable(device, 0);
    RecordDepthTestEnable(device, 0);
    return saved;
}
void LeaveScreenState(qhgl::CGraphicsDevice* device, const S_SCREEN_STATE& saved) {
    RecordCullMode(device, saved.cull);
    RecordDepthWriteEnable(device, saved.depthWrite);
    RecordDepthTestEnable(device, saved.depthTest);
}

const qhgl::S_TEXTURE* TextureOf(CEngine* engine, CRenderGraphRenderer* renderer, CObject* object,
                                 std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    return access != nullptr && object != nullptr ? access->GetTexture(engine, object, frameNumber, context)
                                                  : nullptr;
}

template <class Shader> Shader* ShaderOf(CRenderGraphRenderer* renderer, CObject* object) {
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    return access != nullptr && object != nullptr ? dynamic_cast<Shader*>(access->GetShader(object))
                                                  : nullptr;
}

} // namespace

// --- EdgePass ----------------------------------------------------------------------------------------------

CEdgePassNode::CEdgePassNode(CObject* const (&objects)[E_OBJECT_COUNT], std::uint32_t word,
                             std::uint32_t compositeHash, std::uint32_t silhouetteHash)
    : m_word(word), m_compositeHash(compositeHash), m_silhouetteHash(silhouetteHash) {
    std::copy(std::begin(objects), std::end(objects), m_objects);
}

ResultWord CEdgePassNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    CObject* const order[] = {m_objects[E_D1],     m_objects[E_NS],      m_objects[E_SIL],
                              m_objects[E_SHADER], m_objects[E_SHADER2], m_objects[E_COMPOSITE]};
    return MakeResult(PrepareNodeObjects(engine, order, 6));
}

void CEdgePassNode::ResolveEdgeTargets(CEngine* engine) {
    if ((m_word & kResolved) != 0) {
        return;
    }
    const std::pair<E_OBJECT, std::uint32_t> lazy[] = {{E_COMPOSITE, m_compositeHash},
                                                       {E_SIL, m_silhouetteHash}};
    for (const auto& [index, hash] : lazy) {
        if (hash == 0) {
            continue;
        }
        if (m_objects[index] == nullptr) {
            m_objects[index] = ResolveNodeObject(engine, hash);
            if (m_objects[index] == nullptr) {
                // Not retried until a device reset; the pass works without it.
                m_word |= kResolved | kResolveFailed;
                return;
            }
        }
        if (!PrepareNodeObjects(engine, &m_objects[index], 1)) {
            return; // still building: again next frame
        }
    }
    m_word |= kResolved;
}

bool CEdgePassNode::Composite(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                              const IRenderGraphView& view, const qhgl::S_TEXTURE* exposure) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    const qhgl::S_RENDER_TARGET_SET* set = device->TopRenderTargetSet();
    renderer->SetColorTargetWriteState(EdgeCompositeStateWord(set != nullptr ? set->colorTargetCount : 0));
    if (renderer->Begin2D()) {
        const qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
        const float rect[4] = {0.0f, 0.0f, static_cast<float>(viewport.width),
                               static_cast<float>(viewport.height)};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->SetRenderTargetWriteMask(0, 1, 0);
        RecordAlphaTestEnable(device, 0);
        const qhgl::S_TEXTURE* silhouette =
            TextureOf(engine, renderer, m_objects[E_SIL], frameNumber, context);
        const float fade = view.GetCameraParameter(TypeHash("SilhouetteFade"));
        qhgl::CPixelShaderProgram* silhouetteShader =
            context->ViewSettings != nullptr
                ? context->ViewSettings->GetPassShader(E_VIEW_SETTING_SHADER_SILHOUETTE_COMPOSITE)
                : nullptr;
        if (silhouette != nullptr && fade > 0.0f && silhouetteShader != nullptr) {
            qhgl::CmdSetTextureAndSampler(device, 4, 0, silhouette);
            qhgl::CmdSetTextureAndSampler(device, 4, 1, exposure);
            device->Set2DVertexFormat(5, silhouetteShader);
            const std::uint32_t location = silhouetteShader->FindConstant("s_fade");
            if (location != 0) {
                std::uint32_t word;
                std::memcpy(&word, &fade, 4);
                device->RecordPixelConstants(location, &word, 1);
            }
            device->StretchRect(rect, uv, 0xFFFFFFFFu, 0.0f);
            qhgl::CmdSetTextureAndSampler(device, 4, 1, nullptr);
        }
        qhgl::CmdSetTextureAndSampler(
            device, 4, 0, TextureOf(engine, renderer, m_objects[E_COMPOSITE], frameNumber, context));
        device->Set2DVertexFormat(1, nullptr);
        device->StretchRect(rect, uv, 0xFFFFFFFFu, 0.0f);
        qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
        renderer->End2D();
        device->SetRenderTargetWriteMask(0, 1, 1);
    }
    renderer->WorkFlags &= ~kWorkFlagEdgeCompositePending;
    return true;
}

bool CEdgePassNode::DrawEdges(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                              const IRenderGraphView& view, const qhgl::S_TEXTURE* exposure) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    RecordBlendEnable(device, 0, 0);
    RecordAlphaTestEnable(device, 0);
    bool result = false;

    // The silhouette's flooded edge, with its own two work textures.
    auto* second = ShaderOf<CEdgePass2Shader>(renderer, m_objects[E_SHADER2]);
    qhgl::CTexture* silhouette = access != nullptr && m_objects[E_SIL] != nullptr
                                     ? access->GetDeviceTexture(m_objects[E_SIL])
                                     : nullptr;
    const float thickness2 = view.GetCameraParameter(TypeHash("ToonEdge2Thickness"));
    if (second != nullptr && silhouette != nullptr && exposure != nullptr && thickness2 > 0.0f) {
        result = true;
        if (second->Activate()) {
            const std::int32_t width = static_cast<std::int32_t>(silhouette->m_record.width);
            const std::int32_t height = static_cast<std::int32_t>(silhouette->m_record.height);
            for (qhgl::CTexture*& work : m_workTextures) {
                if (work == nullptr) {
                    work = second->CreateFloodTarget(static_cast<std::uint32_t>(width),
                                                     static_cast<std::uint32_t>(height));
                }
            }
            second->SetSources(silhouette, silhouette);
            second->SetFloodTargets(m_workTextures[0], m_workTextures[1]);
            second->SetSize(width, height);
            float colour[4] = {};
            view.GetCameraVector(TypeHash("ToonEdge2Color"), colour);
            second->SetDistance(thickness2, colour);
            for (std::int32_t pass = 0; second->SetPass(pass); ++pass) {
                second->CommitParameters();
                std::uint32_t x = 0;
                std::uint32_t y = 0;
                std::uint32_t z = 0;
                if (second->GetDispatchSize(&x, &y, &z)) {
                    device->Dispatch(x, y, z);
                } else {
                    DrawVertices(device, 3);
                }
                second->InvalidatePass();
            }
            second->UnbindResources();
        }
    }

    // The G-buffer edges, drawn where the stencil marks geometry.
    auto* edge = ShaderOf<CEdgePassShader>(renderer, m_objects[E_SHADER]);
    qhgl::CTexture* depth =
        access != nullptr && m_objects[E_D1] != nullptr ? access->GetDeviceTexture(m_objects[E_D1]) : nullptr;
    qhgl::CTexture* normals =
        access != nullptr && m_objects[E_NS] != nullptr ? access->GetDeviceTexture(m_objects[E_NS]) : nullptr;
    const float thickness = view.GetCameraParameter(TypeHash("EdgeThickness"));
    if (edge != nullptr && depth != nullptr && normals != nullptr && thickness > 0.0f &&
        context->FullScreenPrimitive != nullptr) {
        S_STENCIL_STATE stencil;
        InitStencilStateSave(&stencil);
        BeginStencilTest(&stencil, device, 5, 0, 255, 0, 0);
        if (edge->Activate()) {
            edge->SetInputs(normals, depth);
            edge->SetEdgeParameters(thickness, view.GetCameraParameter(TypeHash("EdgeStrengthNM")),
                                    view.GetCameraParameter(TypeHash("EdgeStrengthDP")),
                                    view.GetCameraParameter(TypeHash("EdgeDistanceThreshold")));
            for (std::int32_t pass = 0; edge->SetPass(pass); ++pass) {
                edge->CommitParameters();
                context->FullScreenPrimitive->Draw();
                edge->InvalidatePass();
            }
            edge->UnbindResources();
        }
        EndStencilTest(&stencil, device);
        renderer->WorkFlags |= kWorkFlagEdgeCompositePending;
        result = true;
    }
    (void)frameNumber;
    return result;
}

bool CEdgePassNode::Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || renderer->IsSkipping() || context == nullptr ||
        renderer->GetDevice() == nullptr ||
        (context->ViewSettings != nullptr &&
         Bit(SettingsWord(context, "SelectedObjectsVisiblityFlag"), 16) == 0)) {
        return false;
    }
    ResolveEdgeTargets(engine);
    const IRenderGraphView* view = ResolveNodeView(renderer, context, m_word & (7u << 24));
    if (view == nullptr) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    const qhgl::S_TEXTURE* exposure = renderer->GetExposureTexture();
    const S_SCREEN_STATE saved = EnterScreenState(device);
    bool result = false;
    const bool compositeReady =
        m_objects[E_COMPOSITE] != nullptr &&
        TextureOf(engine, renderer, m_objects[E_COMPOSITE], frameNumber, context) != nullptr;
    if (compositeReady && (renderer->WorkFlags & kWorkFlagEdgeCompositePending) != 0) {
        // The composite waits for the post effects when the settings ask for it after them.
        if (Bit(SettingsWord(context, "SelectedObjectsVisiblityFlag"), 15) == Bit(renderer->WorkFlags, 5)) {
            result = Composite(engine, frameNumber, context, *view, exposure);
        }
    } else {
        result = DrawEdges(engine, frameNumber, context, *view, exposure);
    }
    LeaveScreenState(device, saved);
    return result;
}

void CEdgePassNode::OnDeviceReset(CEngine* engine) {
    for (E_OBJECT index : {E_COMPOSITE, E_SIL}) {
        ReleaseNodeObject(engine, m_objects[index]);
        m_objects[index] = nullptr;
    }
    for (qhgl::CTexture*& work : m_workTextures) {
        if (work != nullptr) {
            work->Release();
            work = nullptr;
        }
    }
    m_word &= ~(kResolved | kResolveFailed);
}

void CEdgePassNode::ReleaseNodeReferences(CEngine* engine) {
    OnDeviceReset(engine);
    for (CObject*& object : m_objects) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

// --- OutlineAdditionPass -----------------------------------------------------------------------------------

COutlineAdditionNode::COutlineAdditionNode(CObject* const (&objects)[E_OBJECT_COUNT], std::uint32_t word)
    : m_word(word) {
    std::copy(std::begin(objects), std::end(objects), m_objects);
}

ResultWord COutlineAdditionNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    CObject* const order[] = {m_objects[E_SCENE], m_objects[E_SCENE_BUFFER], m_objects[E_SHADER]};
    return MakeResult(PrepareNodeObjects(engine, order, 3));
}

bool COutlineAdditionNode::Execute(CEngine* engine, std::uint32_t frameNumber,
                                   CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    const IRenderGraphView* view = ResolveNodeView(renderer, context, m_word & (0x7Fu << 24));
    if (renderer == nullptr || view == nullptr || renderer->GetDevice() == nullptr ||
        Bit(SettingsWord(context, "FlagEX"), 2) == 0) {
        return false;
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const qhgl::S_TEXTURE* scene = TextureOf(engine, renderer, m_objects[E_SCENE], frameNumber, context);
    const qhgl::S_TEXTURE* sceneBuffer =
        TextureOf(engine, renderer, m_objects[E_SCENE_BUFFER], frameNumber, context);
    auto* shader = ShaderOf<qhgl::COutlineAdditionShader>(renderer, m_objects[E_SHADER]);
    const float scale = GetCameraResolutionScale(view);
    qhgl::CRenderTarget* bufferTarget =
        access != nullptr && m_objects[E_SCENE_BUFFER] != nullptr
            ? access->GetSurface(engine, renderer, m_objects[E_SCENE_BUFFER], 0, scale)
            : nullptr;
    if (scene == nullptr || sceneBuffer == nullptr || shader == nullptr || bufferTarget == nullptr) {
        return false;
    }

    // The scene copy the outline shader samples: the scene drawn into the buffer, cleared to white first.
    const qhgl::S_ENGINE_VIEWPORT viewport = device->GetCurrentViewport();
    const qhgl::S_RENDER_TARGET_SET* set = device->TopRenderTargetSet();
    qhgl::CRenderTarget* depth = set != nullptr ? set->depthTarget : nullptr;
    if (device->PushRenderTargetsWithDepth(&bufferTarget, depth, 1, false, 15, 0xFFFFFFFFu, 1.0f, 0)) {
        device->SetViewports(1, &viewport);
        if (renderer->Begin2D()) {
            device->Set2DVertexFormat(3, nullptr);
            RecordAlphaTestEnable(device, 0);
            RecordBlendEnable(device, 0, 0);
            qhgl::CmdSetTextureAndSampler(device, 4, 0, scene);
            const float rect[4] = {0.0f, 0.0f, static_cast<float>(viewport.width),
                                   static_cast<float>(viewport.height)};
            const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            device->StretchRect(rect, uv, 0xFFFFFFFFu, 0.0f);
            qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
            RecordStencilEnable(device, 0);
            renderer->End2D();
        }
        device->PopRenderTargets(0);
    }

    // One outline draw per light group bit and parallel light of that group.
    const std::int32_t countWord = view->LoadRegisteredLightCountWord();
    const std::uint32_t capacity = view->GetRegisteredLightCapacity();
    const std::uint32_t count =
        countWord >= 0
            ? static_cast<std::uint32_t>(countWord)
            : std::min(capacity, static_cast<std::uint32_t>(~static_cast<std::uint32_t>(countWord)));
    const std::uint32_t groups = view->GetOutlineGroupMask() & ~(3u << 29);
    const std::uint8_t savedBlend = device->m_blendEnable[0];
    const std::uint8_t savedAlphaTest = device->m_alphaTestEnable;
    const std::uint8_t savedDepthWrite = device->m_depthWriteEnable;
    const std::uint8_t savedDepthTest = device->m_depthTestEnable;
    RecordBlendEnable(device, 0, 0);
    RecordAlphaTestEnable(device, 0);
    RecordDepthWriteEnable(device, 0);
    RecordDepthTestEnable(device, 0);
    shader->SetFeatureTexture(qhgl::COutlineAdditionShader::kKindOutlineBuffer, sceneBuffer, nullptr);
    for (std::uint32_t b = 1; b <= 64; b <<= 1) {
        if ((groups & b) == 0) {
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t kind = 0;
            std::uint32_t mask = 0;
            float values[3] = {};
            std::int32_t variation = 0;
            if (!view->GetLightOutline(i, &kind, &mask, values, &variation) || kind != 1 || mask != b ||
                values[0] == 0.0f || values[2] == 0.0f) {
                continue;
            }
            const float parameters[4] = {values[0], values[1], values[2], 0.0f};
            shader->SetParameterByName("vOLAParams", qhgl::E_SHADER_PARAMETER_FLOAT4, 1, parameters);
            shader->SelectVariation(static_cast<std::uint32_t>(variation));
            S_STENCIL_STATE stencil;
            InitStencilStateSave(&stencil);
            BeginStencilTest(&stencil, device, 2, b, 127, 0, 0);
            if (shader->Activate()) {
                for (std::int32_t pass = 0; shader->SetPass(pass); ++pass) {
                    shader->CommitParameters();
                    DrawVertices(device, 4);
                    shader->InvalidatePass();
                }
                shader->UnbindResources();
            }
            EndStencilTest(&stencil, device);
        }
    }
    shader->SetFeatureTexture(qhgl::COutlineAdditionShader::kKindOutlineBuffer, nullptr, nullptr);
    RecordBlendEnable(device, 0, savedBlend);
    RecordAlphaTestEnable(device, savedAlphaTest);
    RecordDepthWriteEnable(device, savedDepthWrite);
    RecordDepthTestEnable(device, savedDepthTest);
    return true;
}

void COutlineAdditionNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject*& object : m_objects) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
}

// --- Type infos --------------------------------------------------------------------------------------------

namespace {
constexpr std::uint32_t kHash = 0x5000001u;
constexpr S_RENDER_NODE_PROPERTY kEdgePassProperties[] = {
    {kHash, "ViewObjectNameHash"},
    {0x1000001u, "ViewID"},
    {kHash, "GBufferD1TextureObjectNameHash"},
    {kHash, "GBufferNSTextureObjectNameHash"},
    {kHash, "DrawEdgeShaderObjectHash"},
    {kHash, "CompositeEdgeRenderTargetObjectNameHash"},
    {kHash, "DrawEdge2ShaderObjectHash"},
    {kHash, "GBufferSILTextureObjectNameHash"},
};
constexpr S_RENDER_NODE_PROPERTY kOutlineProperties[] = {
    {kHash, "ViewObjectNameHash"},
    {0x1000001u, "ViewID"},
    {kHash, "LightGroupID"},
    {kHash, "SceneTextureObjectNameHash"},
    {kHash, "OutlineAdditionShaderObjectHash"},
    {kHash, "SceneBufferTextureObjectNameHash"},
};
} // namespace

CEdgePassTypeInfo::CEdgePassTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_EDGEPASS), kEdgePassProperties, 8) {}

CRenderGraphNode* CEdgePassTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t view = 0;
    std::uint8_t viewId = 0;
    std::uint32_t hashes[6] = {}; // D1, NS, shader, composite, shader 2, SIL
    void* destinations[] = {&view,      &viewId,    &hashes[0], &hashes[1],
                            &hashes[2], &hashes[3], &hashes[4], &hashes[5]};
    const std::uint32_t sizes[] = {4, 1, 4, 4, 4, 4, 4, 4};
    ReadParameters(destinations, sizes, 8, list);
    CObject* objects[CEdgePassNode::E_OBJECT_COUNT] = {};
    objects[CEdgePassNode::E_VIEW] = ResolveNodeObject(engine, view);
    if (objects[CEdgePassNode::E_VIEW] == nullptr) {
        return nullptr;
    }
    objects[CEdgePassNode::E_D1] = ResolveNodeObject(engine, hashes[0]);
    objects[CEdgePassNode::E_NS] = ResolveNodeObject(engine, hashes[1]);
    objects[CEdgePassNode::E_SHADER] = ResolveNodeObject(engine, hashes[2]);
    objects[CEdgePassNode::E_SHADER2] = ResolveNodeObject(engine, hashes[4]);
    // The build keeps three bits of "ViewID".
    auto* node =
        AllocateNode<CEdgePassNode>(engine, 0, objects, PackViewWord(viewId, true), hashes[3], hashes[5]);
    if (node == nullptr) {
        for (CObject* object : objects) {
            ReleaseNodeObject(engine, object);
        }
    }
    return node;
}

COutlineAdditionTypeInfo::COutlineAdditionTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_OUTLINEADDITIONPASS), kOutlineProperties, 6) {}

CRenderGraphNode* COutlineAdditionTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t view = 0;
    std::uint8_t viewId = 0;
    std::uint32_t lightGroup = 0;
    std::uint32_t hashes[3] = {}; // scene, shader, scene buffer
    void* destinations[] = {&view, &viewId, &lightGroup, &hashes[0], &hashes[1], &hashes[2]};
    const std::uint32_t sizes[] = {4, 1, 4, 4, 4, 4};
    ReadParameters(destinations, sizes, 6, list);
    CObject* objects[COutlineAdditionNode::E_OBJECT_COUNT] = {};
    objects[COutlineAdditionNode::E_VIEW] = ResolveNodeObject(engine, view);
    if (objects[COutlineAdditionNode::E_VIEW] == nullptr) {
        return nullptr;
    }
    objects[COutlineAdditionNode::E_SCENE] = ResolveNodeObject(engine, hashes[0]);
    objects[COutlineAdditionNode::E_SHADER] = ResolveNodeObject(engine, hashes[1]);
    objects[COutlineAdditionNode::E_SCENE_BUFFER] = ResolveNodeObject(engine, hashes[2]);
    auto* node = AllocateNode<COutlineAdditionNode>(engine, 0, objects,
                                                    PackViewWord(viewId, false, lightGroup & 0xFFu));
    if (node == nullptr) {
        for (CObject* object : objects) {
            ReleaseNodeObject(engine, object);
        }
    }
    return node;
}

} // namespace wexo::impl_qhgl
