// Local-space light volumes: the sphere of a point light and the cone of a spot light, in the space of a
// given object matrix, for the overlap tests that gather the objects a light touches.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/drawlist/draw_list.h"

namespace wexo::impl_qhgl {

// What the volumes read of a light record.
struct SLightVolumeSource {
    qhgl::S_VECTOR4 position;
    qhgl::S_VECTOR4 direction;
    std::uint32_t word; // the light's word after its direction, carried unchanged
    float squaredRange;
    float coneAngle; // full angle, radians
};

struct S_LIGHT_CONE {
    float apex[4];
    float axis[3];
    std::uint32_t word;
    float baseRadius;
};

// Radius 0 (and the centre untouched) without a light.
S_LIGHT_SPHERE* MakeLightSphere(S_LIGHT_SPHERE* out, const SLightVolumeSource* light,
                                const qhgl::S_MATRIX& matrix);
// Base radius 0 (and the rest untouched) without a light.
S_LIGHT_CONE* MakeLightCone(S_LIGHT_CONE* out, const SLightVolumeSource* light, const qhgl::S_MATRIX& matrix);

} // namespace wexo::impl_qhgl
