// Tests of the table and inverse-distance curves against their closed-form values.
#include "engine/sound/dsp/distance_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qhgl {
namespace {

std::vector<std::uint8_t> Table(const std::vector<std::pair<float, float>>& points) {
    std::vector<std::uint8_t> bytes(4 + 8 * points.size());
    const auto count = static_cast<std::uint32_t>(points.size());
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < points.size(); ++i) {
        std::memcpy(bytes.data() + 4 + 8 * i, &points[i].first, 4);
        std::memcpy(bytes.data() + 8 + 8 * i, &points[i].second, 4);
    }
    return bytes;
}

TEST(SoundDistanceCurve, TableInterpolatesAndStopsAtStrictlyGreaterPoints) {
    const auto bytes = Table({{1.0f, 1.0f}, {3.0f, 0.5f}, {5.0f, 0.25f}});
    CQHSLTableDistanceCurve curve(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(curve.IsValid());
    EXPECT_FLOAT_EQ(curve.EvaluateGain(0.0f, 2.0f, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateGain(2.0f, 1.0f, 0, 0, 0), 0.75f);
    EXPECT_FLOAT_EQ(curve.EvaluateGain(3.0f, 1.0f, 0, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateGain(9.0f, 1.0f, 0, 0, 0), 0.25f);
    EXPECT_FLOAT_EQ(curve.EvaluateGain(4.0f, 1.0f, 1, 0, 0), std::sqrt(0.375f));
    float first = 3.0f, second = 3.0f;
    curve.EvaluateDistanceFactors(4.0f, 1.0f, 0, 0, 0, 2.0f, &first, &second);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, 1.0f);

    const auto one = Table({{2.0f, 0.3f}});
    CQHSLTableDistanceCurve single(one.data(), static_cast<std::uint32_t>(one.size()));
    for (float d : {0.0f, 2.0f, 100.0f}) {
        EXPECT_FLOAT_EQ(single.EvaluateGain(d, 1.0f, 0, 0, 0), 0.3f);
    }
    const auto none = Table({});
    EXPECT_FLOAT_EQ(CQHSLTableDistanceCurve(none.data(), 4).EvaluateGain(5.0f, 1, 0, 0, 0), 1.0f);
    // A count that the bytes do not hold is refused; the curve then passes the sound unchanged.
    CQHSLTableDistanceCurve cut(bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1));
    EXPECT_FALSE(cut.IsValid());
    EXPECT_FLOAT_EQ(cut.EvaluateGain(4.0f, 1.0f, 0, 0, 0), 1.0f);
}

TEST(SoundDistanceCurve, InverseDistanceGainWithFadeScaleAndSquareRootMode) {
    CQHSLInverseDistanceCurve curve;
    for (float d : {0.0f, 0.5f, 1.0f, 2.0f, 10.0f}) {
        EXPECT_FLOAT_EQ(curve.EvaluateGain(d, 1.0f, 0, 0, 0), 1.0f / std::max(1.0f, d));
    }
    curve.referenceDistance = 2.0f;
    EXPECT_FLOAT_EQ(curve.EvaluateGain(6.0f, 0.5f, 0, 0, 0), 2.0f / 4.0f); // (6 - 2) x 0.5 + 2
    curve.fadeStart = 8.0f;
    EXPECT_FLOAT_EQ(curve.EvaluateGain(8.0f, 1.0f, 0, 0, 0), 0.25f);
    EXPECT_EQ(curve.EvaluateGain(8.5f, 1.0f, 0, 0, 0), 0.0f);
    curve.fadeLength = 4.0f;
    EXPECT_FLOAT_EQ(curve.EvaluateGain(9.0f, 1.0f, 0, 0, 0), 2.0f / 9.0f * 0.75f);
    EXPECT_EQ(curve.EvaluateGain(12.0f, 1.0f, 0, 0, 0), 0.0f);

    CQHSLInverseDistanceCurve root;
    root.referenceDistance = 2.0f;
    // Near limit 8 (factor 5 x 2 = 10 is larger): square-root law up to 8, then inverse distance, meeting
    // there.
    EXPECT_FLOAT_EQ(root.EvaluateGain(4.0f, 1.0f, 1, 8.0f, 5.0f), std::sqrt(2.0f / 4.0f));
    EXPECT_FLOAT_EQ(root.EvaluateGain(8.0f, 1.0f, 1, 8.0f, 5.0f), 0.5f);
    EXPECT_FLOAT_EQ(root.EvaluateGain(16.0f, 1.0f, 1, 8.0f, 5.0f), std::sqrt(16.0f) / 16.0f);
    EXPECT_FLOAT_EQ(root.EvaluateGain(16.0f, 1.0f, 1, 8.0f, 0.0f), 2.0f / 16.0f); // factor 0: mode off
    EXPECT_FLOAT_EQ(root.EvaluateGain(16.0f, 1.0f, 1, 8.0f, -1.0f), 0.25f);       // negative: the limit alone
}

TEST(SoundDistanceCurve, InverseDistanceFactors) {
    CQHSLInverseDistanceCurve curve;
    curve.factorReferenceDistance = 0.0f;
    float first = 5.0f, second = 5.0f;
    curve.EvaluateDistanceFactors(10.0f, 1.0f, 0, 0, 0, 1.0f, &first, &second);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, 1.0f);

    curve.factorReferenceDistance = 2.0f;
    auto q = [](float a, float m, float r) { return (1.0f + a * a / (r * r)) / (1.0f + a * a / (m * m)); };
    curve.EvaluateDistanceFactors(2.0f, 1.0f, 0, 0, 0, 1.5f, &first, &second);
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(second, 1.0f);
    curve.EvaluateDistanceFactors(10.0f, 1.0f, 0, 0, 0, 1.5f, &first, &second);
    EXPECT_NEAR(first, std::sqrt(q(3.0f, 10.0f, 2.0f)), 1e-5f);
    EXPECT_NEAR(second, std::sqrt(q(6.0f, 10.0f, 2.0f)), 1e-5f);

    curve.referenceDistance = 1.0f;
    curve.EvaluateDistanceFactors(4.0f, 1.0f, 1, 8.0f, 10.0f, 1.5f, &first, &second);
    EXPECT_NEAR(first, std::pow(q(3.0f, 4.0f, 2.0f), 0.25f), 1e-5f);
    EXPECT_NEAR(second, std::pow(q(6.0f, 4.0f, 2.0f), 0.25f), 1e-5f);
    first = second = 1.25f;
    curve.EvaluateDistanceFactors(20.0f, 1.0f, 1, 8.0f, 10.0f, 1.5f, &first, &second);
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_EQ(second, 1.25f);
}

} // namespace
} // namespace qhgl
