// The terrain nodes.
#include "engine/gfx/rendergraph/nodes/terrain_nodes.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/rendergraph/pass_helpers.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

namespace {
constexpr std::uint32_t kU8 = MakePropertyTypeCode(E_PROPERTY_U8, 1);
constexpr std::uint32_t kU32 = MakePropertyTypeCode(E_PROPERTY_U32, 1);
constexpr std::uint32_t kFlagEX2Hash = TypeHash("FlagEX2");
} // namespace

CStaticTerrainNode::CStaticTerrainNode(const S_OBJECTS& objects,
                                       const std::uint32_t (&cachedHashes)[kCachedCount], std::uint32_t word,
                                       std::uint32_t flag2)
    : m_objects(objects), m_word(word), m_flag2(flag2) {
    std::copy(cachedHashes, cachedHashes + kCachedCount, m_cachedHashes);
}

ResultWord CStaticTerrainNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    CObject* const objects[] = {m_cached[0],
                                m_cached[1],
                                m_cached[2],
                                m_cached[3],
                                m_cached[4],
                                m_objects.lightBuffers[0],
                                m_objects.lightBuffers[1],
                                m_objects.shadowMap};
    return MakeResult(PrepareNodeObjects(engine, objects, sizeof objects / sizeof objects[0]));
}

bool CStaticTerrainNode::ResolveCachedObjects(CEngine* engine) {
    if ((m_word & kResolved) != 0) {
        return true;
    }
    for (std::uint32_t i = 0; i < kCachedCount; ++i) {
        if (m_cachedHashes[i] == 0 || m_cached[i] != nullptr) {
            if (m_cached[i] != nullptr && !IsSuccess(m_cached[i]->Build(nullptr, engine))) {
                return false;
            }
            continue;
        }
        m_cached[i] = ResolveNodeObject(engine, m_cachedHashes[i]);
        if (m_cached[i] == nullptr) {
            m_word |= kLookupFailed | kResolved; // drawn with the maps found so far, for good
            return true;
        }
        if (!IsSuccess(m_cached[i]->Build(nullptr, engine))) {
            return false; // tried again next frame
        }
    }
    m_word |= kResolved;
    return true;
}

bool CStaticTerrainNode::Execute(CEngine* engine, std::uint32_t frameNumber,
                                 CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    IRenderGraphView* view = ResolveNodeView(renderer, context, m_word);
    if (renderer == nullptr || view == nullptr) {
        return false;
    }
    if (view->HasTerrainForViewSetting()) {
        if (view->TerrainNeedsUtilityMaps()) {
            ResolveCachedObjects(engine);
        }
    } else if (!view->HasTerrainDrawLists()) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    const float scale = GetCameraResolutionScale(view);
    IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
    const auto surface = [&](CObject* object) -> qhgl::CRenderTarget* {
        return object != nullptr && object->m_instance != nullptr && access != nullptr
                   ? access->GetSurface(engine, renderer, object, 0, scale)
                   : nullptr;
    };
    S_STATIC_TERRAIN_WORK work{context,         engine,         slot, {},      nullptr, m_objects.textureSet,
                               &m_keptResource, m_word & 0xFFu, {},   nullptr, m_flag2};
    qhgl::CRenderTarget* maps[4] = {};
    std::uint32_t mapCount = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        work.utilityMaps[i] = surface(m_cached[i]);
        if (work.utilityMaps[i] != nullptr) {
            maps[mapCount++] = work.utilityMaps[i];
        }
    }
    qhgl::CGraphicsDevice* device = renderer->GetDevice();
    if ((renderer->FrameFlags & (1u << 3)) != 0) {
        m_word &= ~kMapsCleared;
    }
    if ((m_word & kMapsCleared) == 0) {
        m_word |= kMapsCleared;
        if (device != nullptr && mapCount > 0 && device->PushRenderTargets(maps, mapCount, true, 15, 0)) {
            device->PopRenderTargets(0);
        }
    }
    work.workDepth = surface(m_cached[4]);
    work.lightBuffers[0] = surface(m_objects.lightBuffers[0]);
    work.lightBuffers[1] = surface(m_objects.lightBuffers[1]);
    work.shadowMap = m_objects.shadowMap != nullptr && access != nullptr
                         ? access->GetTexture(engine, m_objects.shadowMap, frameNumber, context)
                         : nullptr;
    qhgl::CRenderTarget* viewport = ApplyViewViewport(renderer, context, slot);
    const std::uint32_t draws = renderer->RunStaticTerrainSteps(work);
    RestoreFullViewport(device, &viewport);
    return draws != 0;
}

void CStaticTerrainNode::OnDeviceReset(CEngine* engine) {
    for (CObject*& object : m_cached) {
        ReleaseNodeObject(engine, object);
        object = nullptr;
    }
    m_word &= ~(kResolved | kMapsCleared);
}

