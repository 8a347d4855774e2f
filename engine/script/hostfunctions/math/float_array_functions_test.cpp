// Element-wise decimal and vector maths as scripts call it: per-component functions, colours,
// selectors and the zero-divisor rule, array makers and readers, script-array comparisons, Bezier
// curves and constant-speed sampling.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include "engine/core/math/scalar.h"
#include "testing/core/math_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::math {
namespace {

using namespace wexo::math::test;
using qhgl::test::VectorNear;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FloatArrays, ComponentFunctions) {
    CMathHarness h;
    const int32_t s = h.Vectors({{2, 0.5f, -1, 0.25f}});
    const int32_t d = h.Vectors({S_VECTOR4{}});
    ASSERT_TRUE(h.Call(&ArccosV, {I(1), I(d), I(0), I(s), I(0)}));
    EXPECT_TRUE(std::isnan(h.V(d)[0].x)); // unclamped, unlike ArccosF
    EXPECT_NEAR(h.V(d)[0].y, std::acos(0.5f), 1e-6f);
    ASSERT_TRUE(h.Call(&SqrtV, {I(1), I(d), I(0), I(s), I(0)}));
    EXPECT_EQ(h.V(d)[0].w, 0.5f);
    ASSERT_TRUE(h.Call(&SinV, {I(1), I(d), I(0), I(s), I(0)}));
    EXPECT_EQ(h.V(d)[0].z, qhgl::ScalarSin(-1));
    const int32_t sines = h.Vectors({S_VECTOR4{}}), cosines = h.Vectors({S_VECTOR4{}});
    ASSERT_TRUE(h.Call(&SinCosV, {I(1), I(sines), I(0), I(cosines), I(0), I(s), I(0)}));
    EXPECT_EQ(h.V(sines)[0].y, qhgl::ScalarSin(0.5f));
    EXPECT_EQ(h.V(cosines)[0].y, qhgl::ScalarCos(0.5f));
    const int32_t y = h.Vectors({{1, 1, -1, 0}}), x = h.Vectors({{1, -1, 0, 1}});
    ASSERT_TRUE(h.Call(&Arctan2V, {I(1), I(d), I(0), I(y), I(0), I(x), I(0)}));
    EXPECT_NEAR(h.V(d)[0].x, 0.7853982f, 1e-6f);
    EXPECT_NEAR(h.V(d)[0].y, 2.3561945f, 1e-6f);
    const int32_t f = h.Decimals({-1, 2, -3}), g = h.Decimals({0, 0, 0});
    ASSERT_TRUE(h.Call(&AbsFArray, {I(3), I(g), I(0), I(f), I(0)}));
    EXPECT_EQ(h.F(g)[2], 3.0f);
}

