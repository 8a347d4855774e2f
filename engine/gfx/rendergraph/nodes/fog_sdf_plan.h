// What the volumetric fog scatter and signed-distance-field nodes decide: the fog's gate and scatter scale,
// which shadow-map caches it reads (size-class table entries and the key light's entry), the fog volume's
// size and when it is remade, the scatter colour, the dust drift, the fog parameter values, and the
// distance-field node's step.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// "VolumetricFogScatterScale": the second float in renderer mode 1, else the first.
float FogScatterScale(std::uint32_t rendererMode, const float (&scale)[2]);
// The fog runs with view settings whose fog mode is 3 or 5, a positive scatter scale and a near distance
// below the fog's far distance.
bool FogScatterGate(bool hasSettings, std::uint32_t fogMode, float scatterScale, float nearDistance,
                    float fogFarDistance);

// The size-class table entry of a point-light array slot (0-95) or spot-light array slot (0-63); -1 outside.
std::int32_t FogCubicTableEntry(std::int32_t slot, bool exponential);
std::int32_t FogPlanarTableEntry(std::int32_t slot, bool exponential);

// The key light's shadow texture source.
enum class E_FOG_KEY_LIGHT : std::uint8_t {
    NONE,             // no texture: the execute answers false
    SETTINGS_DEFAULT, // the view settings' default shadow texture
    EXPONENTIAL,      // exponential entry k
    KEY_LIGHT,        // key-light entry k
    CUSTOM_COPY,      // key-light entry 4 copied into exponential entry 4, which is used
};
struct S_FOG_KEY_LIGHT {
    E_FOG_KEY_LIGHT source;
    std::int32_t entry;
};
S_FOG_KEY_LIGHT ChooseFogKeyLight(bool keyLightRecord, std::int32_t injectionSizeClass, bool customResolution,
                                  bool exponential);

// The fog volume's size: X, floor(X / aspect), Z; and whether a held texture must be made again (its width or
// depth changed: a change of Y alone keeps it).
struct S_FOG_VOLUME_SIZE {
    std::uint32_t x, y, z;
};
S_FOG_VOLUME_SIZE FogVolumeSize(std::int32_t resolutionX, float aspect, std::int32_t resolutionZ);
bool FogVolumeRemade(const S_FOG_VOLUME_SIZE& held, const S_FOG_VOLUME_SIZE& wanted);

// The scatter colour: (1e-05, 1e-05, 1e-05, 0.5), or the sky object's fog colour in renderer mode 1 with a
// sky object; the first three scaled by S.
void FogScatterColour(std::uint32_t rendererMode, const float* skyFogColour, float scatterScale,
                      float (&colour)[4]);

// The dust offset: wind x (w - w0) x f + (1 - f) x d x (t - t0) x speed, with d = (0, 0, 1) rotated by the
// normalised dust quaternion; divided by the dust scale when that is positive.
struct S_FOG_DUST_INPUT {
    float time, previousTime;
    float windTime, previousWindTime;
    float wind[3];
    float quaternion[4];
    float speed;
    float windFade;
    float scale;
};
void FogDustOffset(const S_FOG_DUST_INPUT& in, float (&offset)[3]);

// The fog parameter values: far ratio clamped to [0, 1], temporal factor 0 with `FlagEX` bit 4, the key-light
// byte from bit 1 of the shadow-map type.
float FogFarRatio(float fogFarDistance, float cameraFar);
float FogTemporalFactor(std::uint32_t flagEx, float temporalFactor);
constexpr std::uint8_t FogKeyLightByte(std::int32_t shadowmapType) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(shadowmapType) >> 1) & 1u);
}
// A negative warm-up frame count counts as 0.
constexpr std::uint32_t FogWarmupFrames(std::int32_t frames) {
    return frames < 0 ? 0u : static_cast<std::uint32_t>(frames);
}
// A render size times a scale, truncated (0 for values that do not fit).
std::uint32_t FogScaledSize(std::uint32_t size, float scale);

// "SignedDistanceField" with process type 1: run the occlusion system when it is active and the camera's
// target reaches the node's level; else fill the occlusion target once (until both state bits 30 and 31 are
// set); else nothing.
enum class E_SDF_OCCLUSION : std::uint8_t { NOTHING, RUN, FILL_ONCE };
E_SDF_OCCLUSION ChooseSdfOcclusion(bool systemActive, std::int32_t cameraTarget, std::uint32_t level,
                                   std::uint32_t stateWord);

} // namespace wexo::impl_qhgl
