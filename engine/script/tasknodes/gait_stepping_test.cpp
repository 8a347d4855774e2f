// Gait stepping helpers: arcs, the step sequencer's alternation and limits, the easing curve and the leg
// solvers' geometric tests.
#include "engine/script/tasknodes/gait_stepping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo {
namespace {

using qhgl::S_VECTOR4;

S_STEP_ARC Arc(float duration) {
    S_STEP_ARC arc;
    arc.p0 = S_VECTOR4{0, 0, 0, 1};
    arc.p1 = S_VECTOR4{1, 2, 0, 1};
    arc.p2 = S_VECTOR4{2, 0, 0, 1};
    arc.duration = duration;
    return arc;
}

TEST(GaitStepping, ArcsFollowTheirWeightedCurveAndStopAtTheEnd) {
    S_STEP_ARC arc = Arc(1.0f);
    const S_VECTOR4 half = EvaluateStepArc(&arc, 0.5f);
    EXPECT_FLOAT_EQ(half.x, (0 + 2 * 1 + 2) / 4.0f);
    EXPECT_FLOAT_EQ(half.y, (0 + 2 * 2 + 0) / 4.0f);
    const S_VECTOR4 end = EvaluateStepArc(&arc, 5.0f);
    EXPECT_FLOAT_EQ(end.x, 2.0f);
    EXPECT_FLOAT_EQ(arc.elapsed, 1.0f);
    // A heavier middle weight pulls the curve towards the control point.
    S_STEP_ARC heavy = Arc(1.0f);
    heavy.w1 = 2.0f;
    EXPECT_GT(EvaluateStepArc(&heavy, 0.5f).y, 1.0f);
}

TEST(GaitStepping, TheSwingingFootTogglesOncePerStepAndTimeStopsAtTheTotal) {
    CStepSequencer steps;
    steps.Setup({1.0f, 1.0f, 1.0f}, {Arc(1.0f), Arc(1.0f), Arc(1.0f)}, 0.25f);
    std::uint8_t lastFoot = steps.m_swingingFoot;
    int toggles = 0;
    for (int i = 0; i < 40; ++i) {
        steps.AdvanceSteps();
        toggles += steps.m_swingingFoot != lastFoot ? 1 : 0;
        lastFoot = steps.m_swingingFoot;
        EXPECT_LE(steps.m_elapsed, 3.0f);
        EXPECT_GE(steps.m_progress, 0.0f);
        EXPECT_LE(steps.m_progress, 1.0f);
    }
    EXPECT_EQ(toggles, 2) << "three steps: two changes of foot";
    EXPECT_EQ(steps.m_totalSteps, 2);
    EXPECT_EQ(steps.m_sideSteps[0], 1);
    EXPECT_EQ(steps.m_sideSteps[1], 1);
    EXPECT_FLOAT_EQ(steps.m_elapsed, 3.0f);
    EXPECT_FLOAT_EQ(steps.m_footPosition.x, 2.0f) << "the last arc reached its end";
    steps.m_singlePose = true;
    steps.m_current = S_VECTOR4{0, 1.5f, 0, 1};
    steps.m_restHeight = 1.0f;
    steps.AdvanceSteps();
    EXPECT_FLOAT_EQ(steps.m_pelvisOffset, 0.5f);
}

TEST(GaitStepping, EasingRisesFromTheStartToTheEnd) {
    const float end = StepEase(1.0f, -1.0f, 0.0f, 0.5f);
    float previous = StepEase(-1.0f, -1.0f, 0.0f, 0.5f);
    EXPECT_NEAR(previous, 0.0f, 1e-6f);
    for (int i = 1; i <= 20; ++i) {
        const float x = -1.0f + 0.1f * static_cast<float>(i);
        const float value = StepEase(x, -1.0f, 0.0f, 0.5f);
        EXPECT_GE(value + 1e-6f, previous) << x;
        previous = value;
    }
    EXPECT_NEAR(previous, end, 1e-4f);
    EXPECT_GT(end, 0.0f);
}

TEST(GaitStepping, GeometricTests) {
    const S_VECTOR4 n = HorizontalNormal(S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{2, 5, 0, 0});
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    S_VECTOR4 hit{};
    ASSERT_TRUE(SegmentClosestApproach(S_VECTOR4{-1, 0, 0, 0}, S_VECTOR4{1, 0, 0, 0}, S_VECTOR4{0, -1, 1, 0},
                                       S_VECTOR4{0, 1, 1, 0}, &hit));
    EXPECT_FLOAT_EQ(hit.x, 0.0f);
    EXPECT_FALSE(SegmentClosestApproach(S_VECTOR4{-1, 0, 0, 0}, S_VECTOR4{1, 0, 0, 0}, S_VECTOR4{-1, 1, 0, 0},
                                        S_VECTOR4{1, 1, 0, 0}, &hit))
        << "parallel";
    EXPECT_FALSE(SegmentClosestApproach(S_VECTOR4{-1, 0, 0, 0}, S_VECTOR4{1, 0, 0, 0}, S_VECTOR4{5, -1, 1, 0},
                                        S_VECTOR4{5, 1, 1, 0}, &hit))
        << "beyond the first segment's end";
    float t = 0.0f;
    const S_VECTOR4 q =
        ProjectPointOntoSegment(S_VECTOR4{1, 3, 0, 0}, S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{4, 0, 0, 0}, &t);
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FLOAT_EQ(q.x, 1.0f);
    EXPECT_FLOAT_EQ(StepToward(S_VECTOR4{0, 0, 0, 0}, S_VECTOR4{0, 0, 10, 0}, 3.0f).z, 3.0f);
    EXPECT_FLOAT_EQ(StepToward(S_VECTOR4{1, 1, 1, 0}, S_VECTOR4{1, 1, 1, 0}, 3.0f).x, 1.0f);
    const S_VECTOR4 a{0, 0, 0, 0}, b{0, 0, 4, 0};
    EXPECT_TRUE(IsOnTestedSide(S_VECTOR4{1, 0, 2, 0}, a, b, true));
    EXPECT_FALSE(IsOnTestedSide(S_VECTOR4{1, 0, 2, 0}, a, b, false));
    std::uint8_t nearEnd = 9;
    EXPECT_TRUE(IsNearSegment(S_VECTOR4{0.5f, 0, 2, 0}, a, b, 1.0f, true, &nearEnd));
    EXPECT_EQ(nearEnd, 0);
    EXPECT_TRUE(IsNearSegment(S_VECTOR4{0.5f, 0, 0.2f, 0}, a, b, 1.0f, true, &nearEnd));
    EXPECT_EQ(nearEnd, 1);
    EXPECT_FALSE(IsNearSegmentAwayFromEnds(S_VECTOR4{0.5f, 0, 0.2f, 0}, a, b, 1.0f, true));
    EXPECT_FALSE(IsNearSegment(S_VECTOR4{3, 0, 2, 0}, a, b, 1.0f, true, &nearEnd))
        << "far, on the tested side";
    EXPECT_TRUE(IsNearSegment(S_VECTOR4{-3, 0, 2, 0}, a, b, 1.0f, true, &nearEnd))
        << "far, on the other side";
    EXPECT_FALSE(IsNearSegment(S_VECTOR4{0, 0, 9, 0}, a, b, 1.0f, true, &nearEnd)) << "beyond the end";
}

} // namespace
} // namespace wexo
