// Function-curve evaluation: segment kinds, ends, bounds and the cubic solver.
#include "engine/framework/fcurve.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

S_FCURVE_KEY Key(std::int32_t kind, double time, double leaving, double arriving) {
    return S_FCURVE_KEY{kind, time, 0, 0, 0, 0, leaving, arriving};
}

TEST(FCurve, SegmentsEndsAndBounds) {
    S_FCURVE_KEY keys[] = {Key(E_FCURVE_SEGMENT_LINEAR, 0.0, 0.0, 0.0),
                           Key(E_FCURVE_SEGMENT_STEP, 1.0, 5.0, 10.0), Key(9, 2.0, 20.0, 20.0),
                           Key(E_FCURVE_SEGMENT_LINEAR, 3.0, 30.0, 30.0)};
    S_FCURVE_BLOCK block{nullptr, keys, 4, 7.0, -100.0, 100.0, {}};
    struct S_CASE {
        double time;
        double value;
    };
    const S_CASE cases[] = {
        {-1.0, 0.0}, // before the first key: its leaving value
        {0.5, 5.0},  // linear from leaving(0)=0 to arriving(1)=10
        {1.0, 5.0},  // at key 1: its leaving value (step segment)
        {1.5, 5.0},  // step holds leaving(1)
        {2.5, 0.0},  // unknown segment kind
        {3.0, 30.0}, // at or past the last key: its arriving value
        {9.0, 30.0},
    };
    for (const S_CASE& c : cases) {
        EXPECT_DOUBLE_EQ(EvaluateFCurveObject(&block, c.time), c.value) << c.time;
    }
    block.maximum = 20.0;
    EXPECT_DOUBLE_EQ(EvaluateFCurveObject(&block, 9.0), 20.0);
    block.minimum = 6.0;
    EXPECT_DOUBLE_EQ(EvaluateFCurveObject(&block, 1.5), 6.0);
    S_FCURVE_BLOCK empty{nullptr, nullptr, 0, 7.0, -100.0, 100.0, {}};
    EXPECT_DOUBLE_EQ(EvaluateFCurveObject(&empty, 3.0), 7.0);
    // A separate key-time array takes precedence over the records' times.
    const double times[] = {0.0, 2.0, 4.0, 6.0};
    block.keyTimes = times;
    block.minimum = -100.0;
    block.maximum = 100.0;
    EXPECT_DOUBLE_EQ(EvaluateFCurveObject(&block, 1.0), 5.0);
}

TEST(FCurve, BezierWithThirdTangentsIsLinear) {
    S_FCURVE_KEY keys[] = {S_FCURVE_KEY{E_FCURVE_SEGMENT_BEZIER, 0.0, 1.0, 2.0, 0, 0, 0.0, 0.0},
                           S_FCURVE_KEY{E_FCURVE_SEGMENT_LINEAR, 3.0, 0, 0, -1.0, -2.0, 6.0, 6.0}};
    S_FCURVE_BLOCK block{nullptr, keys, 2, 0.0, -100.0, 100.0, {}};
    for (double t : {0.3, 1.0, 1.5, 2.9}) {
        EXPECT_NEAR(EvaluateFCurveObject(&block, t), 2.0 * t, 1e-9) << t;
    }
    // Ease-in/out: flat tangents make the middle exactly half way and the curve monotonic.
    keys[0].outTime = 1.0;
    keys[0].outValue = 0.0;
    keys[1].inTime = -1.0;
    keys[1].inValue = 0.0;
    EXPECT_NEAR(EvaluateFCurveObject(&block, 1.5), 3.0, 1e-9);
    EXPECT_LT(EvaluateFCurveObject(&block, 0.5), 1.0);
}

TEST(FCurve, SolverPicksSmallestRootInRange) {
    // (s - 0.25)(s - 0.5)(s - 0.75) = s^3 - 1.5 s^2 + 0.6875 s - 0.09375
    EXPECT_NEAR(SolveCurveParameter(1.0, -1.5, 0.6875, -0.09375), 0.25, 1e-9);
    EXPECT_NEAR(SolveCurveParameter(0.0, 0.0, 2.0, -1.0), 0.5, 1e-12) << "linear";
    EXPECT_NEAR(SolveCurveParameter(0.000001, 1.0, 0.0, -0.25), 0.5, 1e-12)
        << "tiny cubic term counts as zero";
    EXPECT_DOUBLE_EQ(SolveCurveParameter(0.0, 0.0, 1.0, -5.0), 1.0) << "clamped";
}

} // namespace
} // namespace wexo
