// The culling work of a view: the checks, the bindings and switch words of each list, the slice table and
// target size, the pass loop, and the debug slice views of the grids.
#include "engine/gfx/view_passes/cluster_culling_passes.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/view/cluster_culling.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"
#include "engine/gfx/view_passes/view_pass_queries.h"

namespace wexo::impl_qhgl {

namespace {

// Switch words by byte offset.
constexpr std::uint32_t kSwitch12 = 12;
constexpr std::uint32_t kSwitch16 = 16;
constexpr std::uint32_t kSwitch20 = 20;
constexpr std::uint32_t kSwitch32 = 32;
constexpr std::uint32_t kSwitch36 = 36;
// Tells the box program whether S0 is bound.
constexpr std::uint32_t kSwitchS0Bound = 40;

constexpr std::uint32_t kCameraSkipBit = 1u << 0;
constexpr std::uint32_t kCameraReversedDepthBit = 1u << 1;
constexpr std::int32_t kVisibleEffectItems = 1 << 2;

// The checks every work function shares; the view frame when they pass.
const CViewFrame* PrepareView(const S_CLUSTER_CULLING_WORK& work, bool needsSettings) {
    if (work.context == nullptr || work.services == nullptr || work.width == 0 || work.height == 0 ||
        work.viewIndex >= kViewSlotCount) {
        return nullptr;
    }
    const CViewFrame* view = work.context->m_views[work.viewIndex];
    if (view == nullptr || (needsSettings && work.context->m_settings == nullptr)) {
        return nullptr;
    }
    if ((view->m_camera.CameraFlags & kCameraSkipBit) != 0) {
        return nullptr;
    }
    return view;
}

float ResolutionScale(const CViewFrame& view) {
    // A view whose camera sets no ratio renders at full size.
    const float ratio = view.m_camera.Params.RenderResolutionRatio;
    return ratio > 0.0f ? ratio : 1.0f;
}

void SetTargetSize(IClusterCullingShader& shader, const CViewFrame& view, const S_CLUSTER_CULLING_WORK& work,
                   bool viewportFractions, std::uint32_t size[2]) {
    ComputeCullingTargetSize(work.width, work.height, ResolutionScale(view),
                             viewportFractions ? &view.m_viewport[2] : nullptr, size);
    shader.SetTargetSize(static_cast<std::int32_t>(size[0]), static_cast<std::int32_t>(size[1]));
}

std::uint32_t SetSliceTable(IClusterCullingShader& shader, const CViewFrame& view, std::uint32_t slices) {
    float n = 0.0f;
    float f = 0.0f;
    GetClusterDepthRange(&n, &f);
    float table[kMaxClusterSlices + 1] = {};
    const std::uint32_t count = BuildClusterSliceTable(view.m_camera.NearDistance, n, f, slices, table);
    shader.SetSliceTable(table, count);
    return count;
}

void SetSwitches(IClusterCullingShader& shader, std::uint32_t s20, std::uint32_t s16, std::uint32_t s32,
                 std::uint32_t s36, std::uint32_t s12) {
    shader.SetSwitch(kSwitch20, s20);
    shader.SetSwitch(kSwitch16, s16);
    shader.SetSwitch(kSwitch32, s32);
    shader.SetSwitch(kSwitch36, s36);
    shader.SetSwitch(kSwitch12, s12);
}

void RunShader(IClusterCullingShader& shader, IClusterCullingServices& services, const std::uint32_t size[2],
               std::uint32_t slices, bool boxShader) {
    shader.Activate();
    const std::uint32_t passes = shader.GetPassCount();
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        shader.SelectPass(pass);
        shader.CommitParameters();
        std::uint32_t groups[3] = {};
        if (GetClusterDispatchSize(pass, boxShader, size[0], size[1], shader.GetClusterSize(), slices,
                                   groups)) {
            services.Dispatch(groups[0], groups[1], groups[2]);
        }
        shader.InvalidatePass();
    }
    shader.Deactivate();
}

bool HasBuffers(const CViewItemList* list, std::uint32_t count) {
    if (list == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list->m_gpuBuffers[i] == nullptr) {
            return false;
        }
    }
    return true;
}

