// Tests of the quaternion routines: product order, matrix round trips, slerp branches, the
// two-vector rotation and its tie rules, powers, axis-angle and Euler angles.
#include "engine/core/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/vector.h"
#include "testing/core/math_compare.h"

namespace qhgl {
namespace {

using test::MatrixNear;
using test::SameRotation;
using test::VectorNear;

S_QUATERNION AxisAngle(float x, float y, float z, float angle) {
    S_VECTOR4 axis = Vector3Normalize(S_VECTOR4{x, y, z, 0.0f});
    S_QUATERNION q;
    QuaternionFromAxisAngle(&q, &axis, angle);
    return q;
}

TEST(QuaternionTest, ProductAppliesRightOperandFirst) {
    const float h = 0.70710677f;
    const S_QUATERNION p{0.0f, 0.0f, h, h}; // 90 degrees about Z
    const S_QUATERNION q{h, 0.0f, 0.0f, h}; // 90 degrees about X
    S_QUATERNION pq;
    QuaternionMultiply(&pq, &p, &q);

    // Y turned about X first goes to Z; Z stays under the turn about Z.
    const S_VECTOR4 yAxis{0.0f, 1.0f, 0.0f, 0.0f};
    S_VECTOR4 r;
    QuaternionRotateVector(&r, &pq, &yAxis);
    EXPECT_TRUE(VectorNear(r, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}, 1e-6f));

    // In row-vector matrices the same rotation is M(q) * M(p).
    S_MATRIX mp, mq, mpq;
    MatrixFromQuaternion(&mp, &p);
    MatrixFromQuaternion(&mq, &q);
    MatrixFromQuaternion(&mpq, &pq);
    EXPECT_TRUE(MatrixNear(mpq, MatrixMultiply(mq, &mp), 2e-6f));

    // Out may alias either input.
    S_QUATERNION a = p;
    QuaternionMultiply(&a, &a, &q);
    EXPECT_TRUE(VectorNear(a, pq, 0.0f));
    S_QUATERNION b = q;
    QuaternionMultiply(&b, &p, &b);
    EXPECT_TRUE(VectorNear(b, pq, 0.0f));
}

TEST(QuaternionTest, RotateVectorMatchesMatrixAndKeepsW) {
    const S_QUATERNION q = AxisAngle(1.0f, 2.0f, 3.0f, 0.7f);
    S_MATRIX m;
    MatrixFromQuaternion(&m, &q);
    S_VECTOR4 v{0.5f, -2.0f, 1.5f, 3.0f};
    S_VECTOR4 byMatrix = Vector4Transform(S_VECTOR4{v.x, v.y, v.z, 0.0f}, &m);
    byMatrix.w = 3.0f;
    QuaternionRotateVector(&v, &q, &v);
    EXPECT_TRUE(VectorNear(v, byMatrix, 2e-6f));
}

TEST(QuaternionTest, MatrixRoundTripCoversEveryBranch) {
    // Positive trace, then each of the largest-diagonal branches (half turns about X, Y, Z), and
    // the x/y tie (m00 == m11 picks x).
    const S_QUATERNION cases[] = {
        AxisAngle(1.0f, 2.0f, 3.0f, 0.5f),
        AxisAngle(1.0f, 0.1f, 0.2f, 3.0f),
        AxisAngle(0.1f, 1.0f, -0.2f, 3.0f),
        AxisAngle(-0.2f, 0.1f, 1.0f, 3.0f),
        S_QUATERNION{0.70710677f, 0.70710677f, 0.0f, 0.0f},
        S_QUATERNION{0.0f, 0.0f, 0.0f, 1.0f},
        S_QUATERNION{1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const S_QUATERNION& q : cases) {
        S_MATRIX m;
        MatrixFromQuaternion(&m, &q);
        S_QUATERNION back;
        QuaternionFromMatrix(&back, &m);
        EXPECT_TRUE(SameRotation(back, q, 2e-6f)) << q.x << ", " << q.y << ", " << q.z << ", " << q.w;
    }
    // Only the 3x3 part is read.
    S_MATRIX m;
    const S_QUATERNION q = cases[0];
    MatrixFromQuaternionTranslation(&m, &q, &cases[1]);
    m.r[0].w = 5.0f;
    S_QUATERNION back;
    QuaternionFromMatrix(&back, &m);
    EXPECT_TRUE(SameRotation(back, q, 2e-6f));
}

TEST(QuaternionTest, SlerpBranches) {
    const S_QUATERNION identity = QuaternionIdentity();
    const S_QUATERNION quarter = AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi); // dot with identity 0.707
    S_QUATERNION out;

    // Ends are exact in both branches.
    QuaternionSlerp(&out, &identity, &quarter, 0.0f);
    EXPECT_TRUE(VectorNear(out, identity, 0.0f));
    QuaternionSlerp(&out, &identity, &quarter, 1.0f);
    EXPECT_TRUE(VectorNear(out, quarter, 0.0f));

    // Spherical branch: the midpoint is the 45-degree turn, close to unit length without normalising.
    QuaternionSlerp(&out, &identity, &quarter, 0.5f);
    EXPECT_TRUE(VectorNear(out, AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi * 0.5f), 2e-3f));
    EXPECT_NEAR(Vector4Length(out), 1.0f, 2e-3f);

