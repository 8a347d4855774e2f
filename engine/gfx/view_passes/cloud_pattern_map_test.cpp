// Cloud pattern map: where world points land in the map, the scissor under a box, and the cloud layer fit
// undone exactly.
#include "engine/gfx/view_passes/cloud_pattern_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

void Transform(const qhgl::S_MATRIX& m, float x, float y, float z, float out[4]) {
    const float* p = &m.r[0].x;
    for (int c = 0; c < 4; ++c) {
        out[c] = x * p[c] + y * p[4 + c] + z * p[8 + c] + p[12 + c];
    }
}

TEST(CloudPatternMap, WorldPointsLandAcrossTheMapAndTheLayerDepth) {
    const qhgl::S_MATRIX m = BuildPatternMapMatrix(1000.0f, 500.0f, 100.0f, 140.0f);
    float v[4];
    Transform(m, 250.0f, 140.0f, 125.0f, v);
    EXPECT_FLOAT_EQ(v[0], -0.5f); // 2x / SX - 1
    EXPECT_FLOAT_EQ(v[1], 0.5f);  // 1 - 2z / SZ
    EXPECT_FLOAT_EQ(v[2], 0.25f) << "top of the layer range";
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    Transform(m, 0.0f, 100.0f, 0.0f, v);
    EXPECT_FLOAT_EQ(v[2], 0.75f) << "bottom of the layer range";

    // A layer of zero thickness still has a finite depth scale.
    const qhgl::S_MATRIX flat = BuildPatternMapMatrix(10.0f, 10.0f, 5.0f, 5.0f);
    Transform(flat, 1.0f, 5.0f, 1.0f, v);
    EXPECT_TRUE(std::isfinite(v[2]));
    EXPECT_NEAR(v[2], 0.5f, 0.05f) << "mid-range, within the rounding of a range this thin";
}

TEST(CloudPatternMap, ScissorUnderTheBox) {
    const qhgl::S_MATRIX m = BuildPatternMapMatrix(1000.0f, 1000.0f, 0.0f, 10.0f);
    std::int32_t rect[4];
    const float lo[3] = {250.0f, 0.0f, 500.0f}, hi[3] = {500.0f, 10.0f, 750.0f};
    ComputePatternMapScissor(m, lo, hi, 256, 256, rect);
    EXPECT_EQ(rect[0], 64);
    EXPECT_EQ(rect[1], 128);
    EXPECT_EQ(rect[2], 64);
    EXPECT_EQ(rect[3], 64);
    const float farLo[3] = {2000.0f, 0.0f, 2000.0f}, farHi[3] = {3000.0f, 10.0f, 3000.0f};
    ComputePatternMapScissor(m, farLo, farHi, 256, 256, rect);
    EXPECT_EQ(rect[2], 0) << "outside the map: nothing to draw";
}

TEST(CloudPatternMap, FitAndRestoreLeaveTheLayerAsItWas) {
    S_CLOUD_LAYER_VALUES layers;
    layers.textureWidth = 512;
    layers.textureHeight = 256;
    layers.offsetX = 3.0f;
    layers.offsetZ = -2.0f;
    layers.scaleX = 2.0f;
    layers.scaleZ = 4.0f;
    const float first[2] = {1.5f, 0.5f}, second[2] = {3.0f, 2.0f};
    layers.base[0][0] = first[0];
    layers.base[0][1] = first[1];
    layers.base[1][0] = second[0];
    layers.base[1][1] = second[1];
    layers.scroll[0][0] = 0.1f;
    layers.scroll[0][1] = 0.2f;
    layers.scroll[1][0] = -0.3f;
    layers.scroll[1][1] = 0.4f;
    const S_CLOUD_LAYER_VALUES before = layers;
    const S_CLOUD_FIT fit = FitCloudLayers(layers, 600.0f, 800.0f, first, second);
    const float d = 2.0f * 1000.0f;
    EXPECT_FLOAT_EQ(layers.scaleX, 2.0f * d / (512.0f * 2.0f));
    EXPECT_FLOAT_EQ(layers.offsetX, (600.0f - d) * 0.5f);
    EXPECT_FLOAT_EQ(layers.base[0][0], first[0] * fit.sx);
    EXPECT_FLOAT_EQ(layers.scroll[0][0], 0.1f * fit.sx);
    RestoreCloudLayers(layers, fit, first, second);
    EXPECT_EQ(layers.offsetX, before.offsetX);
    EXPECT_EQ(layers.scaleZ, before.scaleZ);
    for (int l = 0; l < 2; ++l) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(layers.base[l][i], before.base[l][i]);
            EXPECT_NEAR(layers.scroll[l][i], before.scroll[l][i], 1e-6f);
        }
    }
}

} // namespace
} // namespace wexo::impl_qhgl
