// Vector operations of the engine maths: component arithmetic, dot and cross products, normalising,
// the row-vector transform by a 4x4 matrix and the fixed-axis rotations.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

// ---- small building blocks (inline; evaluation order as written) ----

inline S_VECTOR4 Vector4Set(float x, float y, float z, float w) {
    return S_VECTOR4{x, y, z, w};
}
inline S_VECTOR4 Vector4Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline S_VECTOR4 Vector4Subtract(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline S_VECTOR4 Vector4Scale(const S_VECTOR4& a, float s) {
    return S_VECTOR4{a.x * s, a.y * s, a.z * s, a.w * s};
}
inline S_VECTOR4 Vector4Multiply(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
// a + (b - a) * t on all four lanes.
inline S_VECTOR4 Vector4Lerp(const S_VECTOR4& a, const S_VECTOR4& b, float t) {
    return S_VECTOR4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
}
inline float Vector4Dot(const S_VECTOR4& a, const S_VECTOR4& b) {
    return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
}
inline float Vector3Dot(const S_VECTOR4& a, const S_VECTOR4& b) {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
// Cross product of the x, y, z lanes; w of the result is 0.
inline S_VECTOR4 Vector3Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// Lengths and the transform below are inline because the figure tests call them in their inner loops.
inline float Vector3LengthSquared(const S_VECTOR4& a) {
    return (a.x * a.x + a.y * a.y) + a.z * a.z;
}
inline float Vector3Length(const S_VECTOR4& a) {
    return std::sqrt(Vector3LengthSquared(a));
}
inline float Vector4Length(const S_VECTOR4& a) {
    return std::sqrt(Vector4Dot(a, a));
}

// x, y, z over their length, w 0. A zero vector gives zeros (not NaN); an infinite one gives NaN.
S_VECTOR4 Vector3Normalize(const S_VECTOR4& a);

// Plain 3-component forms.
inline S_VECTOR3 Vector3Add(const S_VECTOR3& a, const S_VECTOR3& b) {
    return S_VECTOR3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline S_VECTOR3 Vector3Subtract(const S_VECTOR3& a, const S_VECTOR3& b) {
    return S_VECTOR3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline S_VECTOR3 Vector3Scale(const S_VECTOR3& a, float s) {
    return S_VECTOR3{a.x * s, a.y * s, a.z * s};
}
inline float Vector3Dot(const S_VECTOR3& a, const S_VECTOR3& b) {
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
inline S_VECTOR3 Vector3Cross(const S_VECTOR3& a, const S_VECTOR3& b) {
    return S_VECTOR3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline S_VECTOR3 Vector3Lerp(const S_VECTOR3& a, const S_VECTOR3& b, float t) {
    return S_VECTOR3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline float Vector3Length(const S_VECTOR3& a) {
    return std::sqrt(Vector3Dot(a, a));
}
// Zero vector gives zeros, as the 4-lane form.
S_VECTOR3 Vector3Normalize(const S_VECTOR3& a);

// Plain 2-component forms.
inline S_VECTOR2 Vector2Add(const S_VECTOR2& a, const S_VECTOR2& b) {
    return S_VECTOR2{a.x + b.x, a.y + b.y};
}
inline S_VECTOR2 Vector2Subtract(const S_VECTOR2& a, const S_VECTOR2& b) {
    return S_VECTOR2{a.x - b.x, a.y - b.y};
}
inline S_VECTOR2 Vector2Scale(const S_VECTOR2& a, float s) {
    return S_VECTOR2{a.x * s, a.y * s};
}
inline float Vector2Dot(const S_VECTOR2& a, const S_VECTOR2& b) {
    return a.x * b.x + a.y * b.y;
}
// z of the 3D cross product of (a, 0) and (b, 0).
inline float Vector2Cross(const S_VECTOR2& a, const S_VECTOR2& b) {
    return a.x * b.y - a.y * b.x;
}
inline S_VECTOR2 Vector2Lerp(const S_VECTOR2& a, const S_VECTOR2& b, float t) {
    return S_VECTOR2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
inline float Vector2Length(const S_VECTOR2& a) {
    return std::sqrt(Vector2Dot(a, a));
}
S_VECTOR2 Vector2Normalize(const S_VECTOR2& a);

// ---- named engine operations ----

namespace math_detail {
// Magnitude bits of a float (sign dropped): below 0x7F800000 finite, above it NaN.
inline uint32_t MagnitudeBits(float f) {
    return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu;
}
} // namespace math_detail

// True when none of the four floats is infinite or NaN (low 31 bits below 0x7F800000).
inline bool IsFiniteVector4(const S_VECTOR4& v) {
    return math_detail::MagnitudeBits(v.x) < 0x7F800000u && math_detail::MagnitudeBits(v.y) < 0x7F800000u &&
           math_detail::MagnitudeBits(v.z) < 0x7F800000u && math_detail::MagnitudeBits(v.w) < 0x7F800000u;
}
// True when any of the four floats is a NaN (low 31 bits above 0x7F800000).
inline bool Vector4IsAnyNaN(const S_VECTOR4& v) {
    return math_detail::MagnitudeBits(v.x) > 0x7F800000u || math_detail::MagnitudeBits(v.y) > 0x7F800000u ||
           math_detail::MagnitudeBits(v.z) > 0x7F800000u || math_detail::MagnitudeBits(v.w) > 0x7F800000u;
}

// v * M by value over all four lanes: lane j = ((v.x*M0j + v.y*M1j) + v.z*M2j) + v.w*M3j.
inline S_VECTOR4 Vector4Transform(S_VECTOR4 v, const S_MATRIX* m) {
    const S_VECTOR4& r0 = m->r[0];
    const S_VECTOR4& r1 = m->r[1];
    const S_VECTOR4& r2 = m->r[2];
    const S_VECTOR4& r3 = m->r[3];
    return S_VECTOR4{((v.x * r0.x + v.y * r1.x) + v.z * r2.x) + v.w * r3.x,
                     ((v.x * r0.y + v.y * r1.y) + v.z * r2.y) + v.w * r3.y,
                     ((v.x * r0.z + v.y * r1.z) + v.z * r2.z) + v.w * r3.z,
                     ((v.x * r0.w + v.y * r1.w) + v.z * r2.w) + v.w * r3.w};
}

// The same product written to out; out may be v. Returns out.
inline S_VECTOR4* TransformVector4(S_VECTOR4* out, const S_MATRIX* m, const S_VECTOR4* v) {
    *out = Vector4Transform(*v, m);
    return out;
}

// x, y, z divided by their length, w copied. A zero vector gives NaN (no check). out may be v.
S_VECTOR4* NormalizeVector3KeepW(S_VECTOR4* out, const S_VECTOR4* v);

// Rotations about the fixed axes by an angle in radians (sine and cosine from ScalarSinCos); w kept.
// X: (x, y*c - z*s, y*s + z*c, w)   Y: (z*s + x*c, y, z*c - x*s, w)   Z: (x*c - y*s, x*s + y*c, z, w)
S_VECTOR4* RotateVectorX(S_VECTOR4* out, const S_VECTOR4* v, float angle);
S_VECTOR4* VectorRotateY(S_VECTOR4* out, const S_VECTOR4* v, float angle);
S_VECTOR4* VectorRotateY(S_VECTOR4* inOut, float angle);
S_VECTOR4* RotateVectorZ(S_VECTOR4* out, const S_VECTOR4* v, float angle);

// v turned about the unit axis k (not normalised here) by the angle; w from v.
S_VECTOR4* RotateVectorAroundAxis(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* axis, float angle);

// The same turn from a given sine s and cosine c of the angle; w from v.
S_VECTOR4* RotateVectorAroundAxisSinCos(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* axis, float s,
                                        float c);

// Two unit vectors perpendicular to v (x, y, z) and to each other, w 0. Case 1 when |x| < |y| and
// |x| <= |z|, case 2 when |x| >= |y| and |y| < |z|, case 3 otherwise; e = sum of the squares of the two
// larger-case components. Case 1: p1 = (0, z, -y)/sqrt(e), p2 = (-e, x*y, z*x)/sqrt((x*x + e)*e);
// case 2: p1 = (-z, 0, x)/sqrt(e), p2 = (x*y, -e, z*y)/sqrt((y*y + e)*e); case 3: p1 = (y, -x, 0)/sqrt(e),
// p2 = (z*x, z*y, -e)/sqrt((z*z + e)*e). Divisions are products with the reciprocal. A zero v gives NaN.
void MakePerpendicularBasis(S_VECTOR4* p1, S_VECTOR4* p2, const S_VECTOR4* v);
// p1 of MakePerpendicularBasis alone. out may be v.
S_VECTOR4* MakePerpendicularVector(S_VECTOR4* out, const S_VECTOR4* v);

// Spherical blend of two four-lane vectors through their midpoint h = (a + b)/sqrt(2g + 2), g = a.b over
// four lanes, with polynomial arc cosine and sine weights; when g <= -1, g >= 0.9 or g is NaN the
// linear blend ((1 - t)a + tb) * 1/sqrt(1 - 2t(1 - t)(1 - g)). out may be a or b.
S_VECTOR4* Vector4Slerp(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t);

// Distance of p from the line through a and b (x, y, z only); *t receives (v.u)/(u.u) with u = b - a,
// v = p - a. a == b divides by zero (no guard).
float PointLineDistance(float* t, const S_VECTOR4* a, const S_VECTOR4* b, const S_VECTOR4* p);

// Unit direction from yaw a and pitch b in degrees: (-sin a cos b, -sin b, -cos a cos b) normalised, w 0.
S_VECTOR4* DirectionFromYawPitchDegrees(S_VECTOR4* out, float yawDegrees, float pitchDegrees);

} // namespace qhgl
