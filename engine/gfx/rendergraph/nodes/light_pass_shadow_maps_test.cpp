// The light pass's shadow-map decisions.
#include "engine/gfx/rendergraph/nodes/light_pass_shadow_maps.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/gfx/rendergraph/pass_helpers.h"

namespace wexo::impl_qhgl {
namespace {

TEST(LightPassShadowMaps, SizeClassesAndArrayIndexes) {
    const std::pair<std::int32_t, std::int32_t> cubic[] = {{0, -1},   {1, 0},    {255, 0},  {256, 1},
                                                           {511, 1},  {512, 2},  {1024, 3}, {2048, 4},
                                                           {4095, 4}, {4096, 5}, {9000, 5}, {-3, -1}};
    for (const auto& [size, expected] : cubic) {
        EXPECT_EQ(CubicShadowSizeClass(size), expected) << size;
    }
    const std::pair<std::int32_t, std::int32_t> planar[] = {{0, -1},   {1000, 0}, {1023, 0},
                                                            {1024, 1}, {2048, 2}, {4096, 3}};
    for (const auto& [size, expected] : planar) {
        EXPECT_EQ(PlanarShadowSizeClass(size), expected) << size;
    }
    EXPECT_EQ(ShadowArrayIndex(PlanarShadowSizeClass(1000), 1, 0, kPlanarShadowArrayLimit), 0);
    EXPECT_EQ(ShadowArrayIndex(PlanarShadowSizeClass(1024), 17, 0, kPlanarShadowArrayLimit), 17);
    EXPECT_EQ(ShadowArrayIndex(1, 17, 1, kPlanarShadowArrayLimit), -1) << "view slot 1 uses no array";
    EXPECT_EQ(ShadowArrayIndex(1, 0, 0, kPlanarShadowArrayLimit), -1) << "no slices";
    EXPECT_EQ(ShadowArrayIndex(-1, 16, 0, kPlanarShadowArrayLimit), -1);
    EXPECT_EQ(ShadowArrayIndex(3, 256, 0, kPlanarShadowArrayLimit), 63);
    EXPECT_EQ(ShadowArrayIndex(3, 257, 0, kPlanarShadowArrayLimit), -1) << "past the table";
    EXPECT_EQ(ShadowArrayIndex(5, 256, 0, kCubicShadowArrayLimit), 95);
}

TEST(LightPassShadowMaps, ResolvedTableNamesEveryResourceEntryOnce) {
    std::set<std::int32_t> resources;
    for (std::uint32_t entry = 0; entry < kLightPassShadowEntryCount; ++entry) {
        const std::int32_t resource = LightPassShadowResourceEntry(entry);
        ASSERT_GE(resource, 0) << entry;
        ASSERT_LT(resource, static_cast<std::int32_t>(kSizeClassResourceCount)) << entry;
        EXPECT_TRUE(resources.insert(resource).second) << "entry " << entry << " repeats " << resource;
    }
    EXPECT_EQ(LightPassShadowResourceEntry(4), 8);
    EXPECT_EQ(LightPassShadowResourceEntry(10), 4);
    EXPECT_EQ(LightPassShadowResourceEntry(84), 148);
    EXPECT_EQ(LightPassShadowResourceEntry(180), 84);
    EXPECT_EQ(LightPassShadowResourceEntry(340), -1);
}

TEST(LightPassShadowMaps, SlicesCastersAndCaches) {
    CShadowSliceCursor cursor(2);
    EXPECT_EQ(cursor.Take(), 0);
    EXPECT_EQ(cursor.Take(), 1);
    EXPECT_EQ(cursor.Take(), -1) << "a shortage";
    EXPECT_EQ(cursor.Taken(), 2u);
    EXPECT_EQ(CShadowSliceCursor(0).Take(), -1) << "no array";

    EXPECT_EQ(ShadowClearMask(true, false), 63u);
    EXPECT_EQ(ShadowClearMask(false, false), 1u);
    EXPECT_EQ(ShadowClearMask(true, true), 0u);
    EXPECT_EQ(PointCasterPassCode(0x08), 8u);
    EXPECT_EQ(PointCasterPassCode(0x30), 7u);
    EXPECT_EQ(SpotCasterPassCode(), 6u);
    EXPECT_TRUE(ShadowInArray(0x10));
    EXPECT_TRUE(ShadowStatic(0x20));

    constexpr S_CUBE_CACHE_RECORD record = CubeCacheRecord(35);
    EXPECT_EQ(record.blockId, 0x20B);
    EXPECT_EQ(record.index, 3u);
    float params[3];
    CubicCopyControlParams(3, 35, params);
    EXPECT_EQ(params[0], -1.0f);
    EXPECT_EQ(params[1], 3.0f);
    EXPECT_EQ(params[2], 35.0f);
    CubicCopyControlParams(4, 0, params);
    EXPECT_EQ(params[0], 1.0f);
    EXPECT_EQ(CubeArrayFace(2, 5), 17u);
    EXPECT_EQ(CacheCopyPopFlags(true), 3u);
}

} // namespace
} // namespace wexo::impl_qhgl
