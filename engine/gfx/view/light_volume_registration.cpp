// Light volume and shadowed-light view loops, the closing of a view's light registration and the light
// parameter record defaults.
#include "engine/gfx/view/light_volume_registration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/gfx/view/light_registration.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_object.h"
#include "engine/gfx/view/view_registration.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<ViewLightCameraValuesFunction> g_cameraValues{nullptr};

void WriteFloats(std::uint8_t* record, std::uint32_t offset, std::initializer_list<float> values) {
    for (float value : values) {
        std::memcpy(record + offset, &value, 4);
        offset += 4;
    }
}

void WriteWord(std::uint8_t* record, std::uint32_t offset, std::uint32_t value) {
    std::memcpy(record + offset, &value, 4);
}

std::uint32_t RoundUp16(std::uint64_t bytes) {
    return static_cast<std::uint32_t>((bytes + 15u) & ~std::uint64_t{15});
}

// The shared view loop of the light volumes: one bounding record per call, allocated again for the next
// view while the arena is full.
template <class MakeBounds, class IsHidden>
std::uint32_t RegisterLightVolume(CViewObject* view, std::uint32_t mask, IViewLightVolume* light,
                                  S_LIGHT_VOLUME_ITEM item, bool spot, std::uint32_t boundsBytes,
                                  MakeBounds&& makeBounds, IsHidden&& isHidden) {
    if (view == nullptr || light == nullptr) {
        return 0;
    }
    void* bounds = nullptr;
    bool prepared = false;
    return ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (bounds == nullptr) {
                bounds = context->m_arena.Take(boundsBytes);
                if (bounds != nullptr) {
                    makeBounds(bounds);
                }
            }
            if (bounds != nullptr && isHidden(*frame, context, bounds)) {
                return false;
            }
            if (!prepared) {
                light->PrepareFrameParameters(context, context->m_views[0]);
                prepared = true;
            }
            item.bounds = bounds;
            item.shadowSelector = GetLightVolumeShadowSelector(spot, item.option, frame->m_lightGroupIndex);
            return light->RegisterDrawItem(frame, context, item);
        });
}

} // namespace

// ---- Defaults ----------------------------------------------------------------------------------------

void SetLightRecordDefaults(std::uint8_t* record, std::uint32_t /*renderMode*/) {
    if (record == nullptr) {
        return;
    }
    constexpr float d = 0.57735f;
    WriteFloats(record, 0, {-d, -d, -d, 0});
    WriteFloats(record, 16, {1, 1, 1, 1});
    WriteFloats(record, 32, {d, d, d, 0});
    WriteFloats(record, 48, {1, 1, 1, 1});
    WriteFloats(record, 64, {0, 0, -1, 0});
    WriteFloats(record, 80, {0, 0, 0, 0});
    WriteFloats(record, 96, {0, 0, -1, 0});
    WriteFloats(record, 112, {0, 0, 0, 0});
    WriteFloats(record, 128, {1, 1, 1, 1});
    for (std::uint32_t q = 0; q < 5; ++q) {
        WriteFloats(record, 144 + 16 * q, {0, 0, 0, 1});
    }
    WriteFloats(record, 224, {0.2f, 0.2f, 0.2f, 1});
    WriteFloats(record, 240, {0, 0, 0, 1});
    std::memset(record + 256, 0, 100);
    WriteFloats(record, 292, {1});

    std::uint8_t* block = record + kLightRecordMaterialScaleOffset;
    WriteMaterialScaleNeutralValues(block);
    WriteFloats(block, 3120, {1});

    record[3808] = 0;
    std::memset(record + 3880, 0, 24);
    std::memset(record + 4000, 0, 176);
    WriteWord(record, 4208, 0x00020200u);
    WriteWord(record, 4212, 0x00000200u);
}

void SetIndexedRampDefaults(std::uint8_t* materialScaleBlock) {
    if (materialScaleBlock != nullptr) {
        WriteIndexedRampNeutralValues(materialScaleBlock);
    }
}

