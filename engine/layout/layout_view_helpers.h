// Coordinate helpers of the layout library: pixels to centred layout coordinates, a point's depth in a
// viewport, and a value's depth for a camera.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/types.h"

namespace qhgl::scl {

// The depth range a viewport maps normalised depth into.
struct SLayoutDepthRange {
    float scale = 1.0f;
    float offset = 0.0f;
};

// What depth conversion reads of a camera: projection flags (bit 0 orthographic), the orthographic scale,
// the eye value and the near and far planes.
struct SLayoutDepthCamera {
    u32 projectionFlags = 0;
    float scale = 1.0f;
    float eye = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 1.0f;
};

// A pixel (origin top left, y down) of a width x height screen to centred, y-up layout coordinates.
S_VECTOR2 PixelToCentered(s32 width, s32 height, S_VECTOR2 point);
// The point's depth through the matrix (row vector on the left), mapped into the viewport's range.
float ProjectDepth(const S_VECTOR4& point, const S_MATRIX& matrix, const SLayoutDepthRange& viewport);
// A value's depth for the camera: linear for an orthographic camera, else the perspective depth.
float ViewDepth(float value, const SLayoutDepthCamera& camera);

} // namespace qhgl::scl
