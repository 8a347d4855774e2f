// Palettes, index lists, the HP state classification and digit counts.
#include "game/screens/screen_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ScreenValues, PalettesHoldLinearColoursAndFallBackToBlack) {
    const SScreenColor grey = GetBasicColor(0);
    EXPECT_EQ(grey.r, 0); // 255 x (8 / 255)^2.2 truncates to 0
    EXPECT_EQ(GetBasicColor(1).g, 255);
    const SScreenColor blue = GetPaletteColor(2);
    EXPECT_EQ(blue.r, 43); // 255 x (114 / 255)^2.2 = 43.4
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.a, 255);
    EXPECT_EQ(GetPaletteColor(3).g, 13); // 255 x (66 / 255)^2.2 = 13.0
    EXPECT_EQ(GetPaletteColor(12).a, 0);
    const SScreenColor outside = GetPaletteColor(143);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(outside.a, 255);
    EXPECT_EQ(GetBasicColor(27).a, 255);
    EXPECT_EQ(GetBasicColor(-1).r, 0);
}

TEST(ScreenValues, IndexListsAndConditionOrder) {
    EXPECT_EQ(GetPartyRowColorIndex(0), 119);
    EXPECT_EQ(GetPartyRowColorIndex(9), 128);
    EXPECT_EQ(GetPartyRowColorIndex(10), -1);
    EXPECT_EQ(GetGroupColorIndex(2), 137);
    EXPECT_EQ(GetGroupColorIndex(3), 141);
    EXPECT_EQ(GetGroupShadeColorIndex(1, 2), 136);
    EXPECT_EQ(GetGroupShadeColorIndex(1, 4), 141);
    EXPECT_EQ(GetConditionIconId(0), 73);
    EXPECT_EQ(GetConditionIconId(11), 12);
    EXPECT_EQ(GetConditionIconId(12), -1);
    EXPECT_TRUE(IsTwoWayInputCode(15));
    EXPECT_FALSE(IsTwoWayInputCode(16));
    EXPECT_TRUE(IsFourWayInputCode(17));
}

TEST(ScreenValues, HpStates) {
    const SHpWarningParams params{50.0f, 20.0f, 100.0f, 10.0f};
    const struct {
        float ratio;
        int32_t hp;
        int32_t state;
    } cases[] = {{0.0f, 500, 16}, {0.2f, 500, 16}, {0.9f, 10, 16},
                 {0.5f, 500, 15}, {0.9f, 100, 15}, {0.9f, 101, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyHpRatio(c.ratio, c.hp, params), c.state) << c.ratio << " " << c.hp;
    }
    // Ratios above 100 percent clamp to the whole bar.
    EXPECT_EQ(ClassifyHpRatio(0.99f, 500, SHpWarningParams{150.0f, 0.0f, 0.0f, 0.0f}), 15);
}

TEST(ScreenValues, DecimalDigits) {
    EXPECT_EQ(CountDecimalDigits(0), 1);
    EXPECT_EQ(CountDecimalDigits(9), 1);
    EXPECT_EQ(CountDecimalDigits(10), 2);
    EXPECT_EQ(CountDecimalDigits(-12345), 5);
    EXPECT_EQ(CountDecimalDigits(std::numeric_limits<int64_t>::min()), 19);
}

} // namespace
