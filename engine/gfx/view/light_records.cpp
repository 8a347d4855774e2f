// Point and spot light record packers.
#include "engine/gfx/view/light_records.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"

namespace wexo::impl_qhgl {

namespace {

float ReadFloat(const std::uint8_t* state, std::uint32_t offset) {
    float value;
    std::memcpy(&value, state + offset, sizeof(value));
    return value;
}

std::int32_t ReadInt(const std::uint8_t* state, std::uint32_t offset) {
    std::int32_t value;
    std::memcpy(&value, state + offset, sizeof(value));
    return value;
}

// The caller's multiplier, or 1 when the light overrides it.
float Intensity(const std::uint8_t* state, std::uint32_t overrideOffset, float intensity) {
    return static_cast<std::int8_t>(state[overrideOffset]) >= 0 ? 1.0f : intensity;
}

qhgl::S_VECTOR4 Rotate(const std::uint8_t* state, std::uint32_t rotationOffset, float x, float y, float z) {
    qhgl::S_QUATERNION q;
    for (int i = 0; i < 4; ++i) {
        q[i] = ReadFloat(state, rotationOffset + 4u * static_cast<std::uint32_t>(i));
    }
    const qhgl::S_VECTOR4 v{x, y, z, 0.0f};
    qhgl::S_VECTOR4 out;
    qhgl::QuaternionRotateVector(&out, &q, &v);
    return out;
}

std::uint8_t ClampByte(float value) {
    const float f = std::floor(value);
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= 255.0f ? 255 : static_cast<std::uint8_t>(f);
}

std::uint32_t PackFlags(const std::uint8_t* state, std::uint32_t shapeOffset, std::uint32_t firstOffset,
                        std::uint32_t secondOffset, std::uint8_t* out) {
    const std::uint8_t shape = state[shapeOffset];
    out[0] = shape == 1 ? 2 : (shape == 2 ? 3 : 1);
    out[1] = ClampByte(ReadFloat(state, firstOffset) * 255.0f);
    out[2] = ClampByte(ReadFloat(state, secondOffset));
    return 3;
}

void PackShadowPair(const std::uint8_t* state, std::uint32_t indexOffset, std::uint32_t valueOffset,
                    float* out) {
    const float value = ReadFloat(state, valueOffset);
    out[0] = static_cast<float>(ReadInt(state, indexOffset));
    out[1] = value > 0.999f ? 0.999f : (value > 0.0f ? value : 0.0f);
}

} // namespace

std::uint32_t PackPointLightColourAndAxes(const std::uint8_t* state, float* out, float intensity) {
    using L = S_POINT_LIGHT_STATE_LAYOUT;
    const float k = Intensity(state, L::kIntensityOverride, intensity);
    for (std::uint32_t i = 0; i < 3; ++i) {
        out[i] = ReadFloat(state, L::kColour + 4 * i) * k;
    }
    out[3] = 1.0f;
    if (state[L::kShape] == 2) {
        const qhgl::S_VECTOR4 a = Rotate(state, L::kRotation, 1.0f, 0.0f, 0.0f);
        const qhgl::S_VECTOR4 b = Rotate(state, L::kRotation, 0.0f, -1.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            out[4 + i] = a[i];
            out[8 + i] = b[i];
        }
    } else {
        for (std::uint32_t i = 0; i < 3; ++i) {
            out[4 + i] = ReadFloat(state, L::kAxis + 4 * i);
            out[8 + i] = 0.0f;
        }
    }
    out[7] = 0.0f;
    out[11] = 0.0f;
    return 48;
}

std::uint32_t PackPointLightFlags(const std::uint8_t* state, std::uint8_t* out) {
    using L = S_POINT_LIGHT_STATE_LAYOUT;
    return PackFlags(state, L::kShape, L::kFirstFlag, L::kSecondFlag, out);
}

std::uint32_t PackSpotLightFlags(const std::uint8_t* state, std::uint8_t* out) {
    using L = S_SPOT_LIGHT_STATE_LAYOUT;
    return PackFlags(state, L::kShape, L::kFirstFlag, L::kSecondFlag, out);
}

std::uint32_t ComputeSpotLightBoundingSphere(const std::uint8_t* state, float* out) {
    using L = S_SPOT_LIGHT_STATE_LAYOUT;
    const float range = std::sqrt(ReadFloat(state, L::kRangeSquared));
    const float half = ReadFloat(state, L::kOuterAngle) * 0.5f;
    // The sphere through the apex and the cone's cap rim: sqrt(R^2) / (2 cos(a / 2)).
    const float d = range / (2.0f * std::cos(half));
    for (std::uint32_t i = 0; i < 3; ++i) {
        out[i] = ReadFloat(state, L::kPosition + 4 * i) + ReadFloat(state, L::kDirection + 4 * i) * d;
    }
    out[3] = d;
    return 16;
}

std::uint32_t PackSpotLightParameters(const std::uint8_t* state, float* out, float intensity) {
    using L = S_SPOT_LIGHT_STATE_LAYOUT;
    const float k = Intensity(state, L::kIntensityOverride, intensity);
    for (std::uint32_t i = 0; i < 3; ++i) {
        out[i] = ReadFloat(state, L::kPosition + 4 * i);
        out[4 + i] = ReadFloat(state, L::kDirection + 4 * i);
        out[8 + i] = ReadFloat(state, L::kColour + 4 * i) * k;
    }
    out[3] = 1.0f;
    out[7] = 0.0f;
    out[11] = 1.0f;
    if (state[L::kShape] == 2) {
        const qhgl::S_VECTOR4 a = Rotate(state, L::kRotation, 1.0f, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i) {
            out[12 + i] = a[i];
        }
    } else {
        for (std::uint32_t i = 0; i < 3; ++i) {
            out[12 + i] = ReadFloat(state, L::kAxis + 4 * i);
        }
    }
    out[15] = 0.0f;
    const float co = std::cos(ReadFloat(state, L::kOuterAngle) * 0.5f);
    const float ci = std::cos(ReadFloat(state, L::kInnerAngle) * 0.5f);
    out[16] = ReadFloat(state, L::kRangeSquared);
    out[17] = -co / (ci - co);
    out[18] = -1.0f / (ci - co);
    out[19] = 0.0f;
    return 80;
}

void PackPointLight(const std::uint8_t* state, float* position, float* colourAndAxes, std::uint8_t* flags,
                    float* shadowPair, float intensity) {
    using L = S_POINT_LIGHT_STATE_LAYOUT;
    for (std::uint32_t i = 0; i < 3; ++i) {
        position[i] = ReadFloat(state, L::kPosition + 4 * i);
    }
    position[3] = std::sqrt(ReadFloat(state, L::kRangeSquared));
    PackPointLightColourAndAxes(state, colourAndAxes, intensity);
    PackPointLightFlags(state, flags);
    if (shadowPair != nullptr) {
        PackShadowPair(state, L::kShadowIndex, L::kShadowValue, shadowPair);
    }
}

void PackSpotLight(const std::uint8_t* state, float* boundingSphere, float* parameters, std::uint8_t* flags,
                   float* shadowPair, float intensity) {
    using L = S_SPOT_LIGHT_STATE_LAYOUT;
    ComputeSpotLightBoundingSphere(state, boundingSphere);
    PackSpotLightParameters(state, parameters, intensity);
    PackSpotLightFlags(state, flags);
    if (shadowPair != nullptr) {
        PackShadowPair(state, L::kShadowIndex, L::kShadowValue, shadowPair);
    }
}

} // namespace wexo::impl_qhgl