enum E_BUFFER : std::uint32_t { A, B, C, D, E, F, G };

} // namespace

bool RunClusterLightCullingPass(const S_CLUSTER_CULLING_WORK& work, S_LIGHT_CULLING_STATE& state) {
    const CViewFrame* view = PrepareView(work, false);
    if (view == nullptr) {
        return false;
    }
    IClusterCullingServices& services = *work.services;
    CViewItemList* points = view->GetList(POOL_POINT_LIGHTS);
    CViewItemList* spots = view->GetList(POOL_SPOT_LIGHTS);
    qhgl::CGPUBuffer* pointData = points != nullptr ? points->m_gpuBuffers[0] : nullptr;
    qhgl::CGPUBuffer* spotData = spots != nullptr ? spots->m_gpuBuffers[0] : nullptr;
    if ((pointData == nullptr && spotData == nullptr) || work.shader == nullptr) {
        return false;
    }
    IClusterCullingShader& shader = *work.shader;
    const S_COMMON_VIEW_SETTING* settings = work.context->m_settings;

    // The shadow lists go with the published lists only while the frame's height fog reads them.
    const bool useShadowLists =
        UsesViewShadow(settings, services.GetViewShadowDistance(work.viewIndex, services.GetFrameMode() == 1),
                       services.GetViewShadowFarLimit(work.viewIndex), view->m_camera.NearDistance);
    std::uint32_t pointCount = pointData != nullptr ? points->m_gpuItemCount : 0;
    std::uint32_t spotCount = spotData != nullptr ? spots->m_gpuItemCount : 0;

    if (settings == nullptr || (settings->VisiblityFlag & kVisibleEffectItems) != 0) {
        for (std::uint32_t manager = 0; manager < kCullingEffectManagerCount; ++manager) {
            std::uint32_t addedPoints = 0;
            std::uint32_t addedSpots = 0;
            services.AppendEffectLights(work.viewIndex, manager, points, spots, &addedPoints, &addedSpots);
            pointCount += addedPoints;
            spotCount += addedSpots;
        }
    }

    bool ran = false;
    const bool changed = pointCount != state.previousPoints || spotCount != state.previousSpots;
    if (changed || pointCount != 0 || spotCount != 0 ||
        (services.GetCullingFlags() & kCullingFlagForceLights) != 0) {
        const std::uint32_t indexBytes = work.context->m_lightIndexElementSize == 4 ? 4u : 2u;
        if (state.indexBuffer == nullptr) {
            state.indexBuffer =
                services.CreateTypedBuffer(work.context->m_lightIndexBufferBytes, indexBytes, true);
        }
        if (state.counterBuffer == nullptr) {
            state.counterBuffer = services.CreateTypedBuffer(4, 4, false);
        }
        if (state.indexBuffer != nullptr && state.counterBuffer != nullptr) {
            shader.BindCamera(view->m_camera);
            // The light grid's depth count sizes the index buffer only: lights always cull over 16 slices.
            const std::uint32_t slices = SetSliceTable(shader, *view, kMaxClusterSlices);
            std::uint32_t size[2] = {};
            SetTargetSize(shader, *view, work, true, size);
            shader.SetItemCount(0, pointCount);
            shader.SetItemCount(1, spotCount);
            shader.SetResource(LIGHT_SLOT_POINT_DATA, pointData);
            shader.SetResource(LIGHT_SLOT_SPOT_DATA, spotData);
            shader.SetResource(LIGHT_SLOT_INDEX, state.indexBuffer);
            shader.SetResource(LIGHT_SLOT_COUNTER, state.counterBuffer);
            shader.SetSwitch(kSwitch20, 0);
            shader.SetSwitch(kSwitch16, indexBytes == 4 ? 1u : 0u);
            services.SetCullingFlags(kCullingFlagLightIndices | kCullingFlagLightCounter);
            RunShader(shader, services, size, slices, false);
            shader.SetResource(LIGHT_SLOT_POINT_DATA, nullptr);
            shader.SetResource(LIGHT_SLOT_SPOT_DATA, nullptr);
            shader.SetResource(LIGHT_SLOT_INDEX, nullptr);
            shader.SetResource(LIGHT_SLOT_COUNTER, nullptr);
            ran = true;
        }
    }

    S_PUBLISHED_LIGHT_LIST publishedPoints{
        pointCount, pointData, useShadowLists && points != nullptr ? points->m_gpuBuffers[3] : nullptr};
    S_PUBLISHED_LIGHT_LIST publishedSpots{
        spotCount, spotData, useShadowLists && spots != nullptr ? spots->m_gpuBuffers[3] : nullptr};
    services.PublishLightLists(publishedPoints, publishedSpots);
    state.previousPoints = pointCount;
    state.previousSpots = spotCount;
    return ran;
}

