// Tests of the channel matrices against the speaker tables and of the parameter steps.
#include "engine/sound/dsp/channel_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qhgl {
namespace {

constexpr float h = 0.70710677f;

std::vector<float> Matrix(void (*build)(float*, std::int32_t, std::int32_t, float), int speakers,
                          int channels, float gain = 1.0f) {
    std::vector<float> m(static_cast<size_t>(std::max(1, speakers * channels)) + 1, -9.0f);
    build(m.data(), speakers, channels, gain);
    return m;
}

void ExpectRow(const std::vector<float>& m, int speakers, int row, const std::vector<float>& gains) {
    for (int sp = 0; sp < speakers; ++sp) {
        EXPECT_FLOAT_EQ(m[row * speakers + sp], gains[sp]) << "row " << row << " speaker " << sp;
    }
}

TEST(SoundChannelMatrix, FullRulesOnTheSpeakerTables) {
    auto mono = Matrix(BuildChannelMatrix, 6, 1, 0.5f);
    ExpectRow(mono, 6, 0, {0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f});

    auto stereoOnOne = Matrix(BuildChannelMatrix, 1, 2);
    ExpectRow(stereoOnOne, 1, 0, {h});
    ExpectRow(stereoOnOne, 1, 1, {h});

    // Centre-first 7 speakers: C FL FR BL BR SL SR.
    auto quad = Matrix(BuildCentreFirstChannelMatrix, 7, 4);
    ExpectRow(quad, 7, 0, {h, 1, 0, 0, 0, 0, 0});
    ExpectRow(quad, 7, 1, {h, 0, 1, 0, 0, 0, 0});
    ExpectRow(quad, 7, 2, {0, 0, 0, 1, 0, 1, 0});
    ExpectRow(quad, 7, 3, {0, 0, 0, 0, 1, 0, 1});

    // 7.1 onto the interleaved 7-speaker row (FL FR C LFE BL BR centre surround).
    auto eight = Matrix(BuildChannelMatrix, 7, 8);
    ExpectRow(eight, 7, 3, {0, 0, 0, 1, 0, 0, 0});
    ExpectRow(eight, 7, 6, {0, 0, 0, 0, 0, 0, h});
    ExpectRow(eight, 7, 7, {0, 0, 0, 0, 0, 0, h});
    auto seven = Matrix(BuildChannelMatrix, 8, 7);
    ExpectRow(seven, 8, 6, {0, 0, 0, 0, 0, 0, 1, 1});

    auto nine = Matrix(BuildChannelMatrix, 2, 9);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(nine[i], 0.0f);
    }
    EXPECT_EQ(nine[18], -9.0f);
    auto none = Matrix(BuildChannelMatrix, 0, 2);
    EXPECT_EQ(none[0], -9.0f);
}

TEST(SoundChannelMatrix, UnityFrontBalancedAndIdentity) {
    std::vector<float> m(64, -9.0f);
    BuildUnityChannelMatrix(m.data(), 6, 8);
    ExpectRow(m, 6, 0, {1, 0, 0, 0, 0, 0});
    ExpectRow(m, 6, 4, {0, 0, 0, 0, 1, 0});
    ExpectRow(m, 6, 6, {0, 0, 0, 0, 0, 0});
    ExpectRow(m, 6, 7, {0, 0, 0, 0, 0, 0});

    BuildFrontChannelMatrix(m.data(), 6, 6, 0.5f);
    ExpectRow(m, 6, 0, {0, 0, 0, 0, 0, 0});
    ExpectRow(m, 6, 2, {0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f});
    ExpectRow(m, 6, 5, {0, 0, 0, 0, 0, 0});
    BuildFrontChannelMatrix(m.data(), 2, 4, 1.0f);
    ExpectRow(m, 2, 0, {1, 0});
    ExpectRow(m, 2, 3, {0, 0});

    BuildBalancedFrontChannelMatrix(m.data(), 1, 1, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    BuildBalancedFrontChannelMatrix(m.data(), 5, 3, 0.5f, 0.25f);
    // Every speaker with the left bit, the back-left one included, takes the left gain.
    ExpectRow(m, 5, 0, {0.5f, 0, 0.5f * h, 0.5f, 0});
    ExpectRow(m, 5, 1, {0, 0.25f, 0.25f * h, 0, 0.25f});
    ExpectRow(m, 5, 2, {0, 0, 0, 0, 0});

    BuildIdentityMatrix(m.data(), 3, 2);
    ExpectRow(m, 3, 0, {1, 0, 0});
    ExpectRow(m, 3, 1, {0, 1, 0});
}

TEST(SoundParameterSteps, LogDomainAndMillibelsNeverPassTheTarget) {
    EXPECT_FLOAT_EQ(StepLogDomain(100.0f, 1000.0f, 1.0f, 20.0f), 1000.0f);
    EXPECT_FLOAT_EQ(StepLogDomain(100.0f, 1000.0f, 0.0f, 20.0f), 100.0f);
    EXPECT_NEAR(StepLogDomain(100.0f, 1000.0f, 0.5f, 20.0f), std::sqrt(1000.0f * 100.0f), 0.05f);
    EXPECT_FLOAT_EQ(StepLogDomain(5.0f, 1.0f, 1.0f, 20.0f), 20.0f); // both raised to the floor
    EXPECT_FLOAT_EQ(StepLogDomain(1000.0f, 100.0f, 1.5f, 20.0f), 100.0f);
    EXPECT_FLOAT_EQ(StepLogDomain(100.0f, 1000.0f, 2.0f, 20.0f), 1000.0f);

    EXPECT_NEAR(StepMillibels(-1000.0f, 0.0f, 0.5f),
                2000.0f * std::log10(0.5f * (1.0f + std::pow(10.0f, -0.5f))), 0.05f);
    EXPECT_NEAR(StepMillibels(-1000.0f, 0.0f, 0.5f), -363.0f, 1.0f);
    EXPECT_FLOAT_EQ(StepMillibels(-1000.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(StepMillibels(0.0f, -600.0f, 1.0f), -600.0f);
    EXPECT_FLOAT_EQ(StepMillibels(0.0f, -600.0f, 0.0f), 0.0f);
    const float falling = StepMillibels(0.0f, -600.0f, 0.5f);
    EXPECT_LT(falling, 0.0f);
    EXPECT_GT(falling, -600.0f);
}

} // namespace
} // namespace qhgl
