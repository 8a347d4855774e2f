// 4x4 matrix operations of the engine maths, row-vector convention: v' = v * M, translation in
// row 3, A * B applies A first. Outputs may alias inputs unless stated otherwise.
#pragma once

#include "engine/core/math/math_types.h"

namespace qhgl {

inline S_MATRIX MatrixIdentity() {
    return S_MATRIX{{{1.0f, 0.0f, 0.0f, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
}
S_MATRIX* MatrixIdentity(S_MATRIX* out);

// ---- products ----

// The 4x4 product A * B: row i = A_i.x*B.r0 + A_i.y*B.r1 + A_i.z*B.r2 + A_i.w*B.r3 (all four lanes).
// A is taken by value (its four rows), B by address. The other names are the same operation.
S_MATRIX Vector4Transform(S_MATRIX a, const S_MATRIX* b);
S_MATRIX MatrixMultiply(S_MATRIX a, const S_MATRIX* b);
S_MATRIX MatrixMultiply4x4(S_MATRIX a, const S_MATRIX* b);
S_MATRIX MatrixProduct(S_MATRIX a, const S_MATRIX* b);
// Pointer form: out = a * b; out may be a or b.
S_MATRIX* MatrixMultiply(S_MATRIX* out, const S_MATRIX* a, const S_MATRIX* b);

// 3x3 part of b * a (out[i][j] = sum over k < 3 of b[i][k] * a[k][j]); fourth column of rows 0-2
// is 0, row 3 is (0, 0, 0, 1).
S_MATRIX* MultiplyRotationMatrices(S_MATRIX* out, const S_MATRIX* a, const S_MATRIX* b);

// out = M * T(t): every row (x, y, z, w) becomes (x + w*t.x, y + w*t.y, z + w*t.z, w).
S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* t);
S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* inOut, const S_VECTOR4* t);
S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR3* t);

S_MATRIX* MatrixTranspose4x4(S_MATRIX* out, const S_MATRIX* m);

// ---- inverses ----

// General inverse by cofactors times 1/determinant; the determinant is not tested (a singular
// matrix gives non-finite elements). When det is given it receives the determinant in all four lanes.
S_MATRIX MatrixInverse(const S_MATRIX& m, S_VECTOR4* det = nullptr);
S_MATRIX* MatrixInverse(S_MATRIX* out, const S_MATRIX* m, S_VECTOR4* det = nullptr);

// Inverse of an affine matrix: cofactor inverse N of the 3x3 (rows 0-2 w 0), row 3 = -(t * N) with
// w 1. When the 3x3 determinant is exactly 0 nothing is written. Returns true when out was written.
bool MatrixInverseAffine(S_MATRIX* out, const S_MATRIX* m);

// General inverse written to out (out may be m): the same result as MatrixInverse, no singular check.
S_MATRIX* MatrixInverseTo(S_MATRIX* out, const S_MATRIX* m);
// The same general inverse under the name the fog pre-pass callers give it.
inline void InvertMatrixInto(S_MATRIX* out, const S_MATRIX* source) {
    MatrixInverseTo(out, source);
}

// Exact element-wise equality of the sixteen floats (a NaN element never equals, -0 equals 0).
bool MatrixEquals(const S_MATRIX& a, const S_MATRIX& b);

// Cofactor inverse of the upper-left 3x3 only: rows 0-2 (w 0) and row 3 (0, 0, 0, 1), so the translation
// is dropped. When the 3x3 determinant is exactly 0 nothing is written. Returns true when out was written.
bool InvertAffineMatrix(S_MATRIX* out, const S_MATRIX* m);

// Inverse of a rotation-plus-translation matrix: transposed 3x3 (rows 0-2 w 0), row 3 =
// (-t.r0, -t.r1, -t.r2, 1). Exact only for an orthonormal 3x3; no check.
S_MATRIX* MatrixInverseRigid(S_MATRIX* out, const S_MATRIX* m);

// Inverse of a matrix whose three axis rows are mutually orthogonal (any lengths): column k of the
// 3x3 = axis k / |axis k|², translation k = -dot(t, axis k) / |axis k|², fourth column (0, 0, 0, 1).
S_MATRIX* InvertOrthogonalMatrix(S_MATRIX* out, const S_MATRIX* m);

// ---- construction from quaternions, Euler angles and axis-angle ----

// Rotation rows of q (not normalised first), row 3 (0, 0, 0, 1).
S_MATRIX* MatrixFromQuaternion(S_MATRIX* out, const S_QUATERNION* q);
// Same rows, row 3 = (t.x, t.y, t.z, 1).
S_MATRIX* MatrixFromQuaternionTranslation(S_MATRIX* out, const S_QUATERNION* q, const S_VECTOR4* t);
// Rows 0-2 scaled by scale x, y, z (the scale's fourth word is ignored), row 3 = (t, 1).
S_MATRIX* MatrixFromScaleQuaternionTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_QUATERNION* q,
                                               const S_VECTOR4* t);
