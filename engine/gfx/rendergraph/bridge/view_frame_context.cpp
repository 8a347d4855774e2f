// The view library's frame context, its view frames and settings snapshot, as the render graph reads them.
#include "engine/gfx/rendergraph/bridge/view_frame_context.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/graph_object.h"
#include "engine/framework/property.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

struct S_FIELD {
    std::uint32_t nameHash;
    std::uint32_t typeCode;
    std::uint32_t offset;
};

// Every published field of both camera kinds, sorted by name hash (a field both kinds publish once).
const std::vector<S_FIELD>& CameraFields() {
    static const std::vector<S_FIELD> fields = [] {
        std::vector<S_FIELD> all;
        for (const auto layout : {GetPerspectiveBlockLayout(), GetOrthoBlockLayout()}) {
            for (const S_CAMERA_BLOCK_FIELD& field : layout) {
                all.push_back(S_FIELD{field.nameHash, field.typeCode, field.blockOffset});
            }
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const S_FIELD& a, const S_FIELD& b) { return a.nameHash < b.nameHash; });
        all.erase(std::unique(all.begin(), all.end(),
                              [](const S_FIELD& a, const S_FIELD& b) { return a.nameHash == b.nameHash; }),
                  all.end());
        return all;
    }();
    return fields;
}

const S_FIELD* FindCameraField(std::uint32_t nameHash) {
    const std::vector<S_FIELD>& fields = CameraFields();
    const auto found =
        std::lower_bound(fields.begin(), fields.end(), nameHash,
                         [](const S_FIELD& f, std::uint32_t hash) { return f.nameHash < hash; });
    return found != fields.end() && found->nameHash == nameHash ? &*found : nullptr;
}

std::uint32_t ElementKind(std::uint32_t typeCode) {
    return (typeCode & kPropertyKindMask) >> kPropertyKindShift;
}
std::uint32_t ElementCount(std::uint32_t typeCode) {
    return typeCode & kPropertyCountMask;
}

