// GPU records of point and spot lights: the packers that turn a light's state into the four parallel arrays
// the light culling and the deferred lighting read.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Byte positions in the light states that the packers read.
struct S_POINT_LIGHT_STATE_LAYOUT {
    static constexpr std::uint32_t kPosition = 0, kColour = 16, kAxis = 48, kRangeSquared = 60,
                                   kRotation = 64, kSecondFlag = 108, kFirstFlag = 116, kShadowIndex = 120,
                                   kShadowValue = 124, kShape = 182, kIntensityOverride = 183,
                                   kMinimumBytes = 184;
};
struct S_SPOT_LIGHT_STATE_LAYOUT {
    static constexpr std::uint32_t kPosition = 0, kDirection = 16, kColour = 32, kAxis = 64,
                                   kRangeSquared = 76, kInnerAngle = 84, kOuterAngle = 88, kRotation = 96,
                                   kSecondFlag = 140, kFirstFlag = 156, kShadowIndex = 160,
                                   kShadowValue = 164, kShape = 214, kIntensityOverride = 215,
                                   kMinimumBytes = 216;
};

std::uint32_t PackPointLightColourAndAxes(const std::uint8_t* state, float* out, float intensity);
std::uint32_t PackSpotLightParameters(const std::uint8_t* state, float* out, float intensity);
std::uint32_t ComputeSpotLightBoundingSphere(const std::uint8_t* state, float* out);
std::uint32_t PackPointLightFlags(const std::uint8_t* state, std::uint8_t* out);
std::uint32_t PackSpotLightFlags(const std::uint8_t* state, std::uint8_t* out);

// Each writes the four records; the shadow pair (index as a float, value clamped to 0 .. 0.999) only when its
// slot is given.
void PackPointLight(const std::uint8_t* state, float* position, float* colourAndAxes, std::uint8_t* flags,
                    float* shadowPair, float intensity);
void PackSpotLight(const std::uint8_t* state, float* boundingSphere, float* parameters, std::uint8_t* flags,
                   float* shadowPair, float intensity);

} // namespace wexo::impl_qhgl
