// Curve evaluation: clamping, tie-breaks, step, linear and Bezier segments.
#include "engine/layout/animation_curve.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qhgl::scl {
namespace {

S_CURVE_KEY Key(float frame, float value, s8 kind, float outTx = 0, float outTy = 0, float inTx = 0,
                float inTy = 0) {
    return S_CURVE_KEY{frame, outTx, outTy, inTx, inTy, value, value, kind};
}

CAnimationCurve Make(std::initializer_list<S_CURVE_KEY> keys, float minimum = -1000.0f,
                     float maximum = 1000.0f) {
    CAnimationCurve curve;
    curve.SetRange(7.0f, minimum, maximum);
    for (const S_CURVE_KEY& key : keys) {
        curve.PushKey(key);
    }
    if (keys.size() != 0) {
        curve.SetEndFrame(std::max(0.0f, curve.GetKeys().back().frame));
    }
    return curve;
}

TEST(AnimationCurve, ValuesAcrossSegmentsAndBounds) {
    const struct {
        const char* what;
        CAnimationCurve curve;
        double frame;
        double expected;
    } cases[] = {
        {"no keys: default", Make({}), 3.0, 7.0},
        {"no keys: default clamped", Make({}, 0.0f, 5.0f), 3.0, 5.0},
        {"linear middle", Make({Key(0, 0, 2), Key(10, 100, 2)}), 5.0, 50.0},
        {"below 0 reads frame 0", Make({Key(0, 3, 2), Key(10, 100, 2)}), -4.0, 3.0},
        {"beyond the end reads the end", Make({Key(0, 0, 2), Key(10, 100, 2)}), 40.0, 100.0},
        {"before the first key", Make({Key(2, 9, 2), Key(10, 100, 2)}), 1.0, 9.0},
        {"step holds", Make({Key(0, 4, 1), Key(10, 100, 2)}), 9.9, 4.0},
        {"unknown kind gives 0", Make({Key(0, 4, 4), Key(10, 100, 2)}), 5.0, 0.0},
        {"unknown kind gives 0 clamped", Make({Key(0, 4, 0), Key(10, 100, 2)}, 2.0f, 50.0f), 5.0, 2.0},
        {"above the maximum", Make({Key(0, 0, 2), Key(10, 100, 2)}, 0.0f, 60.0f), 9.0, 60.0},
        {"bezier on a straight line", Make({Key(0, 0, 3, 10, 30), Key(30, 90, 3, 0, 0, -10, -30)}), 15.0,
         45.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.frame), c.expected, 1e-4) << c.what;
    }
}

TEST(AnimationCurve, KeysAtOneFrameMakeAJump) {
    S_CURVE_KEY first = Key(5, 10, 2);
    S_CURVE_KEY second = Key(5, 0, 2);
    second.inValue = 10.0f;
    second.outValue = 50.0f;
    const CAnimationCurve curve = Make({Key(0, 0, 2), first, second, Key(10, 50, 2)});
    EXPECT_NEAR(curve.Evaluate(4.999), 10.0 * 4.999 / 5.0, 1e-3); // towards the first key's in value
    EXPECT_NEAR(curve.Evaluate(5.0), 50.0, 1e-9);                 // the last key at the frame: its out value
    EXPECT_NEAR(curve.Evaluate(10.0), 50.0, 1e-9);                // the curve's last key: its in value
}

TEST(AnimationCurve, EaseCurveMovesMonotonicallyBetweenItsEnds) {
    // Ease in and out: flat tangents at both ends.
    const CAnimationCurve curve = Make({Key(0, 0, 3, 10, 0), Key(30, 90, 3, 0, 0, -10, 0)});
    double previous = curve.Evaluate(0.0);
    EXPECT_NEAR(previous, 0.0, 1e-9);
    for (int frame = 1; frame <= 30; ++frame) {
        const double v = curve.Evaluate(frame);
        EXPECT_GE(v, previous - 1e-9) << frame;
        previous = v;
    }
    EXPECT_NEAR(curve.Evaluate(15.0), 45.0, 1e-3); // symmetric about the middle
    EXPECT_NEAR(previous, 90.0, 1e-9);
}

TEST(AnimationCurve, ScaleValuesLeavesTinyFields) {
    CAnimationCurve curve = Make({Key(0, 1e-6f, 2, 0, 2), Key(10, 3, 2)});
    curve.ScaleValues(2.0f);
    EXPECT_FLOAT_EQ(curve.GetKeys()[0].outValue, 1e-6f);
    EXPECT_FLOAT_EQ(curve.GetKeys()[0].outTangentY, 4.0f);
    EXPECT_FLOAT_EQ(curve.GetKeys()[1].inValue, 6.0f);
}

} // namespace
} // namespace qhgl::scl
