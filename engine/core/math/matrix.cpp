// 4x4 matrix products, inverses, rotations, Euler conversions and view matrices (row vectors).
#include "engine/core/math/matrix.h"

#include <cassert>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"

namespace qhgl {
namespace {

inline float PlusMinusHalfPi(float signOf) {
    return signOf < 0.0f ? -kHalfPi : kHalfPi;
}

// Sine and cosine for the axis-angle rotation: reduction to [-pi, pi] by whole turns, reflection into
// [-pi/2, pi/2], then minimax polynomials of degree 11 (sine) and 10 (cosine) fitted for this range.
void AxisAngleSinCos(float angle, float* outSin, float* outCos) {
    float a = angle - kTwoPi * std::nearbyint(angle * (1.0f / kTwoPi));
    float cosSign = 1.0f;
    if (a > kHalfPi) {
        a = kPi - a;
        cosSign = -1.0f;
    } else if (a < -kHalfPi) {
        a = -kPi - a;
        cosSign = -1.0f;
    }
    const float t = a * a;
    const float sinPoly =
        -0.16666667f +
        t * (0.0083333305f + t * (-0.00019840808f + t * (2.7522823e-06f + t * -2.3850149e-08f)));
    const float cosPoly =
        -0.5f + t * (0.041666641f + t * (-0.0013888407f + t * (2.4762075e-05f + t * -2.6080614e-07f)));
    *outSin = a + (a * t) * sinPoly;
    *outCos = cosSign * (1.0f + t * cosPoly);
}

// Rows of the rotation about a unit axis with the given sine and cosine.
S_MATRIX AxisRotationRows(const S_VECTOR4& k, float s, float c) {
    const float oc = 1.0f - c;
    return S_MATRIX{{{c + oc * k.x * k.x, oc * k.x * k.y + s * k.z, oc * k.x * k.z - s * k.y, 0.0f},
                     {oc * k.x * k.y - s * k.z, c + oc * k.y * k.y, oc * k.y * k.z + s * k.x, 0.0f},
                     {oc * k.x * k.z + s * k.y, oc * k.y * k.z - s * k.x, c + oc * k.z * k.z, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
}

// Rows 0-2 of the Euler rotation Rx * Ry * Rz.
S_MATRIX EulerRows(float x, float y, float z) {
    float sx, cx, sy, cy, sz, cz;
    ScalarSinCos(x, &sx, &cx);
    ScalarSinCos(y, &sy, &cy);
    ScalarSinCos(z, &sz, &cz);
    return S_MATRIX{{{cy * cz, cy * sz, -sy, 0.0f},
                     {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f},
                     {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
}

inline S_VECTOR4 ScaleRow(const S_VECTOR4& r, float s) {
    return S_VECTOR4{r.x * s, r.y * s, r.z * s, r.w * s};
}

// Rotation rows scaled per axis, then the translation as the fourth row. Scale and translation are taken
// by value, so `out` may alias the records they came from.
S_MATRIX* PlaceScaledRows(S_MATRIX* out, const S_MATRIX& rows, S_VECTOR4 s, S_VECTOR4 t) {
    out->r[0] = ScaleRow(rows.r[0], s.x);
    out->r[1] = ScaleRow(rows.r[1], s.y);
    out->r[2] = ScaleRow(rows.r[2], s.z);
    out->r[3] = S_VECTOR4{t.x, t.y, t.z, 1.0f};
    return out;
}

} // namespace

S_MATRIX* MatrixIdentity(S_MATRIX* out) {
    *out = MatrixIdentity();
    return out;
}

// ---- products ----

S_MATRIX Vector4Transform(S_MATRIX a, const S_MATRIX* b) {
    S_MATRIX r;
    for (int i = 0; i < 4; ++i) {
        r.r[i] = Vector4Transform(a.r[i], b);
    }
    return r;
}

S_MATRIX MatrixMultiply(S_MATRIX a, const S_MATRIX* b) {
    return Vector4Transform(a, b);
}
S_MATRIX MatrixMultiply4x4(S_MATRIX a, const S_MATRIX* b) {
    return Vector4Transform(a, b);
}
S_MATRIX MatrixProduct(S_MATRIX a, const S_MATRIX* b) {
    return Vector4Transform(a, b);
}

S_MATRIX* MatrixMultiply(S_MATRIX* out, const S_MATRIX* a, const S_MATRIX* b) {
    const S_MATRIX right = *b;
    *out = Vector4Transform(*a, &right);
    return out;
}

S_MATRIX* MultiplyRotationMatrices(S_MATRIX* out, const S_MATRIX* a, const S_MATRIX* b) {
    const S_MATRIX ma = *a;
    const S_MATRIX mb = *b;
    S_MATRIX r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.r[i][j] = (mb.r[i][0] * ma.r[0][j] + mb.r[i][1] * ma.r[1][j]) + mb.r[i][2] * ma.r[2][j];
        }
        r.r[i].w = 0.0f;
    }
    r.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    *out = r;
    return out;
}

S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* t) {
    const S_VECTOR4 tr = *t;
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4& row = a.r[i];
        out->r[i] = S_VECTOR4{row.x + row.w * tr.x, row.y + row.w * tr.y, row.z + row.w * tr.z, row.w};
    }
    return out;
}

S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR3* t) {
    const S_VECTOR4 t4{t->x, t->y, t->z, 0.0f};
    return MatrixMultiplyTranslation(out, m, &t4);
}

S_MATRIX* MatrixMultiplyTranslation(S_MATRIX* inOut, const S_VECTOR4* t) {
    return MatrixMultiplyTranslation(inOut, inOut, t);
}

S_MATRIX* MatrixTranspose4x4(S_MATRIX* out, const S_MATRIX* m) {
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out->r[i][j] = a.r[j][i];
        }
    }
    return out;
}