void CStaticTerrainNode::ReleaseNodeReferences(CEngine* engine) {
    for (CObject* object : {m_objects.view, m_objects.textureSet, m_objects.lightBuffers[0],
                            m_objects.lightBuffers[1], m_objects.shadowMap}) {
        ReleaseNodeObject(engine, object);
    }
    OnDeviceReset(engine);
}

bool CTerrainCopyToTextureAtlasNode::Execute(CEngine* engine, std::uint32_t,
                                             CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || context == nullptr || context->ViewSettings == nullptr ||
        (context->ViewSettings->GetFlagWord(kFlagEX2Hash) & (1u << 23)) == 0) {
        return false;
    }
    const std::uint32_t slot = GetViewSlot(renderer, m_word);
    if (context->GetView(slot) == nullptr) {
        return false;
    }
    renderer->RunTerrainCopyToTextureAtlas(context, slot);
    return true;
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kStaticTerrainProperties[] = {
    {kU32, "ViewObjectNameHash"},
    {kU32, "UtilMapObjectNameHash"},
    {kU8, "ViewID"},
    {kU32, "MRTObjectNameHash"},
    {kU8, "Flag"},
    {kU32, "LBufferD1TextureObjectNameHash"},
    {kU32, "LBufferS1TextureObjectNameHash"},
    {kU32, "ShadowmapTextureObjectNameHash"},
    {kU32, "Util2MapObjectNameHash"},
    {kU32, "Util3MapObjectNameHash"},
    {kU32, "Util4MapObjectNameHash"},
    {kU32, "WorkDepthTextureObjectNameHash"},
    {kU32, "Flag2"},
};
constexpr S_RENDER_NODE_PROPERTY kTerrainCopyProperties[] = {{kU32, "ViewObjectNameHash"}, {kU8, "ViewID"}};
} // namespace

CStaticTerrainTypeInfo::CStaticTerrainTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_STATICTERRAIN), kStaticTerrainProperties, 13) {
}

CRenderGraphNode* CStaticTerrainTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t v[13] = {};
    std::uint8_t viewId = 0;
    std::uint8_t flag = 0;
    void* destinations[13];
    std::uint32_t sizes[13];
    for (std::uint32_t i = 0; i < 13; ++i) {
        destinations[i] = &v[i];
        sizes[i] = 4;
    }
    destinations[2] = &viewId;
    sizes[2] = 1;
    destinations[4] = &flag;
    sizes[4] = 1;
    ReadParameters(destinations, sizes, 13, list);
    CStaticTerrainNode::S_OBJECTS objects{};
    objects.view = ResolveNodeObject(engine, v[0]);
    if (objects.view == nullptr) {
        return nullptr;
    }
    objects.textureSet = ResolveNodeObject(engine, v[3]);
    if (v[3] != 0 && objects.textureSet == nullptr) {
        ReleaseNodeObject(engine, objects.view);
        return nullptr;
    }
    objects.lightBuffers[0] = ResolveNodeObject(engine, v[5]);
    objects.lightBuffers[1] = ResolveNodeObject(engine, v[6]);
    objects.shadowMap = ResolveNodeObject(engine, v[7]);
    const std::uint32_t cached[CStaticTerrainNode::kCachedCount] = {v[1], v[8], v[9], v[10], v[11]};
    auto* node = AllocateNode<CStaticTerrainNode>(engine, 0, objects, cached,
                                                  PackViewWord(viewId, false, flag), v[12]);
    if (node == nullptr) {
        for (CObject* object : {objects.view, objects.textureSet, objects.lightBuffers[0],
                                objects.lightBuffers[1], objects.shadowMap}) {
            ReleaseNodeObject(engine, object);
        }
    }
    return node;
}

CTerrainCopyToTextureAtlasTypeInfo::CTerrainCopyToTextureAtlasTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_TERRAINCOPYTOTEXTUREATLAS),
                               kTerrainCopyProperties, 2) {}

CRenderGraphNode* CTerrainCopyToTextureAtlasTypeInfo::CreateRenderNode(CEngine* engine,
                                                                       const CParameterList* list) {
    std::uint32_t viewHash = 0;
    std::uint8_t viewId = 0;
    void* destinations[] = {&viewHash, &viewId};
    const std::uint32_t sizes[] = {4, 1};
    ReadParameters(destinations, sizes, 2, list);
    CObject* view = ResolveNodeObject(engine, viewHash);
    if (view == nullptr) {
        return nullptr;
    }
    auto* node = AllocateNode<CTerrainCopyToTextureAtlasNode>(engine, 0, view, PackViewWord(viewId, true));
    if (node == nullptr) {
        ReleaseNodeObject(engine, view);
    }
    return node;
}

} // namespace wexo::impl_qhgl
