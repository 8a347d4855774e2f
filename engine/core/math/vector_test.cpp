// Tests of the vector operations: finiteness tests, the row-vector transform and its evaluation
// order, normalising rules and the fixed-axis rotations.
#include "engine/core/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/math/matrix.h"
#include "engine/core/math/scalar.h"
#include "testing/core/math_compare.h"

namespace qhgl {
namespace {

using test::VectorNear;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VectorTest, FiniteAndNaNTests) {
    struct Case {
        S_VECTOR4 v;
        bool finite;
        bool anyNaN;
    };
    const Case cases[] = {
        {{0.0f, -0.0f, 1.0f, -1.0f}, true, false},
        {{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e-45f, 0.0f}, true, false},
        {{0.0f, 0.0f, 0.0f, kInf}, false, false},
        {{-kInf, 0.0f, 0.0f, 0.0f}, false, false},
        {{0.0f, kNaN, 0.0f, 0.0f}, false, true},
        {{0.0f, 0.0f, -kNaN, kInf}, false, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IsFiniteVector4(k.v), k.finite);
        EXPECT_EQ(Vector4IsAnyNaN(k.v), k.anyNaN);
    }
}

TEST(VectorTest, TransformSumsLanesInTheStatedOrder) {
    // Column 0 of M is all ones, so lane 0 is ((x + y) + z) + w. With these values the stated order
    // loses the 1 to rounding (result 0); any other grouping would keep it.
    S_MATRIX m = MatrixIdentity();
    for (int i = 0; i < 4; ++i) {
        m.r[i].x = 1.0f;
    }
    S_VECTOR4 v{1e8f, 1.0f, -1e8f, 0.0f};
    TransformVector4(&v, &m, &v); // in place
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, -1e8f);

    // A point (w 1) receives the translation, a direction (w 0) does not.
    S_MATRIX t = MatrixIdentity();
    t.r[3] = S_VECTOR4{10.0f, 20.0f, 30.0f, 1.0f};
    const S_VECTOR4 point = Vector4Transform(S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f}, &t);
    const S_VECTOR4 direction = Vector4Transform(S_VECTOR4{1.0f, 2.0f, 3.0f, 0.0f}, &t);
    EXPECT_TRUE(VectorNear(point, S_VECTOR4{11.0f, 22.0f, 33.0f, 1.0f}, 0.0f));
    EXPECT_TRUE(VectorNear(direction, S_VECTOR4{1.0f, 2.0f, 3.0f, 0.0f}, 0.0f));
}

TEST(VectorTest, NormalizeRules) {
    // The plain normalise turns zero into zeros; the keep-w form has no check and gives NaN.
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 7.0f};
    EXPECT_TRUE(VectorNear(Vector3Normalize(zero), S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f));
    S_VECTOR4 out;
    NormalizeVector3KeepW(&out, &zero);
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y) && std::isnan(out.z));
    EXPECT_EQ(out.w, 7.0f);

    const S_VECTOR4 v{3.0f, 0.0f, 4.0f, 2.0f};
    NormalizeVector3KeepW(&out, &v);
    EXPECT_TRUE(VectorNear(out, S_VECTOR4{0.6f, 0.0f, 0.8f, 2.0f}, 1e-7f));
    EXPECT_TRUE(VectorNear(Vector3Normalize(v), S_VECTOR4{0.6f, 0.0f, 0.8f, 0.0f}, 1e-7f));
    EXPECT_TRUE(Vector4IsAnyNaN(Vector3Normalize(S_VECTOR4{kInf, 0.0f, 0.0f, 0.0f})));

    EXPECT_EQ(Vector3Length(S_VECTOR3{0.0f, 0.0f, 0.0f}), 0.0f);
    const S_VECTOR3 n3 = Vector3Normalize(S_VECTOR3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(n3.x + n3.y + n3.z, 0.0f);
    const S_VECTOR2 n2 = Vector2Normalize(S_VECTOR2{0.0f, -2.0f});
    EXPECT_EQ(n2.x, 0.0f);
    EXPECT_EQ(n2.y, -1.0f);
}

