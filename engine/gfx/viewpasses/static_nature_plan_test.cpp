// The static nature pass's decisions against hand-worked cases.
#include "engine/gfx/viewpasses/static_nature_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(StaticNaturePlan, BlockFieldsByPosition) {
    SStaticNatureViewParams block{};
    const std::uint32_t mask = 0x6;
    const float transparency = 0.5f;
    const std::int32_t relative = static_cast<std::int32_t>(0x80000002u);
    std::memcpy(block.bytes + 320, &mask, 4);
    std::memcpy(block.bytes + 396, &transparency, 4);
    std::memcpy(block.bytes + 1228, &relative, 4);
    block.bytes[1296] = 1;
    EXPECT_EQ(block.StatisticalOceanLightGroupMask(), 6u);
    EXPECT_FLOAT_EQ(block.StatisticalOceanTransparency(), 0.5f);
    EXPECT_EQ(block.HeightFogLayerMode(1), relative);
    EXPECT_TRUE(block.HeightFogLeavesStencilOff());
    EXPECT_EQ(block.Read<std::uint32_t>(SStaticNatureViewParams::kBytes - 2), 0u)
        << "a read past the block is 0";
    EXPECT_FALSE(IsNatureLightGroup(0));
    EXPECT_TRUE(IsNatureLightGroup(32));
    EXPECT_FALSE(IsNatureLightGroup(33));
}

TEST(StaticNaturePlan, OceanContextAndStencil) {
    EXPECT_TRUE(OceanAgreesWithGBuffer(1, false, 0));
    EXPECT_TRUE(OceanAgreesWithGBuffer(2, true, 1u << 21));
    EXPECT_FALSE(OceanAgreesWithGBuffer(1, true, 0));
    EXPECT_FALSE(OceanAgreesWithGBuffer(0, true, 1u << 21));
    EXPECT_TRUE(OceanAgreesWithGBuffer(0, true, 0));

    struct Case {
        bool lightBuffers;
        std::uint32_t type, path;
        std::int32_t mode;
        std::uint32_t sections, depthFormat;
        std::uint32_t offset, bits;
    };
    const Case cases[] = {
        {true, 1, 1, 2, 0, 0, 952, 0},          {false, 1, 0, 2, 0, 0, 968, 128},
        {false, 1, 1, 3, 0, 0, 1008, 80},       {false, 1, 1, 7, 0, 0, 984, 80},
        {false, 1, 2, 1, 0, 0, 936, 128},       {false, 2, 0, 0, 0, 0, 944, 128},
        {false, 0, 0, 0, 0x40, 0, 928, 0},      {false, 0, 0, 0, 0x200, 0, 1016, 0},
        {false, 0, 0, 0, 0, 0x80 | 19, 920, 0}, {false, 0, 0, 0, 0, 28, 912, 0},
    };
    for (const Case& c : cases) {
        const S_OCEAN_CONTEXT context =
            ChooseOceanContext(c.lightBuffers, c.type, c.path, c.mode, c.sections, c.depthFormat);
        EXPECT_EQ(context.offset, c.offset) << c.type << " " << c.path << " " << c.mode;
        EXPECT_EQ(context.referenceBits, c.bits) << c.type << " " << c.path;
    }
    EXPECT_EQ(OceanStencilReference(0x3, 128), ~0x3u);
    EXPECT_EQ(OceanStencilReference(0x80, 80), ~0x80u | 80u);
}

