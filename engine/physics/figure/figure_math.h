// Matrix and quaternion helpers of the figure library (row-vector convention, quaternions x, y, z, w).
#pragma once

#include "engine/physics/figure/figure_vector.h"

namespace qhgl::fig {

S_MATRIX MatrixIdentity();
// Inverse of the upper 3x3 by cofactors, row 3 = -(t) x inverse, w 1. Writes nothing and answers false
// when the 3x3 determinant is exactly 0.
bool MatrixInverseAffine(S_MATRIX* out, const S_MATRIX& m);
// General 4x4 inverse by cofactors; divides without checking.
S_MATRIX MatrixInverse(const S_MATRIX& m, float* determinant = nullptr);
S_MATRIX MatrixMultiply(const S_MATRIX& a, const S_MATRIX& b); // a applied first
S_MATRIX MatrixFromQuaternion(const S_QUATERNION& q);
S_MATRIX MatrixFromQuaternionTranslation(const S_QUATERNION& q, const S_VECTOR4& t);
S_MATRIX MatrixFromScaleQuaternionTranslation(const S_VECTOR4& scale, const S_QUATERNION& q, const S_VECTOR4& t);
// out[r][c] = in[r][c] x s[c] for columns 0-2 of all four rows.
S_MATRIX MatrixScaleAxes(const S_MATRIX& m, const S_VECTOR4& s);
S_QUATERNION QuaternionFromMatrix(const S_MATRIX& m);
S_QUATERNION QuaternionFromTwoVectors(const S_VECTOR4& from, const S_VECTOR4& to);
S_QUATERNION QuaternionMultiply(const S_QUATERNION& p, const S_QUATERNION& q);
S_QUATERNION QuaternionNormalize(const S_QUATERNION& q);
// A unit vector perpendicular to d, w 0.
S_VECTOR4 MakePerpendicularVector(const S_VECTOR4& d);

} // namespace qhgl::fig
