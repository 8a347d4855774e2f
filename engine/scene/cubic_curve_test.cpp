// Piecewise cubic curves: segment search at and between end times, the last segment's end, one-segment
// curves, and the clamped curve-set evaluation.
#include "engine/scene/cubic_curve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qhgl {
namespace {

struct S_SEGMENT {
    float a, b, c, d, end;
};

// A block of the given curves, each curve's data behind the header on a 16-byte boundary.
std::vector<u32> MakeBlock(const std::vector<std::vector<S_SEGMENT>>& curves) {
    const u32 headerWords = (2 * u32(curves.size()) + 1 + 3) & ~3u;
    std::vector<u32> words(headerWords, 0);
    for (size_t i = 0; i < curves.size(); ++i) {
        const auto& curve = curves[i];
        words[2 * i + 1] = u32(curve.size());
        words[2 * i + 2] = u32(words.size() / 4);
        for (const S_SEGMENT& s : curve) {
            for (float f : {s.a, s.b, s.c, s.d}) {
                u32 w;
                std::memcpy(&w, &f, 4);
                words.push_back(w);
            }
        }
        for (const S_SEGMENT& s : curve) {
            u32 w;
            std::memcpy(&w, &s.end, 4);
            words.push_back(w);
        }
        while (words.size() % 4 != 0) {
            words.push_back(0);
        }
    }
    return words;
}

TEST(CubicCurveTest, FindsTheSegmentAndItsLocalParameter) {
    // Curve 0 is a decoy; curve 1 has three segments ending at 10, 20 and 40, each the cubic
    // a u^3 + b u^2 + c u + d with distinct coefficients.
    const auto block =
        MakeBlock({{{0, 0, 0, 99, 1}}, {{1, 2, 3, 4, 10}, {10, 20, 30, 40, 20}, {-1, 0, 2, 7, 40}}});
    struct {
        float time;
        float expected;
    } const cases[] = {
        {0.0f, 4.0f},                                       // u = 0 of segment 0: d
        {5.0f, 0.125f + 2 * 0.25f + 3 * 0.5f + 4},          // u = 0.5
        {10.0f, 40.0f},                                     // an end time starts the next
        {15.0f, 10 * 0.125f + 20 * 0.25f + 30 * 0.5f + 40}, // u = 0.5 of segment 1
        {30.0f, -1 * 0.125f + 0 + 2 * 0.5f + 7},            // u = 0.5 of segment 2
        {40.0f, -1 + 0 + 2 + 7.0f},                         // the last end: u = 1
        {55.0f, -1 + 0 + 2 + 7.0f},                         // beyond: still u = 1
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(EvaluateCubicCurve(block.data(), 1, c.time), c.expected) << "time " << c.time;
    }
    EXPECT_FLOAT_EQ(EvaluateCubicCurve(block.data(), 0, 0.5f), 99.0f);
}

TEST(CubicCurveTest, OneSegmentUsesTimeOverItsEnd) {
    const auto block = MakeBlock({{{0, 0, 2, 1, 4}}});
    EXPECT_FLOAT_EQ(EvaluateCubicCurve(block.data(), 0, 1.0f), 2 * 0.25f + 1);
    EXPECT_FLOAT_EQ(EvaluateCubicCurve(block.data(), 0, 4.0f), 3.0f);
}

TEST(CubicCurveTest, ManySegmentsAgreeWithALinearSearch) {
    std::vector<S_SEGMENT> curve;
    for (int i = 0; i < 37; ++i) {
        curve.push_back({0, 0, 1, float(i), float(i + 1)});
    }
    const auto block = MakeBlock({curve});
    for (float t = 0.0f; t < 37.0f; t += 0.25f) {
        EXPECT_FLOAT_EQ(EvaluateCubicCurve(block.data(), 0, t), t) << t;
    }
}

struct CCountingSet {
    float m_length;
    mutable float m_lastTime = -1.0f;
    mutable u32 m_lastIndex = 0;
    mutable u32 m_lastArgument = 0;
    float GetLength() const { return m_length; }
};
void EvaluateCurveSet(const CCountingSet* set, u32 index, float* output, u32 argument, float time) {
    set->m_lastTime = time;
    set->m_lastIndex = index;
    set->m_lastArgument = argument;
    *output = time;
}

TEST(CubicCurveTest, CurveSetTimeIsClampedToItsLength) {
    const CCountingSet set{8.0f};
    struct {
        float in, out;
    } const cases[] = {{-3.0f, 0.0f}, {0.0f, 0.0f}, {2.5f, 2.5f}, {8.0f, 8.0f}, {9.0f, 8.0f}};
    for (const auto& c : cases) {
        float output = -1.0f;
        EvaluateCurveSetClamped(&output, 3, &set, 5, c.in);
        EXPECT_FLOAT_EQ(output, c.out) << c.in;
        EXPECT_EQ(set.m_lastIndex, 3u);
        EXPECT_EQ(set.m_lastArgument, 5u);
    }
}

} // namespace
} // namespace qhgl