    // The spherical weights come from the stated polynomials (acos series, fifth-order sine ratio). Close
    // to the switch at 0.9 they differ from exact slerp weights by about 1e-3.
    {
        const S_QUATERNION steep{0.0f, 0.0f, 0.52678269f, 0.85f}; // dot with identity 0.85
        const double c = Vector4Dot(identity, steep);
        const double c2 = c * c;
        const double theta =
            1.5707964 - c * (1.0 + c2 * (1.0 / 6.0 + c2 * (0.075 + c2 * (0.04464286 + c2 * 0.041791946))));
        const double t2 = theta * theta;
        const auto ratio = [t2](double x) {
            return x * (x * x * t2 * (x * x * t2 - 20.0) + 120.0) / (t2 * (t2 - 20.0) + 120.0);
        };
        const double t = 0.3;
        QuaternionSlerp(&out, &identity, &steep, static_cast<float>(t));
        EXPECT_NEAR(out.w, ratio(1.0 - t) + ratio(t) * steep.w, 1e-6);
        EXPECT_NEAR(out.z, ratio(t) * steep.z, 1e-6);
        const double exact = std::acos(c);
        const double exactW = (std::sin((1.0 - t) * exact) + std::sin(t * exact) * steep.w) / std::sin(exact);
        EXPECT_GT(std::fabs(out.w - exactW), 1e-4) << "the case must tell the polynomials from exact slerp";
    }

    // Linear branch from |c| = 0.9 on: plain weights 1 - t and t, not normalised.
    const S_QUATERNION near{0.0f, 0.0f, 0.43588990f, 0.9f}; // dot with identity exactly 0.9
    QuaternionSlerp(&out, &identity, &near, 0.25f);
    EXPECT_TRUE(VectorNear(out, S_QUATERNION{0.0f, 0.0f, 0.25f * 0.43588990f, 0.75f + 0.25f * 0.9f}, 1e-7f));

    // Negative dot: the shorter arc goes to -q, in both branches; t = 1 gives exactly -q.
    const S_QUATERNION farSide{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    QuaternionSlerp(&out, &identity, &farSide, 1.0f);
    EXPECT_TRUE(VectorNear(out, quarter, 0.0f));
    QuaternionSlerp(&out, &identity, &farSide, 0.5f);
    EXPECT_TRUE(VectorNear(out, AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi * 0.5f), 2e-3f));
    const S_QUATERNION nearNegated{-near.x, -near.y, -near.z, -near.w};
    QuaternionSlerp(&out, &identity, &nearNegated, 0.25f);
    EXPECT_TRUE(VectorNear(out, S_QUATERNION{0.0f, 0.0f, 0.25f * 0.43588990f, 0.75f + 0.25f * 0.9f}, 1e-7f));

    // Out may alias p.
    S_QUATERNION p = identity;
    QuaternionSlerp(&p, &p, &quarter, 1.0f);
    EXPECT_TRUE(VectorNear(p, quarter, 0.0f));
}