// Element `index` of a field as a float (integers converted); 0 for kinds that are not 32-bit scalars.
float ReadElementAsFloat(const std::uint8_t* block, const S_FIELD& field, std::uint32_t index) {
    const std::uint8_t* at = block + field.offset + 4u * index;
    switch (ElementKind(field.typeCode)) {
    case E_PROPERTY_F32: {
        float value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    case E_PROPERTY_S32: {
        std::int32_t value;
        std::memcpy(&value, at, sizeof value);
        return static_cast<float>(value);
    }
    case E_PROPERTY_U32: {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return static_cast<float>(value);
    }
    default:
        return 0.0f;
    }
}

void CopyMatrix(const qhgl::S_MATRIX& from, float (&to)[4][4]) {
    static_assert(sizeof(qhgl::S_MATRIX) == sizeof(float[4][4]));
    std::memcpy(to, &from, sizeof to);
}

// The settings' 32-bit words the render nodes read, by parameter name.
struct S_SETTING_WORD {
    std::uint32_t nameHash;
    std::uint32_t offset;
};
#define QH_SETTING_WORD(field)                                                                               \
    S_SETTING_WORD {                                                                                         \
        qhgl::ComputeNameHash(#field), static_cast<std::uint32_t>(offsetof(S_COMMON_VIEW_SETTING, field))    \
    }
constexpr S_SETTING_WORD kSettingWords[] = {
    QH_SETTING_WORD(VisiblityFlag),
    QH_SETTING_WORD(SelectedObjectsVisiblityFlag),
    QH_SETTING_WORD(FlagEX),
    QH_SETTING_WORD(FlagEX2),
    QH_SETTING_WORD(LPVFlag),
    QH_SETTING_WORD(ShowParallelLightGroupID),
    QH_SETTING_WORD(EffectLightGroupID),
    QH_SETTING_WORD(EffectShaderType),
    QH_SETTING_WORD(PhysicallyBasedVersion),
    QH_SETTING_WORD(FrustumViewCullingType),
    QH_SETTING_WORD(ThinSurfaceBSDFResolution),
    QH_SETTING_WORD(ThinSurfaceBSDFFilterType),
    QH_SETTING_WORD(ThinSurfaceBSDFFilterSize),
    QH_SETTING_WORD(ThinSurfaceBSDFDepthFilterType),
    QH_SETTING_WORD(DisplayEmulateType),
    QH_SETTING_WORD(SceneToneCurve),
    QH_SETTING_WORD(AntiAliasingType),
    QH_SETTING_WORD(AlphaStorageType),
    QH_SETTING_WORD(PostEffectModule),
    QH_SETTING_WORD(RLRMipmapType),
    QH_SETTING_WORD(HeightFogType),
    QH_SETTING_WORD(ClearSceneColor),
    QH_SETTING_WORD(DisplayOutputType),
    QH_SETTING_WORD(VolumetricFogType),
    QH_SETTING_WORD(BloomColorFixType),
    QH_SETTING_WORD(AdditionalViewMask),
    QH_SETTING_WORD(GPULightListTargetViewMask),
    QH_SETTING_WORD(MaxLightNumPerCluster),
    QH_SETTING_WORD(MaxLightNumPerTile),
    QH_SETTING_WORD(MaxDecalNumPerCluster),
    QH_SETTING_WORD(MaxLasmapNumPerCluster),
};
#undef QH_SETTING_WORD

} // namespace

const CWEXOCamera* CViewFrameGraphView::Camera() const {
    return m_frame != nullptr ? &m_frame->m_camera : nullptr;
}

float CViewFrameGraphView::GetCameraParameter(std::uint32_t nameHash) const {
    const CWEXOCamera* camera = Camera();
    const S_FIELD* field = camera != nullptr ? FindCameraField(nameHash) : nullptr;
    if (field == nullptr || ElementCount(field->typeCode) == 0) {
        return 0.0f;
    }
    return ReadElementAsFloat(reinterpret_cast<const std::uint8_t*>(&camera->Params), *field, 0);
}

float CViewFrameGraphView::GetEdgeParameter(std::uint32_t index) const {
    const CWEXOCamera* camera = Camera();
    if (camera == nullptr || index > 1) {
        return 0.0f;
    }
    constexpr std::size_t kFirst = offsetof(CameraParameterBlock, EdgeDistanceThreshold) + 4;
    static_assert(kFirst + 24 <= sizeof(CameraParameterBlock));
    float value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&camera->Params) + kFirst + 20u * index,
                sizeof value);
    return value;
}

bool CViewFrameGraphView::IsOrthographic() const {
    const CWEXOCamera* camera = Camera();
    return camera != nullptr && (camera->CameraFlags & qhgl::kCameraOrthographic) != 0;
}

std::int32_t CViewFrameGraphView::LoadRegisteredLightCountWord() const {
    // The view frame keeps its count as its complement from the start, the closed form of the word.
    return m_frame != nullptr ? m_frame->m_lightCountWord.load(std::memory_order_acquire) : 0;
}

std::uint32_t CViewFrameGraphView::GetRegisteredLightCapacity() const {
    return m_frame != nullptr ? m_frame->m_lightCapacity : 0;
}

bool CViewFrameGraphView::GetRegisteredLight(std::uint32_t, std::uint32_t*, float (&)[10]) const {
    return false;
}

bool CViewFrameGraphView::GetVisibilityResultState(std::uint32_t*) const {
    return false;
}

float CViewFrameGraphView::GetTerrainDeformBufferRange() const {
    const CWEXOCamera* camera = Camera();
    return camera != nullptr ? camera->Params.TerrainDeformBufferRange : 0.0f;
}

void CViewFrameGraphView::GetNormalizedViewport(float (&rect)[4]) const {
    if (m_frame == nullptr) {
        IRenderGraphView::GetNormalizedViewport(rect);
        return;
    }
    std::memcpy(rect, m_frame->m_viewport, sizeof rect);
}