// ---- Light volumes -----------------------------------------------------------------------------------

void BuildSpotLightCone(const S_SPOT_LIGHT_SHAPE& shape, S_CONE_RECORD* cone) {
    const float half = 0.5f * shape.range;
    for (int i = 0; i < 3; ++i) {
        cone->centre[i] = shape.apex[i] + shape.axis[i] * half;
        cone->axis[i] = shape.axis[i];
    }
    cone->centre[3] = 0.0f;
    cone->axis[3] = 0.0f;
    cone->halfRange = half;
    cone->radius = std::sin(0.5f * shape.coneAngle) * shape.range;
    cone->unused[0] = cone->unused[1] = 0.0f;
}

bool IsConeHidden(const CViewFrame& frame, const S_CONE_RECORD& cone) {
    for (const auto& plane : frame.m_frustum) {
        const float distance =
            plane[0] * cone.centre[0] + plane[1] * cone.centre[1] + plane[2] * cone.centre[2] + plane[3];
        const float along = plane[0] * cone.axis[0] + plane[1] * cone.axis[1] + plane[2] * cone.axis[2];
        const float across = std::sqrt(std::max(0.0f, 1.0f - along * along));
        // The segment's half length along the normal plus the disc radius across it.
        if (distance < -(cone.halfRange * std::fabs(along) + cone.radius * across)) {
            return true;
        }
    }
    return false;
}

std::uint32_t GetLightVolumeShadowSelector(bool spot, std::uint32_t option, std::int32_t lightGroupIndex) {
    if (lightGroupIndex <= 0) {
        return 0;
    }
    if ((option & (1u << 6)) != 0) {
        return spot ? 2u : 12u;
    }
    if ((option & (1u << 2)) != 0) {
        return spot ? 1u : 6u;
    }
    return 0;
}

std::uint32_t RegisterPointLightVolumeToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                              IViewLightVolume* light, const S_POINT_LIGHT_SHAPE& shape,
                                              const float values[2], std::uint32_t option, float value) {
    if (view == nullptr) {
        return 0;
    }
    const std::int32_t size = view->m_stored.CubeShadowmapWidth;
    const S_LIGHT_VOLUME_ITEM item{208, 2, size, size, {values[0], values[1]}, option, value, nullptr, 0};
    return RegisterLightVolume(
        view, mask, light, item, false, sizeof(S_SPHERE_RECORD),
        [&](void* bounds) {
            *static_cast<S_SPHERE_RECORD*>(bounds) = S_SPHERE_RECORD{
                shape.centre[0], shape.centre[1], shape.centre[2], 0.0f, std::sqrt(shape.squaredRange)};
        },
        [](const CViewFrame& frame, CRenderGraphContext* context, const void* bounds) {
            return frame.IsSphereHidden(*static_cast<const S_SPHERE_RECORD*>(bounds),
                                        GetFrustumTestMode(context));
        });
}

std::uint32_t RegisterSpotLightVolumeToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                             IViewLightVolume* light, const S_SPOT_LIGHT_SHAPE& shape,
                                             const float values[2], std::uint32_t option, float value) {
    if (view == nullptr) {
        return 0;
    }
    const S_LIGHT_VOLUME_ITEM item{240,
                                   3,
                                   view->m_stored.PlaneShadowmapWidth,
                                   view->m_stored.PlaneShadowmapHeight,
                                   {values[0], values[1]},
                                   option,
                                   value,
                                   nullptr,
                                   0};
    return RegisterLightVolume(
        view, mask, light, item, true, sizeof(S_CONE_RECORD),
        [&](void* bounds) { BuildSpotLightCone(shape, static_cast<S_CONE_RECORD*>(bounds)); },
        [](const CViewFrame& frame, CRenderGraphContext*, const void* bounds) {
            return IsConeHidden(frame, *static_cast<const S_CONE_RECORD*>(bounds));
        });
}

