// The registration protocol's tests and the environment and area-light registrations.
#include "engine/gfx/view/view_registration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/gfx/view/common_view_setting.h"

namespace wexo::impl_qhgl {

namespace {

std::atomic<GroundProbeFunction> g_groundProbe{nullptr};

float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

void WriteFloats(std::uint8_t* out, const float* values, std::uint32_t count) {
    std::memcpy(out, values, count * sizeof(float));
}

// {P, S, Q}: the 48-byte box item of the box-shaped kinds.
void WriteBoxItem(std::uint8_t* out, const qhgl::S_VECTOR4& p, const qhgl::S_VECTOR4& s,
                  const qhgl::S_QUATERNION& q) {
    const float values[12] = {p[0], p[1], p[2], 1.0f, s[0], s[1], s[2], 0.0f, q[0], q[1], q[2], q[3]};
    WriteFloats(out, values, 12);
}

CViewItemList* List(CViewFrame* frame, std::uint32_t pool) {
    return frame->GetList(pool);
}

// Linear and polygonal items share their first 60 bytes but for the box point.
bool AddAreaLight(CViewFrame* frame, CRenderGraphContext* context, const std::uint8_t* record,
                  std::uint32_t pool, bool linear) {
    if (record == nullptr) {
        return false;
    }
    qhgl::S_ORIENTED_BOX box;
    std::memcpy(&box, record, sizeof(box));
    if (frame->IsBoxHidden(box, GetFrustumTestMode(context))) {
        return false;
    }
    CViewItemList* list = List(frame, pool);
    std::uint8_t* item = nullptr;
    if (list == nullptr || !list->Reserve(1, &item)) {
        return false;
    }
    std::memcpy(item, record + 80, 12);
    std::memcpy(item + 12, record + 96, 8);
    float point[3] = {box.centre[0], box.centre[1], box.centre[2]};
    if (!linear) {
        // The centre of the face at -z.
        for (int i = 0; i < 3; ++i) {
            point[i] -= box.axis[2][i] * box.halfExtents[2];
        }
    }
    WriteFloats(item + 20, point, 3);
    qhgl::S_MATRIX rotation{};
    for (int r = 0; r < 3; ++r) {
        rotation.r[r] = box.axis[r];
        rotation.r[r][3] = 0.0f;
    }
    rotation.r[3] = qhgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    qhgl::S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &rotation);
    const float quaternion[4] = {q[0], q[1], q[2], q[3]};
    WriteFloats(item + 32, quaternion, 4);
    const float size[3] = {2.0f * box.halfExtents[0], 2.0f * box.halfExtents[1], 2.0f * box.halfExtents[2]};
    WriteFloats(item + 48, size, 3);
    if (linear) {
        item[60] = record[104];
        item[61] = record[105];
        item[62] = 0;
        item[63] = 0;
    }
    return true;
}

} // namespace

bool IsOutsideBufferRange(float x, float z, float r, float cx, float cz, float range) {
    return x - r > cx + range || cx - range > x + r || z - r > cz + range || cz - range > z + r;
}

std::uint32_t GetFrustumTestMode(const CRenderGraphContext* context) {
    return context != nullptr && context->m_settings != nullptr ? context->m_settings->FrustumViewCullingType
                                                                : 0u;
}

bool PassesSphereTest(CRenderGraphContext* context, const CViewFrame* frame, float x, float y, float z,
                      float r) {
    std::uint8_t* memory = context->m_arena.Take(32);
    if (memory == nullptr) {
        return true;
    }
    auto* sphere = reinterpret_cast<S_SPHERE_RECORD*>(memory);
    *sphere = S_SPHERE_RECORD{x, y, z, 0.0f, r};
    return !frame->IsSphereHidden(*sphere, GetFrustumTestMode(context));
}

std::uint32_t GetWindRecordSize(E_WIND_KIND kind) {
    switch (kind) {
    case WIND_POINT:
        return 48;
    case WIND_SPOT:
        return 76;
    case WIND_AREA:
        return 92;
    }
    return 0;
}