void CViewFrameGraphView::GetCameraVector(std::uint32_t nameHash, float (&value)[4]) const {
    value[0] = value[1] = value[2] = value[3] = 0.0f;
    const CWEXOCamera* camera = Camera();
    const S_FIELD* field = camera != nullptr ? FindCameraField(nameHash) : nullptr;
    if (field == nullptr) {
        return;
    }
    const std::uint32_t count = std::min<std::uint32_t>(ElementCount(field->typeCode), 4u);
    for (std::uint32_t i = 0; i < count; ++i) {
        value[i] = ReadElementAsFloat(reinterpret_cast<const std::uint8_t*>(&camera->Params), *field, i);
    }
}

bool CViewFrameGraphView::GetCameraGeometry(S_VIEW_CAMERA_GEOMETRY* out) const {
    const CWEXOCamera* camera = Camera();
    if (camera == nullptr || out == nullptr) {
        return false;
    }
    out->eye[0] = camera->Eye.x;
    out->eye[1] = camera->Eye.y;
    out->eye[2] = camera->Eye.z;
    out->target[0] = camera->At.x;
    out->target[1] = camera->At.y;
    out->target[2] = camera->At.z;
    out->fov = camera->FovY;
    out->aspect = camera->AspectRatio;
    out->nearDistance = camera->NearDistance;
    out->farDistance = camera->FarDistance;
    CopyMatrix(camera->ViewMatrix, out->view);
    CopyMatrix(camera->ViewProjectionMatrix, out->viewProjection);
    out->projectionFlags = camera->CameraFlags;
    return true;
}

std::uint32_t CViewFrameGraphView::GetCameraParameterElement(std::uint32_t nameHash,
                                                             std::uint32_t index) const {
    const CWEXOCamera* camera = Camera();
    const S_FIELD* field = camera != nullptr ? FindCameraField(nameHash) : nullptr;
    if (field == nullptr || index >= ElementCount(field->typeCode)) {
        return 0;
    }
    const std::uint32_t kind = ElementKind(field->typeCode);
    if (kind != E_PROPERTY_U32 && kind != E_PROPERTY_S32 && kind != E_PROPERTY_F32) {
        return 0;
    }
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&camera->Params) + field->offset + 4u * index,
                sizeof word);
    return word;
}

std::uint32_t CCommonViewSettingWords::GetFlagWord(std::uint32_t nameHash) const {
    if (m_settings == nullptr) {
        return 0;
    }
    for (const S_SETTING_WORD& word : kSettingWords) {
        if (word.nameHash == nameHash) {
            std::uint32_t value;
            std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(m_settings) + word.offset,
                        sizeof value);
            return value;
        }
    }
    return 0;
}

CRenderGraphFrameContext* CViewFrameContextAdapter::Present(const CRenderGraphContext* source) {
    if (source == nullptr) {
        return nullptr;
    }
    for (std::uint32_t slot = 0; slot < CRenderGraphFrameContext::kViewSlotCount; ++slot) {
        const CViewFrame* frame = slot < kViewSlotCount ? source->m_views[slot] : nullptr;
        m_views[slot].Attach(frame);
        m_context.ViewSlots[slot] = frame != nullptr ? &m_views[slot] : nullptr;
    }
    m_settings.Attach(source->m_settings);
    m_context.ViewSettings = source->m_settings != nullptr ? &m_settings : nullptr;
    m_context.FrameTime = source->m_shaderTime;
    // The view library carries no full-screen drawable yet; the nodes that need one do nothing.
    m_context.FullScreenPrimitive = nullptr;
    return &m_context;
}

bool RenderCommittedFrame(CEngine* engine, CGraphContents* graph, const CRenderGraphContext* committed,
                          std::uint32_t frameNumber, CViewFrameContextAdapter* adapter, bool present) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr || graph == nullptr) {
        return false;
    }
    CRenderGraphFrameContext* context = adapter != nullptr ? adapter->Present(committed) : nullptr;
    return CRenderGraph::Run(renderer, engine, graph->m_firstInOrder, frameNumber, context, present);
}

} // namespace wexo::impl_qhgl
