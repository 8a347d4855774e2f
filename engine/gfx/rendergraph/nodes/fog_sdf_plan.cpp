// The volumetric fog scatter and signed-distance-field nodes' decisions.
#include "engine/gfx/rendergraph/nodes/fog_sdf_plan.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

float FogScatterScale(std::uint32_t rendererMode, const float (&scale)[2]) {
    return rendererMode == 1 ? scale[1] : scale[0];
}

bool FogScatterGate(bool hasSettings, std::uint32_t fogMode, float scatterScale, float nearDistance,
                    float fogFarDistance) {
    return hasSettings && (fogMode == 3 || fogMode == 5) && scatterScale > 0.0f &&
           nearDistance < fogFarDistance;
}

std::int32_t FogCubicTableEntry(std::int32_t slot, bool exponential) {
    if (slot < 0 || slot >= 96) {
        return -1;
    }
    return (exponential ? 244 : 148) + slot;
}

std::int32_t FogPlanarTableEntry(std::int32_t slot, bool exponential) {
    if (slot < 0 || slot >= 64) {
        return -1;
    }
    return (exponential ? 84 : 20) + slot;
}

S_FOG_KEY_LIGHT ChooseFogKeyLight(bool keyLightRecord, std::int32_t injectionSizeClass, bool customResolution,
                                  bool exponential) {
    std::int32_t k = 0;
    if (keyLightRecord) {
        if (injectionSizeClass < 0 || injectionSizeClass > 3) {
            return {E_FOG_KEY_LIGHT::NONE, -1};
        }
        k = injectionSizeClass;
    } else if (customResolution) {
        k = 4;
    } else {
        return {E_FOG_KEY_LIGHT::SETTINGS_DEFAULT, -1};
    }
    if (exponential) {
        return {E_FOG_KEY_LIGHT::EXPONENTIAL, k};
    }
    return k < 4 ? S_FOG_KEY_LIGHT{E_FOG_KEY_LIGHT::KEY_LIGHT, k}
                 : S_FOG_KEY_LIGHT{E_FOG_KEY_LIGHT::CUSTOM_COPY, 4};
}

S_FOG_VOLUME_SIZE FogVolumeSize(std::int32_t resolutionX, float aspect, std::int32_t resolutionZ) {
    const std::uint32_t x = resolutionX > 0 ? static_cast<std::uint32_t>(resolutionX) : 0u;
    const std::uint32_t z = resolutionZ > 0 ? static_cast<std::uint32_t>(resolutionZ) : 0u;
    const float y = aspect > 0.0f ? std::floor(static_cast<float>(x) / aspect) : 0.0f;
    return {x, y > 0.0f && y < 65536.0f ? static_cast<std::uint32_t>(y) : 0u, z};
}

bool FogVolumeRemade(const S_FOG_VOLUME_SIZE& held, const S_FOG_VOLUME_SIZE& wanted) {
    return held.x != wanted.x || held.z != wanted.z;
}

void FogScatterColour(std::uint32_t rendererMode, const float* skyFogColour, float scatterScale,
                      float (&colour)[4]) {
    if (rendererMode == 1 && skyFogColour != nullptr) {
        std::copy(skyFogColour, skyFogColour + 4, colour);
    } else {
        colour[0] = colour[1] = colour[2] = 1e-05f;
        colour[3] = 0.5f;
    }
    for (int i = 0; i < 3; ++i) {
        colour[i] *= scatterScale;
    }
}

void FogDustOffset(const S_FOG_DUST_INPUT& in, float (&offset)[3]) {
    float q[4] = {in.quaternion[0], in.quaternion[1], in.quaternion[2], in.quaternion[3]};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    float d[3] = {0.0f, 0.0f, 1.0f};
    if (n > 0.0f) {
        for (float& c : q) {
            c /= n;
        }
        // (0, 0, 1) rotated by the unit quaternion: the third column of its rotation matrix.
        d[0] = 2.0f * (q[0] * q[2] + q[3] * q[1]);
        d[1] = 2.0f * (q[1] * q[2] - q[3] * q[0]);
        d[2] = 1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]);
    }
    const float a = (in.time - in.previousTime) * in.speed;
    const float windStep = in.windTime - in.previousWindTime;
    for (int i = 0; i < 3; ++i) {
        offset[i] = in.wind[i] * windStep * in.windFade + (1.0f - in.windFade) * d[i] * a;
        if (in.scale > 0.0f) {
            offset[i] /= in.scale;
        }
    }
}

float FogFarRatio(float fogFarDistance, float cameraFar) {
    const float ratio = fogFarDistance / cameraFar;
    return ratio >= 0.0f ? std::min(ratio, 1.0f) : 0.0f; // a NaN ratio counts as 0
}

float FogTemporalFactor(std::uint32_t flagEx, float temporalFactor) {
    return (flagEx >> 4 & 1u) != 0 ? 0.0f : temporalFactor;
}

std::uint32_t FogScaledSize(std::uint32_t size, float scale) {
    const float v = static_cast<float>(size) * scale;
    return v > 0.0f && v < 4294967040.0f ? static_cast<std::uint32_t>(v) : 0u;
}

E_SDF_OCCLUSION ChooseSdfOcclusion(bool systemActive, std::int32_t cameraTarget, std::uint32_t level,
                                   std::uint32_t stateWord) {
    if (systemActive && cameraTarget >= static_cast<std::int32_t>(level & 3u)) {
        return E_SDF_OCCLUSION::RUN;
    }
    if ((stateWord >> 30) != 3u) {
        return E_SDF_OCCLUSION::FILL_ONCE;
    }
    return E_SDF_OCCLUSION::NOTHING;
}

} // namespace wexo::impl_qhgl