// ---- Shadowed lights ---------------------------------------------------------------------------------

std::uint32_t RegisterShadowedLightToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                           IViewShadowedLight* light) {
    CRenderGraphContext* context = view != nullptr ? view->GetCurrentContext() : nullptr;
    if (context == nullptr || light == nullptr) {
        return 0;
    }
    std::uint32_t m = (mask & view->GetRegisteredViewMask()) | view->m_requestMasks[0] |
                      view->m_requestMasks[1] | view->m_requestMasks[2];
    std::uint32_t result = 0;
    for (std::uint32_t n = 0; n < kViewSlotCount; ++n) {
        const std::uint32_t bit = 1u << n;
        CViewFrame* frame = (m & bit) != 0 ? context->m_views[n] : nullptr;
        if (frame == nullptr || frame->m_attachedLightResult == bit) {
            continue;
        }
        std::int32_t width = 0;
        std::int32_t height = 0;
        GetShadowMapSizeForMode(frame->m_shadowMapResolutionMode, view->m_stored.ShadowmapWidth,
                                view->m_stored.ShadowmapHeight, &width, &height);
        if (light->RegisterWithView(frame, context, width, height)) {
            result |= bit;
        }
    }
    return result;
}

// ---- Closing ------------------------------------------------------------------------------------------

void SetViewLightCameraValuesFunction(ViewLightCameraValuesFunction function) {
    g_cameraValues.store(function, std::memory_order_release);
}

std::uint32_t GetLightIndexBlockBytes(std::uint32_t m, std::uint32_t p, std::uint32_t b, std::uint32_t u) {
    const std::uint64_t bytes = 16u * kLightIndexCursorCount + 2u * RoundUp16(8ull * m) +
                                4u * RoundUp16(8ull * p) + 4u * RoundUp16(8ull * b) + RoundUp16(8ull * u);
    return RoundUp16(bytes);
}

