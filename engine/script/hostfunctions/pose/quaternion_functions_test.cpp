// Quaternion, rotation and length host functions driven the way scripts call them.
#include "engine/script/hostfunctions/pose/quaternion_functions.h"

#include "engine/script/host/script_call_arena.h"
#include "engine/script/hostfunctions/pose/pose_test_support.h"

#include <cstring>

namespace wexo::pose::test {
namespace {

using namespace wexo::math;

TEST(QuaternionFunctions, LengthsPushOneValuePerElement) {
    CMathHarness h;
    const int32_t a = h.Vectors({{3, 4, 0, 9}, {1, 2, 2, 0}});
    const int32_t b = h.Vectors({{0, 0, 0, 1}, {1, 2, 2, 1}});
    ASSERT_TRUE(h.Call(LengthOf, {I(2), I(a), I(0)}));
    ASSERT_EQ(h.Results().size(), 2u);
    EXPECT_FLOAT_EQ(DecimalResult(h, 0), 5.0f);
    EXPECT_FLOAT_EQ(DecimalResult(h, 1), 3.0f);
    ASSERT_TRUE(h.Call(LengthOfQuaternion, {I(1), I(a), I(0)}));
    EXPECT_FLOAT_EQ(DecimalResult(h, 0), std::sqrt(106.0f));
    ASSERT_TRUE(h.Call(LengthVecToVec, {I(2), I(a), I(0), I(b), I(0)}));
    EXPECT_FLOAT_EQ(DecimalResult(h, 0), 5.0f);
    EXPECT_FLOAT_EQ(DecimalResult(h, 1), 0.0f);
    ASSERT_TRUE(h.Call(QuaternionDot, {I(1), I(a), I(0), I(b), I(0)}));
    EXPECT_FLOAT_EQ(DecimalResult(h, 0), 9.0f);

    const int32_t la = h.Vectors({{0, 0, 0, 0}});
    const int32_t lb = h.Vectors({{2, 0, 0, 0}});
    const int32_t p = h.Vectors({{1, 1, 0, 0}});
    ASSERT_TRUE(h.Call(LengthBetween, {I(1), I(la), I(0), I(lb), I(0), I(p), I(0)}));
    ASSERT_EQ(h.Results().size(), 2u);
    EXPECT_FLOAT_EQ(DecimalResult(h, 0), 1.0f);
    EXPECT_FLOAT_EQ(DecimalResult(h, 1), 0.5f);

    const int32_t lengths = h.Decimals({0, 0});
    ASSERT_TRUE(h.Call(LengthOfArray, {I(2), I(lengths), I(0), I(a), I(0)}));
    EXPECT_FLOAT_EQ(h.F(lengths)[1], 3.0f);

    // No elements, no values; a negative count gives a result count the machine refuses.
    ASSERT_TRUE(h.Call(LengthOf, {I(0), I(a), I(0)}));
    EXPECT_TRUE(h.Results().empty());
    EXPECT_FALSE(h.Call(LengthOf, {I(-2), I(a), I(0)}));
}

TEST(QuaternionFunctions, QuaternionsFromAxesAnglesAndSines) {
    CMathHarness h;
    const int32_t q = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{9, 9, 9, 9}));
    const int32_t axes = h.Vectors({{0, 0, 0, 0}, {0.001f, 0, 0, 0}, {0, 0, 2, 0}});
    ASSERT_TRUE(h.Call(QuaternionCreateByRotationAxisAngle, {I(3), I(q), I(0), I(axes), I(0), D(kPi)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Near(h.V(q)[1], {0, 0, 0, 1})); // squared length 1e-6 counts as zero
    EXPECT_TRUE(Near(h.V(q)[2], {0, 0, 1, 0}, 1e-5f));

    const int32_t vectors = h.Vectors({{0, 0, 2, kPi}, {0, 0, 0, 3}});
    ASSERT_TRUE(h.Call(QuaternionCreateByRotationAxisAngleVector, {I(2), I(q), I(0), I(vectors), I(0)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0, 0, 1, 0}, 1e-5f));
    EXPECT_TRUE(Near(h.V(q)[1], {0, 0, 0, 1}));

    const int32_t axis = h.Vectors({{0.5f, 0.25f, 2, 0}});
    ASSERT_TRUE(
        h.Call(QuaternionCreateByRotationAxisSinCos, {I(1), I(q), I(0), I(axis), I(0), D(0.0f), D(-1.0f)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0.5f, 0.25f, 2, 0}));
    ASSERT_TRUE(
        h.Call(QuaternionCreateByRotationAxisSinCos, {I(1), I(q), I(0), I(axis), I(0), D(-0.5f), D(-1.0f)}));
    EXPECT_TRUE(Near(h.V(q)[0], {-0.5f, -0.25f, -2, 0}));

    const int32_t lie = h.Vectors({{0, 0, 3, 7}});
    ASSERT_TRUE(h.Call(QuaternionCreateByLieVector, {I(1), I(q), I(0), I(lie), I(0)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0, 0, 1, 3}));

    const int32_t euler = h.Vectors({{0, 0, kPi / 2, 0}});
    ASSERT_TRUE(h.Call(QuaternionCreateByEulerAngles, {I(1), I(q), I(0), I(euler), I(0)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, 1e-5f));

    // Scaled rows are normalised before the rotation is taken.
    const S_MATRIX scaled{{{0, 3, 0, 0}, {-3, 0, 0, 0}, {0, 0, 3, 0}, {5, 6, 7, 1}}};
    const int32_t m = h.Matrices({scaled});
    ASSERT_TRUE(h.Call(QuaternionCreateByRotationMatrix, {I(1), I(q), I(0), I(m), I(0)}));
    EXPECT_TRUE(SameRotation(h.V(q)[0], {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}));

    const int32_t u = h.Vectors({{1, 0, 0, 0}});
    const int32_t v = h.Vectors({{0, 1, 0, 0}});
    ASSERT_TRUE(h.Call(QuaternionCreateByVectors, {I(1), I(q), I(0), I(u), I(0), I(v), I(0)}));
    EXPECT_TRUE(Near(h.V(q)[0], {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, 1e-6f));

    const int32_t degrees = h.Decimals({180.0f});
    ASSERT_TRUE(h.Call(AxisAndAngleDegreesToVectorRotationAxisAngle,
                       {I(1), I(q), I(0), I(u), I(0), I(degrees), I(0)}));
    EXPECT_TRUE(Near(h.V(q)[0], {1, 0, 0, kPi}, 1e-6f));
}

TEST(QuaternionFunctions, RotationToEulerInEveryOrder) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 4}});
    // A quarter turn about Y in order X, Y, Z takes the gimbal branch. (The angle is the float next to
    // a quarter turn for which the engine's axis-angle sine is exactly 1.)
    const int32_t y90 = h.Vectors({{0, 1, 0, 1.5707922f}});
    ASSERT_TRUE(h.Call(RotationToEuler, {I(1), I(d), I(0), I(y90), I(0), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, 90, 0, 4}, 2e-3f));
    // A zero axis gives no angles in every order; the fourth word is kept.
    const int32_t none = h.Vectors({{0, 0, 0, 1}});
    for (int order = 0; order < 6; ++order) {
        ASSERT_TRUE(h.Call(RotationToEuler, {I(1), I(d), I(0), I(none), I(0), I(order)}));
        EXPECT_TRUE(Near(h.V(d)[0], {0, 0, 0, 4})) << order;
    }
    // Unknown orders leave the destination alone.
    h.V(d)[0] = S_VECTOR4{1, 2, 3, 4};
    for (int order : {6, -1}) {
        ASSERT_TRUE(h.Call(RotationToEuler, {I(1), I(d), I(0), I(y90), I(0), I(order)}));
        EXPECT_TRUE(Near(h.V(d)[0], {1, 2, 3, 4}));
    }
    // Single-axis turns come back on their own axis whatever the order.
    struct S_CASE {
        S_VECTOR4 m_rotation;
        S_VECTOR4 m_degrees;
    };
    const S_CASE cases[] = {{{1, 0, 0, 0.5f}, {28.647890f, 0, 0, 4}},
                            {{0, 1, 0, -0.5f}, {0, -28.647890f, 0, 4}},
                            {{0, 0, 1, 1.0f}, {0, 0, 57.29578f, 4}}};
    for (const S_CASE& c : cases) {
        const int32_t s = h.Vectors({c.m_rotation});
        for (int order = 0; order < 6; ++order) {
            ASSERT_TRUE(h.Call(RotationToEuler, {I(1), I(d), I(0), I(s), I(0), I(order)}));
            EXPECT_TRUE(Near(h.V(d)[0], c.m_degrees, 2e-3f)) << "order " << order;
        }
    }
    // The X, Y, Z form of a combined rotation matches the axis-angle Euler conversion.
    const int32_t combined = h.Vectors({{1, 2, 3, 0.7f}});
    const int32_t other = h.Vectors({{9, 9, 9, 4}});
    ASSERT_TRUE(h.Call(RotationToEuler, {I(1), I(d), I(0), I(combined), I(0), I(0)}));
    ASSERT_TRUE(h.Call(AxisAngleToEulerZYXDegrees, {I(1), I(other), I(0), I(combined), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], h.V(other)[0], 1e-3f));
}

