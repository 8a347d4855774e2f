// World matrices of the debug figures, scroll rescaling and the frame-setting bits a View's frame reports.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {

class CViewObject;

qhgl::S_MATRIX* MakeOrientedBoxMatrix(qhgl::S_MATRIX* out, const qhgl::S_ORIENTED_BOX& box);
qhgl::S_MATRIX* MakeCapsuleMatrix(qhgl::S_MATRIX* out, const qhgl::S_CAPSULE& capsule);
qhgl::S_MATRIX* MakeAxisFigureMatrix(qhgl::S_MATRIX* out, const qhgl::S_CYLINDER& figure);
qhgl::S_MATRIX* MakeSphereMatrix(qhgl::S_MATRIX* out, const qhgl::S_SPHERE& sphere);
// A cone of `length` and opening `angle` (radians) at `position`, turned by `orientation`.
qhgl::S_MATRIX* MakeConeMatrix(qhgl::S_MATRIX* out, const qhgl::S_VECTOR4& position,
                               const qhgl::S_QUATERNION& orientation, float length, float angle);

// Scroll values against a base size: a new base rescales the scroll.
struct S_SCROLL {
    float baseU;
    float baseV;
    float scrollX;
    float scrollY;
};
void RescaleScroll(S_SCROLL* scroll, float u, float v);
void SetScrollFromAngle(S_SCROLL* scroll, float angle, float value, float period);

// Bits 30-31 of the frame's "FlagEX" in the second byte, its bit 22 in the low byte; 1 without a snapshot.
std::uint32_t GetFrameSettingBits(const CViewObject* view);

} // namespace wexo::impl_qhgl
