// The shared maths routines: axis selection ties, orthonormality limits, matrix builders, quaternion
// helpers, curve polynomials, plane-segment intersection, lane classification, Bernstein terms.
#include "engine/script/hostfunctions/math/math_util.h"

#include "engine/core/math/matrix.h"
#include "testing/core/math_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::mathutil {
namespace {

using qhgl::test::MatrixNear;
using qhgl::test::VectorNear;

TEST(MathUtil, AxisSelectionTiesGoToTheLaterAxis) {
    struct {
        S_VECTOR4 v;
        uint32_t max, min;
    } cases[] = {
        {{1, 1, 0, 0}, 1, 2},     {{1, 1, 1, 0}, 2, 2}, {{0, 0, 5, 0}, 2, 1},    {{-3, 2, 1, 9}, 0, 2},
        {{0.5f, -4, 2, 0}, 1, 0}, {{2, 1, 3, 0}, 2, 1}, {{1, 2, 0.5f, 0}, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMaxAbsIndex3(c.v), c.max) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(GetMinAbsIndex3(c.v), c.min) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(MathUtil, OrthonormalLimits) {
    const float a = std::sqrt(1.001f);
    S_MATRIX near = qhgl::MatrixIdentity();
    near.r[0] = {a, 0, 0, 0};
    EXPECT_TRUE(IsOrthonormal3x3(near));
    S_MATRIX longRow = qhgl::MatrixIdentity();
    longRow.r[0] = {std::sqrt(1.0012f), 0, 0, 0};
    EXPECT_FALSE(IsOrthonormal3x3(longRow));
    S_MATRIX skew = qhgl::MatrixIdentity();
    skew.r[1] = {0.001f, 1, 0, 0}; // dot 0.001 with row 0, length 1.000001
    EXPECT_TRUE(IsOrthonormal3x3(skew));
    skew.r[1] = {0.0013f, 1, 0, 0};
    EXPECT_FALSE(IsOrthonormal3x3(skew));
    EXPECT_TRUE(IsWithinTolerance(1.5f, 1.0f, 0.5f));
    EXPECT_FALSE(IsWithinTolerance(1.6f, 1.0f, 0.5f));
}

TEST(MathUtil, ScreenMatrix) {
    const S_MATRIX m = MakeScreenMatrix(1920, 1080, 960, 540, 0, 1, 0);
    S_MATRIX expected{};
    expected.r[0].x = 960;
    expected.r[1].y = -540;
    expected.r[2].z = 0.5f;
    expected.r[3] = {960, 540, 0.5f, 1};
    EXPECT_TRUE(MatrixNear(m, expected, 0));
    const S_MATRIX d = MakeScreenMatrix(2, 2, 0, 0, 0.25f, 1, 2);
    EXPECT_EQ(d.r[2].z, 0.75f);
    EXPECT_EQ(d.r[3].z, 0.25f);
}

TEST(MathUtil, LocalRotationsMatchAngleRotations) {
    S_MATRIX m = qhgl::MatrixIdentity();
    m.r[0].w = 5; // rows 0-2 leave with w 0
    m.r[3] = {1, 2, 3, 7};
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    const S_MATRIX x = LocalRotateXSinCos(m, s, c);
    EXPECT_TRUE(VectorNear(x.r[1], {0, c, s, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(x.r[2], {0, -s, c, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(x.r[0], {1, 0, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(x.r[3], {1, 2, 3, 1}, 0));
    const S_MATRIX y = LocalRotateYSinCos(qhgl::MatrixIdentity(), s, c);
    EXPECT_TRUE(VectorNear(y.r[0], {c, 0, -s, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(y.r[2], {s, 0, c, 0}, 1e-6f));
    const S_MATRIX z = LocalRotateZSinCos(qhgl::MatrixIdentity(), s, c);
    EXPECT_TRUE(MatrixNear(z, MatrixRotationZAngle(0.3f), 1e-5f));
    EXPECT_TRUE(
        MatrixNear(LocalRotateXSinCos(qhgl::MatrixIdentity(), s, c), MatrixRotationXAngle(0.3f), 1e-5f));
    const S_MATRIX yx = MatrixRotationYXAngles(0.2f, 0.4f);
    // Ry applied after Rx: row 1 of Rx(0.2) turned about y.
    EXPECT_NEAR(yx.r[1].x, std::sin(0.4f) * std::sin(0.2f), 1e-5f);
    EXPECT_NEAR(yx.r[0].z, -std::sin(0.4f), 1e-5f);
}

TEST(MathUtil, AxisAngleNormalisesAndLieVectorMatrix) {
    const S_VECTOR4 axis{0, 0, 2, 0};
    const S_MATRIX m = MatrixFromAxisAngle(axis, 0.5f);
    EXPECT_TRUE(MatrixNear(m, MatrixRotationZAngle(0.5f), 1e-5f));
    const S_MATRIX zero = MatrixFromAxisAngle({0, 0, 0, 0}, 0.5f);
    EXPECT_TRUE(std::isfinite(zero.r[0].x));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(MatrixFromAxisAngle({inf, 0, 0, 0}, 0.5f).r[1].y));
    // Hand-computed from the formula for v = (0, 0, 1): d = 2.
    const S_MATRIX lie = MatrixFromLieVector({0, 0, 1, 0});
    EXPECT_TRUE(VectorNear(lie.r[0], {-1, 2, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(lie.r[1], {-2, -1, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(lie.r[2], {0, 0, 1, 0}, 0));
    EXPECT_TRUE(VectorNear(lie.r[3], {0, 0, 0, 1}, 0));
}

TEST(MathUtil, InterpolatedQuaternionMatrices) {
    const S_QUATERNION identity{0, 0, 0, 1};
    const S_MATRIX m =
        MatrixFromQuaternionTranslationLerp(identity, identity, {0, 0, 0, 0}, {2, 4, 6, 9}, 0.25f);
    EXPECT_TRUE(VectorNear(m.r[3], {0.5f, 1, 1.5f, 1}, 1e-6f));
    EXPECT_TRUE(VectorNear(m.r[0], {1, 0, 0, 0}, 1e-6f));
    const S_MATRIX s = MatrixFromQuaternionTranslationScaleLerp({1, 1, 1, 1}, {3, 5, 7, 1}, identity,
                                                                identity, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.5f);
    EXPECT_TRUE(VectorNear(s.r[0], {2, 0, 0, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(s.r[1], {0, 3, 0, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(s.r[2], {0, 0, 4, 0}, 1e-6f));
}

TEST(MathUtil, ShadowMatrixFlattensOntoThePlane) {
    // Ground plane y = 0, light straight above (direction): points drop onto y = 0.
    const S_MATRIX m = MakeShadowMatrix({0, 2, 0, 0}, {0, 1, 0, 0});
    const S_VECTOR4 p{3, 5, -2, 1};
    S_VECTOR4 out{};
    for (int j = 0; j < 4; ++j) {
        out[j] = p.x * m.r[0][j] + p.y * m.r[1][j] + p.z * m.r[2][j] + p.w * m.r[3][j];
    }
    EXPECT_TRUE(VectorNear(out, {3, 0, -2, 1}, 1e-6f));
}

TEST(MathUtil, QuaternionHelpers) {
    const S_QUATERNION half = QuaternionFromAxisSinCos({0, 1, 0, 0}, 0.0f, -1.0f);
    EXPECT_EQ(half.w, 0.0f);
    EXPECT_GT(half.y, 0.0f);
    const S_QUATERNION negative = QuaternionFromAxisSinCos({1, 0, 0, 0}, -1.0f, 0.0f);
    EXPECT_NEAR(negative.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(negative.w, std::sqrt(0.5f), 1e-6f);
    EXPECT_TRUE(VectorNear(NormalizeQuaternion({0, 3, 0, 4}), {0, 0.6f, 0, 0.8f}, 1e-6f));
    EXPECT_TRUE(std::isnan(NormalizeQuaternion({0, 0, 0, 0}).x));
}

TEST(MathUtil, CurvePolynomialsHitTheirEnds) {
    const S_VECTOR4 p0{0, 0, 0, 0}, p1{1, 2, 3, 4}, p2{5, 6, 7, 8}, p3{9, 9, 9, 9};
    EXPECT_TRUE(VectorNear(CatmullRom4(p0, p1, p2, p3, 0), p1, 1e-6f));
    EXPECT_TRUE(VectorNear(CatmullRom4(p0, p1, p2, p3, 1), p2, 1e-6f));
    EXPECT_TRUE(VectorNear(Hermite4(p1, p0, p2, p0, 0), p1, 1e-6f));
    EXPECT_TRUE(VectorNear(Hermite4(p1, p0, p2, p0, 1), p2, 1e-6f));
    EXPECT_TRUE(VectorNear(Hermite4(p1, p0, p2, p0, 0.5f), {3, 4, 5, 6}, 1e-6f));
}

TEST(MathUtil, PlaneSegmentIntersection) {
    S_VECTOR4 point{7, 7, 7, 7};
    float t = 0;
    ASSERT_TRUE(IntersectPlaneSegment({0, 1, 0, -1}, {0, 0, 0, 1}, {0, 4, 0, 1}, &point, &t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_TRUE(VectorNear(point, {0, 1, 0, 1}, 1e-6f));
    // Beyond the segment's end the parameter is not limited.
    ASSERT_TRUE(IntersectPlaneSegment({0, 1, 0, -8}, {0, 0, 0, 1}, {0, 4, 0, 1}, &point, &t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Parallel: false, the point untouched, the parameter is the normal's dot with the direction.
    point = {7, 7, 7, 7};
    EXPECT_FALSE(IntersectPlaneSegment({0, 1, 0, -1}, {0, 3, 0, 1}, {5, 3, 2, 1}, &point, &t));
    EXPECT_TRUE(VectorNear(point, {7, 7, 7, 7}, 0));
    EXPECT_EQ(t, 0.0f);
}

TEST(MathUtil, LaneClassification) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(IsAllInfinity4({inf, -inf, inf, -inf}));
    EXPECT_FALSE(IsAllInfinity4({inf, -inf, inf, nan}));
    EXPECT_TRUE(IsAllNaN4({nan, -nan, nan, nan}));
    EXPECT_FALSE(IsAllNaN4({nan, nan, nan, inf}));
    EXPECT_TRUE(IsAnyInfinity4({0, 0, -inf, 0}));
    EXPECT_FALSE(IsAnyInfinity4({nan, 0, 1, 2}));
    EXPECT_TRUE(IsAnyFinite4({nan, inf, -0.0f, nan}));
    EXPECT_FALSE(IsAnyFinite4({nan, inf, -inf, nan}));
}

TEST(MathUtil, BernsteinTerms) {
    EXPECT_EQ(BernsteinTerm(3, 0, 0), 1.0f);
    EXPECT_EQ(BernsteinTerm(3, 3, 1), 1.0f);
    EXPECT_FLOAT_EQ(BernsteinTerm(3, 1, 0.5f), 0.375f);
    EXPECT_FLOAT_EQ(BernsteinTerm(4, 2, 0.5f), 0.375f);
    EXPECT_EQ(BernsteinTerm(2, 3, 0.5f), 0.0f);
    // Past 32-bit factorials the coefficient is still the binomial: C(20, 10) = 184756.
    EXPECT_NEAR(BernsteinTerm(20, 10, 0.5f), 184756.0 / 1048576.0, 1e-6);
    float sum = 0;
    for (uint32_t k = 0; k <= 16; ++k) {
        sum += BernsteinTerm(16, k, 0.3f);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
}

} // namespace
} // namespace wexo::mathutil