void FinishViewLightRegistration(CViewFrame* frame, CWorkerContext* /*context*/, CRenderGraphContext* arena,
                                 std::uint32_t /*sortOption*/, bool useCameraAngles,
                                 std::uint32_t firstGroupMask, std::int32_t mainGroupIndex) {
    if (frame == nullptr) {
        return;
    }
    // One enabled key slot at priority 100: the table is ordered by its whole key, parallel lights first.
    SortKeyOrder<2> order;
    order.Clear();
    order.Set(0, true, 100);
    const std::uint32_t n = frame->GetLightCount();
    auto** entries = reinterpret_cast<S_LIGHT_TABLE_ENTRY**>(frame->m_lightTable);
    if (entries != nullptr && n > 1) {
        std::stable_sort(entries, entries + n,
                         [](const S_LIGHT_TABLE_ENTRY* a, const S_LIGHT_TABLE_ENTRY* b) {
                             return (a != nullptr ? a->key : ~0ull) < (b != nullptr ? b->key : ~0ull);
                         });
    }

    const std::int32_t groupIndex = frame->m_lightGroupIndex;
    const std::uint32_t groupBit = groupIndex > 0 && groupIndex <= 32 ? 1u << (groupIndex - 1) : 0u;
    S_VIEW_LIGHT_CAMERA_VALUES camera{};
    if (ViewLightCameraValuesFunction function = g_cameraValues.load(std::memory_order_acquire)) {
        function(*frame, useCameraAngles, &camera);
    }

    frame->m_firstGroupLight = nullptr;
    frame->m_mainGroupLight = nullptr;
    frame->m_groupLights[0] = frame->m_groupLights[1] = nullptr;
    auto kindOf = [](const S_LIGHT_TABLE_ENTRY* entry) { return entry->key >> 28; };

    // The main-group light: the first parallel light whose group mask has no bit but the main group's.
    std::int32_t mainPosition = -1;
    S_VIEW_LIGHT_STATE* mainState = nullptr;
    if (mainGroupIndex > 0 && mainGroupIndex <= 32 && entries != nullptr) {
        const std::uint32_t mainBit = 1u << (mainGroupIndex - 1);
        for (std::uint32_t i = 0; i < n; ++i) {
            const S_LIGHT_TABLE_ENTRY* entry = entries[i];
            if (entry == nullptr || kindOf(entry) > 1 || entry->light == nullptr) {
                continue;
            }
            if ((entry->light->GetGroupMask() & ~mainBit) == 0) {
                mainPosition = static_cast<std::int32_t>(i);
                mainState = entry->light->GetState();
                break;
            }
        }
    }

    std::uint32_t groupMask = 0xFFFFFFFFu;
    std::uint32_t m = 0;
    for (std::uint32_t i = 0; entries != nullptr && i < n; ++i) {
        const S_LIGHT_TABLE_ENTRY* entry = entries[i];
        if (entry == nullptr || kindOf(entry) != 1) {
            break;
        }
        IViewLight* light = entry->light;
        S_VIEW_LIGHT_STATE* state = light != nullptr ? light->GetState() : nullptr;
        if (state == nullptr) {
            continue;
        }
        if (mainPosition >= 0) {
            if (static_cast<std::int32_t>(i) == mainPosition) {
                frame->m_mainGroupLight = light;
            } else if (mainState != nullptr) {
                // Every parallel light shadows with the main-group light's maps this frame.
                std::memcpy(state->shadowResources, mainState->shadowResources,
                            sizeof(state->shadowResources));
            }
        }
        const std::uint32_t lightMask = light->GetGroupMask();
        if ((state->shadowFlags & 0xFu) != 0) {
            groupMask &= lightMask;
        }
        if (light->GetFirstWord() == 0) {
            m = std::max(m, static_cast<std::uint32_t>(entry->key & 0xFFFFFu));
        }
        if ((lightMask & groupBit) != 0 && frame->m_groupLights[0] == nullptr) {
            frame->m_groupLights[0] = light;
            if (camera.groupLightValue == 0) {
                frame->m_groupLights[1] = light;
            }
        }
        if (useCameraAngles) {
            constexpr float kDegrees = 0.01745329f;
            const float angles[4] = {camera.angles[0], camera.angles[1], camera.parameterAngles[0] * kDegrees,
                                     camera.parameterAngles[1] * kDegrees};
            light->UpdateForCamera(angles);
        }
        if ((lightMask & firstGroupMask) != 0 && frame->m_firstGroupLight == nullptr) {
            frame->m_firstGroupLight = light;
        }
    }
    frame->m_groupMask = groupMask;

    frame->m_lightIndexBlock = nullptr;
    frame->m_lightIndexCursorCount = 0;
    if (m == 0 || arena == nullptr) {
        return;
    }
    const std::uint32_t p = frame->m_groupLights[0] != nullptr ? m : 0u;
    const std::uint32_t b = camera.bucketTest < 0 ? 0u : std::max(64u, m / 64u);
    const std::uint32_t u = camera.count > 0 ? m : 0u;
    std::uint8_t* block = arena->m_arena.Take(GetLightIndexBlockBytes(m, p, b, u));
    if (block == nullptr) {
        return;
    }
    auto* cursors = reinterpret_cast<S_LIGHT_INDEX_CURSOR*>(block);
    std::uint8_t* next = block + 16u * kLightIndexCursorCount;
    for (std::uint32_t c = 0; c < kLightIndexCursorCount; ++c) {
        const std::uint32_t capacity = c < 2 ? m : (c < 6 ? p : (c < 10 ? b : u));
        cursors[c] = S_LIGHT_INDEX_CURSOR{next, capacity, -1};
        next += RoundUp16(8ull * capacity);
    }
    frame->m_lightIndexBlock = block;
    frame->m_lightIndexCursorCount = kLightIndexCursorCount;
}

} // namespace wexo::impl_qhgl
