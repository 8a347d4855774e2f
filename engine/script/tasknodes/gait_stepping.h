// Helpers of the full-body IK controller's procedural stepping: the step sequencer that moves each swinging
// foot along a weighted arc and alternates feet, the easing curve of a step, and the geometric tests the
// leg solvers share (horizontal normals, closest approach of segments, projections, side tests).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math/math_types.h"

namespace wexo {

// One swinging foot's path: a rational quadratic curve from p0 through p1 to p2 (all four components).
struct alignas(16) S_STEP_ARC {
    qhgl::S_VECTOR4 p0;
    qhgl::S_VECTOR4 p1;
    qhgl::S_VECTOR4 p2;
    float w0 = 1.0f;
    float w1 = 1.0f;
    float w2 = 1.0f;
    float duration = 1.0f;
    float elapsed = 0.0f;
};

// Advances the arc by dt (never past its duration) and answers its point.
qhgl::S_VECTOR4 EvaluateStepArc(S_STEP_ARC* arc, float dt);

// The easing of a step at x over [b, ...] with centre c and width sigma (callers pass c = 0).
float StepEase(float x, float b, float c, float sigma);

class CStepSequencer {
public:
    // Steps of the given durations, one arc each; the sequence lasts their sum and advances by `timeStep`.
    void Setup(const std::vector<float>& durations, const std::vector<S_STEP_ARC>& arcs, float timeStep);
    // One time step: elapsed time, step changes (the swinging foot toggles once per completed step),
    // progress within the step, the current arc and the pelvis offset.
    void AdvanceSteps();

    // The pelvis inputs: with the single-pose switch, the reference joint's current height against its rest
    // height; otherwise the blend of two positions against their rest positions by the elapsed fraction.
    bool m_singlePose = true;
    qhgl::S_VECTOR4 m_current{};
    float m_restHeight = 0.0f;
    qhgl::S_VECTOR4 m_second{};
    qhgl::S_VECTOR4 m_restA{};
    qhgl::S_VECTOR4 m_restB{};

    std::int32_t m_stepCounter = 0;
    float m_elapsed = 0.0f;
    float m_progress = 0.0f;
    std::uint8_t m_swingingFoot = 0;
    std::int32_t m_sideSteps[2] = {0, 0};
    std::int32_t m_totalSteps = 0;
    std::vector<float> m_endTimes;
    std::vector<float> m_durations;
    std::vector<S_STEP_ARC> m_arcs;
    std::uint32_t m_currentStep = 0;
    float m_total = 0.0f;
    float m_timeStep = 0.0f;
    qhgl::S_VECTOR4 m_footPosition{};
    float m_pelvisOffset = 0.0f;
};

// Geometric tests of the leg solvers (tolerance 0.000011920929; fourth components interpolated alike).
qhgl::S_VECTOR4 HorizontalNormal(const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b);
qhgl::S_VECTOR4 BisectingNormal(const qhgl::S_VECTOR4& a0, const qhgl::S_VECTOR4& b0,
                                const qhgl::S_VECTOR4& a1, const qhgl::S_VECTOR4& b1);
// Closest approach of segments a0-b0 and a1-b1: true when both parameters lie in [0, 1], with the point on
// the first segment.
bool SegmentClosestApproach(const qhgl::S_VECTOR4& a0, const qhgl::S_VECTOR4& b0, const qhgl::S_VECTOR4& a1,
                            const qhgl::S_VECTOR4& b1, qhgl::S_VECTOR4* point);
qhgl::S_VECTOR4 ProjectPointOntoSegment(const qhgl::S_VECTOR4& p, const qhgl::S_VECTOR4& a,
                                        const qhgl::S_VECTOR4& b, float* t);
qhgl::S_VECTOR4 StepToward(const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b, float distance);
// In the horizontal plane: with the side flag clear the point is on the tested side when s < 0, set: s > 0.
bool IsOnTestedSide(const qhgl::S_VECTOR4& p, const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b, bool side);
// The projection of p lies strictly inside a-b and p is within r of it or not on the tested side; *nearEnd
// is set when p lies within r of a or b.
bool IsNearSegment(const qhgl::S_VECTOR4& p, const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b, float r,
                   bool side, std::uint8_t* nearEnd);
bool IsNearSegmentAwayFromEnds(const qhgl::S_VECTOR4& p, const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b,
                               float r, bool side);

} // namespace wexo
