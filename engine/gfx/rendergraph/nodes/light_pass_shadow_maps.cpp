// The light pass's shadow-map decisions.
#include "engine/gfx/rendergraph/nodes/light_pass_shadow_maps.h"

namespace wexo::impl_qhgl {

std::int32_t CubicShadowSizeClass(std::int32_t size) {
    if (size < 1) {
        return -1;
    }
    std::int32_t sizeClass = 0;
    for (std::int32_t limit = 256; limit <= 4096 && size >= limit; limit *= 2) {
        ++sizeClass;
    }
    return sizeClass;
}

std::int32_t PlanarShadowSizeClass(std::int32_t size) {
    if (size < 1) {
        return -1;
    }
    std::int32_t sizeClass = 0;
    for (std::int32_t limit = 1024; limit <= 4096 && size >= limit; limit *= 2) {
        ++sizeClass;
    }
    return sizeClass;
}

std::int32_t ShadowArrayIndex(std::int32_t sizeClass, std::uint32_t slices, std::uint32_t viewSlot,
                              std::uint32_t limit) {
    if (sizeClass < 0 || slices == 0 || viewSlot != 0) {
        return -1;
    }
    const std::uint64_t index = 16ull * static_cast<std::uint32_t>(sizeClass) + (slices - 1) / 16;
    return index < limit ? static_cast<std::int32_t>(index) : -1;
}

std::int32_t LightPassShadowResourceEntry(std::uint32_t entry) {
    struct S_RANGE {
        std::uint32_t first, last, resource;
    };
    // Node entries and the resource table entries that name them.
    static constexpr S_RANGE kRanges[] = {
        {0, 3, 0},       // planar shadow-map texture by planar size class
        {4, 9, 8},       // cubic shadow-map texture by cubic size class
        {10, 13, 4},     // planar depth surface
        {14, 19, 14},    // cubic depth surface
        {20, 83, 20},    // planar arrays
        {84, 179, 148},  // cubic arrays
        {180, 243, 84},  // planar exponential arrays
        {244, 339, 244}, // cubic exponential arrays
    };
    for (const S_RANGE& range : kRanges) {
        if (entry >= range.first && entry <= range.last) {
            return static_cast<std::int32_t>(range.resource + (entry - range.first));
        }
    }
    return -1;
}

void CubicCopyControlParams(std::uint32_t face, std::uint32_t slot, float (&params)[3]) {
    params[0] = face % 2 == 0 ? 1.0f : -1.0f;
    params[1] = static_cast<float>(face);
    params[2] = static_cast<float>(slot);
}

} // namespace wexo::impl_qhgl