bool RunClusterDecalCullingPass(const S_CLUSTER_CULLING_WORK& work, IWeatherDecalSource* weather,
                                std::uint32_t decalSet, bool* added) {
    if (added != nullptr) {
        *added = false;
    }
    if (decalSet > 1) {
        return false;
    }
    const CViewFrame* view = PrepareView(work, true);
    if (view == nullptr) {
        return false;
    }
    CViewItemList* list = view->GetList(decalSet == 0 ? POOL_DECALS : POOL_REFRACTION_DECALS);
    if (!HasBuffers(list, 6) || work.shader == nullptr) {
        return false;
    }
    IClusterCullingServices& services = *work.services;
    IClusterCullingShader& shader = *work.shader;
    qhgl::CGPUBuffer* const* buffers = list->m_gpuBuffers;
    const std::uint32_t registered = list->GetItemCount();
    std::uint32_t count = registered;

    if ((work.context->m_settings->VisiblityFlag & kVisibleEffectItems) != 0) {
        const bool secondCopy = services.GetFrameMode() == 1;
        for (std::uint32_t manager = 0; manager < kDecalEffectManagerCount; ++manager) {
            if (!services.HasEffectDecals(work.viewIndex, manager)) {
                continue;
            }
            void* a = services.MapForWrite(buffers[A]);
            void* d = a != nullptr ? services.MapForWrite(buffers[D]) : nullptr;
            void* e = d != nullptr ? services.MapForWrite(buffers[E]) : nullptr;
            if (e != nullptr) {
                count += services.AppendEffectDecals(work.viewIndex, manager, false, a, d, e, count);
                if (secondCopy) {
                    count += services.AppendEffectDecals(work.viewIndex, manager, true, a, d, e, count);
                }
            }
            // Only what was mapped is unmapped; a failed mapping skips this manager.
            if (e != nullptr) {
                services.Unmap(buffers[E]);
            }
            if (d != nullptr) {
                services.Unmap(buffers[D]);
            }
            if (a != nullptr) {
                services.Unmap(buffers[A]);
            }
        }
    }
    bool grew = count > registered;

    float range = -1.0f;
    if (weather != nullptr) {
        range =
            weather->AddWeatherDecals(view->m_camera, count, buffers[A], buffers[D], buffers[E], buffers[F]);
        grew = grew || range > 0.0f;
    }
    if (added != nullptr) {
        *added = grew;
    }
    const bool hasRange = range > 0.0f;
    if (!hasRange && count == 0) {
        return false;
    }

    shader.BindCamera(view->m_camera);
    shader.SetResource(BOX_S3, buffers[B]);
    shader.SetResource(BOX_S4, buffers[C]);
    shader.SetResource(BOX_S0, buffers[A]);
    shader.SetSwitch(kSwitchS0Bound, 1);
    shader.SetResource(BOX_S2, buffers[D]);
    shader.SetResource(BOX_S6, buffers[F]);
    shader.SetNearRange(std::max(view->m_camera.NearDistance, range));
    const std::uint32_t slices = SetSliceTable(shader, *view, work.context->m_decalGrids[0].slices);
    shader.SetItemCount(0, count);
    std::uint32_t size[2] = {};
    SetTargetSize(shader, *view, work, false, size);
    SetSwitches(shader, 1, 0, 1, hasRange ? 2u : 0u, 1);
    RunShader(shader, services, size, slices, true);

    shader.SetResource(BOX_S3, nullptr);
    shader.SetResource(BOX_S4, nullptr);
    shader.SetResource(BOX_S0, nullptr);
    shader.SetSwitch(kSwitchS0Bound, 0);
    shader.SetResource(BOX_S2, nullptr);
    shader.SetResource(BOX_S6, nullptr);
    services.SetCullingFlags(decalSet == 0 ? kCullingFlagDecalSet0 : kCullingFlagDecalSet1);
    return true;
}