std::uint32_t RegisterWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask, E_WIND_KIND kind,
                                  const void* record) {
    if (record == nullptr) {
        return 0;
    }
    static constexpr std::uint32_t kRadiusOffset[3] = {16, 28, 52};
    static constexpr std::uint32_t kPool[3] = {POOL_POINT_WINDS, POOL_SPOT_WINDS, POOL_AREA_WINDS};
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    float centre[3];
    float radius;
    std::memcpy(centre, bytes, sizeof(centre));
    std::memcpy(&radius, bytes + kRadiusOffset[kind], sizeof(radius));
    const S_VIEW_RENDERER_SETTINGS renderer = GetViewRendererSettings(engine);
    const std::uint32_t size = GetWindRecordSize(kind);
    return ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (IsOutsideBufferRange(centre[0], centre[2], radius, renderer.LocalWindBufferCenter[0],
                                     renderer.LocalWindBufferCenter[1],
                                     frame->m_camera.Params.LocalWindBufferRange) ||
                !PassesSphereTest(context, frame, centre[0], centre[1], centre[2], radius)) {
                return false;
            }
            CViewItemList* list = List(frame, kPool[kind]);
            std::uint8_t* item = nullptr;
            if (list != nullptr && list->Reserve(1, &item)) {
                std::memcpy(item, bytes, size);
            }
            return true;
        });
}

std::uint32_t RegisterLocalAmbientSpecularMapToViews(CViewObject* view, CEngine* /*engine*/,
                                                     std::uint32_t mask, const S_PLACEMENT& placement,
                                                     std::int32_t mapIndex) {
    const qhgl::S_VECTOR4& p = placement.position;
    const float radius = qhgl::Vector3Length(placement.scale);
    return ForEachRegisteredView(view, mask,
                                 [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
                                     if (!PassesSphereTest(context, frame, p[0], p[1], p[2], radius)) {
                                         return false;
                                     }
                                     CViewItemList* list = List(frame, POOL_LOCAL_AMBIENT_SPECULAR);
                                     std::uint8_t* items[kMaxItemArrays] = {};
                                     if (list != nullptr && list->ReserveAll(1, items)) {
                                         WriteBoxItem(items[0], p, placement.scale, placement.rotation);
                                         const std::int32_t valid = mapIndex >= 0 ? 1 : 0;
                                         std::memcpy(items[1], &valid, 4);
                                         std::memcpy(items[2], &mapIndex, 4);
                                     }
                                     return true;
                                 });
}

std::uint32_t RegisterOceanRippleToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                         const S_OCEAN_RIPPLE_SOURCE& ripple) {
    const qhgl::S_VECTOR4& p = ripple.placement.position;
    const float radius = qhgl::Vector3Length(ripple.placement.scale);
    // The adjusted box and boundary vectors are the same for every view.
    qhgl::S_VECTOR4 s = ripple.placement.scale;
    float a[3];
    float b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = Clamp(ripple.a[k] * ripple.intensity, 0.0f, 1.0f);
        b[k] = Clamp(ripple.b[k] * ripple.intensity, 0.0f, 1.0f);
    }
    for (int k = 0; k < 3; ++k) {
        if ((ripple.axisFlags >> k) & 1u) {
            s[k] *= Clamp(2.0f - a[k], 1.0f, 2.0f);
            a[k] = (a[k] + 1.0f) * 0.5f;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if ((ripple.axisFlags >> (k + 3)) & 1u) {
            if (((ripple.axisFlags >> k) & 1u) == 0) {
                s[k] *= Clamp(2.0f - b[k], 1.0f, 2.0f);
            }
            b[k] = (b[k] + 1.0f) * 0.5f;
        }
    }
    return ForEachRegisteredView(view, mask,
                                 [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
                                     if (!PassesSphereTest(context, frame, p[0], p[1], p[2], radius)) {
                                         return false;
                                     }
                                     CViewItemList* list = List(frame, POOL_DOUBLE_GRID);
                                     std::uint8_t* items[kMaxItemArrays] = {};
                                     if (list != nullptr && list->ReserveAll(1, items)) {
                                         WriteBoxItem(items[0], p, s, ripple.placement.rotation);
                                         items[1][0] = ripple.index;
                                         WriteFloats(items[2], a, 3);
                                         WriteFloats(items[2] + 12, b, 3);
                                     }
                                     return true;
                                 });
}

