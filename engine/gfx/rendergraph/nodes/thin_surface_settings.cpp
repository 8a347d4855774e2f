// The thin-surface BSDF preparation node's settings and mip weights.
#include "engine/gfx/rendergraph/nodes/thin_surface_settings.h"

namespace wexo::impl_qhgl {

S_THIN_SURFACE_SETTINGS ResolveThinSurfaceSettings(std::int32_t cameraResolution,
                                                   std::int32_t cameraDepthFilter,
                                                   const S_THIN_SURFACE_VIEW_SETTINGS* settings) {
    S_THIN_SURFACE_SETTINGS s{};
    if (cameraResolution >= 0) {
        s.fullSize = cameraResolution == 0;
    } else {
        s.fullSize = settings == nullptr || settings->resolution == 0;
    }
    if (settings != nullptr) {
        s.filterType = settings->filterType;
        s.filterSize = settings->filterSize;
        s.filterValue = settings->filterValue;
    } else {
        s.filterType = 1;
        s.filterSize = 2;
        s.filterValue = 25.0f;
    }
    if (cameraDepthFilter >= 0) {
        s.depthFilterType = cameraDepthFilter;
    } else {
        s.depthFilterType = settings != nullptr ? settings->depthFilterType : 1;
    }
    return s;
}

std::vector<float> ThinSurfaceMipWeights(std::uint32_t mipCount) {
    std::vector<float> weights(mipCount, 0.0f);
    for (std::uint32_t i = 1; i < mipCount; ++i) {
        weights[i] = static_cast<float>(i) / static_cast<float>(mipCount - 1);
    }
    return weights;
}

} // namespace wexo::impl_qhgl
