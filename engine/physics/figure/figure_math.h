// Matrix and quaternion helpers of the figure library (row-vector convention, quaternions x, y, z, w).
#pragma once

#include "engine/physics/figure/figure_vector.h"

namespace qhgl::fig {

S_FMATRIX MatrixIdentity();
// Inverse of the upper 3x3 by cofactors, row 3 = -(t) x inverse, w 1. Writes nothing and answers false
// when the 3x3 determinant is exactly 0.
bool MatrixInverseAffine(S_FMATRIX* out, const S_FMATRIX& m);
// General 4x4 inverse by cofactors; divides without checking.
S_FMATRIX MatrixInverse(const S_FMATRIX& m, float* determinant = nullptr);
S_FMATRIX MatrixMultiply(const S_FMATRIX& a, const S_FMATRIX& b); // a applied first
S_FMATRIX MatrixFromQuaternion(const S_FQUAT& q);
S_FMATRIX MatrixFromQuaternionTranslation(const S_FQUAT& q, const S_FVEC4& t);
S_FMATRIX MatrixFromScaleQuaternionTranslation(const S_FVEC4& scale, const S_FQUAT& q, const S_FVEC4& t);
// out[r][c] = in[r][c] x s[c] for columns 0-2 of all four rows.
S_FMATRIX MatrixScaleAxes(const S_FMATRIX& m, const S_FVEC4& s);
S_FQUAT QuaternionFromMatrix(const S_FMATRIX& m);
S_FQUAT QuaternionFromTwoVectors(const S_FVEC4& from, const S_FVEC4& to);
S_FQUAT QuaternionMultiply(const S_FQUAT& p, const S_FQUAT& q);
S_FQUAT QuaternionNormalize(const S_FQUAT& q);
// A unit vector perpendicular to d, w 0.
S_FVEC4 MakePerpendicularVector(const S_FVEC4& d);

} // namespace qhgl::fig