// ---- inverses ----

S_MATRIX MatrixInverse(const S_MATRIX& m, S_VECTOR4* det) {
    const float a00 = m.r[0].x, a01 = m.r[0].y, a02 = m.r[0].z, a03 = m.r[0].w;
    const float a10 = m.r[1].x, a11 = m.r[1].y, a12 = m.r[1].z, a13 = m.r[1].w;
    const float a20 = m.r[2].x, a21 = m.r[2].y, a22 = m.r[2].z, a23 = m.r[2].w;
    const float a30 = m.r[3].x, a31 = m.r[3].y, a32 = m.r[3].z, a33 = m.r[3].w;

    // 2x2 minors of the upper two rows (s) and the lower two rows (c).
    const float s0 = a00 * a11 - a10 * a01;
    const float s1 = a00 * a12 - a10 * a02;
    const float s2 = a00 * a13 - a10 * a03;
    const float s3 = a01 * a12 - a11 * a02;
    const float s4 = a01 * a13 - a11 * a03;
    const float s5 = a02 * a13 - a12 * a03;
    const float c5 = a22 * a33 - a32 * a23;
    const float c4 = a21 * a33 - a31 * a23;
    const float c3 = a21 * a32 - a31 * a22;
    const float c2 = a20 * a33 - a30 * a23;
    const float c1 = a20 * a32 - a30 * a22;
    const float c0 = a20 * a31 - a30 * a21;

    const float d = ((((s0 * c5 - s1 * c4) + s2 * c3) + s3 * c2) - s4 * c1) + s5 * c0;
    if (det != nullptr) {
        *det = S_VECTOR4{d, d, d, d};
    }
    const float inv = 1.0f / d;

    S_MATRIX r;
    r.r[0] = S_VECTOR4{((a11 * c5 - a12 * c4) + a13 * c3) * inv, ((-a01 * c5 + a02 * c4) - a03 * c3) * inv,
                       ((a31 * s5 - a32 * s4) + a33 * s3) * inv, ((-a21 * s5 + a22 * s4) - a23 * s3) * inv};
    r.r[1] = S_VECTOR4{((-a10 * c5 + a12 * c2) - a13 * c1) * inv, ((a00 * c5 - a02 * c2) + a03 * c1) * inv,
                       ((-a30 * s5 + a32 * s2) - a33 * s1) * inv, ((a20 * s5 - a22 * s2) + a23 * s1) * inv};
    r.r[2] = S_VECTOR4{((a10 * c4 - a11 * c2) + a13 * c0) * inv, ((-a00 * c4 + a01 * c2) - a03 * c0) * inv,
                       ((a30 * s4 - a31 * s2) + a33 * s0) * inv, ((-a20 * s4 + a21 * s2) - a23 * s0) * inv};
    r.r[3] = S_VECTOR4{((-a10 * c3 + a11 * c1) - a12 * c0) * inv, ((a00 * c3 - a01 * c1) + a02 * c0) * inv,
                       ((-a30 * s3 + a31 * s1) - a32 * s0) * inv, ((a20 * s3 - a21 * s1) + a22 * s0) * inv};
    return r;
}

