// Region grid lookups.
#include "engine/framework/region_grid.h"

#include <cmath>

namespace wexo {

std::uint8_t CRegionGrid::GetRegionAt(const CRegionGrid* grid, float x, float z) {
    if (grid == nullptr || grid->m_cells == nullptr || grid->m_columns <= 0 || grid->m_rows <= 0 ||
        grid->m_cellWidth <= 0 || grid->m_cellDepth <= 0) {
        return kOutside;
    }
    auto cell = [](float offset, std::int32_t size, std::int32_t count) {
        // Truncate first, then divide as integers; far-off points saturate before the clamp.
        const float clamped = offset < -2.0e9f ? -2.0e9f : (offset > 2.0e9f ? 2.0e9f : offset);
        std::int32_t index = static_cast<std::int32_t>(clamped) / size;
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    };
    const float offsetX = x - grid->m_originX;
    const float offsetZ = z - grid->m_originZ;
    // A position that is not a number lies under no cell (no clamp orders it, and converting it is
    // undefined).
    if (std::isnan(offsetX) || std::isnan(offsetZ)) {
        return kOutside;
    }
    const std::int32_t column = cell(offsetX, grid->m_cellWidth, grid->m_columns);
    const std::int32_t row = cell(offsetZ, grid->m_cellDepth, grid->m_rows);
    grid->m_lock.LockRead(nullptr);
    const std::uint8_t value = grid->m_cells[column + grid->m_columns * row];
    grid->m_lock.UnlockRead();
    return value;
}

std::int32_t FindKeyInterval(const CRegionGrid* grid, float value, float periodStart, float periodEnd,
                             std::uint32_t first, std::uint32_t count, float* fraction) {
    if (grid == nullptr || grid->m_keys == nullptr || count == 0) {
        return -1;
    }
    const float* k = grid->m_keys + first;
    const float period = periodEnd - periodStart;
    float start;
    float end;
    std::int32_t result = 0;
    std::uint32_t i = 0;
    while (i < count && !(k[i] > value)) {
        ++i;
    }
    if (i < count) {
        start = i == 0 ? k[count - 1] - period : k[i - 1];
        end = k[i];
        result = static_cast<std::int32_t>(i);
    } else {
        start = k[count - 1];
        end = k[0] + period;
    }
    if (fraction != nullptr) {
        *fraction = end == start ? 1.0f : (value - start) / (end - start);
    }
    return result;
}

} // namespace wexo
