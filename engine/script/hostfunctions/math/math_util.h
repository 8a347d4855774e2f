// The computational cores shared by the maths host functions: axis selection, tolerance tests, matrix
// builders, quaternion helpers, curve polynomials, plane-segment intersection and lane classification.
#pragma once

#include "engine/core/math/math_types.h"

#include <cstdint>

namespace wexo::mathutil {

using qhgl::S_MATRIX;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

// Index (0 x, 1 y, 2 z) of the largest / smallest absolute component; ties go to the later axis.
uint32_t GetMaxAbsIndex3(const S_VECTOR4& v);
uint32_t GetMinAbsIndex3(const S_VECTOR4& v);

// a lies in [b - c, b + c].
bool IsWithinTolerance(float a, float b, float c);

// Rows 0-2 have squared lengths within 1 +- 0.0011921 and pairwise dots within +-0.0011920929.
bool IsOrthonormal3x3(const S_MATRIX& m);

// Rotations about the matrix's own axes given the sine and cosine; rows 0-2 leave with w = 0, row 3
// is copied with w = 1.
S_MATRIX LocalRotateXSinCos(const S_MATRIX& m, float s, float c);
S_MATRIX LocalRotateYSinCos(const S_MATRIX& m, float s, float c);
S_MATRIX LocalRotateZSinCos(const S_MATRIX& m, float s, float c);

// Rotation about an axis that is normalised here by its x, y, z length (all four lanes divided); a zero
// axis gives the zero vector, an infinite one NaN lanes.
S_MATRIX MatrixFromAxisAngle(const S_VECTOR4& axis, float angle);

// Rotation of a Lie-algebra (Cayley) vector; a zero vector is not guarded (non-finite rows).
S_MATRIX MatrixFromLieVector(const S_VECTOR4& v);

S_MATRIX MatrixRotationXAngle(float angle);
S_MATRIX MatrixRotationZAngle(float angle);
S_MATRIX MatrixRotationYXAngles(float angleX, float angleY);

// Viewport matrix; flag bit 1 (value 2) maps depth to [near, far] instead of the centred half range.
S_MATRIX MakeScreenMatrix(float width, float height, float offsetX, float offsetY, float nearZ, float farZ,
                          uint32_t flags);

// Rotation of the interpolated quaternion with the linearly interpolated translation (and scale).
S_MATRIX MatrixFromQuaternionTranslationLerp(const S_QUATERNION& q0, const S_QUATERNION& q1,
                                             const S_VECTOR4& p0, const S_VECTOR4& p1, float t);
S_MATRIX MatrixFromQuaternionTranslationScaleLerp(const S_VECTOR4& s0, const S_VECTOR4& s1,
                                                  const S_QUATERNION& q0, const S_QUATERNION& q1,
                                                  const S_VECTOR4& p0, const S_VECTOR4& p1, float t);

// Projection onto a plane from a light (point with w 1 or direction with w 0).
S_MATRIX MakeShadowMatrix(const S_VECTOR4& plane, const S_VECTOR4& light);

// Quaternion of a rotation given the axis (used as given) and the sine and cosine of the full angle.
S_QUATERNION QuaternionFromAxisSinCos(const S_VECTOR4& axis, float s, float c);

// q / |q|; a zero quaternion is not guarded.
S_QUATERNION NormalizeQuaternion(const S_QUATERNION& q);

S_VECTOR4 CatmullRom4(const S_VECTOR4& p0, const S_VECTOR4& p1, const S_VECTOR4& p2, const S_VECTOR4& p3,
                      float t);
S_VECTOR4 Hermite4(const S_VECTOR4& p0, const S_VECTOR4& t0, const S_VECTOR4& p1, const S_VECTOR4& t1,
                   float s);

// Intersection of the segment start-end with the plane (n, d): false when the segment runs parallel
// (the point is then not written). *parameter receives n.(end - start) in that case, else the segment
// parameter t, which is not limited to [0, 1].
bool IntersectPlaneSegment(const S_VECTOR4& plane, const S_VECTOR4& start, const S_VECTOR4& end,
                           S_VECTOR4* point, float* parameter);

// Lane classification by bit pattern (the sign bit ignored).
bool IsAllInfinity4(const S_VECTOR4& v);
bool IsAllNaN4(const S_VECTOR4& v);
bool IsAnyInfinity4(const S_VECTOR4& v);
bool IsAnyFinite4(const S_VECTOR4& v);

// The Bernstein basis term C(n, k) x^k (1 - x)^(n - k). Degrees up to 12 use exact 32-bit factorials;
// larger degrees form the binomial coefficient in double precision instead of overflowing.
float BernsteinTerm(uint32_t n, uint32_t k, float x);

} // namespace wexo::mathutil