S_MATRIX* MatrixInverse(S_MATRIX* out, const S_MATRIX* m, S_VECTOR4* det) {
    *out = MatrixInverse(*m, det);
    return out;
}

bool MatrixInverseAffine(S_MATRIX* out, const S_MATRIX* m) {
    const S_MATRIX a = *m;
    const float a00 = a.r[0].x, a01 = a.r[0].y, a02 = a.r[0].z;
    const float a10 = a.r[1].x, a11 = a.r[1].y, a12 = a.r[1].z;
    const float a20 = a.r[2].x, a21 = a.r[2].y, a22 = a.r[2].z;

    const float k00 = a11 * a22 - a12 * a21;
    const float k10 = a12 * a20 - a10 * a22;
    const float k20 = a10 * a21 - a11 * a20;
    const float d = (a00 * k00 + a01 * k10) + a02 * k20;
    // Ordered compare: a NaN determinant is not "exactly 0" and goes on to give NaN elements.
    if (d == 0.0f) {
        return false;
    }
    const float inv = 1.0f / d;
    S_MATRIX r;
    r.r[0] = S_VECTOR4{k00 * inv, (a02 * a21 - a01 * a22) * inv, (a01 * a12 - a02 * a11) * inv, 0.0f};
    r.r[1] = S_VECTOR4{k10 * inv, (a00 * a22 - a02 * a20) * inv, (a02 * a10 - a00 * a12) * inv, 0.0f};
    r.r[2] = S_VECTOR4{k20 * inv, (a01 * a20 - a00 * a21) * inv, (a00 * a11 - a01 * a10) * inv, 0.0f};
    const S_VECTOR4& t = a.r[3];
    r.r[3] = S_VECTOR4{-((t.x * r.r[0].x + t.y * r.r[1].x) + t.z * r.r[2].x),
                       -((t.x * r.r[0].y + t.y * r.r[1].y) + t.z * r.r[2].y),
                       -((t.x * r.r[0].z + t.y * r.r[1].z) + t.z * r.r[2].z), 1.0f};
    *out = r;
    return true;
}

S_MATRIX* MatrixInverseRigid(S_MATRIX* out, const S_MATRIX* m) {
    const S_MATRIX a = *m;
    const S_VECTOR4& t = a.r[3];
    out->r[0] = S_VECTOR4{a.r[0].x, a.r[1].x, a.r[2].x, 0.0f};
    out->r[1] = S_VECTOR4{a.r[0].y, a.r[1].y, a.r[2].y, 0.0f};
    out->r[2] = S_VECTOR4{a.r[0].z, a.r[1].z, a.r[2].z, 0.0f};
    out->r[3] = S_VECTOR4{-Vector3Dot(t, a.r[0]), -Vector3Dot(t, a.r[1]), -Vector3Dot(t, a.r[2]), 1.0f};
    return out;
}

S_MATRIX* InvertOrthogonalMatrix(S_MATRIX* out, const S_MATRIX* m) {
    const S_MATRIX a = *m;
    S_MATRIX r;
    float inv[3];
    for (int k = 0; k < 3; ++k) {
        inv[k] = 1.0f / Vector3LengthSquared(a.r[k]);
    }
    for (int i = 0; i < 3; ++i) {
        r.r[i] = S_VECTOR4{a.r[0][i] * inv[0], a.r[1][i] * inv[1], a.r[2][i] * inv[2], 0.0f};
    }
    const S_VECTOR4& t = a.r[3];
    r.r[3] = S_VECTOR4{-Vector3Dot(t, a.r[0]) * inv[0], -Vector3Dot(t, a.r[1]) * inv[1],
                       -Vector3Dot(t, a.r[2]) * inv[2], 1.0f};
    *out = r;
    return out;
}

