// Palette conversion and lookups.
#include "app/application/startup_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupTables, SrgbBytesBecomeLinearAndLookupsFallBackPastTheEnd) {
    const struct {
        uint8_t srgb;
        uint8_t linear;
    } cases[] = {{0, 0}, {8, 0}, {114, 43}, {255, 255}};
    for (const auto& entry : cases) {
        EXPECT_EQ(LinearFromSrgb(entry.srgb), entry.linear) << int(entry.srgb);
    }
    EXPECT_EQ(GetPaletteAColor(1).r, 255);
    EXPECT_EQ(GetPaletteAColor(2).r, 43); // sRGB 114
    const S_PALETTE_COLOR& fallback = GetPaletteAColor(kPaletteACount);
    EXPECT_EQ(&fallback, &GetPaletteFallbackColor());
    EXPECT_EQ(fallback.a, 255);
    EXPECT_EQ(fallback.r + fallback.g + fallback.b, 0);
    EXPECT_EQ(&GetPaletteBColor(kPaletteBCount), &GetPaletteFallbackColor());
    EXPECT_EQ(&GetPaletteCColor(kPaletteCCount), &GetPaletteFallbackColor());
    EXPECT_EQ(GetPaletteCColor(8).b, GetPaletteCColor(9).b);
    EXPECT_NE(GetPaletteCColor(9).b, GetPaletteCColor(10).b);
}

TEST(StartupTables, OnlyEntryTwelveOfPaletteBIsTransparent) {
    for (uint32_t i = 0; i < kPaletteBCount; ++i) {
        EXPECT_EQ(GetPaletteBColor(i).a, i == 12 ? 0 : 255) << i;
    }
}

} // namespace
