// Tests of the pan laws against their closed-form values, power preservation, symmetry and NaN inputs.
#include "engine/sound/dsp/pan_laws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace qhgl {
namespace {

constexpr float kTolerance = 2e-6f;

std::vector<float> Gains(int count, const std::function<void(float*)>& law) {
    std::vector<float> out(count, -7.0f);
    law(out.data());
    return out;
}

float Power(const std::vector<float>& gains) {
    float sum = 0.0f;
    for (float g : gains) {
        sum += g * g;
    }
    return sum;
}

void ExpectGains(const std::vector<float>& actual, const std::vector<float>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " output " << i;
    }
}

TEST(SoundPanLaws, StereoCentreSpreadAndEdges) {
    ExpectGains(Gains(2, [](float* o) { PanStereo(o, 0.0f); }), {0.70710677f, 0.70710677f}, "centre");
    ExpectGains(Gains(2, [](float* o) { PanStereoSpread(o, 0.0f, 1.0f); }), {0.0f, 0.0f}, "full spread");
    for (float w : {0.0f, 0.3f, 1.0f, 4.0f}) {
        ExpectGains(Gains(2, [w](float* o) { PanStereoSpread(o, -1.0f, w); }), {1.0f, 0.0f}, "left edge");
        ExpectGains(Gains(2, [w](float* o) { PanStereoSpread(o, 1.0f, w); }), {0.0f, 1.0f}, "right edge");
        ExpectGains(Gains(4, [w](float* o) { PanQuadSpread(o, 1.0f, -1.0f, w); }), {0, 1, 0, 0}, "quad edge");
    }
    // The stereo angle is not clamped: beyond the right edge the right gain follows the sine further.
    const auto beyond = Gains(2, [](float* o) { PanStereo(o, 3.0f); });
    EXPECT_EQ(beyond[0], 0.0f);
    EXPECT_NEAR(beyond[1], std::sin(3.14159265f), 1e-6f);
}

TEST(SoundPanLaws, FiveOneCentreCrossfadeAndCorners) {
    ExpectGains(Gains(6, [](float* o) { Pan51(o, 0, 0, 0); }), {0.5f, 0.5f, 0, 0, 0.5f, 0.5f}, "middle");
    ExpectGains(Gains(6, [](float* o) { Pan51(o, 0, -1, 0.5f); }), {0.5f, 0.5f, 0.70710677f, 0, 0, 0},
                "t 0.5");
    ExpectGains(Gains(6, [](float* o) { Pan51(o, 0, -1, 1.0f); }), {0, 0, 1, 0, 0, 0}, "t 1");
    ExpectGains(Gains(6, [](float* o) { Pan51(o, 0, -1, 3.0f); }), {0, 0, 1, 0, 0, 0}, "t above 1");
    // With spread and no centre it is the spread four-speaker law on outputs 0, 1, 4, 5.
    const auto quad = Gains(4, [](float* o) { PanQuadSpread(o, 0.3f, -0.2f, 0.4f); });
    ExpectGains(Gains(6, [](float* o) { Pan51Spread(o, 0.3f, -0.2f, 0.0f, 0.4f); }),
                {quad[0], quad[1], 0, 0, quad[2], quad[3]}, "spread quad");
    const auto five = Gains(6, [](float* o) { Pan51(o, 0.2f, 0.1f, 0.6f); });
    ExpectGains(Gains(8, [](float* o) { Pan51In8(o, 0.2f, 0.1f, 0.6f); }),
                {five[0], five[1], five[2], 0, five[4], five[5], 0, 0}, "5.1 in 8");
    ExpectGains(Gains(8, [](float* o) { Pan51BackIn8(o, 0.2f, 0.1f, 0.6f); }),
                {five[0], five[1], five[2], 0, 0, 0, five[4], five[5]}, "5.1 back in 8");
}

TEST(SoundPanLaws, SevenOneSideSectors) {
    ExpectGains(Gains(8, [](float* o) { Pan71(o, 1.0f, -0.5f, 0); }), {0, 0.5f, 0, 0, 0, 0.8660254f, 0, 0},
                "right front sector");
    ExpectGains(Gains(8, [](float* o) { Pan71(o, 1.0f, 0.0f, 0); }), {0, 0, 0, 0, 0, 1, 0, 0}, "right");
    ExpectGains(Gains(8, [](float* o) { Pan71(o, -1.0f, 0.0f, 0); }), {0, 0, 0, 0, 1, 0, 0, 0}, "left");
    // On the diagonals the 7.1 law is the 5.1 law with its rears on outputs 6 and 7.
    for (float t : {0.0f, 0.4f, 1.0f}) {
        for (float v : {-0.7f, -0.25f, 0.25f, 0.9f}) {
            for (float sign : {-1.0f, 1.0f}) {
                const auto five = Gains(6, [&](float* o) { Pan51(o, v, sign * v, t); });
                ExpectGains(Gains(8, [&](float* o) { Pan71(o, v, sign * v, t); }),
                            {five[0], five[1], five[2], 0, 0, 0, five[4], five[5]}, "diagonal");
            }
        }
    }
}

