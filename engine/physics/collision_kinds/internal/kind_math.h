// Small vector and quaternion helpers of the collision kinds (lane-wise, no fused operations).
#pragma once

#include <cmath>

#include "engine/core/math/math_types.h"
#include "engine/core/math/quaternion.h"

namespace wexo::impl_qhgl::kmath {

using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

inline S_VECTOR4 V(float x, float y, float z, float w = 0.0f) {
    return S_VECTOR4{x, y, z, w};
}
inline S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z, a.w);
}
inline S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
inline S_VECTOR4 Mul(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x * b.x, a.y * b.y, a.z * b.z, a.w);
}
inline S_VECTOR4 Scale(const S_VECTOR4& a, float s) {
    return V(a.x * s, a.y * s, a.z * s, a.w);
}
inline S_VECTOR4 Div(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.x / b.x, a.y / b.y, a.z / b.z, a.w);
}
inline float Dot(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float Length(const S_VECTOR4& a) {
    return std::sqrt(Dot(a, a));
}
inline S_VECTOR4 Normalize(const S_VECTOR4& a) {
    const float len = Length(a);
    return len > 0.0f ? Scale(a, 1.0f / len) : a;
}
inline S_VECTOR4 Point(const S_VECTOR4& a) {
    return V(a.x, a.y, a.z, 1.0f);
}
inline S_VECTOR4 Dir(const S_VECTOR4& a) {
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
    return S_QUATERNION{-q.x, -q.y, -q.z, q.w};
}

} // namespace wexo::impl_qhgl::kmath
