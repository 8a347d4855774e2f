// Step arcs, the step sequencer, the step easing and the leg solvers' geometric tests.
#include "engine/script/tasknodes/gait_stepping.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/scalar.h"

namespace wexo {

namespace {

using qhgl::S_VECTOR4;

constexpr float kTolerance = 0.000011920929f;

S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
S_VECTOR4 Sub(const S_VECTOR4& a, const S_VECTOR4& b) {
    return S_VECTOR4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
S_VECTOR4 Scale(const S_VECTOR4& a, float s) {
    return S_VECTOR4{a.x * s, a.y * s, a.z * s, a.w * s};
}
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
S_VECTOR4 Unit3(const S_VECTOR4& v) {
    const float length = std::sqrt(Dot3(v, v));
    return length > kTolerance ? S_VECTOR4{v.x / length, v.y / length, v.z / length, v.w} : v;
}

} // namespace

S_VECTOR4 EvaluateStepArc(S_STEP_ARC* arc, float dt) {
    arc->elapsed = std::min(arc->elapsed + dt, arc->duration);
    const float t = arc->duration > 0.0f ? arc->elapsed / arc->duration : 1.0f;
    const float a = (1.0f - t) * (1.0f - t) * arc->w0;
    const float b = 2.0f * t * (1.0f - t) * arc->w1;
    const float c = t * t * arc->w2;
    const float sum = a + b + c;
    return Scale(Add(Add(Scale(arc->p0, a), Scale(arc->p1, b)), Scale(arc->p2, c)), 1.0f / sum);
}

float StepEase(float x, float b, float c, float sigma) {
    const float m = (b - c) * 0.5f + c;
    const float p =
        std::exp(-(m - c) * (m - c) / (2.0f * sigma * sigma)) * (0.39894226f / sigma) * (m - b) * 0.5f;
    if (m < x) {
        return qhgl::GaussianIntegral(m, x, c, sigma) + p;
    }
    return (x - b) * (x - b) * p / ((m - b) * (m - b));
}

void CStepSequencer::Setup(const std::vector<float>& durations, const std::vector<S_STEP_ARC>& arcs,
                           float timeStep) {
    m_durations = durations;
    m_arcs = arcs;
    m_arcs.resize(durations.size());
    m_endTimes.clear();
    float end = 0.0f;
    for (float d : durations) {
        end += d;
        m_endTimes.push_back(end);
    }
    m_total = end;
    m_timeStep = timeStep;
    m_elapsed = 0.0f;
    m_progress = 0.0f;
    m_currentStep = 0;
    m_stepCounter = 0;
    m_totalSteps = 0;
    m_sideSteps[0] = m_sideSteps[1] = 0;
    m_swingingFoot = 0;
}

void CStepSequencer::AdvanceSteps() {
    if (m_durations.empty()) {
        return;
    }
    if (m_elapsed < m_total) {
        m_elapsed = std::min(m_elapsed + m_timeStep, m_total);
    }
    float advance = m_timeStep;
    if (m_currentStep + 1 < m_endTimes.size() && m_elapsed >= m_endTimes[m_currentStep] &&
        m_elapsed != m_total) {
        ++m_stepCounter;
        ++m_sideSteps[m_swingingFoot & 1u];
        ++m_totalSteps;
        m_swingingFoot ^= 1u;
        advance = m_elapsed - m_endTimes[m_currentStep]; // the excess carried into the new step
        ++m_currentStep;
    }
    const float duration = m_durations[m_currentStep];
    const float start = m_endTimes[m_currentStep] - duration;
    m_progress = duration > 0.0f ? std::clamp((m_elapsed - start) / duration, 0.0f, 1.0f) : 1.0f;
    m_footPosition = EvaluateStepArc(&m_arcs[m_currentStep], advance);
    if (m_singlePose) {
        m_pelvisOffset = m_current.y - m_restHeight;
    } else {
        const float f = m_total > 0.0f ? m_elapsed / m_total : 1.0f;
        m_pelvisOffset = (1.0f - f) * (m_current.y - m_restA.y) + f * (m_second.y - m_restB.y);
    }
}

S_VECTOR4 HorizontalNormal(const S_VECTOR4& a, const S_VECTOR4& b) {
    return Unit3(S_VECTOR4{-(b.z - a.z), 0.0f, b.x - a.x, 0.0f});
}

S_VECTOR4 BisectingNormal(const S_VECTOR4& a0, const S_VECTOR4& b0, const S_VECTOR4& a1,
                          const S_VECTOR4& b1) {
    return Unit3(Add(HorizontalNormal(a0, b0), HorizontalNormal(a1, b1)));
}

bool SegmentClosestApproach(const S_VECTOR4& a0, const S_VECTOR4& b0, const S_VECTOR4& a1,
                            const S_VECTOR4& b1, S_VECTOR4* point) {
    const S_VECTOR4 d0 = Sub(b0, a0), d1 = Sub(b1, a1), r = Sub(a0, a1);
    const float a = Dot3(d0, d0), b = Dot3(d0, d1), c = Dot3(d1, d1), d = Dot3(d0, r), e = Dot3(d1, r);
    const float determinant = a * c - b * b;
    if (std::fabs(determinant) < kTolerance) {
        return false;
    }
    const float u = (b * e - c * d) / determinant;
    const float v = (a * e - b * d) / determinant;
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) {
        return false;
    }
    *point = Add(a0, Scale(d0, u));
    return true;
}

S_VECTOR4 ProjectPointOntoSegment(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, float* t) {
    const S_VECTOR4 ab = Sub(b, a);
    const float lengthSquared = Dot3(ab, ab);
    const float along = lengthSquared > 0.0f ? Dot3(Sub(p, a), ab) / lengthSquared : 0.0f;
    if (t != nullptr) {
        *t = along;
    }
    return Add(a, Scale(ab, along));
}

S_VECTOR4 StepToward(const S_VECTOR4& a, const S_VECTOR4& b, float distance) {
    const S_VECTOR4 ab = Sub(b, a);
    const float length = std::sqrt(Dot3(ab, ab));
    if (length < kTolerance) {
        return a;
    }
    return Add(a, Scale(ab, distance / length));
}

bool IsOnTestedSide(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, bool side) {
    const float s = (b.z - a.z) * (p.x - a.x) - (p.z - a.z) * (b.x - a.x);
    return side ? s > 0.0f : s < 0.0f;
}

bool IsNearSegment(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, float r, bool side,
                   std::uint8_t* nearEnd) {
    const float toA = std::sqrt(Dot3(Sub(p, a), Sub(p, a)));
    const float toB = std::sqrt(Dot3(Sub(p, b), Sub(p, b)));
    *nearEnd = (toA < r || toB < r) ? 1 : 0;
    float t = 0.0f;
    const S_VECTOR4 q = ProjectPointOntoSegment(p, a, b, &t);
    if (!(t > 0.0f && t < 1.0f)) {
        return false;
    }
    const float distance = std::sqrt(Dot3(Sub(p, q), Sub(p, q)));
    return distance < r || !IsOnTestedSide(p, a, b, side);
}

bool IsNearSegmentAwayFromEnds(const S_VECTOR4& p, const S_VECTOR4& a, const S_VECTOR4& b, float r,
                               bool side) {
    std::uint8_t nearEnd = 0;
    return IsNearSegment(p, a, b, r, side, &nearEnd) && nearEnd == 0;
}

} // namespace wexo
