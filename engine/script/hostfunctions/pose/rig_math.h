// Maths of the rig and pose host functions: short by-value forms of the engine's vector, matrix and
// quaternion operations, plus two rules of their own (axis-angle to quaternion, the swing of an axis).
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"

namespace wexo::pose::detail {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

// Near-zero tolerance of the script maths.
inline constexpr float kEpsilon = 1.1920929e-5f;
// Tolerance of the axis-angle conversion on the sine of the half angle.
inline constexpr float kAxisAngleEpsilon = 0.0011920929f;

// Unit axis in x, y, z and angle (radians) in w of a quaternion, normalised first; a rotation whose half
// angle has a sine within kAxisAngleEpsilon of 0 gives (0, 0, 1, 0).
inline S_VECTOR4 QuaternionToAxisAngle(const S_QUATERNION& q) {
    S_VECTOR4 out;
    qhgl::QuaternionToAxisAngle(&out, &q);
    return out;
}
// Quaternion of an axis (any length) and an angle; an axis whose squared length lies within
// kEpsilon of 0, or is not a number, gives the identity. Kept here: the engine's form uses the axis as
// given, with no normalising and no identity rule.
S_QUATERNION QuaternionFromAxisAngle(const S_VECTOR4& axis, float angle);
// The same for an axis-angle vector (angle in w).
inline S_QUATERNION QuaternionFromAxisAngleVector(const S_VECTOR4& v) {
    return QuaternionFromAxisAngle(v, v.w);
}

// By-value forms of the engine's perpendicular vectors (a zero v gives NaN), four-lane vector slerp,
// rotation about an axis from a sine and cosine, and point-to-line distance.
inline S_VECTOR4 MakePerpendicularVector(const S_VECTOR4& v) {
    S_VECTOR4 out;
    qhgl::MakePerpendicularVector(&out, &v);
    return out;
}
inline void MakePerpendicularBasis(S_VECTOR4* p1, S_VECTOR4* p2, const S_VECTOR4& v) {
    qhgl::MakePerpendicularBasis(p1, p2, &v);
}
inline S_VECTOR4 Vector4Slerp(const S_VECTOR4& a, const S_VECTOR4& b, float t) {
    S_VECTOR4 out;
    qhgl::Vector4Slerp(&out, &a, &b, t);
    return out;
}
inline S_VECTOR4 RotateVectorAroundAxisSinCos(const S_VECTOR4& v, const S_VECTOR4& k, float s, float c) {
    S_VECTOR4 out;
    qhgl::RotateVectorAroundAxisSinCos(&out, &v, &k, s, c);
    return out;
}
inline float PointLineDistance(float* t, const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& p) {
    return qhgl::PointLineDistance(t, &a, &b, &p);
}

// x, y, z over their length, w 0; a zero vector stays zero, an infinite one gives NaN.
inline S_VECTOR4 NormalizeOrZero(const S_VECTOR4& v) {
    return qhgl::Vector3Normalize(v);
}
// x, y, z over their length, w kept; no guard.
inline S_VECTOR4 NormalizeKeepW(const S_VECTOR4& v) {
    S_VECTOR4 out;
    qhgl::NormalizeVector3KeepW(&out, &v);
    return out;
}
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return qhgl::Vector3Cross(a, b);
}
inline float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return qhgl::Vector3Dot(a, b);
}
inline float Length3(const S_VECTOR4& a) {
    return qhgl::Vector3Length(a);
}
// x, y, z of a - b, w 0.
inline S_VECTOR4 Sub3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// Lengths of rows 0, 1, 2 over x, y, z (w 0).
S_VECTOR4 RowLengths(const S_MATRIX& m);
// Each of rows 0, 1, 2 divided by the length of all four of its words; row 3 kept.
S_MATRIX NormalizeRows4(const S_MATRIX& m);
// The translation matrix of t: identity rows and row 3 = (t.x, t.y, t.z, 1).
S_MATRIX Translation(const S_VECTOR4& t);
inline S_MATRIX Mul(const S_MATRIX& a, const S_MATRIX& b) {
    return qhgl::MatrixProduct(a, &b);
}
inline S_MATRIX Inverse(const S_MATRIX& m) {
    S_MATRIX out;
    qhgl::MatrixInverseTo(&out, &m);
    return out;
}
inline S_MATRIX InverseRigid(const S_MATRIX& m) {
    S_MATRIX out;
    qhgl::MatrixInverseRigid(&out, &m);
    return out;
}
inline S_VECTOR4 EulerOf(const S_MATRIX& m) {
    S_VECTOR4 out{0.0f, 0.0f, 0.0f, 0.0f};
    qhgl::MatrixToEulerAngles(&out, &m);
    return out;
}
inline S_MATRIX FromEuler(float x, float y, float z) {
    S_MATRIX out;
    qhgl::MatrixFromEulerAngles(&out, x, y, z);
    return out;
}

inline S_QUATERNION QFromM(const S_MATRIX& m) {
    S_QUATERNION q;
    qhgl::QuaternionFromMatrix(&q, &m);
    return q;
}
inline S_MATRIX MFromQ(const S_QUATERNION& q) {
    S_MATRIX m;
    qhgl::MatrixFromQuaternion(&m, &q);
    return m;
}
inline S_MATRIX MFromQT(const S_QUATERNION& q, const S_VECTOR4& t) {
    S_MATRIX m;
    qhgl::MatrixFromQuaternionTranslation(&m, &q, &t);
    return m;
}
inline S_MATRIX MFromSQT(const S_VECTOR4& s, const S_QUATERNION& q, const S_VECTOR4& t) {
    S_MATRIX m;
    qhgl::MatrixFromScaleQuaternionTranslation(&m, &s, &q, &t);
    return m;
}
inline S_QUATERNION Normalize4(const S_QUATERNION& q) {
    S_QUATERNION out;
    qhgl::QuaternionNormalize(&out, &q);
    return out;
}
inline S_QUATERNION Slerp(const S_QUATERNION& p, const S_QUATERNION& q, float t) {
    S_QUATERNION out;
    qhgl::QuaternionSlerp(&out, &p, &q, t);
    return out;
}
inline S_QUATERNION QMul(const S_QUATERNION& p, const S_QUATERNION& q) {
    S_QUATERNION out;
    qhgl::QuaternionMultiply(&out, &p, &q);
    return out;
}
inline S_VECTOR4 Rotate(const S_QUATERNION& q, const S_VECTOR4& v) {
    S_VECTOR4 out;
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}

// r ⊗ q, where r is the shortest turn taking the unit direction a onto the unit direction b: q's axis a
// then points along b with q's own twist about it. Directions within the near-parallel window leave q
// unchanged; opposite directions turn about an axis perpendicular to a. A rig rule, not engine maths.
S_QUATERNION Swing(const S_QUATERNION& q, const S_VECTOR4& a, const S_VECTOR4& b);

} // namespace wexo::pose::detail
