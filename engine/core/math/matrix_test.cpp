// Tests of the matrix routines: products and their order, the three inverses and the
// zero-determinant rule, the separate rotation forms, Euler round trips, look-at and decomposition.
#include "engine/core/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"
#include "testing/core/math_compare.h"

namespace qhgl {
namespace {

using test::BitEqual;
using test::MatrixNear;
using test::SameRotation;
using test::VectorNear;

S_MATRIX Rows(S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c, S_VECTOR4 d) {
    return S_MATRIX{{a, b, c, d}};
}

// A rotation (orthonormal to float precision) with translation that exercises every element.
S_MATRIX SampleRigid() {
    S_QUATERNION q{0.3f, -0.5f, 0.6f, 0.4f};
    QuaternionNormalize(&q, &q);
    const S_VECTOR4 t{3.0f, -4.0f, 5.5f, 1.0f};
    S_MATRIX m;
    return *MatrixFromQuaternionTranslation(&m, &q, &t);
}

TEST(MatrixTest, ProductAppliesLeftFirstAndAliasesAreSafe) {
    S_MATRIX a = SampleRigid();
    S_MATRIX b;
    MatrixRotationY(&b, 0.8f);
    b.r[3] = S_VECTOR4{-1.0f, 2.0f, 0.5f, 1.0f};
    const S_VECTOR4 p{0.5f, 1.5f, -2.0f, 1.0f};

    const S_MATRIX ab = MatrixMultiply(a, &b);
    EXPECT_TRUE(VectorNear(Vector4Transform(p, &ab), Vector4Transform(Vector4Transform(p, &a), &b), 1e-5f));
    EXPECT_TRUE(BitEqual(ab, Vector4Transform(a, &b)));
    EXPECT_TRUE(BitEqual(ab, MatrixMultiply4x4(a, &b)));
    EXPECT_TRUE(BitEqual(ab, MatrixProduct(a, &b)));

    S_MATRIX out = a;
    MatrixMultiply(&out, &out, &b);
    EXPECT_TRUE(BitEqual(out, ab));
    out = b;
    MatrixMultiply(&out, &a, &out);
    EXPECT_TRUE(BitEqual(out, ab));
}

TEST(MatrixTest, GeneralInverseHandComputed) {
    struct Case {
        S_MATRIX m;
        S_MATRIX inverse;
        float det;
    };
    const Case cases[] = {
        // Scale and translation.
        {Rows({2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {1, 2, 3, 1}),
         Rows({0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, -0.5f, -0.375f, 1}), 64.0f},
        // A 2x2 block [[1, 2], [3, 4]] and a projective corner.
        {Rows({1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 2}),
         Rows({-2, 1, 0, 0}, {1.5f, -0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5f}), -4.0f},
        // Non-affine: the fourth column is used.
        {Rows({1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}),
         Rows({1, 0, 0, -1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}), 1.0f},
    };
    for (const Case& k : cases) {
        S_VECTOR4 det{};
        const S_MATRIX inv = MatrixInverse(k.m, &det);
        EXPECT_TRUE(MatrixNear(inv, k.inverse, 1e-6f));
        EXPECT_TRUE(VectorNear(det, S_VECTOR4{k.det, k.det, k.det, k.det}, 0.0f));
    }

    // A dense matrix: M * M^-1 = I; the pointer form gives the same bits and may alias.
    const S_MATRIX dense = Rows({4, 7, 2, 3}, {0, 5, 1, 6}, {8, 1, 9, 2}, {3, 4, 5, 7});
    const S_MATRIX inv = MatrixInverse(dense);
    EXPECT_TRUE(MatrixNear(MatrixMultiply(dense, &inv), MatrixIdentity(), 1e-5f));
    S_MATRIX inPlace = dense;
    MatrixInverse(&inPlace, &inPlace);
    EXPECT_TRUE(BitEqual(inPlace, inv));
}

TEST(MatrixTest, GeneralInverseOfSingularMatrixIsNotChecked) {
    const S_MATRIX singular = Rows({1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    S_VECTOR4 det{9, 9, 9, 9};
    const S_MATRIX inv = MatrixInverse(singular, &det);
    EXPECT_TRUE(VectorNear(det, S_VECTOR4{0, 0, 0, 0}, 0.0f));
    EXPECT_FALSE(IsFiniteVector4(inv.r[0]));
}

TEST(MatrixTest, AffineInverse) {
    // Hand-computed: scale (2, 4, 8) with translation (1, 2, 3).
    const S_MATRIX m = Rows({2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {1, 2, 3, 1});
    S_MATRIX out;
    EXPECT_TRUE(MatrixInverseAffine(&out, &m));
    EXPECT_TRUE(MatrixNear(
        out, Rows({0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, -0.5f, -0.375f, 1}), 0.0f));

    // A sheared, scaled, rotated matrix: the product with the inverse is the identity; the fourth
    // column is forced to (0, 0, 0, 1) whatever the input held; out may be the input.
    S_MATRIX general = SampleRigid();
    general.r[0] = Vector4Scale(general.r[0], 2.0f);
    general.r[1].x += 0.5f;
    general.r[0].w = 0.25f;
    S_MATRIX inv;
    ASSERT_TRUE(MatrixInverseAffine(&inv, &general));
    general.r[0].w = 0.0f;
    EXPECT_TRUE(MatrixNear(MatrixMultiply(general, &inv), MatrixIdentity(), 1e-5f));
    S_MATRIX inPlace = general;
    MatrixInverseAffine(&inPlace, &inPlace);
    EXPECT_TRUE(BitEqual(inPlace, inv));
}

TEST(MatrixTest, AffineInverseLeavesOutputAloneOnZeroDeterminant) {
    // Callers preset out[3][3] = 0 and test it for 1 afterwards.
    const S_MATRIX flat = Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {5, 6, 7, 1});
    S_MATRIX out = Rows({9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 0});
    const S_MATRIX before = out;
    EXPECT_FALSE(MatrixInverseAffine(&out, &flat));
    EXPECT_TRUE(BitEqual(out, before));

    // A NaN determinant is not "exactly 0": the output is written (with NaN).
    S_MATRIX withNaN = MatrixIdentity();
    withNaN.r[1].y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(MatrixInverseAffine(&out, &withNaN));
    EXPECT_EQ(out.r[3].w, 1.0f);
    EXPECT_TRUE(std::isnan(out.r[0].x));
}

TEST(MatrixTest, RigidAndOrthogonalInverses) {
    const S_MATRIX rigid = SampleRigid();
    S_MATRIX inv;
    MatrixInverseRigid(&inv, &rigid);
    EXPECT_TRUE(MatrixNear(MatrixMultiply(rigid, &inv), MatrixIdentity(), 1e-5f));
    EXPECT_TRUE(MatrixNear(inv, MatrixInverse(rigid), 1e-5f));
    S_MATRIX inPlace = rigid;
    MatrixInverseRigid(&inPlace, &inPlace);
    EXPECT_TRUE(BitEqual(inPlace, inv));

    // Hand-computed rigid case: 90 degrees about Z, then translation (1, 2, 3).
    const S_MATRIX turn = Rows({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1});
    MatrixInverseRigid(&inv, &turn);
    EXPECT_TRUE(MatrixNear(inv, Rows({0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, -3, 1}), 0.0f));

    // Orthogonal axes of different lengths.
    S_MATRIX scaled = rigid;
    scaled.r[0] = Vector4Scale(scaled.r[0], 2.0f);
    scaled.r[2] = Vector4Scale(scaled.r[2], 0.25f);
    InvertOrthogonalMatrix(&inv, &scaled);
    EXPECT_TRUE(MatrixNear(MatrixMultiply(scaled, &inv), MatrixIdentity(), 1e-5f));
}

TEST(MatrixTest, RotationFormsAreDifferentProducts) {
    const S_MATRIX m = SampleRigid();
    const float a = 0.7f;
    S_MATRIX rx, ry, rz;
    MatrixFromEulerAngles(&rx, a, 0.0f, 0.0f);
    MatrixFromEulerAngles(&ry, 0.0f, a, 0.0f);
    MatrixFromEulerAngles(&rz, 0.0f, 0.0f, a);
    S_MATRIX ryTable;
    EXPECT_TRUE(MatrixNear(*MatrixRotationY(&ryTable, a), ry, 0.0f));

    S_MATRIX out;
    // Local forms: M * R.
    EXPECT_TRUE(MatrixNear(*MatrixRotateXLocal(&out, &m, a), MatrixMultiply(m, &rx), 1e-6f));
    EXPECT_TRUE(MatrixNear(*MatrixRotateYLocal(&out, &m, a), MatrixMultiply(m, &ry), 1e-6f));
    EXPECT_TRUE(MatrixNear(*RotateMatrixAboutZ(&out, &m, a), MatrixMultiply(m, &rz), 1e-6f));
    S_MATRIX both;
    MatrixRotateAboutXAndY(&both, &m, a, -0.3f);
    MatrixRotateXLocal(&out, &m, a);
    MatrixRotateYLocal(&out, -0.3f);
    EXPECT_TRUE(BitEqual(both, out));

    // Turning about the own axes: R * M (translation row and fourth column kept as stated).
    S_MATRIX expected = MatrixMultiply(rx, &m);
    expected.r[3] = m.r[3];
    EXPECT_TRUE(MatrixNear(*RotateMatrixX(&out, &m, a), expected, 1e-6f));
    S_MATRIX ryNegative;
    MatrixRotationY(&ryNegative, a);
    expected = MatrixMultiply(ryNegative, &m);
    expected.r[3] = m.r[3];
    EXPECT_TRUE(MatrixNear(*MatrixRotateYWorld(&out, &m, a), expected, 1e-6f));

    // The two X forms disagree on a general matrix.
    S_MATRIX local;
    MatrixRotateXLocal(&local, &m, a);
    RotateMatrixX(&out, &m, a);
    EXPECT_FALSE(MatrixNear(local, out, 1e-3f));

    // XYZ local = M * Euler, also in place.
    const S_VECTOR4 angles{0.2f, -0.4f, 1.3f, 0.0f};
    S_MATRIX euler;
    MatrixFromEulerAngles(&euler, &angles);
    out = m;
    MatrixRotateXYZLocal(&out, &out, &angles);
    EXPECT_TRUE(BitEqual(out, MatrixMultiply(m, &euler)));
}

TEST(MatrixTest, EulerMatrixIsXThenYThenZ) {
    const S_VECTOR4 angles{0.3f, -0.9f, 2.0f, 0.0f};
    S_MATRIX rx, ry, rz, euler;
    MatrixFromEulerAngles(&rx, angles.x, 0.0f, 0.0f);
    MatrixFromEulerAngles(&ry, 0.0f, angles.y, 0.0f);
    MatrixFromEulerAngles(&rz, 0.0f, 0.0f, angles.z);
    MatrixFromEulerAngles(&euler, &angles);
    const S_MATRIX product = MatrixMultiply(MatrixMultiply(rx, &ry), &rz);
    EXPECT_TRUE(MatrixNear(euler, product, 1e-6f));

    const S_VECTOR4 scale{2.0f, 3.0f, 4.0f, 9.0f};
    const S_VECTOR4 t{1.0f, 2.0f, 3.0f, 9.0f};
    S_MATRIX full;
    MatrixFromEulerScaleTranslation(&full, &scale, &angles, &t);
    EXPECT_TRUE(VectorNear(full.r[1], Vector4Scale(euler.r[1], 3.0f), 0.0f));
    EXPECT_TRUE(VectorNear(full.r[3], S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}, 0.0f));
}

TEST(MatrixTest, EulerRoundTrips) {
    struct Case {
        S_VECTOR4 angles;
        bool anglesComeBack; // false where only the matrix is unique (gimbal lock)
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, true},
        {{0.3f, -0.7f, 1.1f, 0.0f}, true},
        {{-2.8f, 1.2f, -3.0f, 0.0f}, true},
        {{kHalfPi, 0.4f, -0.2f, 0.0f}, true},  // |m22| tiny: x from the sign of m12
        {{0.6f, 1.53f, 0.9f, 0.0f}, true},     // cos y small: x from the other rows
        {{0.5f, kHalfPi, 0.0f, 0.0f}, true},   // gimbal lock with z = 0
        {{0.5f, -kHalfPi, 0.7f, 0.0f}, false}, // gimbal lock: z folds into x
        {{0.0f, 0.4f, kHalfPi, 0.0f}, true},   // |m00| tiny
    };
    for (const Case& k : cases) {
        S_MATRIX m;
        MatrixFromEulerAngles(&m, &k.angles);
        S_VECTOR4 back{0.0f, 0.0f, 0.0f, 42.0f};
        MatrixToEulerAngles(&back, &m);
        EXPECT_EQ(back.w, 42.0f); // fourth lane not written
        if (k.anglesComeBack) {
            EXPECT_TRUE(VectorNear(back, S_VECTOR4{k.angles.x, k.angles.y, k.angles.z, 42.0f}, 2e-3f))
                << k.angles.x << ", " << k.angles.y << ", " << k.angles.z;
        }
        S_MATRIX again;
        MatrixFromEulerAngles(&again, &back);
        EXPECT_TRUE(MatrixNear(again, m, 1e-4f)) << k.angles.x << ", " << k.angles.y << ", " << k.angles.z;
    }
    // Gimbal lock reports z = 0 and y = +-pi/2 exactly.
    S_MATRIX m;
    MatrixFromEulerAngles(&m, 0.5f, -kHalfPi, 0.7f);
    S_VECTOR4 back;
    MatrixToEulerAngles(&back, &m);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_EQ(back.y, -kHalfPi);
}

TEST(MatrixTest, QuaternionBuilders) {
    const S_VECTOR4 axis = Vector3Normalize(S_VECTOR4{1.0f, -2.0f, 0.5f, 0.0f});
    S_QUATERNION q;
    QuaternionFromAxisAngle(&q, &axis, 1.2f);
    const S_VECTOR4 scale{2.0f, 3.0f, 0.5f, 77.0f};
    const S_VECTOR4 t{4.0f, 5.0f, 6.0f, 0.0f};
    S_MATRIX r, rt, srt;
    MatrixFromQuaternion(&r, &q);
    MatrixFromQuaternionTranslation(&rt, &q, &t);
    MatrixFromScaleQuaternionTranslation(&srt, &scale, &q, &t);
    EXPECT_TRUE(VectorNear(r.r[3], S_VECTOR4{0, 0, 0, 1}, 0.0f));
    EXPECT_TRUE(VectorNear(rt.r[3], S_VECTOR4{4, 5, 6, 1}, 0.0f));
    EXPECT_TRUE(VectorNear(srt.r[0], Vector4Scale(r.r[0], 2.0f), 0.0f));
    EXPECT_TRUE(VectorNear(srt.r[2], Vector4Scale(r.r[2], 0.5f), 0.0f));
    EXPECT_EQ(srt.r[0].w, 0.0f);
    const S_VECTOR3 scale3{2.0f, 3.0f, 0.5f};
    S_MATRIX srt3;
    EXPECT_TRUE(BitEqual(*MatrixFromScaleQuaternionTranslation(&srt3, &scale3, &q, &t), srt));

    // Axis-angle matrix (own polynomials) against the quaternion route, including angles past a turn.
    for (float angle : {0.0f, 0.3f, -1.6f, 3.1f, 4.0f, -7.5f, 40.0f}) {
        QuaternionFromAxisAngle(&q, &axis, angle);
        MatrixFromQuaternion(&r, &q);
        EXPECT_TRUE(MatrixNear(MatrixFromNormalAxisAngle(&axis, angle), r, 6e-5f)) << angle;
        float s = std::sin(angle), c = std::cos(angle);
        const S_MATRIX m = MatrixFromAxisAngle(&axis, angle);
        EXPECT_NEAR(m.r[0].x, c + (1.0f - c) * axis.x * axis.x, 1e-6f) << angle;
        EXPECT_NEAR(m.r[0].y, (1.0f - c) * axis.x * axis.y + s * axis.z, 1e-6f) << angle;
    }
    EXPECT_TRUE(MatrixNear(MatrixFromNormalAxisAngle(&axis, 0.0f), MatrixIdentity(), 0.0f));
    const S_VECTOR4 longAxis = Vector4Scale(axis, 3.0f);
    EXPECT_TRUE(MatrixNear(MatrixRotationAxis(&longAxis, 0.9f), AxisAngleRotationMatrix(&axis, 0.9f), 1e-6f));
}

TEST(MatrixTest, LookAt) {
    // Looking down +Z from (0, 0, -5): the axes are the identity and the eye maps to the origin.
    const S_VECTOR4 eye{0.0f, 0.0f, -5.0f, 1.0f};
    const S_VECTOR4 forward{0.0f, 0.0f, 2.0f, 0.0f};
    const S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    S_MATRIX view = MatrixLookAt(&eye, &forward, &up);
    EXPECT_TRUE(MatrixNear(view, Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}), 0.0f));

