// Base behaviour of the display-set operations.
#include "engine/gfx/renderobject/displayset.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace wexo::impl_qhgl {

std::uint32_t CDisplayset::CopyDrawEntries(std::uint32_t group, float level, SDrawItem* destination,
                                           std::uint32_t capacity) const {
    const SDrawItem* entries = nullptr;
    std::uint32_t count = 0;
    GetDrawEntries(group, level, &entries, &count);
    const std::uint32_t copied = std::min(count, capacity);
    if (copied != 0 && entries != nullptr && destination != nullptr) {
        std::memcpy(destination, entries, std::size_t(copied) * sizeof(SDrawItem));
    }
    return entries != nullptr ? copied : 0;
}

bool CDisplayset::GetLocalBounds(float[4], float[4]) const {
    return false;
}

float CDisplayset::GetForceRegisterNormalZDistance() const {
    return std::numeric_limits<float>::lowest();
}

} // namespace wexo::impl_qhgl