TEST(VectorTest, CrossDotAndLerp) {
    const S_VECTOR4 x{1.0f, 0.0f, 0.0f, 5.0f};
    const S_VECTOR4 y{0.0f, 1.0f, 0.0f, 5.0f};
    EXPECT_TRUE(VectorNear(Vector3Cross(x, y), S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f));
    EXPECT_EQ(Vector3Dot(x, y), 0.0f);
    EXPECT_EQ(Vector4Dot(x, y), 25.0f);
    EXPECT_EQ(Vector2Cross(S_VECTOR2{1.0f, 0.0f}, S_VECTOR2{0.0f, 1.0f}), 1.0f);
    const S_VECTOR3 c3 = Vector3Cross(S_VECTOR3{0.0f, 1.0f, 0.0f}, S_VECTOR3{0.0f, 0.0f, 1.0f});
    EXPECT_EQ(c3.x, 1.0f);
    EXPECT_TRUE(VectorNear(Vector4Lerp(x, y, 0.25f), S_VECTOR4{0.75f, 0.25f, 0.0f, 5.0f}, 0.0f));
}

TEST(VectorTest, AxisRotationsAgreeWithEulerMatrices) {
    // Each fixed-axis rotation equals the row-vector product with the single-axis Euler matrix, and
    // RotateVectorAroundAxis about a basis axis equals the matching fixed-axis form.
    const S_VECTOR4 v{0.3f, -1.2f, 2.5f, 0.75f};
    for (float angle : {0.0f, 0.4f, -1.3f, 2.9f, 7.0f}) {
        S_MATRIX rx, ry, rz;
        MatrixFromEulerAngles(&rx, angle, 0.0f, 0.0f);
        MatrixFromEulerAngles(&ry, 0.0f, angle, 0.0f);
        MatrixFromEulerAngles(&rz, 0.0f, 0.0f, angle);
        S_VECTOR4 ax, ay, az;
        RotateVectorX(&ax, &v, angle);
        VectorRotateY(&ay, &v, angle);
        RotateVectorZ(&az, &v, angle);
        EXPECT_TRUE(VectorNear(ax, Vector4Transform(v, &rx), 1e-6f)) << angle;
        EXPECT_TRUE(VectorNear(ay, Vector4Transform(v, &ry), 1e-6f)) << angle;
        EXPECT_TRUE(VectorNear(az, Vector4Transform(v, &rz), 1e-6f)) << angle;

        const S_VECTOR4 axes[3] = {
            {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
        const S_VECTOR4 expected[3] = {ax, ay, az};
        for (int i = 0; i < 3; ++i) {
            S_VECTOR4 r;
            RotateVectorAroundAxis(&r, &v, &axes[i], angle);
            EXPECT_TRUE(VectorNear(r, expected[i], 1e-6f)) << "axis " << i << " angle " << angle;
        }
    }
    // In-place form.
    S_VECTOR4 p{1.0f, 2.0f, 0.0f, 1.0f};
    VectorRotateY(&p, kHalfPi);
    EXPECT_TRUE(VectorNear(p, S_VECTOR4{0.0f, 2.0f, -1.0f, 1.0f}, 1e-6f));
}

TEST(VectorTest, DirectionFromYawPitch) {
    struct Case {
        float yaw, pitch;
        S_VECTOR4 expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, -1.0f, 0.0f}},
        {90.0f, 0.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {180.0f, 0.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
        {0.0f, 90.0f, {0.0f, -1.0f, 0.0f, 0.0f}},
        {45.0f, -45.0f, {-0.5f, 0.70710677f, -0.5f, 0.0f}},
    };
    for (const Case& k : cases) {
        S_VECTOR4 out{9.0f, 9.0f, 9.0f, 9.0f};
        DirectionFromYawPitchDegrees(&out, k.yaw, k.pitch);
        EXPECT_TRUE(VectorNear(out, k.expected, 2e-5f)) << k.yaw << ", " << k.pitch;
        EXPECT_NEAR(Vector3Length(out), 1.0f, 1e-6f);
    }
}

TEST(VectorTest, RotationAroundAxisFromSineAndCosine) {
    const S_VECTOR4 v{1.0f, 2.0f, 3.0f, 7.0f};
    const S_VECTOR4 k{0.0f, 0.6f, 0.8f, 0.0f};
    const float angle = 0.9f;
    float s, c;
    ScalarSinCos(angle, &s, &c);
    S_VECTOR4 byAngle, bySinCos;
    RotateVectorAroundAxis(&byAngle, &v, &k, angle);
    RotateVectorAroundAxisSinCos(&bySinCos, &v, &k, s, c);
    EXPECT_TRUE(VectorNear(byAngle, bySinCos, 0.0f));
    EXPECT_EQ(bySinCos.w, 7.0f);
    // A quarter turn about z: (x, y) -> (-y, x).
    const S_VECTOR4 z{0.0f, 0.0f, 1.0f, 0.0f};
    RotateVectorAroundAxisSinCos(&bySinCos, &v, &z, 1.0f, 0.0f);
    EXPECT_TRUE(VectorNear(bySinCos, S_VECTOR4{-2.0f, 1.0f, 3.0f, 7.0f}, 0.0f));
    // In place.
    S_VECTOR4 same = v;
    RotateVectorAroundAxisSinCos(&same, &same, &z, 1.0f, 0.0f);
    EXPECT_TRUE(VectorNear(same, bySinCos, 0.0f));
}

TEST(VectorTest, PerpendicularBasisByCase) {
    struct Case {
        S_VECTOR4 v;
        S_VECTOR4 p1; // before the division by sqrt(e)
    };
    // Case 1: |x| smallest (ties with z go to case 1); case 2: |y| smallest; case 3: |z| smallest or ties.
    const Case cases[] = {
        {{0.1f, 2.0f, 3.0f, 5.0f}, {0.0f, 3.0f, -2.0f, 0.0f}},
        {{1.0f, 2.0f, 1.0f, 0.0f}, {0.0f, 1.0f, -2.0f, 0.0f}},
        {{2.0f, -0.5f, 3.0f, 0.0f}, {-3.0f, 0.0f, 2.0f, 0.0f}},
        {{2.0f, 3.0f, 0.5f, 0.0f}, {3.0f, -2.0f, 0.0f, 0.0f}},
        {{1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, -4.0f, 0.0f}, {4.0f, 0.0f, 0.0f, 0.0f}}, // x and y tie: case 2
    };
    for (const Case& k : cases) {
        S_VECTOR4 p1, p2;
        MakePerpendicularBasis(&p1, &p2, &k.v);
        const float e = Vector3LengthSquared(k.p1);
        const float r = 1.0f / std::sqrt(e);
        EXPECT_TRUE(VectorNear(p1, Vector4Scale(k.p1, r), 0.0f)) << k.v.x << " " << k.v.y << " " << k.v.z;
        EXPECT_NEAR(Vector3Length(p1), 1.0f, 1e-6f);
        EXPECT_NEAR(Vector3Length(p2), 1.0f, 1e-6f);
        EXPECT_NEAR(Vector3Dot(p1, k.v), 0.0f, 1e-6f);
        EXPECT_NEAR(Vector3Dot(p2, k.v), 0.0f, 1e-5f);
        EXPECT_NEAR(Vector3Dot(p1, p2), 0.0f, 1e-6f);
        EXPECT_EQ(p1.w, 0.0f);
        EXPECT_EQ(p2.w, 0.0f);
        S_VECTOR4 only = k.v;
        MakePerpendicularVector(&only, &only);
        EXPECT_TRUE(VectorNear(only, p1, 0.0f));
    }
    // No guard: a zero vector gives NaN.
    const S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    S_VECTOR4 p;
    MakePerpendicularVector(&p, &zero);
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z));
}