TEST(StaticNaturePlan, OceanMotion) {
    float offset[2] = {0.0f, 0.0f};
    StepOceanScroll(offset, 60.0f, {1.0f, -2.0f}, {0.75f, 0.0f});
    EXPECT_FLOAT_EQ(offset[0], 0.25f) << "1 wrapped by 0.75";
    EXPECT_FLOAT_EQ(offset[1], -2.0f) << "a repeat of 0 does not wrap";

    float k = 0.0f;
    float w = 0.0f;
    OceanWaveNumbers(2.0f, 3.0f, &k, &w);
    EXPECT_FLOAT_EQ(k, 3.1415927f);
    EXPECT_FLOAT_EQ(w, 3.0f * 3.1415927f);
    OceanWaveNumbers(0.0f, 1.0f, &k, &w);
    EXPECT_TRUE(std::isfinite(k)) << "a wave length of 0 reaches the ocean as 1e-6";
    EXPECT_FLOAT_EQ(OceanFloor(0.0f), 1e-6f);

    float countdown = 0.5f;
    EXPECT_FALSE(StepCrestEmitter(&countdown, 0.25f, 10.0f, 0.0f, 2.0f));
    EXPECT_FLOAT_EQ(countdown, 0.25f);
    countdown = 0.0f;
    EXPECT_FALSE(StepCrestEmitter(&countdown, 0.25f, -1.0f, 0.0f, 2.0f)) << "below the emitter";
    EXPECT_TRUE(StepCrestEmitter(&countdown, 0.25f, 0.0f, 0.0f, 2.0f));
    EXPECT_FLOAT_EQ(countdown, 0.5f);
    countdown = 0.0f;
    EXPECT_TRUE(StepCrestEmitter(&countdown, 0.25f, 0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(countdown, 0.05f);
}

TEST(StaticNaturePlan, SkyStarsAndFog) {
    EXPECT_TRUE(StarLayerOn(0.1f, 0.1f));
    EXPECT_FALSE(StarLayerOn(0.5f, 0.0f)) << "alpha without scale";
    EXPECT_EQ(SkyTargetWord(0x100001005040100ull, false, 0) >> 44, 4u * 256 + 1);
    EXPECT_EQ(SkyTargetWord(0x100001005040100ull, true, 0) >> 44, 0u);
    EXPECT_EQ(SkyTargetWord(0x100001005040100ull, true, 2) >> 44, 1u);
    EXPECT_EQ(SkyTargetWord(0x100001005040100ull, true, 9) >> 44, 4u * 256 + 1);
    EXPECT_EQ(SkyTargetWord(0x100001005040100ull, true, 1) & ((1ull << 44) - 1), 0x01005040100ull);

    EXPECT_FLOAT_EQ(HeightFogLayerHeight(static_cast<std::int32_t>(0x80000001u), 5.0f, 100.0f), 105.0f);
    EXPECT_FLOAT_EQ(HeightFogLayerHeight(1, 5.0f, 100.0f), 5.0f);
    EXPECT_TRUE(HeightFogFadeInUsed(1, 2.0f, 2.0f));
    EXPECT_FALSE(HeightFogFadeInUsed(1, 3.0f, 2.0f));
    EXPECT_FALSE(HeightFogFadeInUsed(0, 1.0f, 2.0f));
    EXPECT_EQ(ScreenSpaceFogLayerSetting(3, 1u << 9), 2);
    EXPECT_EQ(ScreenSpaceFogLayerSetting(static_cast<std::int32_t>(0x80000001u), 1u << 9), 0);
    EXPECT_EQ(ScreenSpaceFogLayerSetting(4, 1u << 9), -1);
    EXPECT_EQ(ScreenSpaceFogLayerSetting(1, 0), -1);
}

TEST(StaticNaturePlan, Clouds) {
    float alpha = 2.0f;
    float weights[3] = {0.9f, 0.3f, 1.5f};
    ClampCloudWeights(&alpha, weights);
    EXPECT_FLOAT_EQ(alpha, 1.0f);
    EXPECT_FLOAT_EQ(weights[2], 1.0f);
    EXPECT_FLOAT_EQ(weights[1], 0.3f);
    EXPECT_FLOAT_EQ(weights[0], 0.3f);
    EXPECT_FLOAT_EQ(CloudEmissionInterval(2.0f), 1.0f / 60.0f);
    EXPECT_EQ(CloudEmissionInterval(0.0f), 0.0f);
    float rect[4];
    CloudAtlasCell(3, 256, 128, rect);
    EXPECT_FLOAT_EQ(rect[0], 0.5f + 0.5f / 256.0f);
    EXPECT_FLOAT_EQ(rect[3], 1.0f - 0.5f / 128.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
