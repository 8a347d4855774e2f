// Vector, matrix and quaternion helpers of the figure library that the engine maths does not provide,
// or provides with a rounding or zero rule the figure results must not inherit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/math_types.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"

namespace qhgl {

// Hull and mesh images store vertices and node bounds as these records, read in place.
static_assert(sizeof(S_VECTOR4) == 16 && alignof(S_VECTOR4) == 16);
static_assert(sizeof(S_MATRIX) == 64);

namespace fig {

inline constexpr float kCoincident = kFloatToleranceCoarse; // 10000 x FLT_EPSILON
inline constexpr float kParallel = kFloatTolerance;         // 100 x FLT_EPSILON
inline constexpr float kFltMax = 3.4028235e38f;

// Short constructor: directions leave out w, which is then 0.
inline S_VECTOR4 V4(float x, float y, float z, float w = 0.0f) {
    return S_VECTOR4{x, y, z, w};
}
inline S_VECTOR4 Neg(const S_VECTOR4& a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
inline S_VECTOR4 Neg3(const S_VECTOR4& a) {
    return {-a.x, -a.y, -a.z, a.w};
}
// a + b * s on all four lanes.
inline S_VECTOR4 Madd(const S_VECTOR4& a, const S_VECTOR4& b, float s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
}
// xyz divided by the length, w 0. A zero vector gives NaN, which the callers test for; the engine's
// Vector3Normalize answers zeros there instead.
inline S_VECTOR4 Normalize3(const S_VECTOR4& a) {
    const float len = Vector3Length(a);
    return {a.x / len, a.y / len, a.z / len, 0.0f};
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
// True when every one of x, y, z lies strictly inside (-tol, tol).
inline bool IsSmall3(const S_VECTOR4& v, float tol) {
    return v.x > -tol && v.x < tol && v.y > -tol && v.y < tol && v.z > -tol && v.z < tol;
}
// Centroid of the three points p[0..2]: (p0 + p1 + p2) x 0.33333334 on all four lanes.
inline S_VECTOR4 TriangleCentroid(const S_VECTOR4* p) {
    return Vector4Scale(Vector4Add(Vector4Add(p[0], p[1]), p[2]), 0.33333334f);
}
// v with its sign bit flipped: exact for zeros and NaNs too, so a normal flipped twice is the same bits.
inline float FlipSign(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= 0x80000000u;
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}
// Flips the sign of x, y and z, keeps w; a null normal is left alone.
inline void FlipNormal(S_VECTOR4* n) {
    if (n != nullptr) {
        n->x = FlipSign(n->x);
        n->y = FlipSign(n->y);
        n->z = FlipSign(n->z);
    }
}
// A mirrored pair routine's answer: the other order's result passed through, its normal turned to face the
// other figure.
inline bool WithFlippedNormal(bool result, S_VECTOR4* n) {
    FlipNormal(n);
    return result;
}
// Point (w taken as 1) through the full matrix, xyz only; w of the result as given.
inline S_VECTOR4 TransformPoint(const S_VECTOR4& p, const S_MATRIX& m, float w = 0.0f) {
    S_VECTOR4 o = Vector4Transform(WithW(p, 1.0f), &m);
    o.w = w;
    return o;
}
// Direction through the upper 3x3, w 0.
inline S_VECTOR4 TransformDir(const S_VECTOR4& d, const S_MATRIX& m) {
    S_VECTOR4 o = Vector4Transform(WithW(d, 0.0f), &m);
    o.w = 0.0f;
    return o;
}

// Inverse of a placement: the engine's MatrixInverseAffine (nothing written and false when the 3x3
// determinant is exactly 0), with a zero translation always +0 so that inverted directions keep the
// zero signs the slab tests divide by.
bool InvertPlacement(S_MATRIX* out, const S_MATRIX& m);
// The placement's inverse, or the identity when InvertPlacement writes nothing.
S_MATRIX InversePlacementOrIdentity(const S_MATRIX& m);
// General 4x4 inverse by full cofactor expansion; divides without checking. Kept beside the engine's
// MatrixInverse, which groups the products into 2x2 minors and so rounds the frustum corners otherwise.
S_MATRIX MatrixInverseExpanded(const S_MATRIX& m, float* determinant = nullptr);
// By-value form of the engine's MatrixScaleAxes: out[r][c] = in[r][c] x s[c] for columns 0-2 of all four
// rows, column 3 copied.
inline S_MATRIX MatrixScaleAxes(const S_MATRIX& m, const S_VECTOR4& s) {
    S_MATRIX o;
    qhgl::MatrixScaleAxes(&o, &m, &s);
    return o;
}
// Shortest rotation from the unit vector from to the unit vector to. Unlike the engine's
// QuaternionFromTwoVectors it multiplies by 1 / 2w and normalises the half-turn axis with no zero rule,
// and the figure orientations are pinned to that rounding.
S_QUATERNION QuaternionFromTwoVectors(const S_VECTOR4& from, const S_VECTOR4& to);
// A unit vector perpendicular to d, w 0. Divides by the length where the engine's MakePerpendicularVector
// multiplies by its reciprocal (about half the results differ in the last bit); figure normals keep this.
S_VECTOR4 MakePerpendicularVector(const S_VECTOR4& d);

} // namespace fig
} // namespace qhgl