TEST(VectorTest, Vector4SlerpEndsMidpointAndLinearBranch) {
    const S_VECTOR4 a{1.0f, 0.0f, 0.0f, 0.0f};
    const S_VECTOR4 b{0.0f, 1.0f, 0.0f, 0.0f};
    S_VECTOR4 out;
    // Spherical branch: the ends, the midpoint and the quarter points lie on the unit arc.
    Vector4Slerp(&out, &a, &b, 0.0f);
    EXPECT_TRUE(VectorNear(out, a, 1e-6f));
    Vector4Slerp(&out, &a, &b, 1.0f);
    EXPECT_TRUE(VectorNear(out, b, 1e-6f));
    Vector4Slerp(&out, &a, &b, 0.5f);
    EXPECT_TRUE(VectorNear(out, S_VECTOR4{0.70710678f, 0.70710678f, 0.0f, 0.0f}, 1e-6f));
    Vector4Slerp(&out, &a, &b, 0.25f);
    EXPECT_TRUE(VectorNear(out, S_VECTOR4{std::cos(0.39269908f), std::sin(0.39269908f), 0.0f, 0.0f}, 1e-4f));
    Vector4Slerp(&out, &a, &b, 0.75f);
    EXPECT_TRUE(VectorNear(out, S_VECTOR4{std::sin(0.39269908f), std::cos(0.39269908f), 0.0f, 0.0f}, 1e-4f));

    // Linear branch (g >= 0.9): the blend over 1/sqrt(1 - 2t(1 - t)(1 - g)), exactly unit for unit ends.
    const S_VECTOR4 c{0.99498744f, 0.1f, 0.0f, 0.0f};
    Vector4Slerp(&out, &a, &c, 0.5f);
    const float g = Vector4Dot(a, c);
    const float r = 1.0f / std::sqrt(1.0f - 2.0f * 0.5f * 0.5f * (1.0f - g));
    EXPECT_TRUE(VectorNear(out, S_VECTOR4{(0.5f + 0.5f * c.x) * r, (0.5f * c.y) * r, 0.0f, 0.0f}, 0.0f));
    EXPECT_NEAR(Vector4Length(out), 1.0f, 1e-6f);

    // Opposite ends and NaN take the linear branch; opposite ends at t = 0.5 give 0 * inf = NaN.
    const S_VECTOR4 minusA{-1.0f, 0.0f, 0.0f, 0.0f};
    Vector4Slerp(&out, &a, &minusA, 0.0f);
    EXPECT_TRUE(VectorNear(out, a, 0.0f));
    const S_VECTOR4 nan{kNaN, 0.0f, 0.0f, 0.0f};
    Vector4Slerp(&out, &a, &nan, 0.5f);
    EXPECT_TRUE(std::isnan(out.x));

    // out may be an input.
    S_VECTOR4 same = a;
    Vector4Slerp(&same, &same, &b, 0.5f);
    Vector4Slerp(&out, &a, &b, 0.5f);
    EXPECT_TRUE(VectorNear(same, out, 0.0f));
}

