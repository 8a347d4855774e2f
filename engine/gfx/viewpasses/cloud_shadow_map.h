// The geometry of a view's cloud shadow map: the radius and centre of the map around the view, the up axis
// of the camera looking down the sun's light, and the transform from world positions to the map texture.
#pragma once

#include "engine/core/math/math_types.h"

namespace wexo::impl_qhgl {

// The distance from the eye to a corner of the view volume at far distance D, for a vertical field of view
// `fovY` and aspect ratio `aspect`.
float CloudShadowRadius(float farDistance, float fovY, float aspect);

// The map's centre: the eye's x and z at the altitude value h (units of 100,000).
qhgl::S_VECTOR4 CloudShadowCentre(const qhgl::S_VECTOR4& eye, float altitude);

// The up axis of the camera looking along -L (L the negated sun direction): perpendicular to L in the
// vertical plane holding it; (0, +-1, 0) for a horizontal L by the sign of its x or z; (1, 0, 0) for an L
// straight up and (0, 0, -1) straight down.
qhgl::S_VECTOR4 CloudShadowUpAxis(const qhgl::S_VECTOR4& lightDirection);

// The world-to-map transform (row vectors): the inverse of the frame whose rows are (L x U) 2R, U (-2R),
// -L and the translation (eye x, 0, eye z), followed by x and y scaled by 0.5 and moved by 0.5.
qhgl::S_MATRIX CloudShadowTransform(const qhgl::S_VECTOR4& lightDirection, const qhgl::S_VECTOR4& up,
                                    float radius, const qhgl::S_VECTOR4& eye);

} // namespace wexo::impl_qhgl
