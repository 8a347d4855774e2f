// Layer ramp records: hand-computed layers, the curve ends and the record buffer.
#include "engine/gfx/shaders/layer_ramp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

S_LAYER_RAMP_PARAMS Params() {
    S_LAYER_RAMP_PARAMS p{};
    const f32 startA[4] = {0.1f, 0.2f, 0.3f, 0.4f}, startB[4] = {1, 0, 0, 0.9f};
    const f32 endA[4] = {0.5f, 0.6f, 0.7f, 0.8f}, endB[4] = {0, 1, 0, 0.1f};
    for (int k = 0; k < 4; ++k) {
        p.startColourA[k] = startA[k];
        p.startColourB[k] = startB[k];
        p.endColourA[k] = endA[k];
        p.endColourB[k] = endB[k];
    }
    p.offsetDirectionX = 0.6f;
    p.offsetDirectionY = 0.8f;
    p.offsetQuadratic = 2;
    p.offsetLinear = 1;
    p.layerCount = 4;
    p.length = 2;
    return p;
}

TEST(LayerRamp, MiddleLayerWithStraightCurves) {
    S_LAYER_RAMP_RECORD r{};
    BuildLayerRampRecord(&r, 1, Params()); // b = 0.5
    EXPECT_FLOAT_EQ(r.colourA[0], 0.3f);
    EXPECT_FLOAT_EQ(r.colourA[1], 0.4f);
    EXPECT_FLOAT_EQ(r.colourA[2], 0.5f);
    EXPECT_FLOAT_EQ(r.colourA[3], 0.6f); // 0.5 x 0.8 + 0.5 x 0.4
    EXPECT_FLOAT_EQ(r.colourB[0], 0.5f);
    EXPECT_FLOAT_EQ(r.colourB[1], 0.5f);
    EXPECT_FLOAT_EQ(r.colourB[2], 0.0f);
    EXPECT_FLOAT_EQ(r.colourB[3], 0.5f) << "the weight is the curve itself; start and end B.w unused";
    // g = -(2 x 0.25 + 1 x 0.5) x 2 = -2.
    EXPECT_FLOAT_EQ(r.offset[0], -1.2f);
    EXPECT_FLOAT_EQ(r.offset[1], -1.6f);
    EXPECT_FLOAT_EQ(r.height, 1.0f);
    EXPECT_FLOAT_EQ(r.fraction, 0.5f);
}

TEST(LayerRamp, BentCurves) {
    S_LAYER_RAMP_PARAMS p = Params();
    p.colourCurve = 0.5f;  // 0.5^exp(1.375) = 0.0644768
    p.weightCurve = -0.5f; // 0.5^exp(-1.375) = 0.8392429
    S_LAYER_RAMP_RECORD r{};
    BuildLayerRampRecord(&r, 1, p);
    EXPECT_NEAR(r.colourA[3], 0.0644768f * 0.8f + (1 - 0.0644768f) * 0.4f, 1e-5f);
    EXPECT_NEAR(r.colourB[3], 0.8392429f, 1e-5f);
    EXPECT_FLOAT_EQ(LayerRampCurve(0.25f, 0), 0.25f);
}

TEST(LayerRamp, FirstAndLastLayers) {
    S_LAYER_RAMP_PARAMS p = Params();
    p.colourCurve = 0.7f;
    p.weightCurve = -0.3f;
    S_LAYER_RAMP_RECORD last{};
    BuildLayerRampRecord(&last, 3, p); // b = 1
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(last.colourA[k], p.endColourA[k]);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(last.colourB[k], p.endColourB[k]);
    EXPECT_FLOAT_EQ(last.colourB[3], 1.0f);
    EXPECT_FLOAT_EQ(last.height, 2.0f);
    EXPECT_FLOAT_EQ(last.offset[0], -3.6f); // g = -(2 + 1) x 2 = -6
    EXPECT_FLOAT_EQ(last.offset[1], -4.8f);
    S_LAYER_RAMP_RECORD first{};
    BuildLayerRampRecord(&first, 0, p);
    EXPECT_FLOAT_EQ(first.fraction, 0.25f) << "b is 1/N, never 0";
    EXPECT_FLOAT_EQ(first.height, 0.5f);
}

class LayerRampBufferTest : public test::ShaderClassTest {};

TEST_F(LayerRampBufferTest, HoldsEveryLayersRecord) {
    const S_LAYER_RAMP_PARAMS p = Params();
    EXPECT_EQ(CreateLayerRampBuffer(nullptr, p), nullptr);
    S_LAYER_RAMP_PARAMS none = p;
    none.layerCount = 0;
    EXPECT_EQ(CreateLayerRampBuffer(m_device, none), nullptr);

    CVertexBuffer* buffer = CreateLayerRampBuffer(m_device, p);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->m_size, 4u * sizeof(S_LAYER_RAMP_RECORD));
    void* memory = nullptr;
    buffer->Lock(&memory, BUFFER_LOCK_READ);
    ASSERT_NE(memory, nullptr);
    const auto* records = static_cast<const S_LAYER_RAMP_RECORD*>(memory);
    for (s32 i = 0; i < 4; ++i) {
        S_LAYER_RAMP_RECORD expected{};
        BuildLayerRampRecord(&expected, i, p);
        EXPECT_EQ(std::memcmp(&records[i], &expected, sizeof expected), 0) << i;
    }
    buffer->Unlock();
    buffer->Release();
}

} // namespace
} // namespace qhgl
