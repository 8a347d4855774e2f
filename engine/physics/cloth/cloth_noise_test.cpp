// Gradient noise: zero on the lattice, bounded, continuous, and repeating every 256 units.
#include "engine/physics/cloth/cloth_noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qhgl {
namespace {

TEST(ClothNoiseTest, LatticeBoundsContinuityAndPeriod) {
    EXPECT_FLOAT_EQ(ClothGradientNoise(3.0f, -7.0f, 12.0f), 0.0f);
    float lowest = 0.0f;
    float highest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float x = 0.37f * static_cast<float>(i);
        const float y = 0.11f * static_cast<float>(i) - 40.0f;
        const float z = 0.23f * static_cast<float>(i);
        const float n = ClothGradientNoise(x, y, z);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        EXPECT_LE(std::fabs(n), 1.1f);
        EXPECT_NEAR(ClothGradientNoise(x + 256.0f, y, z - 256.0f), n, 1e-3f);
        EXPECT_NEAR(ClothGradientNoise(x + 0.001f, y, z), n, 0.02f);
    }
    // It is not flat.
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
    EXPECT_EQ(ClothGradientNoise(NAN, 0.0f, 0.0f), 0.0f);
}

} // namespace
} // namespace qhgl
