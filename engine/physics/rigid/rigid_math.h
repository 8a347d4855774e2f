// Small quaternion, vector and matrix helpers the ragdoll code shares (by value, engine conventions: row
// vectors times matrices, translation in the fourth row).
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/math/quaternion.h"

namespace qhgl::rigid {

inline S_QUATERNION Multiply(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out;
    QuaternionMultiply(&out, &p, &q);
    return out;
}
inline S_QUATERNION Conjugate(const S_QUATERNION& q) {
    return S_QUATERNION{-q.x, -q.y, -q.z, q.w};
}
inline S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    const S_VECTOR4 in{v.x, v.y, v.z, 0.0f};
    S_VECTOR4 out;
    QuaternionRotateVector(&out, &q, &in);
    out.w = 0.0f;
    return out;
}
inline S_QUATERNION MatrixRotation(const S_MATRIX& m) {
    S_QUATERNION q;
    QuaternionFromMatrix(&q, &m);
    QuaternionNormalize(&q, &q);
    return q;
}
// Row vector (x, y, z, 1) times the matrix.
inline S_VECTOR4 TransformPoint(const S_MATRIX& m, const S_VECTOR4& p) {
    return S_VECTOR4{p.x * m.r[0].x + p.y * m.r[1].x + p.z * m.r[2].x + m.r[3].x,
                     p.x * m.r[0].y + p.y * m.r[1].y + p.z * m.r[2].y + m.r[3].y,
                     p.x * m.r[0].z + p.y * m.r[1].z + p.z * m.r[2].z + m.r[3].z, 1.0f};
}
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
inline S_VECTOR4 Subtract(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
inline S_VECTOR4 Scale(const S_VECTOR4& a, float s) {
    return S_VECTOR4{a.x * s, a.y * s, a.z * s, 0.0f};
}

} // namespace qhgl::rigid
