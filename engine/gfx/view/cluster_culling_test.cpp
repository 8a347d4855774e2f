// Tests of the cluster slice table, target and dispatch sizes.
#include "engine/gfx/view/cluster_culling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(ClusterCulling, SliceTables) {
    float table[kMaxClusterSlices + 1];
    ASSERT_EQ(BuildClusterSliceTable(10.0f, 500.0f, 50000.0f, 1, table), 1u);
    EXPECT_EQ(table[0], 10.0f);
    EXPECT_EQ(table[1], 50000.0f) << "one slice: entry 1 is the far depth";
    ASSERT_EQ(BuildClusterSliceTable(10.0f, 500.0f, 50000.0f, 2, table), 2u);
    EXPECT_EQ(table[1], 500.0f);
    EXPECT_EQ(table[2], 50000.0f);
    ASSERT_EQ(BuildClusterSliceTable(10.0f, 500.0f, 50000.0f, 40, table), 16u) << "clamped to 16";
    EXPECT_EQ(table[16], 50000.0f);
    // Logarithmic: every ratio between neighbours from entry 1 on is the same.
    const float ratio = table[2] / table[1];
    for (int k = 2; k < 16; ++k) {
        EXPECT_NEAR(table[k + 1] / table[k], ratio, ratio * 1e-4f) << k;
    }
    EXPECT_NEAR(std::pow(ratio, 15.0f), 100.0f, 0.05f);
    float n = 0.0f;
    float f = 0.0f;
    GetClusterDepthRange(&n, &f);
    EXPECT_EQ(n, 500.0f);
    EXPECT_EQ(f, 50000.0f);
}

TEST(ClusterCulling, TargetAndDispatchSizes) {
    std::uint32_t size[2];
    const float viewport[2] = {0.5f, 0.5f};
    ComputeCullingTargetSize(1920, 1080, 0.75f, viewport, size);
    EXPECT_EQ(size[0], 720u);
    EXPECT_EQ(size[1], 405u);
    ComputeCullingTargetSize(1920, 1080, 1.0f, nullptr, size);
    std::uint32_t groups[3];
    ASSERT_TRUE(GetClusterDispatchSize(1, false, size[0], size[1], 64, 16, groups));
    EXPECT_EQ(groups[0], 30u);
    EXPECT_EQ(groups[1], 17u);
    EXPECT_EQ(groups[2], 16u);
    ASSERT_TRUE(GetClusterDispatchSize(2, true, size[0], size[1], 64, 16, groups));
    EXPECT_EQ(groups[0], 1u);
    EXPECT_EQ(groups[1], 9u);
    EXPECT_FALSE(GetClusterDispatchSize(2, false, size[0], size[1], 64, 16, groups))
        << "the light shader has no pass 2";
    ASSERT_TRUE(GetClusterDispatchSize(0, true, size[0], size[1], 64, 16, groups));
    EXPECT_EQ(groups[2], 1u);
}

} // namespace
} // namespace wexo::impl_qhgl
