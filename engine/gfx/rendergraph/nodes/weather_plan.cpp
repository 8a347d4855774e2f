// The weather and water nodes' decisions.
#include "engine/gfx/rendergraph/nodes/weather_plan.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

E_RAIN_DROP_PATH ChooseRainDropPath(std::uint32_t word, bool hasSettings, std::uint32_t flagEx2) {
    const std::uint32_t offset = word & 0xFu;
    if (offset > 1) {
        return (word & (1u << 4)) != 0 ? E_RAIN_DROP_PATH::COMMIT : E_RAIN_DROP_PATH::SIMULATE;
    }
    return !hasSettings || (flagEx2 & 1u) != 0 ? E_RAIN_DROP_PATH::DRAW : E_RAIN_DROP_PATH::NOTHING;
}

std::uint32_t FluidStencilReference(std::int32_t lightGroupId) {
    const std::uint32_t shift = static_cast<std::uint32_t>(lightGroupId - 1) & 31u;
    return 0x80u | (1u << shift);
}

S_FLUID_SMOOTHING_PASS FluidSmoothingPass(std::uint32_t index) {
    if ((index & 1u) == 0) {
        return {0x6, 0x1, 1};
    }
    return {0x1, 0x6, 3};
}

void RippleRateAndGloss(std::uint32_t rendererMode, float rateScale, float glossinessFade, float glossAfter,
                        const S_RIPPLE_RAIN& rain, float* rate, float* gloss) {
    if (rendererMode != 1) {
        *rate = rateScale;
        *gloss = glossinessFade;
        return;
    }
    float r = rain.present ? rain.rippleRate : 1.0f;
    float g = r > 0.0f ? glossAfter : 0.0f;
    if (rain.present && (rain.rippleFlags & 2u) != 0) {
        const float q = r / std::max(rain.referenceRate, 1.1920929e-05f);
        g *= std::pow(q, 0.333f);
        r *= q * q * q;
    }
    *rate = r;
    *gloss = g;
}

bool RippleDraws(bool normalMap, float rate, float gloss) {
    return normalMap && (rate > 0.0f || gloss > 0.0f);
}

S_RIPPLE_PINGPONG RipplePingPong(std::uint32_t rendererFlags) {
    const bool set = (rendererFlags & 2u) != 0;
    return {!set, rendererFlags ^ 2u};
}

E_RIPPLE_SPOT RippleSpotMask(std::uint32_t rippleFlags, bool fadeInMask, bool fadeOutMask) {
    if ((rippleFlags & 1u) != 0) {
        return fadeInMask ? E_RIPPLE_SPOT::FADE_IN : E_RIPPLE_SPOT::NONE;
    }
    if ((rippleFlags & 2u) != 0 && fadeOutMask) {
        return E_RIPPLE_SPOT::FADE_OUT;
    }
    return E_RIPPLE_SPOT::NONE;
}

void RippleFadeCosines(const float (&degrees)[4], float (&cosines)[4]) {
    for (int i = 0; i < 4; ++i) {
        cosines[i] = std::cos(degrees[i] * 0.017453292f);
    }
}

void RipplePbRecord(const S_RIPPLE_PB_INPUT& in, float (&values)[kRipplePbValues]) {
    const float mask = in.heightMask ? 1.0f : 0.0f;
    const float record[kRipplePbValues] = {in.eraseStart,
                                           in.eraseEnd,
                                           in.slopeFadeRange,
                                           in.scale,
                                           1.0f,
                                           in.flowX,
                                           in.flowZ,
                                           0.0f,
                                           in.blendSpeed,
                                           in.rate,
                                           in.reflectance,
                                           in.glossinessFade,
                                           in.maskScaleX * mask,
                                           in.maskScaleZ * mask,
                                           in.maskOffsetX * mask,
                                           in.maskOffsetZ * mask,
                                           in.tolerance * mask,
                                           1000.0f,
                                           1000.0f,
                                           0.0f};
    std::copy(record, record + kRipplePbValues, values);
}

} // namespace wexo::impl_qhgl