// ---- construction ----

S_MATRIX* MatrixFromQuaternion(S_MATRIX* out, const S_QUATERNION* q) {
    const S_QUATERNION a = *q;
    const float xx = a.x * a.x, yy = a.y * a.y, zz = a.z * a.z;
    const float xy = a.x * a.y, xz = a.x * a.z, yz = a.y * a.z;
    const float wx = a.w * a.x, wy = a.w * a.y, wz = a.w * a.z;
    out->r[0] = S_VECTOR4{(1.0f - 2.0f * yy) - 2.0f * zz, 2.0f * xy + 2.0f * wz, 2.0f * xz - 2.0f * wy, 0.0f};
    out->r[1] = S_VECTOR4{2.0f * xy - 2.0f * wz, (1.0f - 2.0f * zz) - 2.0f * xx, 2.0f * yz + 2.0f * wx, 0.0f};
    out->r[2] = S_VECTOR4{2.0f * xz + 2.0f * wy, 2.0f * yz - 2.0f * wx, (1.0f - 2.0f * xx) - 2.0f * yy, 0.0f};
    out->r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

S_MATRIX* MatrixFromQuaternionTranslation(S_MATRIX* out, const S_QUATERNION* q, const S_VECTOR4* t) {
    const S_VECTOR4 tr = *t;
    MatrixFromQuaternion(out, q);
    out->r[3] = S_VECTOR4{tr.x, tr.y, tr.z, 1.0f};
    return out;
}

S_MATRIX* MatrixFromScaleQuaternionTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_QUATERNION* q,
                                               const S_VECTOR4* t) {
    S_MATRIX rows;
    MatrixFromQuaternion(&rows, q);
    return PlaceScaledRows(out, rows, *scale, *t);
}

S_MATRIX* MatrixFromScaleQuaternionTranslation(S_MATRIX* out, const S_VECTOR3* scale, const S_QUATERNION* q,
                                               const S_VECTOR4* t) {
    const S_VECTOR4 s4{scale->x, scale->y, scale->z, 0.0f};
    return MatrixFromScaleQuaternionTranslation(out, &s4, q, t);
}

S_MATRIX* MatrixFromEulerAngles(S_MATRIX* out, float x, float y, float z) {
    *out = EulerRows(x, y, z);
    return out;
}

S_MATRIX* MatrixFromEulerAngles(S_MATRIX* out, const S_VECTOR4* angles) {
    return MatrixFromEulerAngles(out, angles->x, angles->y, angles->z);
}

S_MATRIX* MatrixFromEulerAndTranslation(S_MATRIX* out, const S_VECTOR4* angles, const S_VECTOR4* t) {
    const S_VECTOR4 tr = *t;
    MatrixFromEulerAngles(out, angles);
    out->r[3] = S_VECTOR4{tr.x, tr.y, tr.z, 1.0f};
    return out;
}

S_MATRIX* MatrixFromEulerScaleTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_VECTOR4* angles,
                                          const S_VECTOR4* t) {
    return MatrixFromScaleEulerTranslation(out, scale, angles, t);
}

