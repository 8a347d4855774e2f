// The static terrain lighting step's light walk and light-map values.
#include "engine/gfx/viewpasses/static_terrain_lighting.h"

#include <gtest/gtest.h>

namespace wexo::impl_qhgl {
namespace {

TEST(StaticTerrainLighting, LightMapValuesFromARecordAndBack) {
    S_LIGHT_MAP_VALUES values{};
    values.further[1] = 9.0f;
    ResetLightMapValues(&values);
    EXPECT_EQ(values.colours[0][0], 0.0f);
    EXPECT_EQ(values.colours[1][0], 1.0f) << "colour 2 rests white";
    EXPECT_EQ(values.colours[7][3], 1.0f);
    EXPECT_EQ(values.nearDistance, 32000.0f);
    EXPECT_EQ(values.further[0], 1.0f);
    EXPECT_EQ(values.further[1], 9.0f) << "the second further value is not reset";

    S_LIGHT_MAP_BLOCK block{};
    block.colours[2][1] = 0.25f;
    block.nearDistance = 10.0f;
    block.farDistance = 500.0f;
    block.transparency = -0.5f;
    block.further[1] = 3.0f;
    ApplyLightMapBlock(&values, block, false, true);
    EXPECT_EQ(values.colours[2][1], 0.25f);
    EXPECT_EQ(values.colours[2][3], 1.0f);
    EXPECT_EQ(values.density, 1.0f) << "transparency -0.5";
    EXPECT_EQ(values.further[1], 3.0f);
    EXPECT_FALSE(values.allowed);
    EXPECT_TRUE(values.drawPath1);
    block.transparency = 2.0f;
    ApplyLightMapBlock(&values, block, true, false);
    EXPECT_EQ(values.density, 0.0f) << "transparency 2";
    block.transparency = 0.25f;
    block.flags = 0x2;
    ApplyLightMapBlock(&values, block, true, false);
    EXPECT_EQ(values.density, 0.0f) << "flag bit 1 leaves the values alone";
    EXPECT_TRUE(values.allowed) << "the switches are set either way";
}

TEST(StaticTerrainLighting, LightWalkStopsAtTheFirstOtherKind) {
    const S_TERRAIN_LIGHT_ENTRY lights[] = {{1, true}, {2, false}, {1, true}, {3, true}, {1, true}};
    EXPECT_EQ(CountTerrainLightWalk(lights, 5), 3u)
        << "a recordless entry is skipped, the spot light ends it";
    const S_TERRAIN_LIGHT_ENTRY pointFirst[] = {{2, true}, {1, true}};
    EXPECT_EQ(CountTerrainLightWalk(pointFirst, 2), 0u) << "a list starting with a point light draws nothing";
    EXPECT_EQ(TerrainColourWritesWord(3), 0x0700000000000000ull);
    EXPECT_EQ(TerrainColourWritesWord(8), 0xFF00000000000000ull);
}

} // namespace
} // namespace wexo::impl_qhgl