TEST(VectorTest, PointLineDistance) {
    struct Case {
        S_VECTOR4 a, b, p;
        float t, distance;
    };
    const Case cases[] = {
        {{0, 0, 0, 9}, {2, 0, 0, 9}, {1, 3, 0, 9}, 0.5f, 3.0f},   // foot inside the segment; w ignored
        {{0, 0, 0, 0}, {1, 0, 0, 0}, {-2, 0, 4, 0}, -2.0f, 4.0f}, // before a
        {{1, 1, 1, 0}, {1, 1, 3, 0}, {1, 1, 7, 0}, 3.0f, 0.0f},   // on the line beyond b
    };
    for (const Case& k : cases) {
        float t = -99.0f;
        EXPECT_FLOAT_EQ(PointLineDistance(&t, &k.a, &k.b, &k.p), k.distance);
        EXPECT_FLOAT_EQ(t, k.t);
    }
    // a == b: no guard, 0/0.
    const S_VECTOR4 a{1, 2, 3, 0};
    const S_VECTOR4 p{0, 0, 0, 0};
    float t = 0.0f;
    EXPECT_TRUE(std::isnan(PointLineDistance(&t, &a, &a, &p)));
    EXPECT_TRUE(std::isnan(t));
}

} // namespace
} // namespace qhgl