S_VECTOR4* MatrixToEulerAngles(S_VECTOR4* out, const S_MATRIX* m) {
    const float m00 = m->r[0].x, m01 = m->r[0].y, m02 = m->r[0].z;
    const float m10 = m->r[1].x, m11 = m->r[1].y, m12 = m->r[1].z;
    const float m20 = m->r[2].x, m21 = m->r[2].y, m22 = m->r[2].z;
    float b = -m02;
    if (b > 1.0f) {
        b = 1.0f;
    } else if (b < -1.0f) {
        b = -1.0f;
    }
    float x, y, z;
    const float absB = std::fabs(b);
    if (absB >= kUnitLengthLow && absB <= kUnitLengthHigh) {
        // Gimbal lock: only x - z (or x + z) is determined; z is taken as 0.
        y = PlusMinusHalfPi(b);
        z = 0.0f;
        x = std::fabs(m11) <= kFloatTolerance ? PlusMinusHalfPi(-m21) : std::atan2(-m21, m11);
    } else {
        y = std::asin(b);
        z = std::fabs(m00) <= kFloatTolerance ? PlusMinusHalfPi(m01) : std::atan2(m01, m00);
        if (std::fabs(m22) <= kFloatTolerance) {
            x = PlusMinusHalfPi(m12);
        } else {
            float sinPart = m12;
            float cosPart = m22;
            if (m12 * m12 + m22 * m22 <= kFloatToleranceCoarse) {
                // cos y is small: recover x from the other rows, which carry it at full size.
                float sz, cz;
                ScalarSinCos(z, &sz, &cz);
                sinPart = m10 * cz * b + m20 * sz;
                cosPart = m20 * cz * b - m10 * sz;
            }
            x = std::atan2(sinPart, cosPart);
        }
    }
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

S_MATRIX MatrixFromNormalAxisAngle(const S_VECTOR4* axis, float angle) {
    float s, c;
    AxisAngleSinCos(angle, &s, &c);
    return AxisRotationRows(*axis, s, c);
}

S_MATRIX MatrixFromAxisAngle(const S_VECTOR4* axis, float angle) {
    return MatrixFromNormalAxisAngle(axis, angle);
}
S_MATRIX AxisAngleRotationMatrix(const S_VECTOR4* axis, float angle) {
    return MatrixFromNormalAxisAngle(axis, angle);
}

S_MATRIX MatrixRotationAxis(const S_VECTOR4* axis, float angle) {
    assert(IsFiniteVector4(S_VECTOR4{axis->x, axis->y, axis->z, 0.0f}) && Vector3LengthSquared(*axis) > 0.0f);
    const S_VECTOR4 k = *axis;
    const float length = Vector3Length(k);
    const S_VECTOR4 unit{k.x / length, k.y / length, k.z / length, 0.0f};
    return MatrixFromNormalAxisAngle(&unit, angle);
}

S_MATRIX* MatrixRotationY(S_MATRIX* out, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    *out = S_MATRIX{
        {{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
    return out;
}

// ---- rotations applied to a matrix ----

S_MATRIX* MatrixRotateXLocal(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4& r = a.r[i];
        out->r[i] = S_VECTOR4{r.x, r.y * c - r.z * s, r.y * s + r.z * c, r.w};
    }
    return out;
}

S_MATRIX* MatrixRotateYLocal(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4& r = a.r[i];
        out->r[i] = S_VECTOR4{r.x * c + r.z * s, r.y, r.z * c - r.x * s, r.w};
    }
    return out;
}

S_MATRIX* MatrixRotateYLocal(S_MATRIX* inOut, float angle) {
    return MatrixRotateYLocal(inOut, inOut, angle);
}

S_MATRIX* RotateMatrixAboutZ(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4& r = a.r[i];
        out->r[i] = S_VECTOR4{r.x * c - r.y * s, r.x * s + r.y * c, r.z, r.w};
    }
    return out;
}

S_MATRIX* MatrixRotateAboutXAndY(S_MATRIX* out, const S_MATRIX* m, float angleX, float angleY) {
    MatrixRotateXLocal(out, m, angleX);
    return MatrixRotateYLocal(out, out, angleY);
}

S_MATRIX* MatrixRotateXYZLocal(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* angles) {
    const S_MATRIX rotation = EulerRows(angles->x, angles->y, angles->z);
    *out = Vector4Transform(*m, &rotation);
    return out;
}

S_MATRIX* RotateMatrixX(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    const S_VECTOR4& r1 = a.r[1];
    const S_VECTOR4& r2 = a.r[2];
    out->r[0] = S_VECTOR4{a.r[0].x, a.r[0].y, a.r[0].z, 0.0f};
    out->r[1] = S_VECTOR4{r1.x * c + r2.x * s, r1.y * c + r2.y * s, r1.z * c + r2.z * s, 0.0f};
    out->r[2] = S_VECTOR4{r2.x * c - r1.x * s, r2.y * c - r1.y * s, r2.z * c - r1.z * s, 0.0f};
    out->r[3] = S_VECTOR4{a.r[3].x, a.r[3].y, a.r[3].z, 1.0f};
    return out;
}

S_MATRIX* MatrixRotateYWorld(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    const S_VECTOR4& r0 = a.r[0];
    const S_VECTOR4& r2 = a.r[2];
    out->r[0] = S_VECTOR4{c * r0.x - s * r2.x, c * r0.y - s * r2.y, c * r0.z - s * r2.z, 0.0f};
    out->r[1] = S_VECTOR4{a.r[1].x, a.r[1].y, a.r[1].z, 0.0f};
    out->r[2] = S_VECTOR4{s * r0.x + c * r2.x, s * r0.y + c * r2.y, s * r0.z + c * r2.z, 0.0f};
    out->r[3] = S_VECTOR4{a.r[3].x, a.r[3].y, a.r[3].z, 1.0f};
    return out;
}

// ---- views ----

S_MATRIX MatrixLookAt(const S_VECTOR4* eye, const S_VECTOR4* direction, const S_VECTOR4* up) {
    assert(IsFiniteVector4(S_VECTOR4{direction->x, direction->y, direction->z, 0.0f}) &&
           Vector3LengthSquared(*direction) > 0.0f);
    assert(IsFiniteVector4(S_VECTOR4{up->x, up->y, up->z, 0.0f}) && Vector3LengthSquared(*up) > 0.0f);
    const S_VECTOR4 e = *eye;
    const S_VECTOR4 d = Vector3Normalize(*direction);
    const S_VECTOR4 x = Vector3Normalize(Vector3Cross(*up, d));
    const S_VECTOR4 y = Vector3Cross(d, x);
    return S_MATRIX{{{x.x, y.x, d.x, 0.0f},
                     {x.y, y.y, d.y, 0.0f},
                     {x.z, y.z, d.z, 0.0f},
                     {-Vector3Dot(x, e), -Vector3Dot(y, e), -Vector3Dot(d, e), 1.0f}}};
}

S_MATRIX* MatrixFromDirectionAndUp(S_MATRIX* out, const S_VECTOR4* direction, const S_VECTOR4* up) {
    const S_VECTOR4 d = Vector3Normalize(*direction);
    const S_VECTOR4 x = Vector3Normalize(Vector3Cross(*up, d));
    const S_VECTOR4 y = Vector3Cross(d, x);
    *out = S_MATRIX{{x, y, d, {0.0f, 0.0f, 0.0f, 1.0f}}};
    return out;
}

// ---- scale, rotation, translation ----

void DecomposeMatrix(S_VECTOR4* outTranslation, S_QUATERNION* outRotation, S_VECTOR4* outScale,
                     const S_MATRIX* m) {
    const S_MATRIX a = *m;
    const float sx = Vector3Length(a.r[0]);
    const float sy = Vector3Length(a.r[1]);
    const float sz = Vector3Length(a.r[2]);
    if (outTranslation != nullptr) {
        *outTranslation = a.r[3];
    }
    if (outRotation != nullptr) {
        S_MATRIX rotation{{{a.r[0].x / sx, a.r[0].y / sx, a.r[0].z / sx, 0.0f},
                           {a.r[1].x / sy, a.r[1].y / sy, a.r[1].z / sy, 0.0f},
                           {a.r[2].x / sz, a.r[2].y / sz, a.r[2].z / sz, 0.0f},
                           {0.0f, 0.0f, 0.0f, 1.0f}}};
        QuaternionFromMatrix(outRotation, &rotation);
    }
    if (outScale != nullptr) {
        *outScale = S_VECTOR4{sx, sy, sz, 1.0f};
    }
}

// ---- operations over the matrix services of models, effects, stages and sound ----

S_MATRIX* MatrixInverseTo(S_MATRIX* out, const S_MATRIX* m) {
    *out = MatrixInverse(*m);
    return out;
}

bool MatrixEquals(const S_MATRIX& a, const S_MATRIX& b) {
    for (int i = 0; i < 4; ++i) {
        if (!(a.r[i].x == b.r[i].x && a.r[i].y == b.r[i].y && a.r[i].z == b.r[i].z && a.r[i].w == b.r[i].w))
            return false;
    }
    return true;
}

bool InvertAffineMatrix(S_MATRIX* out, const S_MATRIX* m) {
    const float a = m->r[0].x, b = m->r[0].y, c = m->r[0].z;
    const float d = m->r[1].x, e = m->r[1].y, f = m->r[1].z;
    const float g = m->r[2].x, h = m->r[2].y, k = m->r[2].z;
    const float c00 = e * k - f * h, c01 = c * h - b * k, c02 = b * f - c * e;
    const float det = a * c00 + d * c01 + g * c02;
    if (det == 0.0f) {
        return false;
    }
    const float r = 1.0f / det;
    out->r[0] = S_VECTOR4{c00 * r, c01 * r, c02 * r, 0.0f};
    out->r[1] = S_VECTOR4{(f * g - d * k) * r, (a * k - c * g) * r, (c * d - a * f) * r, 0.0f};
    out->r[2] = S_VECTOR4{(d * h - e * g) * r, (b * g - a * h) * r, (a * e - b * d) * r, 0.0f};
    out->r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    return true;
}

S_MATRIX* MatrixRotationAxisSinCos(S_MATRIX* out, const S_VECTOR4* axis, float s, float c) {
    float x = axis->x, y = axis->y, z = axis->z;
    const float squared = (x * x + y * y) + z * z;
    if (squared < kUnitLengthLow || squared > kUnitLengthHigh) {
        const float length = std::sqrt(squared);
        x /= length;
        y /= length;
        z /= length;
    }
    const float k = 1.0f - c;
    out->r[0] = S_VECTOR4{x * x * k + c, x * y * k + z * s, x * z * k - y * s, 0.0f};
    out->r[1] = S_VECTOR4{x * y * k - z * s, y * y * k + c, y * z * k + x * s, 0.0f};
    out->r[2] = S_VECTOR4{x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0.0f};
    out->r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}

S_MATRIX* MatrixFromScaleEulerTranslation(S_MATRIX* out, const S_VECTOR4* scale, const S_VECTOR4* angles,
                                          const S_VECTOR4* t) {
    return PlaceScaledRows(out, EulerRows(angles->x, angles->y, angles->z), *scale, *t);
}

S_MATRIX* MatrixBlendScaleEulerTranslation(S_MATRIX* out, const S_VECTOR4* scale0, const S_VECTOR4* scale1,
                                           const S_VECTOR4* angles0, const S_VECTOR4* angles1,
                                           const S_VECTOR4* t0, const S_VECTOR4* t1, float f) {
    const float u = 1.0f - f;
    auto blend = [u, f](const S_VECTOR4& a, const S_VECTOR4& b) {
        return S_VECTOR4{u * a.x + f * b.x, u * a.y + f * b.y, u * a.z + f * b.z, u * a.w + f * b.w};
    };
    const S_VECTOR4 s = blend(*scale0, *scale1);
    const S_VECTOR4 a = blend(*angles0, *angles1);
    const S_VECTOR4 t = blend(*t0, *t1);
    return MatrixFromScaleEulerTranslation(out, &s, &a, &t);
}

S_MATRIX* MatrixRotateXY(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* angles) {
    float sx, cx, sy, cy;
    ScalarSinCos(angles->x, &sx, &cx);
    ScalarSinCos(angles->y, &sy, &cy);
    const S_VECTOR4 r0{cy, 0.0f, -sy, 0.0f};
    const S_VECTOR4 r1{sy * sx, cx, cy * sx, 0.0f};
    const S_VECTOR4 r2{sy * cx, -sx, cy * cx, 0.0f};
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        const S_VECTOR4& v = a.r[i];
        out->r[i] = S_VECTOR4{(v.x * r0.x + v.y * r1.x) + v.z * r2.x, (v.x * r0.y + v.y * r1.y) + v.z * r2.y,
                              (v.x * r0.z + v.y * r1.z) + v.z * r2.z, v.w};
    }
    return out;
}

