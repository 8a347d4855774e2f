// The projection of the cloud layers straight down into a camera's pattern map: the map's matrix, the
// scissor of the part under the view frustum, and the fit of the cloud texture over the map with its undo.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace wexo::impl_qhgl {

inline constexpr float kCloudMinimumExtent = 0.0000119209f;

// The pattern-map view-projection (row vectors) for a map of sx by sz world units over the layer range
// lo..hi: x and z map to the whole map, depth 0.25 at the top of the range and 0.75 at its bottom.
qhgl::S_MATRIX BuildPatternMapMatrix(float sx, float sz, float lo, float hi);

// The map pixels under a world box: its corners projected with the map matrix; x, y, width, height.
void ComputePatternMapScissor(const qhgl::S_MATRIX& matrix, const float boxMinimum[3],
                              const float boxMaximum[3], std::uint32_t width, std::uint32_t height,
                              std::int32_t rect[4]);

// The values of a cloud layer object that the projection changes and restores.
struct S_CLOUD_LAYER_VALUES {
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    float offsetX = 0.0f, offsetZ = 0.0f;
    float scaleX = 1.0f, scaleZ = 1.0f;
    float base[2][2] = {};   // per layer (u, v)
    float scroll[2][2] = {}; // per layer (x, y)
};

// What the fit saved, to undo it.
struct S_CLOUD_FIT {
    float offsetX, offsetZ, scaleX, scaleZ;
    float sx, sz;
};

// Fits the cloud texture over a map of sx by sz and moves the first layer (and, with two layers, the
// second) from the record's base pairs to the fitted ones, carrying their scrolls along.
S_CLOUD_FIT FitCloudLayers(S_CLOUD_LAYER_VALUES& layers, float sx, float sz, const float firstPair[2],
                           const float* secondPair);
// Puts back what the fit changed.
void RestoreCloudLayers(S_CLOUD_LAYER_VALUES& layers, const S_CLOUD_FIT& fit, const float firstPair[2],
                        const float* secondPair);

} // namespace wexo::impl_qhgl
