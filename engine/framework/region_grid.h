// Two-dimensional region maps: a byte per grid cell, and cyclic key intervals.
#pragma once

#include <cstdint>

#include "engine/framework/wait.h"

namespace wexo {

class CRegionGrid {
public:
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    std::int32_t m_cellWidth = 1;
    std::int32_t m_cellDepth = 1;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    const std::uint8_t* m_cells = nullptr; // row-major
    const float* m_keys = nullptr;
    mutable CReadWriteSpinLock m_lock;

    static constexpr std::uint8_t kOutside = 255;

    // Region byte of the cell under (x, z), columns and rows clamped to the grid; 255 without cells and for a
    // position (or origin) that is not a number.
    static std::uint8_t GetRegionAt(const CRegionGrid* grid, float x, float z);
};

inline std::uint8_t FindMapRegion(const CRegionGrid* grid, float x, float z) {
    return CRegionGrid::GetRegionAt(grid, x, z);
}

// Over keys first..first+count-1 (ascending): the first key above `value` and the fraction of `value` between
// the previous key (the last key one period back, for the first) and it; at or past the last key, 0 with the
// fraction towards the first key one period on. -1 without keys; the fraction is 1 when the ends are equal.
std::int32_t FindKeyInterval(const CRegionGrid* grid, float value, float periodStart, float periodEnd,
                             std::uint32_t first, std::uint32_t count, float* fraction);

} // namespace wexo