S_MATRIX* MatrixLocalRotateY(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    const S_VECTOR4& r0 = a.r[0];
    const S_VECTOR4& r2 = a.r[2];
    out->r[0] = S_VECTOR4{c * r0.x - s * r2.x, c * r0.y - s * r2.y, c * r0.z - s * r2.z, 0.0f};
    out->r[1] = S_VECTOR4{a.r[1].x, a.r[1].y, a.r[1].z, 0.0f};
    out->r[2] = S_VECTOR4{s * r0.x + c * r2.x, s * r0.y + c * r2.y, s * r0.z + c * r2.z, 0.0f};
    out->r[3] = S_VECTOR4{a.r[3].x, a.r[3].y, a.r[3].z, 1.0f};
    return out;
}

S_MATRIX* MatrixLocalRotateZ(S_MATRIX* out, const S_MATRIX* m, float angle) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    const S_MATRIX a = *m;
    const S_VECTOR4& r0 = a.r[0];
    const S_VECTOR4& r1 = a.r[1];
    out->r[0] = S_VECTOR4{c * r0.x + s * r1.x, c * r0.y + s * r1.y, c * r0.z + s * r1.z, 0.0f};
    out->r[1] = S_VECTOR4{c * r1.x - s * r0.x, c * r1.y - s * r0.y, c * r1.z - s * r0.z, 0.0f};
    out->r[2] = S_VECTOR4{a.r[2].x, a.r[2].y, a.r[2].z, 0.0f};
    out->r[3] = S_VECTOR4{a.r[3].x, a.r[3].y, a.r[3].z, 1.0f};
    return out;
}