    // Looking along +X from (1, 2, 3): right is -Z, and a point ahead lands on the view Z axis.
    const S_VECTOR4 eye2{1.0f, 2.0f, 3.0f, 1.0f};
    const S_VECTOR4 alongX{1.0f, 0.0f, 0.0f, 0.0f};
    view = MatrixLookAt(&eye2, &alongX, &up);
    EXPECT_TRUE(MatrixNear(view, Rows({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}), 0.0f));
    EXPECT_TRUE(
        VectorNear(Vector4Transform(S_VECTOR4{5.0f, 2.0f, 3.0f, 1.0f}, &view), S_VECTOR4{0, 0, 4, 1}, 0.0f));
    // A point to the right (seen along +X with Y up, right is -Z) gets a positive view x.
    EXPECT_GT(Vector4Transform(S_VECTOR4{5.0f, 2.0f, 0.0f, 1.0f}, &view).x, 0.0f);

    // The view matrix is rigid: its inverse is the camera's frame, placed at the eye.
    S_MATRIX frame;
    MatrixInverseRigid(&frame, &view);
    EXPECT_TRUE(VectorNear(frame.r[3], eye2, 1e-6f));
    S_MATRIX byDirection;
    MatrixFromDirectionAndUp(&byDirection, &alongX, &up);
    EXPECT_TRUE(VectorNear(frame.r[2], byDirection.r[2], 0.0f));
    EXPECT_TRUE(VectorNear(frame.r[0], byDirection.r[0], 0.0f));
}

#ifdef NDEBUG
TEST(MatrixTest, LookAtWithDegenerateInputsWithoutAssertions) {
    // Without assertions a zero direction normalises to zeros and an infinite one to NaN.
    const S_VECTOR4 eye{0.0f, 0.0f, 0.0f, 1.0f};
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const S_MATRIX view = MatrixLookAt(&eye, &zero, &up);
    EXPECT_EQ(view.r[0].z, 0.0f);
    EXPECT_EQ(view.r[1].z, 0.0f);
    const S_VECTOR4 infinite{std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(std::isnan(MatrixLookAt(&eye, &infinite, &up).r[0].z));
}
#endif

TEST(MatrixTest, TranslationTransposeAndRotationProduct) {
    const S_MATRIX m = SampleRigid();
    const S_VECTOR4 t{1.0f, -2.0f, 3.0f, 99.0f};
    S_MATRIX translation = MatrixIdentity();
    translation.r[3] = S_VECTOR4{1.0f, -2.0f, 3.0f, 1.0f};
    S_MATRIX out;
    MatrixMultiplyTranslation(&out, &m, &t);
    EXPECT_TRUE(MatrixNear(out, MatrixMultiply(m, &translation), 1e-6f));
    const S_VECTOR3 t3{1.0f, -2.0f, 3.0f};
    S_MATRIX out3;
    EXPECT_TRUE(BitEqual(*MatrixMultiplyTranslation(&out3, &m, &t3), out));
    // A non-affine row gains its w times t.
    S_MATRIX projective = MatrixIdentity();
    projective.r[0].w = 2.0f;
    MatrixMultiplyTranslation(&projective, &t);
    EXPECT_TRUE(VectorNear(projective.r[0], S_VECTOR4{3.0f, -4.0f, 6.0f, 2.0f}, 0.0f));

    S_MATRIX tr = Rows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    MatrixTranspose4x4(&tr, &tr);
    EXPECT_TRUE(BitEqual(tr, Rows({1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16})));

    // b * a on the 3x3 parts; identity a returns b's rotation with the fixed last row and column.
    const S_MATRIX identity = MatrixIdentity();
    MultiplyRotationMatrices(&out, &identity, &m);
    S_MATRIX expected = m;
    expected.r[3] = S_VECTOR4{0, 0, 0, 1};
    EXPECT_TRUE(BitEqual(out, expected));
    S_MATRIX other;
    MatrixRotationY(&other, 1.0f);
    MultiplyRotationMatrices(&out, &other, &expected);
    EXPECT_TRUE(MatrixNear(out, MatrixMultiply(expected, &other), 1e-6f));
}

TEST(MatrixTest, DecomposeRecoversScaleRotationTranslation) {
    const S_VECTOR4 axis = Vector3Normalize(S_VECTOR4{0.2f, 1.0f, -0.4f, 0.0f});
    S_QUATERNION q;
    QuaternionFromAxisAngle(&q, &axis, 2.2f);
    QuaternionNormalize(&q, &q);
    const S_VECTOR4 scale{1.5f, 0.25f, 4.0f, 1.0f};
    const S_VECTOR4 t{-3.0f, 8.0f, 0.5f, 1.0f};
    S_MATRIX m;
    MatrixFromScaleQuaternionTranslation(&m, &scale, &q, &t);
    S_VECTOR4 outT, outS;
    S_QUATERNION outQ;
    DecomposeMatrix(&outT, &outQ, &outS, &m);
    EXPECT_TRUE(VectorNear(outT, t, 0.0f));
    EXPECT_TRUE(VectorNear(outS, scale, 1e-6f));
    EXPECT_TRUE(SameRotation(outQ, q, 1e-6f));
    DecomposeMatrix(nullptr, nullptr, &outS, &m); // any output may be skipped
}

// ---- matrix services of models, effects, stages and sound ----

TEST(MatrixTest, InverseToMatchesGeneralInverseAndMayAliasItsInput) {
    const S_MATRIX m = Rows({2.0f, 0.5f, 0.0f, 0.25f}, {-1.0f, 3.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 4.0f, -0.5f},
                            {1.0f, -2.0f, 3.0f, 1.0f});
    S_MATRIX inPlace = m;
    MatrixInverseTo(&inPlace, &inPlace);
    EXPECT_TRUE(BitEqual(inPlace, MatrixInverse(m)));
}

TEST(MatrixTest, RotationAxisSinCosNormalisesOnlyOutsideTheUnitWindow) {
    const float angle = 0.8f;
    const float s = std::sin(angle), c = std::cos(angle);
    const S_VECTOR4 unit{0.0f, 0.6f, 0.8f, 0.0f};
    const S_VECTOR4 longAxis{0.0f, 3.0f, 4.0f, 0.0f};
    S_MATRIX fromUnit, fromLong;
    MatrixRotationAxisSinCos(&fromUnit, &unit, s, c);
    MatrixRotationAxisSinCos(&fromLong, &longAxis, s, c);
    EXPECT_TRUE(MatrixNear(fromUnit, fromLong, 1e-6f));
    EXPECT_TRUE(MatrixNear(fromUnit, MatrixFromNormalAxisAngle(&unit, angle), 1e-6f));
    // Inside the window the axis is taken as it is: a squared length of 1.00001 scales the k terms.
    const float f = std::sqrt(1.00001f);
    const S_VECTOR4 nearUnit{0.0f, 0.0f, f, 0.0f};
    S_MATRIX m;
    MatrixRotationAxisSinCos(&m, &nearUnit, 0.0f, 0.0f);
    EXPECT_EQ(m.r[2].z, f * f * 1.0f + 0.0f);
    EXPECT_NE(m.r[2].z, 1.0f);
    EXPECT_TRUE(VectorNear(m.r[3], S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f));
}

TEST(MatrixTest, InvertAffineMatrixDropsTheTranslationAndRefusesZeroDeterminant) {
    const S_MATRIX scaled = Rows({2.0f, 0.0f, 0.0f, 7.0f}, {0.0f, 4.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.5f, 7.0f},
                                 {9.0f, 8.0f, 7.0f, 3.0f});
    S_MATRIX out;
    ASSERT_TRUE(InvertAffineMatrix(&out, &scaled));
    EXPECT_TRUE(BitEqual(out, Rows({0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f, 0.0f},
                                   {0.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f})));

    // The 3x3 of a rigid matrix inverts to its transpose; the product with the original is the identity.
    const S_MATRIX rigid = SampleRigid();
    ASSERT_TRUE(InvertAffineMatrix(&out, &rigid));
    S_MATRIX rotationOnly = rigid;
    rotationOnly.r[3] = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    S_MATRIX product;
    MatrixMultiply(&product, &rotationOnly, &out);
    EXPECT_TRUE(MatrixNear(product, MatrixIdentity(), 1e-6f));

    const S_MATRIX flat = Rows({1.0f, 2.0f, 3.0f, 0.0f}, {2.0f, 4.0f, 6.0f, 0.0f}, {0.0f, 1.0f, 1.0f, 0.0f},
                               {1.0f, 1.0f, 1.0f, 1.0f});
    const S_MATRIX marker = Rows({5, 5, 5, 5}, {6, 6, 6, 6}, {7, 7, 7, 7}, {8, 8, 8, 8});
    out = marker;
    EXPECT_FALSE(InvertAffineMatrix(&out, &flat));
    EXPECT_TRUE(BitEqual(out, marker));

    // In place.
    S_MATRIX same = scaled;
    ASSERT_TRUE(InvertAffineMatrix(&same, &same));
    EXPECT_FLOAT_EQ(same.r[1].y, 0.25f);
}

TEST(MatrixTest, ScaleEulerTranslationAndItsBlend) {
    const S_VECTOR4 scale{2.0f, 3.0f, 0.5f, 9.0f};
    const S_VECTOR4 angles{0.3f, -0.7f, 1.1f, 0.0f};
    const S_VECTOR4 t{4.0f, 5.0f, 6.0f, 0.0f};
    S_MATRIX m;
    MatrixFromScaleEulerTranslation(&m, &scale, &angles, &t);
    S_MATRIX euler;
    MatrixFromEulerAngles(&euler, &angles);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(BitEqual(Rows(m.r[i], {}, {}, {}), Rows(Vector4Scale(euler.r[i], scale[i]), {}, {}, {})));
    }
    EXPECT_TRUE(VectorNear(m.r[3], S_VECTOR4{4.0f, 5.0f, 6.0f, 1.0f}, 0.0f));

    // The blend at 0 and 1 gives each end exactly; halfway blends scale, angles and translation alike.
    const S_VECTOR4 scale1{4.0f, 1.0f, 1.5f, 0.0f};
    const S_VECTOR4 angles1{-0.3f, 0.7f, 0.1f, 0.0f};
    const S_VECTOR4 t1{-4.0f, 1.0f, 2.0f, 0.0f};
    S_MATRIX blended;
    MatrixBlendScaleEulerTranslation(&blended, &scale, &scale1, &angles, &angles1, &t, &t1, 0.0f);
    EXPECT_TRUE(BitEqual(blended, m));
    S_MATRIX end;
    MatrixFromScaleEulerTranslation(&end, &scale1, &angles1, &t1);
    MatrixBlendScaleEulerTranslation(&blended, &scale, &scale1, &angles, &angles1, &t, &t1, 1.0f);
    EXPECT_TRUE(BitEqual(blended, end));
    const S_VECTOR4 midScale{3.0f, 2.0f, 1.0f, 4.5f};
    const S_VECTOR4 midAngles{0.0f, 0.0f, 0.6f, 0.0f};
    const S_VECTOR4 midT{0.0f, 3.0f, 4.0f, 0.0f};
    S_MATRIX mid;
    MatrixFromScaleEulerTranslation(&mid, &midScale, &midAngles, &midT);
    MatrixBlendScaleEulerTranslation(&blended, &scale, &scale1, &angles, &angles1, &t, &t1, 0.5f);
    EXPECT_TRUE(MatrixNear(blended, mid, 1e-6f));
}

TEST(MatrixTest, RotateXYIsTheProductWithBothAxisRotations) {
    const S_MATRIX m = Rows({1.0f, 2.0f, 3.0f, 0.5f}, {-2.0f, 0.5f, 1.0f, 0.0f}, {0.0f, -1.0f, 2.0f, 0.25f},
                            {7.0f, 8.0f, 9.0f, 1.0f});
    const S_VECTOR4 angles{0.4f, -1.2f, 5.0f, 5.0f}; // z and w are not used
    S_MATRIX rx, ry, rxy, expected;
    MatrixFromEulerAngles(&rx, 0.4f, 0.0f, 0.0f);
    MatrixFromEulerAngles(&ry, 0.0f, -1.2f, 0.0f);
    MatrixMultiply(&rxy, &rx, &ry);
    MatrixMultiply(&expected, &m, &rxy);
    S_MATRIX out = m;
    MatrixRotateXY(&out, &out, &angles);
    EXPECT_TRUE(MatrixNear(out, expected, 2e-6f));
    // The w column is copied, not multiplied.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.r[i].w, m.r[i].w);
    }
    // Agrees with the two local rotations applied one after the other.
    S_MATRIX stepwise;
    MatrixRotateAboutXAndY(&stepwise, &m, 0.4f, -1.2f);
    EXPECT_TRUE(MatrixNear(out, stepwise, 2e-6f));
}

