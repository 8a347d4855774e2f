// The weather and water nodes' decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/weather_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(WeatherPlan, RainDropPaths) {
    EXPECT_EQ(ChooseRainDropPath(2, true, 0), E_RAIN_DROP_PATH::SIMULATE);
    EXPECT_EQ(ChooseRainDropPath(2 | (1u << 4), true, 0), E_RAIN_DROP_PATH::COMMIT);
    EXPECT_EQ(ChooseRainDropPath(1, false, 0), E_RAIN_DROP_PATH::DRAW);
    EXPECT_EQ(ChooseRainDropPath(0 | (1u << 5), true, 1), E_RAIN_DROP_PATH::DRAW);
    EXPECT_EQ(ChooseRainDropPath(0, true, 0), E_RAIN_DROP_PATH::NOTHING) << "settings without bit 0";
    EXPECT_TRUE(RainDropCameraReady(true, true, true, false));
    EXPECT_TRUE(RainDropCameraReady(true, false, false, true));
    EXPECT_FALSE(RainDropCameraReady(true, true, false, false));
    EXPECT_FALSE(RainDropCameraReady(false, true, true, true));
}

TEST(WeatherPlan, Fluid) {
    EXPECT_EQ(FluidStencilReference(1), 0x81u);
    EXPECT_EQ(FluidStencilReference(3), 0x84u);
    EXPECT_EQ(FluidStencilReference(0), 0x80u | (1u << 31)) << "group 0 names bit 31";
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < kFluidSmoothingPasses; ++i) {
        const S_FLUID_SMOOTHING_PASS pass = FluidSmoothingPass(i);
        EXPECT_EQ(pass.writeMask & pass.readMask, 0u) << "a pass never reads what it writes";
        written = pass.writeMask;
    }
    EXPECT_EQ(written, 1u) << "the last pass leaves the result in buffer 0 for the composite";
    EXPECT_EQ(FluidSmoothingPass(0).popFlags, 1u);
    EXPECT_EQ(FluidSmoothingPass(1).popFlags, 3u);
}

TEST(WeatherPlan, RippleRateAndGloss) {
    float r = 0.0f;
    float g = 0.0f;
    RippleRateAndGloss(0, 0.5f, 0.25f, 9.0f, {}, &r, &g);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.25f);
    RippleRateAndGloss(1, 0.5f, 0.25f, 0.75f, {}, &r, &g);
    EXPECT_FLOAT_EQ(r, 1.0f) << "no rain-drop object: rate 1";
    EXPECT_FLOAT_EQ(g, 0.75f);
    RippleRateAndGloss(1, 0.5f, 0.25f, 0.75f, {true, 0.0f, 1.0f, 0}, &r, &g);
    EXPECT_FLOAT_EQ(g, 0.0f) << "no rate: no glossiness";
    RippleRateAndGloss(1, 0.5f, 0.25f, 0.8f, {true, 0.5f, 1.0f, 2}, &r, &g);
    EXPECT_FLOAT_EQ(r, 0.5f * 0.125f);
    EXPECT_NEAR(g, 0.8f * std::pow(0.5f, 0.333f), 1e-6f);
    EXPECT_TRUE(RippleDraws(true, 0.0f, 0.1f));
    EXPECT_FALSE(RippleDraws(true, 0.0f, 0.0f));
    EXPECT_FALSE(RippleDraws(false, 1.0f, 1.0f));
}

TEST(WeatherPlan, RipplePingPongSpotAndRecords) {
    S_RIPPLE_PINGPONG p = RipplePingPong(0x10);
    EXPECT_TRUE(p.writesEditCopies);
    EXPECT_EQ(p.flagsAfter, 0x12u);
    p = RipplePingPong(p.flagsAfter);
    EXPECT_FALSE(p.writesEditCopies);
    EXPECT_EQ(p.flagsAfter, 0x10u);

    EXPECT_EQ(RippleSpotMask(1, true, true), E_RIPPLE_SPOT::FADE_IN);
    EXPECT_EQ(RippleSpotMask(3, false, true), E_RIPPLE_SPOT::NONE)
        << "fading in never falls back to fade-out";
    EXPECT_EQ(RippleSpotMask(2, true, true), E_RIPPLE_SPOT::FADE_OUT);
    EXPECT_EQ(RippleSpotMask(0, true, true), E_RIPPLE_SPOT::NONE);

    float cosines[4];
    RippleFadeCosines({0.0f, 60.0f, 90.0f, 180.0f}, cosines);
    EXPECT_FLOAT_EQ(cosines[0], 1.0f);
    EXPECT_NEAR(cosines[1], 0.5f, 1e-6f);
    EXPECT_NEAR(cosines[2], 0.0f, 1e-6f);
    EXPECT_NEAR(cosines[3], -1.0f, 1e-6f);

    S_RIPPLE_PB_INPUT in{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, false, 11, 12, 13, 14, 15};
    float values[kRipplePbValues];
    RipplePbRecord(in, values);
    EXPECT_FLOAT_EQ(values[4], 1.0f);
    EXPECT_FLOAT_EQ(values[9], 8.0f) << "r";
    EXPECT_FLOAT_EQ(values[12], 0.0f) << "no mask: zeros";
    EXPECT_FLOAT_EQ(values[17], 1000.0f);
    in.heightMask = true;
    RipplePbRecord(in, values);
    EXPECT_FLOAT_EQ(values[16], 15.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
