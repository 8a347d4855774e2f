// Small inline vector arithmetic the figure routines share, over the engine maths records.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {

// Hull and mesh images store vertices and node bounds as these records, read in place.
static_assert(sizeof(S_VECTOR4) == 16 && alignof(S_VECTOR4) == 16);
static_assert(sizeof(S_MATRIX) == 64);

namespace fig {

inline constexpr float kCoincident = 0.0011920929f; // 10000 x FLT_EPSILON
inline constexpr float kParallel = 0.000011920929f; // 100 x FLT_EPSILON
inline constexpr float kFltMax = 3.4028235e38f;

inline S_VECTOR4 V4(float x, float y, float z, float w = 0.0f) {
    return S_VECTOR4{x, y, z, w};
}
inline S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline S_VECTOR4 Mul(const S_VECTOR4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline S_VECTOR4 Neg(const S_VECTOR4& a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
inline S_VECTOR4 Neg3(const S_VECTOR4& a) {
    return {-a.x, -a.y, -a.z, a.w};
}
inline S_VECTOR4 Madd(const S_VECTOR4& a, const S_VECTOR4& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
}
inline S_VECTOR4 MulPer(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
inline float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Dot4(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline float LengthSq3(const S_VECTOR4& a) {
    return Dot3(a, a);
}
inline float Length3(const S_VECTOR4& a) {
    return std::sqrt(Dot3(a, a));
}
// xyz divided by the length, w 0; a zero vector gives NaN, as the arithmetic does.
inline S_VECTOR4 Normalize3(const S_VECTOR4& a) {
    float len = Length3(a);
    return {a.x / len, a.y / len, a.z / len, 0.0f};
}
inline S_VECTOR4 Normalize3KeepW(const S_VECTOR4& a) {
    float len = Length3(a);
    return {a.x / len, a.y / len, a.z / len, a.w};
}
inline S_VECTOR4 WithW(S_VECTOR4 a, float w) {
    a.w = w;
    return a;
}
inline S_VECTOR4 Min3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, 0.0f};
}
inline S_VECTOR4 Max3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, 0.0f};
}
inline float Comp(const S_VECTOR4& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w));
}
inline float& CompRef(S_VECTOR4& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w));
}
// True when every one of x, y, z lies strictly inside (-tol, tol).
inline bool IsSmall3(const S_VECTOR4& v, float tol) {
    return v.x > -tol && v.x < tol && v.y > -tol && v.y < tol && v.z > -tol && v.z < tol;
}
inline bool AnyNaN4(const S_VECTOR4& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w);
}

// v x M over all four lanes.
inline S_VECTOR4 Transform4(const S_VECTOR4& v, const S_MATRIX& m) {
    S_VECTOR4 o;
    o.x = ((v.x * m.r[0].x + v.y * m.r[1].x) + v.z * m.r[2].x) + v.w * m.r[3].x;
    o.y = ((v.x * m.r[0].y + v.y * m.r[1].y) + v.z * m.r[2].y) + v.w * m.r[3].y;
    o.z = ((v.x * m.r[0].z + v.y * m.r[1].z) + v.z * m.r[2].z) + v.w * m.r[3].z;
    o.w = ((v.x * m.r[0].w + v.y * m.r[1].w) + v.z * m.r[2].w) + v.w * m.r[3].w;
    return o;
}
// Point (w taken as 1) through the full matrix, xyz only; w of the result as given.
inline S_VECTOR4 TransformPoint(const S_VECTOR4& p, const S_MATRIX& m, float w = 0.0f) {
    S_VECTOR4 o = Transform4(WithW(p, 1.0f), m);
    o.w = w;
    return o;
}
// Direction through the upper 3x3, w 0.
inline S_VECTOR4 TransformDir(const S_VECTOR4& d, const S_MATRIX& m) {
    S_VECTOR4 o = Transform4(WithW(d, 0.0f), m);
    o.w = 0.0f;
    return o;
}

} // namespace fig
} // namespace qhgl
