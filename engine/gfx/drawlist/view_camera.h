// The camera data the draw side works with. The engine camera record lives here, below the scene layer, so
// that view draw contexts and passes copy a camera without knowing the scene's camera objects; the scene's
// framework camera fills a view camera record from itself.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

// Camera flag bits.
constexpr std::uint32_t kCameraOrthographic = 1u << 0;
constexpr std::uint32_t kCameraReversedDepth = 1u << 1;

// y is up, vectors are rows times row-major matrices, the view looks along +z (left-handed) and clip depth
// runs 0 at the near plane to 1 at the far plane, or 1 to 0 with reversed depth.
struct S_CAMERA {
    S_VECTOR4 Eye;
    S_VECTOR4 At;
    S_VECTOR4 Up;
    S_MATRIX ViewMatrix;
    S_MATRIX RolledViewMatrix;
    S_MATRIX ProjectionMatrix;
    S_MATRIX ViewProjectionMatrix;
    float NearDistance;
    float FarDistance;
    float FovY;        // vertical, radians
    float AspectRatio; // width / height
    float RollAngle;
    float OrthoScale;
    std::uint32_t CameraFlags;
    float LensAperture;
};

} // namespace qhgl

namespace wexo::impl_qhgl {

// A view's camera as drawing copies it: the engine camera record with its pending dirty bytes, and the
// camera it came from. The source is shared, never owned: it is the scene's framework camera, whose
// committed parameters do not change while a frame draws, and only code above the scene layer reads it
// (through the scene's accessor). Copies are plain and allocation-free.
struct SViewCamera {
    qhgl::S_CAMERA record;
    bool viewDirty = false;
    bool projectionDirty = false;
    std::uint16_t reserved = 0;
    const void* source = nullptr;
};

} // namespace wexo::impl_qhgl