S_MATRIX* MatrixFromDirectionUpTranslation(S_MATRIX* out, const S_VECTOR4* direction, const S_VECTOR4* up,
                                           const S_VECTOR4* t) {
    const S_VECTOR4 tr = *t;
    MatrixFromDirectionAndUp(out, direction, up);
    out->r[3] = S_VECTOR4{tr.x, tr.y, tr.z, 1.0f};
    return out;
}

S_MATRIX* MatrixOrthographic(S_MATRIX* out, float w, float h, float zn, float zf, int32_t flags, float e) {
    S_MATRIX m{};
    m.r[0].x = 2.0f / w;
    m.r[1].y = 2.0f / h;
    m.r[3].w = 1.0f / e;
    if ((flags & 2) != 0) {
        m.r[2].z = 1.0f / (zn - zf);
        m.r[3].z = zn / (zn - zf);
    } else {
        m.r[2].z = (zn + zf) / ((zn - zf) * zf);
        m.r[3].z = 2.0f * zn / (zn - zf);
    }
    *out = m;
    return out;
}

S_MATRIX* MatrixPerspectiveFov(S_MATRIX* out, float fov, float aspect, float zn, float zf, int32_t flags,
                               float e) {
    S_MATRIX m{};
    m.r[1].y = 1.0f / (std::tan(fov / 2.0f) * e);
    m.r[0].x = m.r[1].y / aspect;
    m.r[2].w = -1.0f;
    if ((flags & 2) != 0) {
        m.r[2].z = zf / (zn - zf);
        m.r[3].z = zn * zf / (zn - zf);
    } else {
        m.r[2].z = (zn + zf) / (zn - zf);
        m.r[3].z = 2.0f * zn * zf / (zn - zf);
    }
    *out = m;
    return out;
}

S_MATRIX* MatrixScaleAxes(S_MATRIX* out, const S_MATRIX* m, const S_VECTOR4* s) {
    const S_VECTOR4 k = *s;
    const S_MATRIX a = *m;
    for (int i = 0; i < 4; ++i) {
        out->r[i] = S_VECTOR4{a.r[i].x * k.x, a.r[i].y * k.y, a.r[i].z * k.z, a.r[i].w};
    }
    return out;
}

} // namespace qhgl