TEST(MatrixTest, LocalRotationsTurnTheAxisRowsAndResetTheFourthColumn) {
    const S_MATRIX m = Rows({1.0f, 0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f, 3.0f},
                            {4.0f, 5.0f, 6.0f, 2.0f});
    const float quarter = kHalfPi;
    const float s = ScalarSin(quarter), c = ScalarCos(quarter);
    S_MATRIX y = m;
    MatrixLocalRotateY(&y, &y, quarter);
    EXPECT_TRUE(BitEqual(y, Rows({c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f},
                                 {4.0f, 5.0f, 6.0f, 1.0f})));
    S_MATRIX z;
    MatrixLocalRotateZ(&z, &m, quarter);
    EXPECT_TRUE(BitEqual(z, Rows({c, s, 0.0f, 0.0f}, {-s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                                 {4.0f, 5.0f, 6.0f, 1.0f})));
    // Turning the rows of a rotation keeps it orthonormal and the frame turns with the angle.
    const S_MATRIX rigid = SampleRigid();
    S_MATRIX turned;
    MatrixLocalRotateY(&turned, &rigid, 0.7f);
    S_MATRIX ry, expected;
    MatrixRotationY(&ry, 0.7f);
    MultiplyRotationMatrices(&expected, &rigid, &ry);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VectorNear(turned.r[i], expected.r[i], 1e-6f)) << "row " << i;
    }
}

