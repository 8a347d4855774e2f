// Small vector and quaternion helpers of the collision kinds (lane-wise, no fused operations).
#pragma once

#include <cmath>

#include "engine/core/math/math_types.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"

namespace wexo::impl_qhgl::kmath {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;
using qhgl::Vector3Cross;
using qhgl::Vector3Dot;
using qhgl::Vector3Length;

inline S_VECTOR4 V(float x, float y, float z, float w = 0.0f) {
    return S_VECTOR4{x, y, z, w};
}
// The collision kinds' results are pinned to these lane rules, so each name says what becomes of w; dot,
// cross and length are the engine maths' (Vector3Dot, Vector3Cross, Vector3Length). x, y, z summed; w of a.
inline S_VECTOR4 AddKeepW(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z, a.w);
}
// x, y, z differences; w 0 (a direction).
inline S_VECTOR4 SubtractW0(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
// x, y, z products; w of a.
inline S_VECTOR4 MultiplyKeepW(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x * b.x, a.y * b.y, a.z * b.z, a.w);
}
// x, y, z times s; w of a.
inline S_VECTOR4 ScaleKeepW(const S_VECTOR4& a, float s) {
    return V(a.x * s, a.y * s, a.z * s, a.w);
}
// x, y, z quotients; w of a.
inline S_VECTOR4 DivideKeepW(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x / b.x, a.y / b.y, a.z / b.z, a.w);
}
// x, y, z times the reciprocal of their length, w of a; a zero vector comes back unchanged. Differs from the
// engine's Vector3Normalize (w 0, zeros for zero) and NormalizeVector3KeepW (divides, NaN for zero).
inline S_VECTOR4 NormalizeKeepWByReciprocal(const S_VECTOR4& a) {
    const float len = qhgl::Vector3Length(a);
    return len > 0.0f ? ScaleKeepW(a, 1.0f / len) : a;
}
// x, y, z of a with w 1 (a point) or w 0 (a direction).
inline S_VECTOR4 WithW1(const S_VECTOR4& a) {
    return V(a.x, a.y, a.z, 1.0f);
}
inline S_VECTOR4 WithW0(const S_VECTOR4& a) {
    return V(a.x, a.y, a.z, 0.0f);
}
inline S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out{};
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}
inline S_QUATERNION QMul(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out{};
    qhgl::QuaternionMultiply(&out, &p, &q);
    return out;
}
inline S_QUATERNION QNorm(const S_QUATERNION& q) {
    S_QUATERNION out{};
    qhgl::QuaternionNormalize(&out, &q);
    return out;
}
inline S_QUATERNION QConj(const S_QUATERNION& q) {
    S_QUATERNION out{};
    qhgl::QuaternionConjugate(&out, &q);
    return out;
}

} // namespace wexo::impl_qhgl::kmath