S_MATRIX* MatrixFromScaleQuaternionTranslation(S_MATRIX* out, const S_VECTOR3* scale, const S_QUATERNION* q,
                                               const S_VECTOR4* t);

// Rx * Ry * Rz (X applied first) from angles (x, y, z) in radians, translation 0.
S_MATRIX* MatrixFromEulerAngles(S_MATRIX* out, const S_VECTOR4* angles);
S_MATRIX* MatrixFromEulerAngles(S_MATRIX* out, float x, float y, float z);
// The same with row 3 = (t, 1).
S_MATRIX* MatrixFromEulerAndTranslation(S_MATRIX* out, const S_VECTOR4* angles, const S_VECTOR4* t);
// The same with row i multiplied by scale component i.
S_MATRIX* MatrixFromEulerScaleTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_VECTOR4* angles,
                                          const S_VECTOR4* t);
// Rows 0-2 of MatrixFromEulerAngles(angles) each multiplied (all four lanes) by scale x, y, z;
// row 3 = (t, 1).
S_MATRIX* MatrixFromScaleEulerTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_VECTOR4* angles,
                                          const S_VECTOR4* t);
// Scales, angles and translations each blended as (1 - f) * first + f * second, then composed as
// MatrixFromScaleEulerTranslation.
S_MATRIX* MatrixBlendScaleEulerTranslation(S_MATRIX* out, const S_VECTOR4* scale0, const S_VECTOR4* scale1,
                                           const S_VECTOR4* angles0, const S_VECTOR4* angles1,
                                           const S_VECTOR4* t0, const S_VECTOR4* t1, float f);
// Angles (x, y, z) with M's rotation = Rx * Ry * Rz; the fourth lane of out is not written.
S_VECTOR4* MatrixToEulerAngles(S_VECTOR4* out, const S_MATRIX* m);

// Rotation about a unit axis (fourth lane ignored) by an angle in radians, with its own sine and
// cosine polynomials. The other names are the same operation.
S_MATRIX MatrixFromNormalAxisAngle(const S_VECTOR4* axis, float angle);
S_MATRIX MatrixFromAxisAngle(const S_VECTOR4* axis, float angle);
S_MATRIX AxisAngleRotationMatrix(const S_VECTOR4* axis, float angle);
// As above after normalising the axis (a zero or non-finite axis gives non-finite rows).
S_MATRIX MatrixRotationAxis(const S_VECTOR4* axis, float angle);

// Rotation about an axis from a given sine s and cosine c, k = 1 - c: rows (x x k + c, x y k + z s,
// x z k - y s), (x y k - z s, y y k + c, y z k + x s), (x z k + y s, y z k - x s, z z k + c), row 3
// (0, 0, 0, 1). The axis is used unchanged when its squared length lies in [kUnitLengthLow,
// kUnitLengthHigh], otherwise divided by its length first.
S_MATRIX* MatrixRotationAxisSinCos(S_MATRIX* out, const S_VECTOR4* axis, float s, float c);

// Rotation about Y: rows (c, 0, -s, 0), (0, 1, 0, 0), (s, 0, c, 0), (0, 0, 0, 1).
S_MATRIX* MatrixRotationY(S_MATRIX* out, float angle);

// ---- rotations applied to a matrix (three different forms; keep them apart) ----