TEST(QuaternionFunctions, FrameFromDirectionAndUp) {
    CMathHarness h;
    const int32_t d = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    const int32_t f = h.Vectors({{0, 1, 0, 0}, {3, 0, 0, 0}});
    const int32_t up = h.Vectors({{0, 0, 1, 0}});
    // The up hint is shared by both elements with a step of 0 (slot 8). The X axis lies in the plane of
    // the direction and the hint: rows X = (0, 0, 1), Y = (0, 1, 0), a quarter turn about -Y.
    ASSERT_TRUE(
        h.Call(RotationDirYUpToAxisAngleVector, {I(2), I(d), I(0), I(f), I(0), I(up), I(0), I(1), I(0)}));
    EXPECT_TRUE(Near(h.V(d)[0], {0, -1, 0, kPi / 2}, 1e-4f));
    // Rows (0, 0, 1), (1, 0, 0), (0, 1, 0): a third of a turn about -(1, 1, 1), which the matrix
    // conversion gives as two thirds about +(1, 1, 1) (its quaternion has w < 0).
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(Near(h.V(d)[1], {k, k, k, 4 * kPi / 3}, 1e-4f));
    // A direction along the up hint has no frame: non-numbers, as the function is specified.
    const int32_t along = h.Vectors({{0, 0, 2, 0}});
    ASSERT_TRUE(h.Call(RotationDirYUpToAxisAngleVector, {I(1), I(d), I(0), I(along), I(0), I(up), I(0)}));
    EXPECT_TRUE(std::isnan(h.V(d)[0].w));
}

