// Fuzz target: region grids: the region under a point and the cyclic key intervals. The input gives the
// grid's placement and size, a query, then the cells and the keys.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/framework/region_grid.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qhgl::test::CFuzzInput input(data, size);
    wexo::CRegionGrid grid;
    grid.m_originX = input.Take<float>();
    grid.m_originZ = input.Take<float>();
    grid.m_cellWidth = input.Take<std::int32_t>();
    grid.m_cellDepth = input.Take<std::int32_t>();
    grid.m_columns = input.Take<std::uint8_t>();
    grid.m_rows = input.Take<std::uint8_t>();
    const float x = input.Take<float>();
    const float z = input.Take<float>();
    const float value = input.Take<float>();
    const float periodStart = input.Take<float>();
    const float periodEnd = input.Take<float>();
    const std::uint32_t first = input.Take<std::uint8_t>();
    const std::uint32_t count = input.Take<std::uint8_t>();
    const std::size_t cellCount = static_cast<std::size_t>(grid.m_columns) * grid.m_rows;
    if (input.RestSize() < cellCount) {
        return 0;
    }
    // Copies, so that reads past the cells or the keys land outside an allocation of their own size.
    const std::vector<std::uint8_t> cells(input.Rest(), input.Rest() + cellCount);
    grid.m_cells = cells.empty() ? nullptr : cells.data();
    std::vector<float> keys((input.RestSize() - cellCount) / sizeof(float));
    if (!keys.empty()) {
        std::memcpy(keys.data(), input.Rest() + cellCount, keys.size() * sizeof(float));
    }
    grid.m_keys = keys.empty() ? nullptr : keys.data();

    (void)wexo::FindMapRegion(&grid, x, z);
    if (first + count <= keys.size()) {
        float fraction = 0.0f;
        (void)wexo::FindKeyInterval(&grid, value, periodStart, periodEnd, first, count, &fraction);
    }
    return 0;
}
