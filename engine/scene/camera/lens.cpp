// Lens formulas: simulated field of view and the post effects' lens state.
#include "engine/scene/camera/lens.h"

#include <cmath>

namespace wexo::impl_qhgl {

float ComputeLensFovFromPreset(const S_LENS_INPUTS& inputs, const S_LENS_DATA& lens) {
    const float o = inputs.objectDistance * 0.01f;
    const float f = inputs.infiniteFocalLength * 0.01f;
    const float breathing = std::pow(o / (o - f), lens.breathingExponent);
    return 2.0f * std::atan(lens.sensorDiagonal / inputs.diagonal / (2.0f * f * breathing));
}

float ComputeLensFovDefault(const S_LENS_INPUTS& inputs) {
    return ComputeLensFovFromPreset(inputs, S_LENS_DATA{0.04327f, -1.0f});
}

float EvaluateLensState(float* /*state*/, const S_LENS_INPUTS& /*inputs*/, const S_LENS_DATA& /*lens*/) {
    return 0.0f;
}

} // namespace wexo::impl_qhgl
