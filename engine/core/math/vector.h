// Vector operations of the engine maths: component arithmetic, dot and cross products, normalising,
// the row-vector transform by a 4x4 matrix and the fixed-axis rotations.
#pragma once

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
float Vector3Length(const S_VECTOR4& a);
float Vector3LengthSquared(const S_VECTOR4& a);
float Vector4Length(const S_VECTOR4& a);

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
float Vector3Length(const S_VECTOR3& a);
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
float Vector2Length(const S_VECTOR2& a);
S_VECTOR2 Vector2Normalize(const S_VECTOR2& a);

// ---- named engine operations ----

// True when none of the four floats is infinite or NaN (low 31 bits below 0x7F800000).
bool IsFiniteVector4(const S_VECTOR4& v);
// True when any of the four floats is a NaN (low 31 bits above 0x7F800000).
bool Vector4IsAnyNaN(const S_VECTOR4& v);

// out = v * M over all four lanes: lane j = ((v.x*M0j + v.y*M1j) + v.z*M2j) + v.w*M3j.
// out may be v. Returns out.
S_VECTOR4* TransformVector4(S_VECTOR4* out, const S_MATRIX* m, const S_VECTOR4* v);

// The same product by value.
S_VECTOR4 Vector4Transform(S_VECTOR4 v, const S_MATRIX* m);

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

// Unit direction from yaw a and pitch b in degrees: (-sin a cos b, -sin b, -cos a cos b) normalised, w 0.
S_VECTOR4* DirectionFromYawPitchDegrees(S_VECTOR4* out, float yawDegrees, float pitchDegrees);

} // namespace qhgl
