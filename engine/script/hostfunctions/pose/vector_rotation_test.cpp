// Vector rotation, quaternion and axis-angle host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/vector_rotation.h"

#include "engine/script/hostfunctions/pose/pose_test_support.h"

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

TEST(VectorRotation, QuarterTurnsAboutAxes) {
    struct S_CASE {
        zop::HostFunction m_function;
        S_VECTOR4 m_in;
        S_VECTOR4 m_out;
    };
    const S_CASE cases[] = {
        {VectorRotateZ, {1, 0, 0, 7}, {0, 1, 0, 7}},
        {VectorRotateX, {0, 1, 0, 7}, {0, 0, 1, 7}},
        {VectorRotateY, {0, 0, 1, 7}, {1, 0, 0, 7}},
    };
    for (const S_CASE& c : cases) {
        CMathHarness h;
        const int32_t d = h.Vectors({{9, 9, 9, 9}});
        const int32_t s = h.Vectors({c.m_in});
        ASSERT_TRUE(h.Call(c.m_function, {I(1), I(d), I(0), I(s), I(0), D(kPi / 2)}));
        EXPECT_TRUE(Near(h.V(d)[0], c.m_out, 1e-4f));
    }

    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}});
    const int32_t v = h.Vectors({{1, 0, 0, 3}});
    const int32_t k = h.Vectors({{0, 0, 1, 0}});
    ASSERT_TRUE(h.Call(VectorRotateAxisAngle, {I(1), I(d), I(0), I(v), I(0), I(k), I(0), D(kPi / 2)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 1, 0, 3}, 1e-4f));
    ASSERT_TRUE(h.Call(VectorRotateAxisSinCos, {I(1), I(d), I(0), I(v), I(0), I(k), I(0), D(1.0f), D(0.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 1, 0, 3}));
}

TEST(VectorRotation, QuaternionsAndAxisAngleVectorsApplied) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const float s = std::sqrt(0.5f);
    const int32_t q = h.Vectors({{0, 0, s, s}});
    const int32_t v = h.Vectors({{1, 0, 0, 5}, {0, 2, 0, 6}});
    ASSERT_TRUE(h.Call(VectorApplyQuaternion, {I(1), I(d), I(0), I(q), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 1, 0, 5}, 1e-6f));

    // A quarter turn about Z, and a zero axis that passes the vector through.
    const int32_t r = h.Vectors({{0, 0, 2, kPi / 2}, {0, 0, 0, 5}});
    ASSERT_TRUE(h.Call(VectorApplyAxisAngleVector, {I(2), I(d), I(0), I(r), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 1, 0, 5}, 1e-4f));
    EXPECT_TRUE(Near(h.V(d)[1], {0, 2, 0, 6}));
    // Stride 0 of R (slot 7) applies its first rotation to both vectors.
    ASSERT_TRUE(h.Call(VectorApplyAxisAngleVector, {I(2), I(d), I(0), I(r), I(0), I(v), I(0), I(0), I(1)}));
    EXPECT_TRUE(Near(h.V(d)[1], {-2, 0, 0, 6}, 1e-4f));
}