TEST(FloatArrays, Colours) {
    struct {
        zop::HostFunction f;
        S_VECTOR4 in, out;
    } cases[] = {
        {&ColorRGBToHSV, {1, 0, 0, 0.3f}, {0, 1, 1, 0.3f}},
        {&ColorRGBToHSV, {0, 0, 1, 0.3f}, {2.0f / 3.0f, 1, 1, 0.3f}},
        {&ColorRGBToHSV, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {&ColorRGBToHSV, {1, 0, 1, 1}, {5.0f / 6.0f, 1, 1, 1}},
        {&ColorRGBToHSV, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {&ColorHSVToRGB, {0.5f, 1, 1, 0.7f}, {0, 1, 1, 0.7f}},
        {&ColorHSVToRGB, {1, 1, 1, 1}, {1, 0, 0, 1}}, // h = 1 behaves as h = 0 with f = 0
        {&ColorHSVToRGB, {0.25f, 0, 0.4f, 1}, {0.4f, 0.4f, 0.4f, 1}},
        {&ColorHSVToRGB, {0.75f, 0.5f, 1, 1}, {0.75f, 0.5f, 1, 1}},
    };
    for (const auto& c : cases) {
        CMathHarness h;
        const int32_t s = h.Vectors({c.in}), d = h.Vectors({S_VECTOR4{}});
        ASSERT_TRUE(h.Call(c.f, {I(1), I(d), I(0), I(s), I(0)}));
        EXPECT_TRUE(VectorNear(h.V(d)[0], c.out, 1e-6f)) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST(FloatArrays, SelectorsAndDivision) {
    CMathHarness h;
    const int32_t a = h.Decimals({1, 2, 3, 4});
    const int32_t b = h.Decimals({-0.5f, 0.5f, 0, kNaN});
    const int32_t d = h.Decimals({9, 9, 9, 9});
    ASSERT_TRUE(h.Call(&FloatBasicOperation, {I(4), I(d), I(0), I(a), I(0), I(b), I(0), I(3)}));
    EXPECT_EQ(h.F(d)[0], 0.0f);
    EXPECT_EQ(h.F(d)[1], 4.0f);
    EXPECT_EQ(h.F(d)[2], 0.0f);
    EXPECT_TRUE(std::isnan(h.F(d)[3])); // a NaN divisor is no zero
    ASSERT_TRUE(h.Call(&FloatBasicOperation, {I(2), I(d), I(0), I(a), I(0), I(b), I(0), I(1)}));
    EXPECT_EQ(h.F(d)[0], 1.5f);
    ASSERT_TRUE(h.Call(&FloatBasicOperation, {I(4), I(d), I(0), I(a), I(0), I(b), I(0), I(4)}));
    EXPECT_EQ(h.F(d)[0], 1.5f); // unknown operation: nothing written
    struct {
        int32_t op;
        float s;
        float expected[2];
    } scalar[] = {
        {0, 2, {3, 4}},      {1, 2, {-1, 0}}, {2, 2, {2, 4}}, {3, 2, {0.5f, 1}},
        {3, -0.25f, {0, 0}}, {4, 2, {1, 0}},  {5, 2, {2, 1}}, {6, 2, {9, 9}},
    };
    for (const auto& c : scalar) {
        const int32_t out = h.Decimals({9, 9});
        ASSERT_TRUE(h.Call(&FloatBasicOperationScalar, {I(2), I(out), I(0), I(a), I(0), D(c.s), I(c.op)}));
        EXPECT_EQ(h.F(out)[0], c.expected[0]) << c.op;
        EXPECT_EQ(h.F(out)[1], c.expected[1]) << c.op;
    }
    // s / A with an element whose ceiling is 0.
    const int32_t z = h.Decimals({-0.5f, 4}), out = h.Decimals({9, 9});
    ASSERT_TRUE(h.Call(&FloatBasicOperationScalar, {I(2), I(out), I(0), I(z), I(0), D(2), I(5)}));
    EXPECT_EQ(h.F(out)[0], 0.0f);
    EXPECT_EQ(h.F(out)[1], 0.5f);
}

TEST(FloatArrays, ClampPowRoundTrigonometry) {
    CMathHarness h;
    const int32_t s = h.Decimals({-1.5f, 0.5f, 2.5f, -0.5f});
    const int32_t d = h.Decimals({0, 0, 0, 0});
    ASSERT_TRUE(h.Call(&FloatClamp, {I(4), I(d), I(0), I(s), I(0), D(0), D(1)}));
    EXPECT_EQ(h.F(d)[0], 0.0f);
    EXPECT_EQ(h.F(d)[1], 0.5f);
    EXPECT_EQ(h.F(d)[2], 1.0f);
    ASSERT_TRUE(h.Call(&FloatPow, {I(3), I(d), I(0), I(s), I(1), D(2)}));
    EXPECT_EQ(h.F(d)[1], 6.25f);
    ASSERT_TRUE(h.Call(&FloatRound, {I(4), I(d), I(0), I(s), I(0), I(2)}));
    EXPECT_EQ(h.F(d)[0], -1.0f);
    EXPECT_EQ(h.F(d)[2], 3.0f);
    EXPECT_EQ(h.F(d)[3], 0.0f);
    ASSERT_TRUE(h.Call(&FloatRound, {I(4), I(d), I(0), I(s), I(0), I(3)})); // writes nothing
    EXPECT_EQ(h.F(d)[0], -1.0f);
    ASSERT_TRUE(h.Call(&FloatTrigonometry, {I(1), I(d), I(0), I(s), I(2), I(3), D(2)}));
    EXPECT_NEAR(h.F(d)[0], 2.0f * 1.5707964f, 1e-6f); // asin clamped, times the scale
    ASSERT_TRUE(h.Call(&FloatTrigonometry, {I(1), I(d), I(0), I(s), I(1), I(0), D(1)}));
    EXPECT_EQ(h.F(d)[0], qhgl::ScalarSin(0.5f));
    ASSERT_TRUE(h.Call(&FloatTrigonometry, {I(1), I(d), I(0), I(s), I(1), I(6), D(1)}));
    EXPECT_EQ(h.F(d)[0], qhgl::ScalarSin(0.5f)); // unknown type: nothing written
}

TEST(FloatArrays, CopyFillAndVectors) {
    CMathHarness h;
    const int32_t s = h.Decimals({1, 2, 3});
    const int32_t d = h.Decimals({0, 0, 0});
    ASSERT_TRUE(h.Call(&FloatCopy, {I(3), I(d), I(0), I(s), I(0)}));
    EXPECT_EQ(h.F(d)[2], 3.0f);
    ASSERT_TRUE(h.Call(&FloatArrayFill, {I(2), I(d), I(1), D(7)}));
    EXPECT_EQ(h.F(d)[0], 1.0f);
    EXPECT_EQ(h.F(d)[2], 7.0f);
    const int32_t v = h.Vectors({{0, 0, 0, 5}, {0, 0, 0, 6}});
    ASSERT_TRUE(h.Call(&FloatXYZToVector, {I(2), I(v), I(0), I(s), I(0), I(s), I(1), I(d), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(v)[1], {2, 3, 7, 6}, 0));
    // A count reaching past the source fails without writing.
    EXPECT_FALSE(h.Call(&FloatCopy, {I(4), I(d), I(0), I(s), I(0)}));
}

TEST(FloatArrays, MakersAndReaders) {
    CMathHarness h;
    ASSERT_TRUE(h.Call(&FloatArray, {I(3), D(1.5f)}));
    const int32_t a = h.Results()[0].AsInteger();
    ASSERT_EQ(h.Count(a), 3u);
    EXPECT_EQ(h.F(a)[2], 1.5f);
    ASSERT_TRUE(h.Call(&FloatArray, {I(0), D(1.5f)}));
    EXPECT_NE(h.Results()[0].AsInteger(), 0);
    EXPECT_EQ(h.Count(h.Results()[0].AsInteger()), 0u);

    ASSERT_TRUE(h.Call(&FloatSetElements, {I(3), I(a), I(0), I(4), D(5.5f), B(true)}));
    EXPECT_EQ(h.F(a)[0], 4.0f);
    EXPECT_EQ(h.F(a)[1], 5.5f);
    EXPECT_EQ(h.F(a)[2], 1.5f);
    EXPECT_FALSE(h.Call(&FloatSetElements, {I(3), I(a), I(0), D(1)}));

    ASSERT_TRUE(h.Call(&FloatGetElements, {I(2), I(a), I(1)}));
    ASSERT_EQ(h.Results().size(), 2u);
    EXPECT_EQ(h.Results()[0].AsDecimal(), 5.5f);
    EXPECT_EQ(h.Results()[1].AsDecimal(), 1.5f);
    EXPECT_FALSE(h.Call(&FloatGetElements, {I(-1), I(a), I(0)}));

    const int32_t linear = h.Decimals({9, 9, 9, 9, 9, 9});
    ASSERT_TRUE(h.Call(&BuildLinearlyInterpolatedArray, {I(linear), I(1), I(5), D(0), D(1)}));
    const float expected[6] = {9, 0, 0.25f, 0.5f, 0.75f, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(h.F(linear)[i], expected[i]) << i;
    }
    ASSERT_TRUE(h.Call(&BuildLinearlyInterpolatedArray, {I(linear), I(0), I(1), D(3), D(8)}));
    EXPECT_EQ(h.F(linear)[0], 3.0f);
    EXPECT_FALSE(h.Call(&BuildLinearlyInterpolatedArray, {I(linear), I(2), I(5), D(0), D(1)}));

    const int32_t vectors = h.Vectors({{1, 1, 0, 9}, {0, 0, 5, 0}, {-3, 2, 1, 0}});
    ASSERT_TRUE(h.Call(&GetMaxElementIndex, {I(3), I(vectors), I(0)}));
    ASSERT_EQ(h.Results().size(), 3u);
    EXPECT_EQ(h.Results()[0].AsInteger(), 1);
    EXPECT_EQ(h.Results()[1].AsInteger(), 2);
    EXPECT_EQ(h.Results()[2].AsInteger(), 0);
    ASSERT_TRUE(h.Call(&GetMinElementIndex, {I(1), I(vectors), I(1)}));
    EXPECT_EQ(h.Results()[0].AsInteger(), 1);
}

TEST(FloatArrays, ScriptArrayCompositions) {
    CMathHarness h;
    const uint16_t integers = h.IntegerArray({0, 0, 0});
    const uint16_t flags = h.BooleanArray({false, false, false});
    const uint16_t tooLong = h.BooleanArray({false}, 3);
    const int32_t s = h.Decimals({-1.4f, 0.5f, 2.5f, 7});
    const int32_t d = h.Decimals({0, 0, 0, 0});
    ASSERT_TRUE(h.Call(&FloatRoundWithIntegerArray, {I(3), R(integers), I(d), I(0), I(s), I(0), I(0)}));
    EXPECT_EQ(h.F(d)[2], 3.0f);
    EXPECT_EQ(h.Var(integers + 3).AsInteger(), -1);
    EXPECT_EQ(h.Var(integers + 4).AsInteger(), 1);
    EXPECT_EQ(h.Var(integers + 5).AsInteger(), 3);
    // More elements than the script array holds: refused.
    EXPECT_FALSE(h.Call(&FloatRoundWithIntegerArray, {I(4), R(integers), I(d), I(0), I(s), I(0), I(0)}));

    ASSERT_TRUE(h.Call(&IntegerSetElements, {R(integers), I(4), D(5), I(6)}));
    EXPECT_EQ(h.Var(integers + 3).AsInteger(), 4);
    EXPECT_EQ(h.Var(integers + 4).AsInteger(),
              0); // a decimal is skipped; every call starts from the initial values
    EXPECT_EQ(h.Var(integers + 5).AsInteger(), 6);
    EXPECT_FALSE(h.Call(&IntegerSetElements, {R(integers), I(4)}));

    const uint16_t source = h.IntegerArray({3, -2});
    ASSERT_TRUE(h.Call(&IntegerToDecimalArray, {I(d), I(2), R(source)}));
    EXPECT_EQ(h.F(d)[2], 3.0f);
    EXPECT_EQ(h.F(d)[3], -2.0f);
    EXPECT_FALSE(h.Call(&IntegerToDecimalArray, {I(d), I(3), R(source)}));

    ASSERT_TRUE(h.Call(&IsGreaterArray, {R(flags), I(s), I(0), D(0.5f)}));
    EXPECT_EQ(h.Var(flags + 3).AsByte(), 0);
    EXPECT_EQ(h.Var(flags + 4).AsByte(), 0);
    EXPECT_EQ(h.Var(flags + 5).AsByte(), 1);
    ASSERT_TRUE(h.Call(&IsLessArray, {R(flags), I(s), I(0), D(0.5f)}));
    EXPECT_EQ(h.Var(flags + 3).AsByte(), 1);
    ASSERT_TRUE(h.Call(&IsNearlyEqualArray, {R(flags), I(s), I(1), D(0.5f), D(0)}));
    EXPECT_EQ(h.Var(flags + 3).AsByte(), 1); // eps 0: exact equality
    EXPECT_EQ(h.Var(flags + 4).AsByte(), 0);
    EXPECT_FALSE(h.Call(&IsGreaterArray, {R(tooLong), I(s), I(0), D(0)}));
    EXPECT_FALSE(h.Call(&IsGreaterArray, {R(flags), I(s), I(2), D(0)}));
}

TEST(Bezier, FixedDegrees) {
    CMathHarness h;
    const int32_t p0 = h.Vectors({{0, 0, 0, 0}}), p1 = h.Vectors({{1, 2, 0, 1}}),
                  p2 = h.Vectors({{2, 0, 0, 0}});
    const int32_t p3 = h.Vectors({{3, 1, 0, 0}}), p4 = h.Vectors({{4, 4, 4, 4}});
    const int32_t t = h.Decimals({0.5f, -1, 1.2f});
    const int32_t d = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{}));
    ASSERT_TRUE(h.Call(&Bezier3, {I(3), I(d), I(0), I(t), I(0), I(p0), I(0), I(p1), I(0), I(p2), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {1, 1, 0, 0.5f}, 1e-6f));
    EXPECT_TRUE(VectorNear(h.V(d)[1], {0, 0, 0, 0}, 0));
    EXPECT_TRUE(VectorNear(h.V(d)[2], {2, 0, 0, 0}, 0));
    ASSERT_TRUE(h.Call(&Bezier3LikeCustomCurve,
                       {I(1), I(d), I(0), I(t), I(0), I(p0), I(0), I(p1), I(0), I(p2), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[0], {1, 2, 0, 1}, 1e-6f)); // passes through P1 at t = 0.5
    ASSERT_TRUE(h.Call(&Bezier5, {I(3), I(d), I(0), I(t), I(0), I(p0), I(0), I(p1), I(0), I(p2), I(0), I(p3),
                                  I(0), I(p4), I(0)}));
    EXPECT_TRUE(VectorNear(h.V(d)[2], {4, 4, 4, 4}, 0)); // exactly P4
    EXPECT_TRUE(VectorNear(h.V(d)[1], {0, 0, 0, 0}, 0));
    const float w[5] = {1.0f / 16, 4.0f / 16, 6.0f / 16, 4.0f / 16, 1.0f / 16};
    EXPECT_NEAR(h.V(d)[0].x, w[1] * 1 + w[2] * 2 + w[3] * 3 + w[4] * 4, 1e-6f);
}

TEST(Bezier, ConstantSpeed) {
    CMathHarness h;
    // A straight quadratic curve with uneven control spacing: equal parameters are not equal lengths.
    const int32_t control = h.Vectors({{0, 0, 0, 1}, {1, 0, 0, 1}, {10, 0, 0, 1}});
    const int32_t initial = h.Vectors({{0, 0, 0, 1}});
    const int32_t unused = h.Vectors({S_VECTOR4{}});
    const int32_t t = h.Decimals({0, 0.5f, 1});
    const int32_t positions = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{}));
    const int32_t orientations = h.Vectors(std::vector<S_VECTOR4>(3, S_VECTOR4{}));
    const uint64_t used = h.Arena()->m_used;
    auto run = [&](float length, float weight) {
        return h.Call(&ConstantSpeedBezier,
                      {I(3), I(positions), I(0), I(orientations), I(0), I(t), I(0), I(3), I(control), I(0),
                       I(initial), I(0), I(unused), I(0), D(length), D(weight)});
    };
    ASSERT_TRUE(run(0, 0));
    EXPECT_NEAR(h.V(positions)[0].x, 0.0f, 1e-5f);
    // x(t) = 2t + 8t^2 sampled at K = max(3, 2 * 3) = 6 parameters: distances 0.72, 1.36, 2, 2.64, 3.28
    // (total 10); length 5 falls in segment 3 at (3 + 0.92 / 2.64) / 5, where x = 4.927347.
    EXPECT_NEAR(h.V(positions)[1].x, 4.927347f, 1e-4f);
    EXPECT_NEAR(h.V(positions)[2].x, 10.0f, 1e-4f);
    EXPECT_EQ(h.V(positions)[1].w, 1.0f);
    // The frame's x axis follows the tangent, which is x already: the identity rotation.
    EXPECT_TRUE(VectorNear(h.V(orientations)[1], {0, 0, 0, 1}, 1e-5f));
    // The temporaries are given back.
    EXPECT_EQ(h.Arena()->m_used, used);
    // Weight 1 and half the length: T = 1 lands halfway.
    ASSERT_TRUE(run(5, 1));
    EXPECT_NEAR(h.V(positions)[2].x, 4.927347f, 1e-4f);
    // A single control point has no tangent: a script error.
    EXPECT_FALSE(
        h.Call(&ConstantSpeedBezier, {I(1), I(positions), I(0), I(orientations), I(0), I(t), I(0), I(1),
                                      I(control), I(0), I(initial), I(0), I(unused), I(0), D(0), D(0)}));
    EXPECT_EQ(h.Status(), 3u);
}

} // namespace
} // namespace wexo::math
