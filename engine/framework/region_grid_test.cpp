// Region grid lookups and cyclic key intervals.
#include "engine/framework/region_grid.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexo {
namespace {

TEST(RegionGrid, CellsAreClampedToTheGrid) {
    const std::uint8_t cells[] = {0, 1, 2, 10, 11, 12}; // 3 columns, 2 rows
    CRegionGrid grid;
    grid.m_originX = 100.0f;
    grid.m_originZ = -50.0f;
    grid.m_cellWidth = 10;
    grid.m_cellDepth = 20;
    grid.m_columns = 3;
    grid.m_rows = 2;
    grid.m_cells = cells;
    struct S_CASE {
        float x;
        float z;
        std::uint8_t region;
    };
    const S_CASE cases[] = {
        {100.0f, -50.0f, 0}, {119.9f, -50.0f, 1}, {125.0f, -30.0f, 12}, {0.0f, -1000.0f, 0},
        {1e30f, 1e30f, 12},  {109.9f, -30.1f, 0}, {-1e30f, -25.0f, 10},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(CRegionGrid::GetRegionAt(&grid, c.x, c.z), c.region) << c.x << "," << c.z;
    }
    // Not a number lies under no cell; infinities clamp like any far-off point.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CRegionGrid::GetRegionAt(&grid, nan, -50.0f), CRegionGrid::kOutside);
    EXPECT_EQ(CRegionGrid::GetRegionAt(&grid, 100.0f, nan), CRegionGrid::kOutside);
    EXPECT_EQ(CRegionGrid::GetRegionAt(&grid, inf, -inf), 2);
    grid.m_originX = nan;
    EXPECT_EQ(CRegionGrid::GetRegionAt(&grid, 100.0f, -50.0f), CRegionGrid::kOutside);
    EXPECT_EQ(FindMapRegion(nullptr, 0, 0), CRegionGrid::kOutside);
    CRegionGrid empty;
    EXPECT_EQ(FindMapRegion(&empty, 0, 0), CRegionGrid::kOutside);
}

TEST(RegionGrid, CyclicKeyIntervals) {
    const float keys[] = {99.0f, 2.0f, 6.0f, 10.0f};
    CRegionGrid grid;
    grid.m_keys = keys;
    float f = -1.0f;
    EXPECT_EQ(FindKeyInterval(&grid, 4.0f, 0.0f, 12.0f, 1, 3, &f), 1);
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(FindKeyInterval(&grid, 1.0f, 0.0f, 12.0f, 1, 3, &f), 0) << "before the first key";
    EXPECT_FLOAT_EQ(f, 0.75f) << "from 10 - 12 = -2 to 2";
    EXPECT_EQ(FindKeyInterval(&grid, 11.0f, 0.0f, 12.0f, 1, 3, &f), 0) << "past the last key";
    EXPECT_FLOAT_EQ(f, 0.25f) << "from 10 to 2 + 12 = 14";
    const float same[] = {5.0f};
    grid.m_keys = same;
    EXPECT_EQ(FindKeyInterval(&grid, 5.0f, 0.0f, 0.0f, 0, 1, &f), 0);
    EXPECT_FLOAT_EQ(f, 1.0f) << "equal ends";
    EXPECT_EQ(FindKeyInterval(&grid, 1.0f, 0.0f, 1.0f, 0, 0, &f), -1);
}

} // namespace
} // namespace wexo
