// The volumetric fog scatter and signed-distance-field nodes' decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/fog_sdf_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wexo::impl_qhgl {
namespace {

TEST(FogSdfPlan, GateAndTables) {
    EXPECT_FLOAT_EQ(FogScatterScale(1, {0.5f, 2.0f}), 2.0f);
    EXPECT_FLOAT_EQ(FogScatterScale(0, {0.5f, 2.0f}), 0.5f);
    EXPECT_TRUE(FogScatterGate(true, 3, 1.0f, 0.1f, 100.0f));
    EXPECT_TRUE(FogScatterGate(true, 5, 1.0f, 0.1f, 100.0f));
    EXPECT_FALSE(FogScatterGate(true, 4, 1.0f, 0.1f, 100.0f));
    EXPECT_FALSE(FogScatterGate(true, 3, 0.0f, 0.1f, 100.0f));
    EXPECT_FALSE(FogScatterGate(true, 3, 1.0f, 100.0f, 100.0f));
    EXPECT_FALSE(FogScatterGate(false, 3, 1.0f, 0.1f, 100.0f));

    EXPECT_EQ(FogCubicTableEntry(0, false), 148);
    EXPECT_EQ(FogCubicTableEntry(95, true), 339);
    EXPECT_EQ(FogCubicTableEntry(96, true), -1);
    EXPECT_EQ(FogPlanarTableEntry(63, false), 83);
    EXPECT_EQ(FogPlanarTableEntry(0, true), 84);
    EXPECT_EQ(FogPlanarTableEntry(-1, true), -1);
}

TEST(FogSdfPlan, KeyLight) {
    S_FOG_KEY_LIGHT k = ChooseFogKeyLight(true, -1, true, false);
    EXPECT_EQ(k.source, E_FOG_KEY_LIGHT::NONE) << "an injection class of -1 gives no texture";
    k = ChooseFogKeyLight(true, 2, false, true);
    EXPECT_EQ(k.source, E_FOG_KEY_LIGHT::EXPONENTIAL);
    EXPECT_EQ(k.entry, 2);
    k = ChooseFogKeyLight(true, 2, false, false);
    EXPECT_EQ(k.source, E_FOG_KEY_LIGHT::KEY_LIGHT);
    k = ChooseFogKeyLight(false, 0, true, false);
    EXPECT_EQ(k.source, E_FOG_KEY_LIGHT::CUSTOM_COPY) << "the custom map is copied every frame";
    EXPECT_EQ(k.entry, 4);
    k = ChooseFogKeyLight(false, 0, true, true);
    EXPECT_EQ(k.source, E_FOG_KEY_LIGHT::EXPONENTIAL);
    EXPECT_EQ(k.entry, 4);
    EXPECT_EQ(ChooseFogKeyLight(false, 0, false, true).source, E_FOG_KEY_LIGHT::SETTINGS_DEFAULT);
}

TEST(FogSdfPlan, VolumeColourAndValues) {
    const S_FOG_VOLUME_SIZE size = FogVolumeSize(160, 16.0f / 9.0f, 64);
    EXPECT_EQ(size.x, 160u);
    EXPECT_EQ(size.y, 90u);
    EXPECT_EQ(size.z, 64u);
    EXPECT_FALSE(FogVolumeRemade(size, FogVolumeSize(160, 4.0f / 3.0f, 64)))
        << "a change of Y alone keeps it";
    EXPECT_TRUE(FogVolumeRemade(size, FogVolumeSize(160, 16.0f / 9.0f, 32)));
    EXPECT_EQ(FogVolumeSize(160, 0.0f, 64).y, 0u);

    float colour[4];
    FogScatterColour(0, nullptr, 2.0f, colour);
    EXPECT_FLOAT_EQ(colour[0], 2e-05f);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    const float sky[4] = {0.5f, 0.25f, 1.0f, 0.75f};
    FogScatterColour(1, sky, 2.0f, colour);
    EXPECT_FLOAT_EQ(colour[2], 2.0f);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);
    FogScatterColour(0, sky, 2.0f, colour);
    EXPECT_FLOAT_EQ(colour[0], 2e-05f) << "the sky's colour only in renderer mode 1";

    EXPECT_FLOAT_EQ(FogFarRatio(50.0f, 100.0f), 0.5f);
    EXPECT_FLOAT_EQ(FogFarRatio(500.0f, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ(FogFarRatio(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(FogTemporalFactor(1u << 4, 0.9f), 0.0f);
    EXPECT_FLOAT_EQ(FogTemporalFactor(0, 0.9f), 0.9f);
    EXPECT_EQ(FogKeyLightByte(2), 1u);
    EXPECT_EQ(FogKeyLightByte(1), 0u);
    EXPECT_EQ(FogWarmupFrames(-3), 0u);
    EXPECT_EQ(FogScaledSize(1920, 0.5f), 960u);
    EXPECT_EQ(FogScaledSize(1920, std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(FogSdfPlan, DustOffset) {
    S_FOG_DUST_INPUT in{};
    in.time = 2.0f;
    in.speed = 3.0f;
    in.windFade = 0.25f;
    in.windTime = 4.0f;
    in.wind[0] = 1.0f;
    in.quaternion[3] = 2.0f; // identity once normalised
    float offset[3];
    FogDustOffset(in, offset);
    EXPECT_FLOAT_EQ(offset[0], 1.0f) << "wind x 4 s x 0.25";
    EXPECT_FLOAT_EQ(offset[2], 0.75f * 6.0f) << "the first execute drifts over the whole time";
    in.scale = 2.0f;
    FogDustOffset(in, offset);
    EXPECT_FLOAT_EQ(offset[2], 2.25f);
    const float h = std::sqrt(0.5f);
    in.quaternion[0] = h; // 90 degrees about x: (0, 0, 1) goes to (0, -1, 0)
    in.quaternion[3] = h;
    in.scale = 0.0f;
    FogDustOffset(in, offset);
    EXPECT_NEAR(offset[1], -4.5f, 1e-5f);
    EXPECT_NEAR(offset[2], 0.0f, 1e-5f);
}

TEST(FogSdfPlan, DistanceFieldOcclusion) {
    EXPECT_EQ(ChooseSdfOcclusion(true, 2, 2, 0), E_SDF_OCCLUSION::RUN);
    EXPECT_EQ(ChooseSdfOcclusion(true, 1, 2, 0), E_SDF_OCCLUSION::FILL_ONCE);
    EXPECT_EQ(ChooseSdfOcclusion(false, 3, 0, 1u << 30), E_SDF_OCCLUSION::FILL_ONCE);
    EXPECT_EQ(ChooseSdfOcclusion(false, 3, 0, 3u << 30), E_SDF_OCCLUSION::NOTHING) << "filled once already";
}

} // namespace
} // namespace wexo::impl_qhgl
