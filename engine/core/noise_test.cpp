// Noise permutation tables and gradient noise.
#include "engine/core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace qhgl {
namespace {

TEST(NoiseTest, PermutationIsSeededShuffleOfAllBytes) {
    u8 table[256];
    InitNoisePermutation(table, 1);
    std::vector<int> sorted(table, table + 256);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
    // First step from seed 1: x = 69070, (x >> 16) & 255 = 1, so entries 0 and 1 swap first.
    u8 reference[256];
    for (int i = 0; i < 256; ++i) {
        reference[i] = static_cast<u8>(i);
    }
    u32 x = 1;
    for (int i = 0; i < 256; ++i) {
        x = x * 69069u + 1u;
        std::swap(reference[i], reference[(x >> 16) & 255]);
    }
    EXPECT_TRUE(std::equal(table, table + 256, reference));
    u8 other[256];
    InitNoisePermutation(other, 2);
    EXPECT_FALSE(std::equal(table, table + 256, other));
}

TEST(NoiseTest, GradientNoiseIsZeroOnTheLatticeAndSmoothAndBounded) {
    u8 table[256];
    InitNoisePermutation(table, 77);
    EXPECT_EQ(GradientNoise4(table, 3.0f, -2.0f, 7.0f, 0.0f), 0.0f);
    EXPECT_EQ(GradientNoise4(table, 256.0f, 1e20f, -1e20f, 5.0f), 0.0f);
    f32 minimum = 0.0f;
    f32 maximum = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const f32 t = static_cast<f32>(i) * 0.0137f;
        const f32 n = GradientNoise4(table, t, t * 0.7f + 0.3f, -t * 1.3f, t * 0.5f + 0.1f);
        ASSERT_TRUE(std::isfinite(n));
        EXPECT_LE(std::fabs(n), 3.0f);
        minimum = std::min(minimum, n);
        maximum = std::max(maximum, n);
        // Small steps give small changes: the fade curve keeps the field continuous.
        const f32 near = GradientNoise4(table, t + 1e-3f, t * 0.7f + 0.3f, -t * 1.3f, t * 0.5f + 0.1f);
        EXPECT_LT(std::fabs(near - n), 0.02f);
    }
    EXPECT_LT(minimum, -0.2f);
    EXPECT_GT(maximum, 0.2f);
    // Lattice coordinates wrap every 256 units.
    EXPECT_FLOAT_EQ(GradientNoise4(table, 0.5f, 0.6f, 0.2f, 0.9f),
                    GradientNoise4(table, 256.5f, 0.6f, 0.2f, 0.9f));
    EXPECT_EQ(GradientNoise4(table, NAN, 0.0f, 0.0f, 0.0f), 0.0f);
}

TEST(NoiseTest, FractalNoiseSumsOctaves) {
    u8 table[256];
    InitNoisePermutation(table, 5);
    const f32 x = 0.37f, y = 1.21f, z = -0.66f, w = 2.05f;
    EXPECT_EQ(FractalNoise4(table, x, y, z, w, 0, 0.5f), 0.0f);
    EXPECT_EQ(FractalNoise4(table, x, y, z, w, 1, 0.5f), GradientNoise4(table, x, y, z, w));
    const f32 expected = GradientNoise4(table, x, y, z, w) +
                         0.5f * GradientNoise4(table, 2 * x, 2 * y, 2 * z, 2 * w) +
                         0.25f * GradientNoise4(table, 4 * x, 4 * y, 4 * z, 4 * w);
    EXPECT_FLOAT_EQ(FractalNoise4(table, x, y, z, w, 3, 0.5f), expected);
}

} // namespace
} // namespace qhgl
