// The "LightPass" node's decisions per light against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/light_pass_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(LightPassPlan, FlagWord) {
    const std::uint8_t sub[8] = {0, 5, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(PackLightPassFlags(0x103, 1, sub, 1, 0, 0x85),
              0x03u | (1u << 8) | (1u << 10) | (1u << 16) | (1u << 17) | (5u << 24));
}

TEST(LightPassPlan, PassesOfALight) {
    const std::uint32_t stencil[8] = {11, 12, 13, 1, 1, 1, 1, 1};
    S_LIGHT_PASS_INPUT in{};
    in.kind = 1;
    in.stencilMasks = stencil;
    in.colours[1][0] = 1.0f; // sub-light 1 lit, 2 black, 3 lit
    in.colours[3][2] = 0.5f;
    std::vector<S_LIGHT_PASS> passes = PlanLightPasses(in);
    EXPECT_EQ(passes, (std::vector<S_LIGHT_PASS>{{0, false, 0, -1}, {1, true, 11, -1}, {3, true, 13, -1}}))
        << "the main pass whatever its colour; black sub-lights skipped";

    in.flags = (1u << 8) | (1u << 11);
    EXPECT_EQ(PlanLightPasses(in), (std::vector<S_LIGHT_PASS>{{1, true, 11, -1}}))
        << "main and sub-light 3 off";
    in.flags = 1u << 17;
    EXPECT_TRUE(PlanLightPasses(in).empty()) << "array shadows only: no parallel light";

    in.flags = 0;
    in.kind = 2;
    EXPECT_TRUE(PlanLightPasses(in).empty()) << "a black point light is not drawn";
    in.colours[0][1] = 1.0f;
    EXPECT_EQ(PlanLightPasses(in), (std::vector<S_LIGHT_PASS>{{0, false, 0, -1}}));

    // A view-setting group with view groups 1 and 4: each parallel pass twice, stencil 1 and 4.
    const std::uint32_t masks[] = {0x3, 0x4, 0x1};
    in = S_LIGHT_PASS_INPUT{};
    in.kind = 1;
    in.stencilMasks = stencil;
    in.settingsGroup = true;
    in.viewGroupMask = 0x5 | (1u << 29);
    in.lightMasks = masks;
    in.lightCount = 3;
    passes = PlanLightPasses(in);
    EXPECT_EQ(passes, (std::vector<S_LIGHT_PASS>{{0, true, 1, 2}, {0, true, 4, 1}}));
}

TEST(LightPassPlan, StateAndVolumes) {
    EXPECT_EQ(LightTargetStateWord(1), (0x1000000000001ull | 0x10010100ull) << 8);
    EXPECT_EQ(LightTargetStateWord(2), ((3ull * 0x1000000000001ull) | 0x10010100ull) << 8);
    EXPECT_EQ(LightDepthFunction(true), 6u);
    EXPECT_EQ(LightDepthFunction(false), 3u);
    EXPECT_FLOAT_EQ(LightBlendValue(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(LightBlendValue(-1.0f), 0.0f);

    float m[4][4];
    PointLightVolume({1, 2, 3}, 25.0f, m);
    EXPECT_FLOAT_EQ(m[0][0], 20.0f);
    EXPECT_FLOAT_EQ(m[2][2], 20.0f);
    EXPECT_FLOAT_EQ(m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(m[3][3], 1.0f);

    // A spot light shining down -y from (0, 10, 0) with reach 20 and a 90-degree cone.
    SpotLightVolume({0, 10, 0}, {0, -1, 0}, 25.0f, 1.5707964f, m);
    EXPECT_NEAR(m[2][1], 20.0f, 1e-5f) << "z along the reversed direction, scaled by L";
    EXPECT_NEAR(m[3][1], 0.0f, 1e-5f) << "origin at L / 2 along the direction";
    const float r = 20.0f * std::tan(0.7853982f);
    EXPECT_NEAR(std::hypot(m[0][0], m[0][1], m[0][2]), r, 1e-4f)
        << "a light straight down keeps a cone of full width";
    EXPECT_NEAR(std::hypot(m[1][0], m[1][1], m[1][2]), r, 1e-4f);
    SpotLightVolume({0, 0, 0}, {0, 0, 1}, 25.0f, 1.5707964f, m);
    EXPECT_NEAR(std::hypot(m[0][0], m[0][1], m[0][2]), r, 1e-4f);
    EXPECT_NEAR(std::hypot(m[1][0], m[1][1], m[1][2]), r, 1e-4f);
    EXPECT_NEAR(m[2][2], -20.0f, 1e-5f);
}

} // namespace
} // namespace wexo::impl_qhgl
