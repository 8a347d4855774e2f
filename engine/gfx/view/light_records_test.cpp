// Tests of the point and spot light packers on hand-made light states.
#include "engine/gfx/view/light_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace wexo::impl_qhgl {
namespace {

struct S_State {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(256, 0);
    void F(std::uint32_t offset, std::initializer_list<float> values) {
        for (float v : values) {
            std::memcpy(bytes.data() + offset, &v, 4);
            offset += 4;
        }
    }
    void I(std::uint32_t offset, std::int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }
};

TEST(LightRecords, PointLight) {
    using L = S_POINT_LIGHT_STATE_LAYOUT;
    S_State s;
    s.F(L::kPosition, {1, 2, 3});
    s.F(L::kColour, {0.5f, 1, 2});
    s.F(L::kRangeSquared, {16});
    s.F(L::kRotation, {0, 0, 0, 1});
    s.F(L::kFirstFlag, {1.5f});
    s.F(L::kSecondFlag, {7.9f});
    s.I(L::kShadowIndex, 3);
    s.F(L::kShadowValue, {1.0f});
    s.bytes[L::kShape] = 2;
    s.bytes[L::kIntensityOverride] = 0xFF; // -1: the caller's multiplier applies
    float position[4];
    float colour[12];
    std::uint8_t flags[3];
    float shadow[2] = {-5, -5};
    PackPointLight(s.bytes.data(), position, colour, flags, shadow, 2.0f);
    EXPECT_EQ(position[3], 4.0f);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[3], 1.0f);
    EXPECT_FLOAT_EQ(colour[4], 1.0f) << "shape 2, identity: A = (1, 0, 0)";
    EXPECT_FLOAT_EQ(colour[9], -1.0f) << "B = (0, -1, 0)";
    EXPECT_EQ(flags[0], 3);
    EXPECT_EQ(flags[1], 255);
    EXPECT_EQ(flags[2], 7);
    EXPECT_EQ(shadow[0], 3.0f);
    EXPECT_FLOAT_EQ(shadow[1], 0.999f);

    s.bytes[L::kIntensityOverride] = 0; // 0 or more: multiplier 1
    s.bytes[L::kShape] = 1;
    s.F(L::kAxis, {0, 0, 5});
    s.F(L::kFirstFlag, {-0.2f});
    PackPointLight(s.bytes.data(), position, colour, flags, nullptr, 2.0f);
    EXPECT_EQ(colour[0], 0.5f);
    EXPECT_EQ(colour[6], 5.0f);
    EXPECT_EQ(colour[9], 0.0f);
    EXPECT_EQ(flags[0], 2);
    EXPECT_EQ(flags[1], 0);
}

TEST(LightRecords, SpotLight) {
    using L = S_SPOT_LIGHT_STATE_LAYOUT;
    S_State s;
    s.F(L::kDirection, {0, 0, 1});
    s.F(L::kColour, {1, 1, 1});
    s.F(L::kRangeSquared, {100});
    s.F(L::kOuterAngle, {3.14159265f / 2.0f});
    s.F(L::kInnerAngle, {3.14159265f / 4.0f});
    s.bytes[L::kIntensityOverride] = 0x80;
    float sphere[4];
    float parameters[20];
    std::uint8_t flags[3];
    PackSpotLight(s.bytes.data(), sphere, parameters, flags, nullptr, 3.0f);
    EXPECT_NEAR(sphere[3], 7.0711f, 1e-4f);
    EXPECT_NEAR(sphere[2], 7.0711f, 1e-4f);
    EXPECT_EQ(parameters[3], 1.0f);
    EXPECT_EQ(parameters[6], 1.0f);
    EXPECT_EQ(parameters[8], 3.0f);
    EXPECT_EQ(parameters[16], 100.0f);
    const float co = std::cos(3.14159265f / 4.0f);
    const float ci = std::cos(3.14159265f / 8.0f);
    EXPECT_FLOAT_EQ(parameters[17], -co / (ci - co));
    EXPECT_FLOAT_EQ(parameters[18], -1.0f / (ci - co));
    EXPECT_EQ(flags[0], 1);
}

} // namespace
} // namespace wexo::impl_qhgl