namespace {

// The shared opening of a box step: the view, its list with `bufferCount` buffers, the program.
const CViewFrame* PrepareBoxStep(const S_CLUSTER_CULLING_WORK& work, std::uint32_t pool,
                                 std::uint32_t bufferCount, CViewItemList** list) {
    const CViewFrame* view = PrepareView(work, true);
    if (view == nullptr || work.shader == nullptr) {
        return nullptr;
    }
    *list = view->GetList(pool);
    return HasBuffers(*list, bufferCount) ? view : nullptr;
}

// Slice table, count and target size of a box step over `grid`, then the run; answers true.
bool RunBoxStep(const S_CLUSTER_CULLING_WORK& work, const CViewFrame& view, const S_CLUSTER_GRID& grid,
                std::uint32_t count) {
    IClusterCullingShader& shader = *work.shader;
    const std::uint32_t slices = SetSliceTable(shader, view, grid.slices);
    shader.SetItemCount(0, count);
    std::uint32_t size[2] = {};
    SetTargetSize(shader, view, work, true, size);
    RunShader(shader, *work.services, size, slices, true);
    return true;
}

bool RunAreaLightStep(const S_CLUSTER_CULLING_WORK& work, bool linear) {
    CViewItemList* list = nullptr;
    const CViewFrame* view =
        PrepareBoxStep(work, linear ? POOL_LINEAR_LIGHTS : POOL_POLYGON_LIGHTS, 1, &list);
    if (view == nullptr) {
        return false;
    }
    qhgl::CGPUBuffer* featureBuffer = work.services->GetAreaLightFeatureBuffer(linear);
    if (featureBuffer == nullptr) {
        return false;
    }
    IClusterCullingShader& shader = *work.shader;
    shader.BindCamera(view->m_camera);
    shader.SetResource(BOX_S4, featureBuffer);
    shader.SetResource(BOX_S0, list->m_gpuBuffers[0]);
    shader.SetSwitch(kSwitchS0Bound, 0);
    shader.SetResource(BOX_S1, nullptr);
    SetSwitches(shader, 1, 0, 0, 0, 0);
    RunBoxStep(work, *view, work.context->m_polyGrid, list->GetItemCount());
    shader.SetResource(BOX_S4, nullptr);
    shader.SetResource(BOX_S0, nullptr);
    shader.SetSwitch(kSwitchS0Bound, 0);
    return true;
}

} // namespace