// M * Rx: every row (x, y, z, w) -> (x, y*c - z*s, y*s + z*c, w).
S_MATRIX* MatrixRotateXLocal(S_MATRIX* out, const S_MATRIX* m, float angle);
// M * Ry: every row -> (x*c + z*s, y, z*c - x*s, w).
S_MATRIX* MatrixRotateYLocal(S_MATRIX* out, const S_MATRIX* m, float angle);
S_MATRIX* MatrixRotateYLocal(S_MATRIX* inOut, float angle);
// M * Rz: every row -> (x*c - y*s, x*s + y*c, z, w).
S_MATRIX* RotateMatrixAboutZ(S_MATRIX* out, const S_MATRIX* m, float angle);
// M * Rx(a.x) * Ry(a.y) through the combined rows R = (cy, 0, -sy), (sy*sx, cx, cy*sx), (sy*cx, -sx, cy*cx):
// lane j of every row (x, y, z, w) becomes (x*R0j + y*R1j) + z*R2j, w copied.
S_MATRIX* MatrixRotateXY(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* angles);
// Turns the axis rows about the matrix's own Y axis: row 0 := c*row0 - s*row2, row 2 := s*row0 + c*row2
// (x, y, z), rows 1 and 3 kept, fourth column (0, 0, 0, 1).
S_MATRIX* MatrixLocalRotateY(S_MATRIX* out, const S_MATRIX* m, float angle);
// The same about Z: row 0 := c*row0 + s*row1, row 1 := c*row1 - s*row0, rows 2 and 3 kept.
S_MATRIX* MatrixLocalRotateZ(S_MATRIX* out, const S_MATRIX* m, float angle);
// Both Local rotations: first about X by angleX, then about Y by angleY.
S_MATRIX* MatrixRotateAboutXAndY(S_MATRIX* out, const S_MATRIX* m, float angleX, float angleY);
// M * MatrixFromEulerAngles(angles) over all four rows (w column copied).
S_MATRIX* MatrixRotateXYZLocal(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* angles);

// Rx * M, turning M about its own X axis: row 0 (r0.xyz, 0), row 1 (r1.xyz*c + r2.xyz*s, 0),
// row 2 (r2.xyz*c - r1.xyz*s, 0), row 3 (r3.xyz, 1).
S_MATRIX* RotateMatrixX(S_MATRIX* out, const S_MATRIX* m, float angle);
// Ry * M on the axis rows: row 0 := c*row0 - s*row2, row 2 := s*row0 + c*row2, rows 1 and 3 kept,
// fourth column (0, 0, 0, 1).
S_MATRIX* MatrixRotateYWorld(S_MATRIX* out, const S_MATRIX* m, float angle);

// ---- views ----

// Left-handed look-to view matrix: d = normalise(direction), x = normalise(up x d), y = d x x;
// rows (x.i, y.i, d.i, 0) for i = 0..2 and (-x.eye, -y.eye, -d.eye, 1). A zero vector normalises to
// zeros, an infinite one to NaN; builds with assertions check that direction and up are non-zero
// and finite.
S_MATRIX MatrixLookAt(const S_VECTOR4* eye, const S_VECTOR4* direction, const S_VECTOR4* up);

// Orthonormal frame with the normalised direction as the forward (Z) axis: x = normalise(up x d),
// y = d x x; rows x, y, d, row 3 (0, 0, 0, 1).
S_MATRIX* MatrixFromDirectionAndUp(S_MATRIX* out, const S_VECTOR4* direction, const S_VECTOR4* up);

// The frame of MatrixFromDirectionAndUp with row 3 = (t, 1).
S_MATRIX* MatrixFromDirectionUpTranslation(S_MATRIX* out, const S_VECTOR4* direction, const S_VECTOR4* up,
                                           const S_VECTOR4* t);

// ---- projections (right-handed; flags bit 1, value 2, selects depth 0 to 1; e divides the w output) ----

// m00 = 2/w, m11 = 2/h, m33 = 1/e; bit set: m22 = 1/(zn - zf), m32 = zn/(zn - zf); clear:
// m22 = (zn + zf)/((zn - zf) zf), m32 = 2 zn/(zn - zf); every other element 0.
S_MATRIX* MatrixOrthographic(S_MATRIX* out, float w, float h, float zn, float zf, int32_t flags, float e);
// m11 = 1/(tan(fov/2) e), m00 = m11/aspect, m23 = -1; bit set: m22 = zf/(zn - zf), m32 = zn zf/(zn - zf);
// clear: m22 = (zn + zf)/(zn - zf), m32 = 2 zn zf/(zn - zf); every other element 0.
S_MATRIX* MatrixPerspectiveFov(S_MATRIX* out, float fov, float aspect, float zn, float zf, int32_t flags,
                               float e);

// ---- scale, rotation, translation ----

// out[r][c] = m[r][c] * s[c] for columns 0-2 of all four rows; column 3 copied.
S_MATRIX* MatrixScaleAxes(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* s);

// scale = lengths of the axis rows (w 1), rotation = quaternion of the normalised rows,
// translation = row 3. Any output may be null.
void DecomposeMatrix(S_VECTOR4* outTranslation, S_QUATERNION* outRotation, S_VECTOR4* outScale,
                     const S_MATRIX* m);

} // namespace qhgl