TEST(MatrixTest, DirectionUpTranslationIsTheFrameWithARow3) {
    const S_VECTOR4 direction{0.0f, 0.0f, 2.0f, 0.0f};
    const S_VECTOR4 up{0.0f, 3.0f, 0.0f, 0.0f};
    const S_VECTOR4 t{5.0f, 6.0f, 7.0f, 0.0f};
    S_MATRIX frame, m;
    MatrixFromDirectionAndUp(&frame, &direction, &up);
    MatrixFromDirectionUpTranslation(&m, &direction, &up, &t);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VectorNear(m.r[i], frame.r[i], 0.0f));
    }
    EXPECT_TRUE(VectorNear(m.r[3], S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f}, 0.0f));
    EXPECT_TRUE(MatrixNear(m, Rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}), 1e-6f));
}

TEST(MatrixTest, ProjectionsByDepthRange) {
    struct Case {
        int32_t flags;
        float m22, m32;
    };
    // width 4, height 2, near 1, far 3, divisor 2.
    const Case orthoCases[] = {{2, 1.0f / -2.0f, 1.0f / -2.0f}, {0, 4.0f / (-2.0f * 3.0f), 2.0f / -2.0f}};
    for (const Case& k : orthoCases) {
        S_MATRIX m;
        MatrixOrthographic(&m, 4.0f, 2.0f, 1.0f, 3.0f, k.flags, 2.0f);
        EXPECT_TRUE(
            BitEqual(m, Rows({0.5f, 0, 0, 0}, {0, 1.0f, 0, 0}, {0, 0, k.m22, 0}, {0, 0, k.m32, 0.5f})))
            << "flags " << k.flags;
    }
    // Field of view pi/2: tan(pi/4) is 1 to float precision, so m11 = 1/e.
    const Case perspectiveCases[] = {{2, 3.0f / -2.0f, 3.0f / -2.0f},
                                     {6, 3.0f / -2.0f, 3.0f / -2.0f},
                                     {0, 4.0f / -2.0f, 6.0f / -2.0f},
                                     {1, 4.0f / -2.0f, 6.0f / -2.0f}};
    for (const Case& k : perspectiveCases) {
        S_MATRIX m;
        MatrixPerspectiveFov(&m, 1.5707964f, 2.0f, 1.0f, 3.0f, k.flags, 1.0f);
        const float m11 = 1.0f / std::tan(1.5707964f / 2.0f);
        EXPECT_TRUE(
            BitEqual(m, Rows({m11 / 2.0f, 0, 0, 0}, {0, m11, 0, 0}, {0, 0, k.m22, -1.0f}, {0, 0, k.m32, 0})))
            << "flags " << k.flags;
    }
    // A point on the near plane maps to depth 0 with the 0-to-1 range, to -1 with the centred one.
    S_MATRIX p;
    MatrixPerspectiveFov(&p, 1.0f, 1.0f, 1.0f, 3.0f, 2, 1.0f);
    S_VECTOR4 clip = Vector4Transform(S_VECTOR4{0.0f, 0.0f, -1.0f, 1.0f}, &p);
    EXPECT_FLOAT_EQ(clip.z / clip.w, 0.0f);
    clip = Vector4Transform(S_VECTOR4{0.0f, 0.0f, -3.0f, 1.0f}, &p);
    EXPECT_FLOAT_EQ(clip.z / clip.w, 1.0f);
    MatrixPerspectiveFov(&p, 1.0f, 1.0f, 1.0f, 3.0f, 0, 1.0f);
    clip = Vector4Transform(S_VECTOR4{0.0f, 0.0f, -1.0f, 1.0f}, &p);
    EXPECT_FLOAT_EQ(clip.z / clip.w, -1.0f);
}

TEST(MatrixTest, ScaleAxesScalesColumnsOfEveryRowAndCopiesTheFourth) {
    const S_MATRIX m = Rows({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    const S_VECTOR4 s{2.0f, -1.0f, 0.5f, 100.0f};
    S_MATRIX out = m;
    MatrixScaleAxes(&out, &out, &s);
    EXPECT_TRUE(
        BitEqual(out, Rows({2, -2, 1.5f, 4}, {10, -6, 3.5f, 8}, {18, -10, 5.5f, 12}, {26, -14, 7.5f, 16})));
}

} // namespace
} // namespace qhgl