bool RunClusterLasmapCullingStep1(const S_CLUSTER_CULLING_WORK& work) {
    CViewItemList* list = nullptr;
    const CViewFrame* view = PrepareBoxStep(work, POOL_LOCAL_AMBIENT_SPECULAR, 5, &list);
    if (view == nullptr || !work.services->HasLocalAmbientSpecularState()) {
        return false;
    }
    IClusterCullingShader& shader = *work.shader;
    qhgl::CGPUBuffer* const* buffers = list->m_gpuBuffers;
    shader.BindCamera(view->m_camera);
    shader.SetResource(BOX_S3, buffers[B]);
    shader.SetResource(BOX_S4, buffers[C]);
    shader.SetResource(BOX_S0, buffers[A]);
    shader.SetSwitch(kSwitchS0Bound, 1);
    shader.SetResource(BOX_S1, buffers[D]);
    // The material shaders read C and E through the feature state; the bindings stay for the next use.
    work.services->SetLocalAmbientSpecularBuffers(buffers[C], buffers[E]);
    SetSwitches(shader, 0, 1, 0, 0, 0);
    return RunBoxStep(work, *view, work.context->m_decalGrids[1], list->GetItemCount());
}

bool RunClusterLasmapCullingStep2(const S_CLUSTER_CULLING_WORK& work) {
    CViewItemList* list = nullptr;
    const CViewFrame* view = PrepareBoxStep(work, POOL_DOUBLE_GRID, 7, &list);
    if (view == nullptr) {
        return false;
    }
    IClusterCullingShader& shader = *work.shader;
    qhgl::CGPUBuffer* const* buffers = list->m_gpuBuffers;
    const std::uint32_t count = list->GetItemCount();
    shader.BindCamera(view->m_camera);
    shader.SetResource(BOX_S0, buffers[A]);
    shader.SetSwitch(kSwitchS0Bound, 1);
    shader.SetResource(BOX_S3, buffers[D]);
    shader.SetResource(BOX_S4, buffers[B]);
    shader.SetResource(BOX_S1, buffers[E]);
    SetSwitches(shader, 1, 1, 0, 0, 0);
    RunBoxStep(work, *view, work.context->m_decalGrids[2], count);
    // The second pair of buffers culls against the same boxes.
    shader.SetResource(BOX_S4, buffers[C]);
    shader.SetResource(BOX_S1, buffers[G]);
    RunBoxStep(work, *view, work.context->m_decalGrids[2], count);
    shader.SetResource(BOX_S1, nullptr);
    shader.SetResource(BOX_S0, nullptr);
    shader.SetResource(BOX_S3, nullptr);
    return true;
}

bool RunClusterLasmapCullingStep3(const S_CLUSTER_CULLING_WORK& work) {
    return RunAreaLightStep(work, false);
}

bool RunClusterLasmapCullingStep4(const S_CLUSTER_CULLING_WORK& work) {
    return RunAreaLightStep(work, true);
}

// ---- Debug slice views -------------------------------------------------------------------------------

void ComputeClusterSliceParameters(float cameraNear, float cameraFar, bool reversedDepth, std::uint32_t count,
                                   float n, float f, float out[4]) {
    const float nearValue = reversedDepth ? cameraNear : cameraFar;
    const float farValue = reversedDepth ? cameraFar : cameraNear;
    out[0] = (farValue - nearValue) / (nearValue * farValue);
    out[1] = 1.0f / farValue;
    out[2] = static_cast<float>(count > 0 ? count - 1 : 0) / (std::log2(n) - std::log2(f));
    out[3] = out[2] * std::log2(n) + 1.0f;
}