TEST(QuaternionTest, FromTwoVectorsCases) {
    struct Case {
        S_VECTOR4 u, v;
        S_QUATERNION expected;
    };
    const float h = 0.70710677f;
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},       // same
        {{1.0001f, 0.0f, 0.0f, 0.0f}, {1.0001f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, // d > 1
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, h, h}},             // quarter turn
        // Opposite vectors: half turn about e x u, e = basis axis of u's smallest component.
        {{1.0f, 0.0f, 0.0f, 0.0f},
         {-1.0f, 0.0f, 0.0f, 0.0f},
         {0.0f, 1.0f, 0.0f, 0.0f}}, // |x|<|y| false; y==z -> Z
        {{0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}},  // x<y, x==z -> Z
        {{0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},   // y<z -> Y
        {{0.0f, 0.6f, 0.8f, 0.0f}, {0.0f, -0.6f, -0.8f, 0.0f}, {0.0f, -0.8f, 0.6f, 0.0f}}, // x smallest -> X
    };
    for (const Case& k : cases) {
        S_QUATERNION q;
        QuaternionFromTwoVectors(&q, &k.u, &k.v);
        EXPECT_TRUE(VectorNear(q, k.expected, 1e-6f))
            << "u (" << k.u.x << ", " << k.u.y << ", " << k.u.z << ") v (" << k.v.x << ", " << k.v.y << ", "
            << k.v.z << ")";
    }

    // Nearly opposite (d < -0.9988079) with a cross product above the tolerance is a half turn too.
    const S_VECTOR4 u{1.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4 v = Vector3Normalize(S_VECTOR4{-1.0f, 0.04f, 0.0f, 0.0f});
    S_QUATERNION q;
    QuaternionFromTwoVectors(&q, &u, &v);
    EXPECT_EQ(q.w, 0.0f);
    // A general pair really maps u onto v.
    const S_VECTOR4 a = Vector3Normalize(S_VECTOR4{1.0f, 2.0f, -0.5f, 0.0f});
    const S_VECTOR4 b = Vector3Normalize(S_VECTOR4{-0.3f, 0.2f, 1.0f, 0.0f});
    QuaternionFromTwoVectors(&q, &a, &b);
    S_VECTOR4 turned;
    QuaternionRotateVector(&turned, &q, &a);
    EXPECT_TRUE(VectorNear(turned, b, 1e-6f));
    S_QUATERNION q3;
    const S_VECTOR3 a3{a.x, a.y, a.z};
    const S_VECTOR3 b3{b.x, b.y, b.z};
    QuaternionFromTwoVectors(&q3, &a3, &b3);
    EXPECT_TRUE(VectorNear(q3, q, 0.0f));
}

TEST(QuaternionTest, PowAndAxisAngle) {
    const S_QUATERNION quarter = AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi);
    S_QUATERNION out;
    QuaternionPow(&out, &quarter, 0.5f);
    EXPECT_TRUE(VectorNear(out, AxisAngle(0.0f, 0.0f, 1.0f, kHalfPi * 0.5f), 2e-5f));
    QuaternionPow(&out, &quarter, 2.0f);
    EXPECT_TRUE(VectorNear(out, S_QUATERNION{0.0f, 0.0f, 1.0f, 0.0f}, 2e-5f));
    // A vector part below the tolerance returns q unchanged (in place).
    S_QUATERNION tiny{1e-6f, 0.0f, 0.0f, 0.5f};
    QuaternionPow(&tiny, &tiny, 3.0f);
    EXPECT_TRUE(VectorNear(tiny, S_QUATERNION{1e-6f, 0.0f, 0.0f, 0.5f}, 0.0f));

    struct Case {
        S_QUATERNION q;
        S_VECTOR4 axis;
        float angle;
    };
    const float s = 0.70710677f;
    const Case cases[] = {
        {{0.0f, s, 0.0f, s}, {0.0f, 1.0f, 0.0f, 0.0f}, kHalfPi},
        {{0.0f, -s, 0.0f, -s}, {0.0f, -1.0f, 0.0f, 0.0f}, 3.0f * kHalfPi}, // w < 0: the long way
        {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f},        // no axis
        {{0.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, kPi},         // |xyz| clamped to 1
    };
    for (const Case& k : cases) {
        S_VECTOR4 axis;
        float angle;
        QuaternionToAxisAngle(&k.q, &axis, &angle);
        EXPECT_TRUE(VectorNear(axis, k.axis, 1e-6f));
        EXPECT_NEAR(angle, k.angle, 1e-5f);
    }
}

