// The second material model's shading decisions against hand-worked cases.
#include "engine/gfx/rendergraph/nodes/second_model_shading_plan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace wexo::impl_qhgl {
namespace {

TEST(SecondModelShadingPlan, LightGroupsIgnoreBits29And30) {
    EXPECT_EQ(SecondModelLightGroups(false, 0x5, (1u << 29) | (1u << 30)), 0u);
    EXPECT_EQ(SecondModelLightGroups(false, 0x5, (1u << 29) | 0x3), 0x3u);
    EXPECT_EQ(SecondModelLightGroups(true, 0x5, 0x3), 0x5u) << "the ocean form takes the ocean mask";
}

TEST(SecondModelShadingPlan, ClassesAndTheirSwitches) {
    struct Case {
        std::uint32_t config;
        std::uint32_t switches;
        bool ocean;
        std::uint32_t shadingClass;
        bool allowed;
        bool layered;
    };
    const Case cases[] = {
        {0x0, 0, false, 0, true, false},
        {0x14 | 0x80, 1u << 27, false, 48, true, true},
        {0x14 | 0x80, 1u << 28, false, 48, false, true},
        {0x14 | 0x40, 1u << 28, false, 32, true, true},
        {0x14, 1u << 29, false, 16, true, true},
        {0x14, 0, false, 16, false, true},
        {0x200, 1u << 26, false, 64, true, false},
        {0x200, 0, false, 64, false, false},
        {0x204, 1u << 26, false, 64, true, false}, // bit 9 ahead of the plain refraction classes
        {0x4, 0, false, 96, true, false},
        {0x4, 0, true, 80, true, false},
        {0x10, 0, false, 0, true, false}, // bit 4 alone is no layered class
    };
    for (const Case& c : cases) {
        const S_SECOND_MODEL_CLASS shading = ClassifySecondModelShader(c.config, c.switches, c.ocean);
        EXPECT_EQ(shading.shadingClass, c.shadingClass) << std::hex << c.config;
        EXPECT_EQ(shading.allowed, c.allowed) << std::hex << c.config << " " << c.switches;
        EXPECT_EQ(shading.layered, c.layered) << std::hex << c.config;
    }
    EXPECT_TRUE(ClassifySecondModelShader(0x34, 0, false).refractionStencil);
    EXPECT_FALSE(ClassifySecondModelShader(0x224, 0, false).refractionStencil)
        << "bit 5 counts for layers only";
}

TEST(SecondModelShadingPlan, StencilReference) {
    const S_SECOND_MODEL_CLASS layeredRefraction = ClassifySecondModelShader(0x34, 0, false);
    const S_SECOND_MODEL_CLASS plain = ClassifySecondModelShader(0x4, 0, false);
    EXPECT_EQ(SecondModelStencilReference(2, layeredRefraction, true), 2u | 16u | 0x80u);
    EXPECT_EQ(SecondModelStencilReference(4, plain, true), 4u | 0xD0u);
    EXPECT_EQ(SecondModelStencilReference(8, plain, false), 8u | 96u);
}

TEST(SecondModelShadingPlan, TranslucentSpecularChoice) {
    EXPECT_EQ(TranslucentSpecularChoice(0, true, 1), 1u);
    EXPECT_EQ(TranslucentSpecularChoice(3, false, 0), 0u);
    EXPECT_EQ(TranslucentSpecularChoice(-1, false, 1), 1u);
    EXPECT_EQ(TranslucentSpecularChoice(-1, true, 0), 1u);
    EXPECT_EQ(TranslucentSpecularChoice(-1, true, 1), 0u);
}

TEST(SecondModelShadingPlan, SwitchesAndTheirClosing) {
    const S_SECOND_MODEL_CLASS plain = ClassifySecondModelShader(0x4, 0, false);
    S_SECOND_MODEL_SWITCH_INPUT in{};
    in.switchWord = (1u << 14) | (1u << 11) | (1u << 19) | (1u << 16) | (1u << 20);
    in.cameraMode = 2;
    in.hasVolumetricFog = true;
    in.fogStateSet = true;
    const S_SECOND_MODEL_SWITCHES s = SecondModelSwitches(plain, in);
    EXPECT_EQ(s.value[1], 0) << "class 96 wants camera mode 1";
    EXPECT_FALSE(s.cameraValues);
    EXPECT_EQ(s.value[2], 0);
    EXPECT_EQ(s.value[5], 0);
    EXPECT_EQ(s.value[17], 0);
    EXPECT_EQ(s.value[9], 0) << "bit 11 is set";
    EXPECT_EQ(s.value[11], 3);
    EXPECT_EQ(s.value[3], 1);
    EXPECT_EQ(s.value[4], 0);
    EXPECT_EQ(s.value[12], 1);
    EXPECT_EQ(s.value[13], 1);
    EXPECT_EQ(s.value[15], 1) << "no probe, and bit 20 does not count for class 96";
    EXPECT_EQ(s.value[16], 1);

    // The ocean form: switch 1 off, switch 2 from the ramp index, 5 and 17 untouched.
    in = S_SECOND_MODEL_SWITCH_INPUT{};
    in.ocean = true;
    in.cameraMode = 1;
    in.oceanRampIndex = 0;
    in.probeActive = true;
    in.switchWord = 1u << 20;
    in.overrideActive = true;
    const S_SECOND_MODEL_SWITCHES ocean = SecondModelSwitches(ClassifySecondModelShader(0x4, 0, true), in);
    EXPECT_EQ(ocean.value[1], 0);
    EXPECT_EQ(ocean.value[2], 1);
    EXPECT_FALSE(ocean.IsSet(5));
    EXPECT_FALSE(ocean.IsSet(13));
    EXPECT_FALSE(ocean.IsSet(16));
    EXPECT_EQ(ocean.value[12], 0);
    EXPECT_EQ(ocean.value[15], 2) << "probe and bit 20 for class 80";

    in.probeActive = true;
    in.switchWord = 0;
    EXPECT_EQ(SecondModelSwitches(plain, in).value[15], 0);
    in.ocean = false;
    in.cameraMode = 1;
    EXPECT_TRUE(SecondModelSwitches(plain, in).cameraValues);

    const S_SECOND_MODEL_SWITCHES closing = SecondModelClosingSwitches(s, true);
    for (std::uint32_t n : {1u, 2u, 3u, 4u, 5u, 9u, 10u, 12u, 13u, 15u, 16u, 17u}) {
        EXPECT_TRUE(closing.IsSet(n)) << n;
        EXPECT_EQ(closing.value[n], 0) << n;
    }
    EXPECT_EQ(closing.value[11], 3);
    EXPECT_FALSE(SecondModelClosingSwitches(ocean, false).IsSet(13));
    EXPECT_FALSE(SecondModelClosingSwitches(ocean, false).IsSet(16));
}

TEST(SecondModelShadingPlan, LightModeWord) {
    const S_SECOND_MODEL_CLASS plain = ClassifySecondModelShader(0x4, 0, false);
    const S_SECOND_MODEL_CLASS base = ClassifySecondModelShader(0x0, 0, false);
    const S_SECOND_MODEL_CLASS layered = ClassifySecondModelShader(0x34, ~0u, false);

    S_SECOND_MODEL_LIGHT_MODE m = SecondModelLightMode(0, plain, 3, 1);
    EXPECT_EQ(m.modeWord, 7u);
    EXPECT_TRUE(m.zeroValues);
    EXPECT_TRUE(m.changed);
    m = SecondModelLightMode(0, plain, 3, 0);
    EXPECT_FALSE(m.changed) << "no header flag";
    m = SecondModelLightMode(5, base, 2, 1);
    EXPECT_EQ(m.modeWord, 0u);
    EXPECT_TRUE(m.resetViewSlots);
    m = SecondModelLightMode(5, base, 1, 1);
    EXPECT_FALSE(m.changed) << "render modes outside 2-5 change nothing";
    m = SecondModelLightMode(5, layered, 0, 0);
    EXPECT_EQ(m.modeWord, 0u);
    EXPECT_FALSE(m.resetViewSlots);
}

TEST(SecondModelShadingPlan, Caustics) {
    EXPECT_EQ(CausticsTextureIndex(0.0f, 2.0f, 8), 0);
    EXPECT_EQ(CausticsTextureIndex(6.0f, 2.0f, 8), 0) << "multiples of the period select texture 0";
    EXPECT_EQ(CausticsTextureIndex(1.0f, 2.0f, 8), 4);
    EXPECT_EQ(CausticsTextureIndex(-1.0f, 2.0f, 8), -1) << "a negative phase lies outside the array";
    EXPECT_EQ(CausticsTextureIndex(1.0f, 0.0f, 8), -1);
    EXPECT_EQ(CausticsTextureIndex(1.0f, 2.0f, 0), -1);

    float range[4];
    CausticsRange(10.0f, 4.0f, 0.25f, 0.75f, range);
    EXPECT_FLOAT_EQ(range[0], 10.0f);
    EXPECT_FLOAT_EQ(range[1], 6.0f);
    EXPECT_FLOAT_EQ(range[2], 7.0f);
    EXPECT_FLOAT_EQ(range[3], 7.0f);
    EXPECT_TRUE(CausticsApply(1.0f, 1.0f, 0.25f, 0.75f));
    EXPECT_FALSE(CausticsApply(1.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_FALSE(CausticsApply(1.0f, 1.0f, 0.25f, 0.5f));

    float direction[4];
    CausticsDirection(90.0f, direction);
    EXPECT_NEAR(direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(direction[2], 1.0f, 1e-6f);

    float state[3][4];
    OceanRampState({1.0f, 2.0f, 3.0f, 4.0f}, {0.5f, 2.0f, 1.0f}, state);
    EXPECT_FLOAT_EQ(state[1][2], 2.0f);
    EXPECT_FLOAT_EQ(state[1][3], 1.0f);
    EXPECT_FLOAT_EQ(state[2][0], 3.0f);
    EXPECT_FLOAT_EQ(state[2][1], 8.0f);
    EXPECT_FLOAT_EQ(state[2][3], 1.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