TEST(SoundPanLaws, PlainLawsKeepPowerAndChangeSmoothlyAcrossDiagonals) {
    for (float t : {0.0f, 0.35f, 1.0f}) {
        for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
            for (float y = -1.0f; y <= 1.0f; y += 0.125f) {
                EXPECT_NEAR(Power(Gains(6, [&](float* o) { Pan51(o, x, y, t); })), 1.0f, 1e-5f)
                    << x << " " << y;
                EXPECT_NEAR(Power(Gains(8, [&](float* o) { Pan71(o, x, y, t); })), 1.0f, 1e-5f)
                    << x << " " << y;
                EXPECT_NEAR(Power(Gains(4, [&](float* o) { PanQuad(o, x, y); })), 1.0f, 1e-5f);
            }
        }
        // The side gain is the square root of the power left over, so it rises steeply (but without a jump)
        // from the diagonal: a step of 1e-6 moves it by about 1e-3.
        for (float d : {0.2f, 0.6f}) {
            const auto on = Gains(8, [&](float* o) { Pan71(o, d, d, t); });
            const auto inside = Gains(8, [&](float* o) { Pan71(o, d + 1e-6f, d, t); });
            for (int i = 0; i < 8; ++i) {
                EXPECT_NEAR(on[i], inside[i], 5e-3f) << "t " << t << " d " << d << " output " << i;
            }
        }
    }
}

TEST(SoundPanLaws, MirroringSwapsLeftAndRight) {
    const int swap8[8] = {1, 0, 2, 3, 5, 4, 7, 6};
    for (float x : {0.1f, 0.45f, 0.8f}) {
        for (float y : {-0.6f, 0.0f, 0.3f}) {
            for (float t : {0.0f, 0.5f, 1.0f}) {
                for (float w : {0.0f, 0.3f}) {
                    const auto a = Gains(8, [&](float* o) { Pan71Spread(o, x, y, t, w); });
                    const auto b = Gains(8, [&](float* o) { Pan71Spread(o, -x, y, t, w); });
                    const auto c = Gains(6, [&](float* o) { Pan51Spread(o, x, y, t, w); });
                    const auto d = Gains(6, [&](float* o) { Pan51Spread(o, -x, y, t, w); });
                    for (int i = 0; i < 8; ++i) {
                        EXPECT_NEAR(a[i], b[swap8[i]], 1e-5f) << x << " " << y << " " << t << " " << w;
                    }
                    for (int i = 0; i < 6; ++i) {
                        EXPECT_NEAR(c[i], d[i < 6 ? swap8[i] : i], 1e-5f);
                    }
                }
            }
            const auto s = Gains(2, [&](float* o) { PanStereo(o, x); });
            const auto m = Gains(2, [&](float* o) { PanStereo(o, -x); });
            EXPECT_NEAR(s[0], m[1], kTolerance);
        }
    }
}

TEST(SoundPanLaws, NaNSilencesEveryOutput) {
    const float nan = std::nanf("");
    const std::vector<std::function<std::vector<float>()>> laws = {
        [&] { return Gains(2, [&](float* o) { PanStereoSpread(o, 0.1f, nan); }); },
        [&] { return Gains(4, [&](float* o) { PanQuad(o, nan, 0); }); },
        [&] { return Gains(6, [&](float* o) { Pan51(o, 0, 0, nan); }); },
        [&] { return Gains(8, [&](float* o) { Pan71Spread(o, 0, nan, 0, 0.2f); }); },
        [&] { return Gains(8, [&](float* o) { Pan51In8Spread(o, 0, 0, 0, nan); }); },
        [&] { return Gains(8, [&](float* o) { Pan51BackIn8(o, nan, 0, 0); }); },
    };
    for (const auto& law : laws) {
        for (float g : law()) {
            EXPECT_EQ(g, 0.0f);
        }
    }
}

} // namespace
} // namespace qhgl
