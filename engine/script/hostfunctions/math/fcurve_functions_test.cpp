// Curve evaluation as scripts call it: empty curves, hold extrapolation, segment kinds and kind
// inheritance, bounds, the array form stopping at an element without value, and bad references.
#include "engine/script/hostfunctions/math/math_host_functions.h"
#include "testing/script/math_test_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::math {
namespace {

using namespace wexo::math::test;

float CurveAt(CMathHarness& h, uint16_t curve, float t) {
    EXPECT_TRUE(h.Call(&FloatFCurve, {R(curve), D(t)}));
    EXPECT_EQ(h.Results().size(), 1u);
    return h.Results().empty() ? NAN : h.Results()[0].AsDecimal();
}

TEST(FloatFCurve, EvaluatesSegmentsAndEnds) {
    CMathHarness h;
    const uint16_t empty = h.Curve({}, 1, 0.25f, 0.0f, 1.0f);
    const uint16_t emptyHigh = h.Curve({}, 0, 3.0f, -5.0f, 2.0f);
    // Keys at 0, 1, 2, 3: linear, Bezier with offsets, then constant.
    const uint16_t curve =
        h.Curve({{0, 1, 2}, {1, 3, 2, 1.0f, 0.0f}, {2, 5, 3, 0.0f, -1.0f}, {3, 9, 1}}, 1, 0, -100, 100);
    const float u = 0.25f, w = 0.75f;
    struct {
        uint16_t curve;
        float t;
        float expected;
    } cases[] = {
        {empty, -4.0f, 0.25f},
        {emptyHigh, 0.0f, 2.0f}, // the empty value is bounded too
        {curve, -1.0f, 1.0f},    // before the first key: hold key 0
        {curve, 0.0f, 1.0f},     // at key 0: the range case
        {curve, 0.5f, 2.0f},     // linear midpoint
        {curve, 1.0f, 3.0f},     // at key 1: segment 0..1 with u = 1
        {curve, 1.25f, w * w * w * 3 + 3 * u * w * w * 4 + 3 * u * u * w * 4 + u * u * u * 5},
        {curve, 2.5f, 5.0f}, // constant segment: the left key's value
        {curve, 3.0f, 5.0f}, // at the last key a constant segment still gives the left value
        {curve, 7.0f, 9.0f}, // after the last key: hold key 3
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CurveAt(h, c.curve, c.t), c.expected, 1e-5f) << "t = " << c.t;
    }
}

TEST(FloatFCurve, KindInheritanceAndBounds) {
    CMathHarness h;
    // Right kind 0 defers to the left kind (linear); right kind 3 overrides a left constant.
    const uint16_t inherit = h.Curve({{0, 0, 2}, {1, 2, 0}}, 1, 0, -10, 10);
    EXPECT_NEAR(CurveAt(h, inherit, 0.5f), 1.0f, 1e-6f);
    const uint16_t bezier = h.Curve({{0, 0, 1}, {1, 1, 3}}, 1, 0, -10, 10);
    const float u = 0.5f;
    EXPECT_NEAR(CurveAt(h, bezier, u), 3 * u * u * (1 - u) + u * u * u, 1e-6f);
    // Bounds [0, 1]: 1.5 gives 1, -0.5 gives 0.
    const uint16_t bounded = h.Curve({{0, -0.5f, 2}, {1, 1.5f, 2}}, 1, 0, 0, 1);
    EXPECT_EQ(CurveAt(h, bounded, 1.0f), 1.0f);
    EXPECT_EQ(CurveAt(h, bounded, -3.0f), 0.0f);
    // An unlisted kind gives 0.
    const uint16_t unknown = h.Curve({{0, 4, 9}, {1, 6, 9}}, 1, 0, -10, 10);
    EXPECT_EQ(CurveAt(h, unknown, 0.5f), 0.0f);
    // Without hold a time outside the keys still answers the bounded end key.
    const uint16_t noHold = h.Curve({{0, 4, 2}, {1, 6, 2}}, 0, 0, -10, 5);
    EXPECT_EQ(CurveAt(h, noHold, 3.0f), 5.0f);
    EXPECT_EQ(CurveAt(h, noHold, -3.0f), 4.0f);
}

TEST(FloatFCurve, BadReferencesRaiseAScriptError) {
    CMathHarness h;
    const uint16_t tooMany = h.Curve({{0, 1, 2}}, 1, 0, 0, 1, 17);
    const uint16_t notACurve = h.IntegerArray({1, 2, 3});
    for (uint16_t reference : {tooMany, notACurve}) {
        EXPECT_FALSE(h.Call(&FloatFCurve, {R(reference), D(0.5f)}));
        EXPECT_EQ(h.Status(), 3u);
    }
    EXPECT_FALSE(h.Call(&FloatFCurve, {I(3), D(0.5f)}));
}

TEST(FloatFCurveArray, FillsUntilAnElementHasNoValue) {
    CMathHarness h;
    const uint16_t curve = h.Curve({{0, 0, 2}, {1, 10, 2}, {2, 20, 9}}, 1, 0, -100, 100);
    const int32_t times = h.Decimals({-1, 0.5f, 1, 1.5f, 2.5f});
    const int32_t out = h.Decimals({7, 7, 7, 7, 7});
    ASSERT_TRUE(h.Call(&FloatFCurveArray, {I(5), I(out), I(0), I(times), I(0), R(curve)}));
    EXPECT_TRUE(h.Results().empty());
    const float expected[5] = {0, 5, 10, 7, 7}; // element 3 lies in the segment of the unlisted kind
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h.F(out)[i], expected[i]) << i;
    }
    // Without hold the run stops at the first time outside the keys.
    const uint16_t noHold = h.Curve({{0, 0, 2}, {1, 10, 2}}, 0, 0, -100, 100);
    const int32_t times2 = h.Decimals({0.5f, 0.25f, 4, 0.5f});
    const int32_t out2 = h.Decimals({7, 7, 7, 7});
    ASSERT_TRUE(h.Call(&FloatFCurveArray, {I(4), I(out2), I(0), I(times2), I(0), R(noHold)}));
    EXPECT_EQ(h.F(out2)[1], 2.5f);
    EXPECT_EQ(h.F(out2)[2], 7.0f);
    EXPECT_EQ(h.F(out2)[3], 7.0f);
    // A count reaching past the destination fails the call and writes nothing.
    const int32_t small = h.Decimals({7, 7});
    EXPECT_FALSE(h.Call(&FloatFCurveArray, {I(3), I(small), I(0), I(times), I(0), R(curve)}));
    EXPECT_EQ(h.F(small)[0], 7.0f);
    // n <= 0 does nothing.
    EXPECT_TRUE(h.Call(&FloatFCurveArray, {I(0), I(small), I(9), I(times), I(0), R(curve)}));
}

} // namespace
} // namespace wexo::math