TEST(VectorRotation, QuaternionProductsInversesAndPowers) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}});
    const float s = std::sqrt(0.5f);
    const int32_t a = h.Vectors({{0, 0, s, s}}); // quarter turn about Z
    const int32_t b = h.Vectors({{s, 0, 0, s}}); // quarter turn about X
    ASSERT_TRUE(h.Call(VectorMultiplyQuaternion, {I(1), I(d), I(0), I(a), I(0), I(b), I(0)}));
    S_QUATERNION expected;
    const S_QUATERNION qa{0, 0, s, s}, qb{s, 0, 0, s};
    qhgl::QuaternionMultiply(&expected, &qa, &qb);
    EXPECT_TRUE(Near(h.V(d)[0], expected, 1e-6f));

    const int32_t minusOne = h.Vectors({{0, 0, 0, -1}});
    ASSERT_TRUE(h.Call(VectorInverseQuaternion, {I(1), I(d), I(0), I(minusOne), I(0)}));
    EXPECT_TRUE(std::signbit(h.V(d)[0].x) && std::signbit(h.V(d)[0].y) && std::signbit(h.V(d)[0].z));
    EXPECT_EQ(h.V(d)[0].w, -1.0f);

    ASSERT_TRUE(h.Call(VectorScaleQuaternion, {I(1), I(d), I(0), I(a), I(0), D(0.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 0, 1}));
    ASSERT_TRUE(h.Call(VectorScaleQuaternion, {I(1), I(d), I(0), I(a), I(0), D(2.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 1, 0}, 1e-4f));
    // A vector part shorter than the tolerance passes through.
    const int32_t tiny = h.Vectors({{1e-6f, 0, 0, 0.5f}});
    ASSERT_TRUE(h.Call(VectorScaleQuaternion, {I(1), I(d), I(0), I(tiny), I(0), D(3.0f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {1e-6f, 0, 0, 0.5f}, 0.0f));
}

TEST(VectorRotation, SphericalQuaternionBlendClampsUnlessTold) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}});
    const int32_t a = h.Vectors({{0, 0, 0, 1}});
    const int32_t b = h.Vectors({{0, 0, 0.5f, 0.8660254f}}); // 60° about Z
    ASSERT_TRUE(
        h.Call(VectorInterpolateSphericalQuaternion, {I(1), I(d), I(0), I(a), I(0), I(b), I(0), D(1.5f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 0.5f, 0.8660254f}, 1e-5f));
    ASSERT_TRUE(h.Call(VectorInterpolateSphericalQuaternion,
                       {I(1), I(d), I(0), I(a), I(0), I(b), I(0), D(1.5f), B(false)}));
    EXPECT_GT(h.V(d)[0].z, 0.6f); // extrapolated beyond B
    ASSERT_TRUE(h.Call(VectorInterpolateSphericalQuaternion,
                       {I(1), I(d), I(0), I(a), I(0), I(b), I(0), D(-2.0f), B(true)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 0, 1}));

    // Per-element parameters from a decimal array, each clamped.
    const int32_t d2 = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t t = h.Decimals({-1.0f, 4.0f});
    ASSERT_TRUE(h.Call(VectorInterpolateSphericalQuaternionFloat,
                       {I(2), I(d2), I(0), I(a), I(0), I(b), I(0), I(t), I(0), B(true), I(0), I(0)}));
    EXPECT_TRUE(Near(h.V(d2)[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Near(h.V(d2)[1], {0, 0, 0.5f, 0.8660254f}, 1e-5f));
}

TEST(VectorRotation, AxisAngleComposition) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t a = h.Vectors({{0, 0, 1, kPi / 2}, {0, 0, 0, 5}});
    const int32_t b = h.Vectors({{0, 0, 1, kPi / 2}, {0, 1, 0, 1}});
    ASSERT_TRUE(h.Call(VectorRotationAxisAngleAdd, {I(2), I(d), I(0), I(a), I(0), I(b), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 1, kPi}, 1e-3f));
    EXPECT_TRUE(Near(h.V(d)[1], {0, 1, 0, 1}, 1e-4f)); // a zero axis A leaves B's rotation

    ASSERT_TRUE(h.Call(VectorRotationAxisAngleSubtract, {I(1), I(d), I(0), I(a), I(0), I(a), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 1, 0}));

    // A's quarter turn plus half of B's quarter turn: three eighths of a turn.
    ASSERT_TRUE(h.Call(VectorScaleAddAxisAngle, {I(1), I(d), I(0), I(a), I(0), I(b), I(0), D(0.5f)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 1, kPi * 0.75f}, 1e-3f));

    const int32_t x = h.Vectors({{9, 9, 9, 9}});
    const int32_t g = h.Decimals({0.0f});
    const int32_t turn = h.Vectors({{0, 1, 0, kPi}});
    ASSERT_TRUE(
        h.Call(VectorRotationAxisAngleToAxisAndAngleDegrees, {I(1), I(x), I(0), I(g), I(0), I(turn), I(0)}));
    EXPECT_TRUE(Near(h.V(x)[0], {0, 1, 0, 9}));
    EXPECT_NEAR(h.F(g)[0], 180.0f, 1e-3f);

    const float s = std::sqrt(0.5f);
    const int32_t q = h.Vectors({{s, 0, 0, s}});
    ASSERT_TRUE(h.Call(VectorRotationAxisAngleFromQuaternion, {I(1), I(d), I(0), I(q), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {1, 0, 0, kPi / 2}, 1e-4f));
}

TEST(VectorRotation, EulerDegreesInEveryOrder) {
    CMathHarness h;
    const int32_t fixed = h.Vectors({{9, 9, 9, 9}});
    const int32_t ordered = h.Vectors({{9, 9, 9, 9}});
    const int32_t s = h.Vectors({{30, -45, 60, 0.25f}});
    ASSERT_TRUE(h.Call(VectorEulerDegreesToQuaternion, {I(1), I(fixed), I(0), I(s), I(0)}));
    ASSERT_TRUE(
        h.Call(VectorEulerDegreesToQuaternionArbitraryOrder, {I(1), I(ordered), I(0), I(s), I(0), I(5)}));
    EXPECT_TRUE(Near(h.V(ordered)[0], h.V(fixed)[0], 1e-6f));

    // Each order composes single-axis turns; check against products of the engine's own quaternions.
    const float r = 0.017453292f;
    const S_VECTOR4 ax{30 * r, 0, 0, 0}, ay{0, -45 * r, 0, 0}, az{0, 0, 60 * r, 0};
    S_QUATERNION qx, qy, qz;
    qhgl::QuaternionFromEulerXYZ(&qx, &ax);
    qhgl::QuaternionFromEulerXYZ(&qy, &ay);
    qhgl::QuaternionFromEulerXYZ(&qz, &az);
    const S_QUATERNION* orders[6][3] = {{&qx, &qy, &qz}, {&qx, &qz, &qy}, {&qy, &qx, &qz},
                                        {&qy, &qz, &qx}, {&qz, &qx, &qy}, {&qz, &qy, &qx}};
    for (int order = 0; order < 6; ++order) {
        S_QUATERNION expected;
        qhgl::QuaternionMultiply(&expected, orders[order][0], orders[order][1]);
        qhgl::QuaternionMultiply(&expected, &expected, orders[order][2]);
        ASSERT_TRUE(h.Call(VectorEulerDegreesToQuaternionArbitraryOrder,
                           {I(1), I(ordered), I(0), I(s), I(0), I(order)}));
        EXPECT_TRUE(Near(h.V(ordered)[0], expected, 1e-6f)) << "order " << order;
    }
    // Unknown orders pass the radian angles and the source's w through.
    for (int order : {6, -1}) {
        ASSERT_TRUE(h.Call(VectorEulerDegreesToQuaternionArbitraryOrder,
                           {I(1), I(ordered), I(0), I(s), I(0), I(order)}));
        EXPECT_TRUE(Near(h.V(ordered)[0], {30 * r, -45 * r, 60 * r, 0.25f}, 1e-6f));
    }

    const int32_t x90 = h.Vectors({{90, 0, 0, 0}});
    ASSERT_TRUE(h.Call(VectorEulerDegreesToAxisAngle, {I(1), I(fixed), I(0), I(x90), I(0)}));
    EXPECT_TRUE(Near(h.V(fixed)[0], {1, 0, 0, kPi / 2}, 1e-4f));
    ASSERT_TRUE(
        h.Call(VectorEulerDegreesToAxisAngleArbitraryOrder, {I(1), I(fixed), I(0), I(x90), I(0), I(2)}));
    EXPECT_TRUE(Near(h.V(fixed)[0], {1, 0, 0, kPi / 2}, 1e-4f));
}

} // namespace
} // namespace wexo::pose::test
