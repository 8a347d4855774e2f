// What the thin-surface BSDF preparation node decides on its own: the target size, the filter and the depth
// filter from the camera and the view settings with their fallbacks, and the per-mip weights of the
// kernel filters.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::impl_qhgl {

// The view settings' thin-surface values (null: none).
struct S_THIN_SURFACE_VIEW_SETTINGS {
    std::uint32_t resolution;
    std::uint32_t filterType;
    std::uint32_t filterSize;
    float filterValue;
    std::int32_t depthFilterType;
};

struct S_THIN_SURFACE_SETTINGS {
    bool fullSize;
    std::uint32_t filterType;
    std::uint32_t filterSize;
    float filterValue;
    std::int32_t depthFilterType;
};
// The camera's "ThinSurfaceBSDFResolution" (0 full size, positive reduced, negative the settings' choice) and
// "ThinSurfaceBSDFDepthFilterType" (negative: the settings'); without settings: full size, filter type 1,
// size 2, value 25, depth filter type 1.
S_THIN_SURFACE_SETTINGS ResolveThinSurfaceSettings(std::int32_t cameraResolution,
                                                   std::int32_t cameraDepthFilter,
                                                   const S_THIN_SURFACE_VIEW_SETTINGS* settings);

// The kernel filters' weight per mip of n: mip 0 weight 0, mip i weight i / (n - 1).
std::vector<float> ThinSurfaceMipWeights(std::uint32_t mipCount);

} // namespace wexo::impl_qhgl
