// How scene objects hand per-frame data to the views: the view loop over a registration mask, the
// buffer-range and sphere tests, and the registrations of winds, ambient-specular maps, ocean ripples,
// projection maps, tree wind, grass-displacement colliders and linear and polygonal lights.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CViewObject;

// A placeable's world placement: position (x, y, z, 1), rotation (unit quaternion), scale (x, y, z, 0; the
// half extents for the box-shaped kinds).
struct S_PLACEMENT {
    qhgl::S_VECTOR4 position;
    qhgl::S_QUATERNION rotation;
    qhgl::S_VECTOR4 scale;
};

// The view loop: for every view of `mask` that received a frame this frame, runs step(frame, context, n);
// answers the views whose step succeeded. Nothing runs between frames.
template <class Step> std::uint32_t ForEachRegisteredView(CViewObject* view, std::uint32_t mask, Step&& step);

// True when the circle (x, z, r) lies wholly outside the square of half size `range` around (cx, cz);
// touching passes.
bool IsOutsideBufferRange(float x, float z, float r, float cx, float cz, float range);
// The frustum-test mode of a frame: its settings' "FrustumViewCullingType", 0 without settings.
std::uint32_t GetFrustumTestMode(const CRenderGraphContext* context);
// Reserves a sphere record in the arena and tests it; a full arena skips the test (visible).
bool PassesSphereTest(CRenderGraphContext* context, const CViewFrame* frame, float x, float y, float z,
                      float r);

enum E_WIND_KIND : std::uint32_t { WIND_POINT, WIND_SPOT, WIND_AREA };
// Wind source records: point 48, spot 76, area 92 bytes; the centre is the first three floats and the radius
// the float at byte 16, 28 or 52.
std::uint32_t GetWindRecordSize(E_WIND_KIND kind);
std::uint32_t RegisterWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask, E_WIND_KIND kind,
                                  const void* record);
inline std::uint32_t RegisterPointWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                              const void* record) {
    return RegisterWindToViews(view, engine, mask, WIND_POINT, record);
}
inline std::uint32_t RegisterSpotWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                             const void* record) {
    return RegisterWindToViews(view, engine, mask, WIND_SPOT, record);
}
inline std::uint32_t RegisterAreaWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                             const void* record) {
    return RegisterWindToViews(view, engine, mask, WIND_AREA, record);
}

std::uint32_t RegisterLocalAmbientSpecularMapToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                     const S_PLACEMENT& placement, std::int32_t mapIndex);

// What the registration reads of an ocean ripple.
struct S_OCEAN_RIPPLE_SOURCE {
    S_PLACEMENT placement;
    std::uint8_t index;
    std::uint8_t axisFlags; // bits 0-2: A per axis, bits 3-5: B per axis
    float intensity;
    float a[3];
    float b[3];
};
std::uint32_t RegisterOceanRippleToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                         const S_OCEAN_RIPPLE_SOURCE& ripple);

std::uint32_t RegisterProjectionMapToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                           const S_PLACEMENT& placement, float parameter, std::uint32_t mode);

std::uint32_t RegisterTreeWindToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                      const qhgl::S_VECTOR4& position, std::uint8_t byteValue,
                                      float floatValue);

// The collision world's downward probe for the grass colliders' height above ground: true with the hit's y.
// Without one installed (the collision object is not reachable here yet) the height is 0.
using GroundProbeFunction = bool (*)(CEngine* engine, const float position[3], float* hitY);
void SetGroundProbeFunction(GroundProbeFunction function);
std::uint32_t RegisterGrassDisplacementColliderToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                                       const qhgl::S_VECTOR4& position,
                                                       const float minimum[3], const float maximum[3]);

// Linear and polygonal lights: the light record starts with the light's oriented box (80 bytes); bytes 80-91
// hold three floats, 96-103 two 32-bit values, 104 and 105 two bytes (linear lights).
inline constexpr std::uint32_t kAreaLightRecordMinimumBytes = 106;
bool AddLinearLightToView(CViewFrame* frame, CRenderGraphContext* context, const std::uint8_t* lightRecord);
bool AddPolygonalLightToView(CViewFrame* frame, CRenderGraphContext* context,
                             const std::uint8_t* lightRecord);
std::uint32_t RegisterLinearLightToViews(CViewObject* view, std::uint32_t mask,
                                         const std::uint8_t* lightRecord);
std::uint32_t RegisterPolygonalLightToViews(CViewObject* view, std::uint32_t mask,
                                            const std::uint8_t* lightRecord);

} // namespace wexo::impl_qhgl

#include "engine/gfx/view/view_object.h"

namespace wexo::impl_qhgl {

template <class Step>
std::uint32_t ForEachRegisteredView(CViewObject* view, std::uint32_t mask, Step&& step) {
    CRenderGraphContext* context = view != nullptr ? view->GetCurrentContext() : nullptr;
    if (context == nullptr) {
        return 0;
    }
    std::uint32_t m = mask & view->GetRegisteredViewMask();
    std::uint32_t result = 0;
    for (std::uint32_t n = 0; m != 0 && n < kViewSlotCount; ++n) {
        const std::uint32_t bit = 1u << n;
        if ((m & bit) == 0) {
            continue;
        }
        m &= ~bit;
        CViewFrame* frame = context->m_views[n];
        if (frame != nullptr && step(frame, context, n)) {
            result |= bit;
        }
    }
    return result;
}

} // namespace wexo::impl_qhgl