TEST(QuaternionTest, AxisAngleVectorNormalisesClampsAndHasItsOwnNoTurnRule) {
    struct Case {
        S_QUATERNION q;
        S_VECTOR4 expected;
        float tolerance;
    };
    const float s30 = ScalarSin(0.5f), c30 = ScalarCos(0.5f);
    const Case cases[] = {
        // A unit quaternion of 1 radian about (0, 0.6, 0.8).
        {{0.0f, 0.6f * s30, 0.8f * s30, c30}, {0.0f, 0.6f, 0.8f, 1.0f}, 1e-5f},
        // Not unit: normalised first, so three times the quaternion gives the same answer.
        {{0.0f, 1.8f * s30, 2.4f * s30, 3.0f * c30}, {0.0f, 0.6f, 0.8f, 1.0f}, 1e-5f},
        // Negative w: the long way round, angle above pi.
        {{0.0f, 0.0f, s30, -c30}, {0.0f, 0.0f, 1.0f, 2.0f * (kPi - 0.5f)}, 1e-5f},
        // Identity and a turn small enough that the half-angle sine is within the no-turn window.
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f},
        {{0.001f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f},
    };
    for (const Case& k : cases) {
        S_VECTOR4 out;
        QuaternionToAxisAngle(&out, &k.q);
        EXPECT_TRUE(VectorNear(out, k.expected, k.tolerance))
            << k.q.x << " " << k.q.y << " " << k.q.z << " " << k.q.w;
    }
    // Outside the window the small turn is kept (the three-output form uses another threshold entirely).
    const S_QUATERNION small{0.002f, 0.0f, 0.0f, 1.0f};
    S_VECTOR4 out;
    QuaternionToAxisAngle(&out, &small);
    // acos of a float this close to 1 is coarse, hence the loose axis tolerance.
    EXPECT_NEAR(out.x, 1.0f, 1e-2f);
    EXPECT_NEAR(out.w, 0.004f, 1e-4f);
    // In place.
    S_VECTOR4 same{0.0f, 0.6f * s30, 0.8f * s30, c30};
    QuaternionToAxisAngle(&same, &same);
    EXPECT_TRUE(VectorNear(same, S_VECTOR4{0.0f, 0.6f, 0.8f, 1.0f}, 1e-5f));
}

TEST(QuaternionTest, EulerAnglesMatchTheEulerMatrix) {
    S_QUATERNION q;
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    QuaternionFromEulerXYZ(&q, &zero);
    EXPECT_TRUE(VectorNear(q, QuaternionIdentity(), 0.0f));
    const S_VECTOR4 halfTurnX{kPi, 0.0f, 0.0f, 0.0f};
    QuaternionFromEulerXYZ(&q, &halfTurnX);
    EXPECT_TRUE(VectorNear(q, S_QUATERNION{1.0f, 0.0f, 0.0f, 0.0f}, 2e-5f));

    const S_VECTOR4 angleSets[] = {
        {0.3f, -0.7f, 1.1f, 0.0f}, {2.5f, 0.2f, -3.0f, 0.0f}, {-1.0f, 1.5f, 0.1f, 0.0f}};
    for (const S_VECTOR4& angles : angleSets) {
        QuaternionFromEulerXYZ(&q, &angles);
        S_MATRIX fromQuaternion, fromEuler;
        MatrixFromQuaternion(&fromQuaternion, &q);
        MatrixFromEulerAngles(&fromEuler, &angles);
        EXPECT_TRUE(MatrixNear(fromQuaternion, fromEuler, 5e-5f));
    }
}

TEST(QuaternionTest, NormalizeConjugateInverse) {
    S_QUATERNION q{1.0f, 2.0f, 2.0f, 4.0f}; // length 5
    S_QUATERNION out;
    QuaternionNormalize(&out, &q);
    EXPECT_TRUE(VectorNear(out, S_QUATERNION{0.2f, 0.4f, 0.4f, 0.8f}, 1e-7f));
    QuaternionConjugate(&out, &q);
    EXPECT_TRUE(VectorNear(out, S_QUATERNION{-1.0f, -2.0f, -2.0f, 4.0f}, 0.0f));
    QuaternionInverse(&out, &q);
    S_QUATERNION product;
    QuaternionMultiply(&product, &q, &out);
    EXPECT_TRUE(VectorNear(product, QuaternionIdentity(), 1e-6f));

    const S_QUATERNION zero{0.0f, 0.0f, 0.0f, 0.0f};
    QuaternionNormalize(&out, &zero);
    EXPECT_TRUE(Vector4IsAnyNaN(out));
}

} // namespace
} // namespace qhgl
