// What the weather and water nodes decide: which path a "RainDrop" node takes (simulate, commit, draw),
// the fluid's stencil reference and smoothing schedule, and "Ripple"'s rate and glossiness, its ping-pong
// pair, its spot mask and the values of its two shader records.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// "RainDrop": the render-state offset in bits 0-3, "IsCommitChange" bit 4, "IsSnowRender" bit 5.
enum class E_RAIN_DROP_PATH : std::uint8_t { NOTHING, SIMULATE, COMMIT, DRAW };
E_RAIN_DROP_PATH ChooseRainDropPath(std::uint32_t word, bool hasSettings, std::uint32_t flagEx2);
// The rain-drop object is needed, and the camera must hold both rain-drop objects or the snow-drop object.
constexpr bool RainDropCameraReady(bool rainDrop, bool cameraRain0, bool cameraRain1, bool cameraSnow) {
    return rainDrop && ((cameraRain0 && cameraRain1) || cameraSnow);
}

// "Fluid": the particle pass's stencil reference 0x80 | 1 << (group - 1) (the shift counts modulo 32).
std::uint32_t FluidStencilReference(std::int32_t lightGroupId);
// The smoothing schedule: three iterations of (write 1 and 2 from 0, pop 1), (write 0 from 1 and 2, pop 3).
struct S_FLUID_SMOOTHING_PASS {
    std::uint32_t writeMask; // bit n: buffer n is written
    std::uint32_t readMask;  // bit n: buffer n is read
    std::uint32_t popFlags;
};
constexpr std::uint32_t kFluidSmoothingPasses = 6;
S_FLUID_SMOOTHING_PASS FluidSmoothingPass(std::uint32_t index);

// "Ripple": the rate r and glossiness g.
struct S_RIPPLE_RAIN {
    bool present;
    float rippleRate;
    float referenceRate;
    std::uint32_t rippleFlags; // bit 0 fading in, bit 1 fading out (and the fade flag)
};
void RippleRateAndGloss(std::uint32_t rendererMode, float rateScale, float glossinessFade, float glossAfter,
                        const S_RIPPLE_RAIN& rain, float* rate, float* gloss);
// The node draws only with a ripple normal map and some positive rate or glossiness.
bool RippleDraws(bool normalMap, float rate, float gloss);

// The ping-pong pair of the other renderer modes: with renderer bit 1 clear the edit copies are written from
// the G-buffer, with it set the G-buffer from the edit copies; the bit flips after the pass.
struct S_RIPPLE_PINGPONG {
    bool writesEditCopies;
    std::uint32_t flagsAfter;
};
S_RIPPLE_PINGPONG RipplePingPong(std::uint32_t rendererFlags);

// The spot mask of the second-model record: the fade-in mask while fading in, else the fade-out mask while
// fading out, else none.
enum class E_RIPPLE_SPOT : std::uint8_t { NONE, FADE_IN, FADE_OUT };
E_RIPPLE_SPOT RippleSpotMask(std::uint32_t rippleFlags, bool fadeInMask, bool fadeOutMask);
// The four direction-fade cosines of the second-model record from degrees: paint start, paint end, start,
// end.
void RippleFadeCosines(const float (&degrees)[4], float (&cosines)[4]);

// The first-model record's values in order (erase start / end, slope fade range, scale, a switch 1, flow X /
// Z, 0, blend speed, r, reflectance, glossiness fade, height-mask scale X / Z, offset X / Z, tolerance, 1000,
// 1000, 0); the mask values are 0 without a height mask.
struct S_RIPPLE_PB_INPUT {
    float eraseStart, eraseEnd, slopeFadeRange, scale, flowX, flowZ, blendSpeed, rate, reflectance,
        glossinessFade;
    bool heightMask;
    float maskScaleX, maskScaleZ, maskOffsetX, maskOffsetZ, tolerance;
};
constexpr std::uint32_t kRipplePbValues = 20;
void RipplePbRecord(const S_RIPPLE_PB_INPUT& in, float (&values)[kRipplePbValues]);

} // namespace wexo::impl_qhgl