std::uint32_t RegisterProjectionMapToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                           const S_PLACEMENT& placement, float parameter,
                                           std::uint32_t mode) {
    const qhgl::S_VECTOR4& p = placement.position;
    const qhgl::S_VECTOR4& s = placement.scale;
    const qhgl::S_QUATERNION& q = placement.rotation;
    const std::uint32_t modeBits = mode & 7u;
    float values[12] = {p[0], p[1], p[2], s[0], s[1], s[2], q[0], q[1], q[2], q[3], parameter, 0.0f};
    std::memcpy(&values[11], &modeBits, 4);
    return ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
        CViewItemList* list = List(frame, POOL_PROJECTION_MAPS);
        std::uint8_t* item = nullptr;
        if (list != nullptr && list->Reserve(1, &item)) {
            WriteFloats(item, values, 12);
        }
        return true;
    });
}

std::uint32_t RegisterTreeWindToViews(CViewObject* view, CEngine* /*engine*/, std::uint32_t mask,
                                      const qhgl::S_VECTOR4& position, std::uint8_t byteValue,
                                      float floatValue) {
    const float p[4] = {position[0], position[1], position[2], 1.0f};
    return ForEachRegisteredView(view, mask, [&](CViewFrame* frame, CRenderGraphContext*, std::uint32_t) {
        CViewItemList* list = List(frame, POOL_TREE_WINDS);
        std::uint8_t* items[kMaxItemArrays] = {};
        if (list != nullptr && list->ReserveAll(1, items)) {
            WriteFloats(items[0], p, 4);
            items[1][0] = byteValue;
            WriteFloats(items[2], &floatValue, 1);
        }
        return true;
    });
}

void SetGroundProbeFunction(GroundProbeFunction function) {
    g_groundProbe.store(function, std::memory_order_release);
}

std::uint32_t RegisterGrassDisplacementColliderToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                       const qhgl::S_VECTOR4& position,
                                                       const float minimum[3], const float maximum[3]) {
    const float r = ((maximum[0] - minimum[0]) + (maximum[2] - minimum[2])) / 4.0f;
    const S_VIEW_RENDERER_SETTINGS renderer = GetViewRendererSettings(engine);
    float height = 0.0f;
    bool probed = false;
    return ForEachRegisteredView(
        view, mask, [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
            if (IsOutsideBufferRange(position[0], position[2], r, renderer.GrassDisplacementBufferCenter[0],
                                     renderer.GrassDisplacementBufferCenter[1],
                                     frame->m_camera.Params.GrassVertexDisplacementBufferRange) ||
                !PassesSphereTest(context, frame, position[0], position[1], position[2], r)) {
                return false;
            }
            CViewItemList* list = List(frame, POOL_GRASS_COLLIDERS);
            std::uint8_t* item = nullptr;
            if (list != nullptr && list->Reserve(1, &item)) {
                if (!probed) {
                    // One downward probe per registration, made only when some view takes the collider.
                    probed = true;
                    const GroundProbeFunction probe = g_groundProbe.load(std::memory_order_acquire);
                    const float p[3] = {position[0], position[1], position[2]};
                    float hitY = 0.0f;
                    if (probe != nullptr && probe(engine, p, &hitY)) {
                        height = position[1] - hitY;
                    }
                }
                const float values[5] = {position[0], position[1], position[2], r, height};
                WriteFloats(item, values, 5);
            }
            return true;
        });
}

bool AddLinearLightToView(CViewFrame* frame, CRenderGraphContext* context, const std::uint8_t* lightRecord) {
    return AddAreaLight(frame, context, lightRecord, POOL_LINEAR_LIGHTS, true);
}

bool AddPolygonalLightToView(CViewFrame* frame, CRenderGraphContext* context,
                             const std::uint8_t* lightRecord) {
    return AddAreaLight(frame, context, lightRecord, POOL_POLYGON_LIGHTS, false);
}

std::uint32_t RegisterLinearLightToViews(CViewObject* view, std::uint32_t mask,
                                         const std::uint8_t* lightRecord) {
    return ForEachRegisteredView(view, mask,
                                 [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
                                     return AddLinearLightToView(frame, context, lightRecord);
                                 });
}

std::uint32_t RegisterPolygonalLightToViews(CViewObject* view, std::uint32_t mask,
                                            const std::uint8_t* lightRecord) {
    return ForEachRegisteredView(view, mask,
                                 [&](CViewFrame* frame, CRenderGraphContext* context, std::uint32_t) {
                                     return AddPolygonalLightToView(frame, context, lightRecord);
                                 });
}

} // namespace wexo::impl_qhgl