namespace {

enum class E_SLICE_KIND { Decal, Lasmap, Light };

bool DrawSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid, qhgl::CGPUBuffer* clusterInfo,
               E_SLICE_KIND kind, std::uint32_t lightIndexSize, const CWEXOCamera* camera, void* texture,
               void* target) {
    IClusterSliceRenderer* renderer = view.renderer;
    if (renderer == nullptr || clusterInfo == nullptr) {
        return false;
    }
    const char* maximumName = kind == E_SLICE_KIND::Decal    ? "nMaxDecalNum"
                              : kind == E_SLICE_KIND::Lasmap ? "nMaxLasmapNum"
                                                             : "nMaxLightNum";
    const char* names[] = {"vSizes",    "nClusterXNum",    "nClusterYNum", "nClusterIndexZ",
                           maximumName, "nLightIndexSize", "vClstZPrm"};
    const std::uint32_t nameCount = kind == E_SLICE_KIND::Light ? 7u : 5u;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        if (!renderer->HasConstant(names[i])) {
            return false;
        }
    }
    const std::int32_t last = static_cast<std::int32_t>(grid.slices) - 1;
    // The light view clamps only the upper end: a negative slice selects the masked whole-target form.
    std::int32_t slice = std::min(view.slice, last);
    if (kind != E_SLICE_KIND::Light) {
        slice = std::max(slice, 0);
    }

    renderer->BeginSliceStates();
    renderer->BindClusterInfo(clusterInfo);
    if (kind == E_SLICE_KIND::Light) {
        renderer->BindTexture(texture);
    }
    const float sizes[4] = {static_cast<float>(view.width), static_cast<float>(view.height),
                            static_cast<float>(grid.cellWidth), static_cast<float>(grid.cellHeight)};
    const std::int32_t across = static_cast<std::int32_t>(grid.cellsAcross);
    const std::int32_t down = static_cast<std::int32_t>(grid.cellsDown);
    renderer->SetConstant("vSizes", sizes, sizeof(sizes));
    renderer->SetConstant("nClusterXNum", &across, 4);
    renderer->SetConstant("nClusterYNum", &down, 4);
    renderer->SetConstant("nClusterIndexZ", &slice, 4);
    renderer->SetConstant(maximumName, &view.perClusterMaximum, 4);
    if (kind == E_SLICE_KIND::Light) {
        const std::int32_t indexSize = static_cast<std::int32_t>(lightIndexSize);
        renderer->SetConstant("nLightIndexSize", &indexSize, 4);
        float n = 0.0f;
        float f = 0.0f;
        GetClusterDepthRange(&n, &f);
        float parameters[4] = {};
        ComputeClusterSliceParameters(camera->NearDistance, camera->FarDistance,
                                      (camera->CameraFlags & kCameraReversedDepthBit) != 0, grid.slices, n, f,
                                      parameters);
        renderer->SetConstant("vClstZPrm", parameters, sizeof(parameters));
    }
    const float width = static_cast<float>(view.width);
    const float height = static_cast<float>(view.height);
    if (kind == E_SLICE_KIND::Light && slice < 0 && target != nullptr) {
        renderer->PushMaskTarget(target);
        renderer->DrawRectangle(0.0f, 0.0f, width, height);
        renderer->PopMaskTarget();
    } else {
        renderer->DrawRectangle(0.0f, 0.0f, width, height);
    }
    renderer->BindClusterInfo(nullptr);
    if (kind == E_SLICE_KIND::Light) {
        renderer->BindTexture(nullptr);
    }
    renderer->RestoreSliceStates();
    return true;
}

} // namespace

bool DrawClusterDecalDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                qhgl::CGPUBuffer* clusterInfo) {
    return DrawSlice(view, grid, clusterInfo, E_SLICE_KIND::Decal, 0, nullptr, nullptr, nullptr);
}

bool DrawClusterLasmapDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                 qhgl::CGPUBuffer* clusterInfo) {
    return DrawSlice(view, grid, clusterInfo, E_SLICE_KIND::Lasmap, 0, nullptr, nullptr, nullptr);
}

bool DrawClusterLightDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                std::uint32_t lightIndexSize, qhgl::CGPUBuffer* clusterInfo,
                                const CWEXOCamera& camera, void* texture, void* target) {
    return DrawSlice(view, grid, clusterInfo, E_SLICE_KIND::Light, lightIndexSize, &camera, texture, target);
}

} // namespace wexo::impl_qhgl