TEST(QuaternionFunctions, ReferenceVectorArrays) {
    CMathHarness h;
    ASSERT_TRUE(h.Call(RefVectorUnitSRT, {I(4)}));
    ASSERT_EQ(h.Results().size(), 1u);
    const int32_t srt = h.Results()[0].AsInteger();
    ASSERT_EQ(h.Count(srt), 4u);
    for (int i : {0, 3}) {
        const S_VECTOR4 scale = h.V(srt)[i];
        int32_t parent = 0;
        std::memcpy(&parent, &scale.w, 4);
        EXPECT_EQ(parent, -1);
        EXPECT_EQ(scale.x, 1.0f);
        EXPECT_EQ(scale.z, 1.0f);
    }
    EXPECT_TRUE(Near(h.V(srt)[1], {0, 0, 0, 1}));
    EXPECT_TRUE(Near(h.V(srt)[2], {0, 0, 0, 1}));

    struct S_CASE {
        zop::HostFunction m_function;
        S_VECTOR4 m_value;
    };
    const S_CASE cases[] = {{RefVectorZero, {0, 0, 0, 0}},  {RefVectorOne, {1, 1, 1, 1}},
                            {RefVectorUnitX, {1, 0, 0, 0}}, {RefVectorUnitY, {0, 1, 0, 0}},
                            {RefVectorUnitZ, {0, 0, 1, 0}}, {RefVectorUnitW, {0, 0, 0, 1}}};
    for (const S_CASE& c : cases) {
        ASSERT_TRUE(h.Call(c.m_function, {I(2)}));
        const int32_t array = h.Results()[0].AsInteger();
        EXPECT_TRUE(Near(h.V(array)[0], c.m_value));
        EXPECT_TRUE(Near(h.V(array)[1], c.m_value));
    }
    // An empty array is still made and pushed; a negative count is refused.
    ASSERT_TRUE(h.Call(RefVectorZero, {I(0)}));
    ASSERT_EQ(h.Results().size(), 1u);
    EXPECT_EQ(h.Count(h.Results()[0].AsInteger()), 0u);
    EXPECT_FALSE(h.Call(RefVectorZero, {I(-1)}));
}

TEST(QuaternionFunctions, ReferenceArrayLargerThanTheArenaFails) {
    CMathHarness h(48, 4096);
    EXPECT_FALSE(h.Call(RefVectorOne, {I(1000)}));
    EXPECT_EQ(h.Status(), 3u);
}

} // namespace
} // namespace wexo::pose::test
