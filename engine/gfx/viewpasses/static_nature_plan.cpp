// The static nature pass's decisions from the view's parameter block.
#include "engine/gfx/viewpasses/static_nature_plan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace wexo::impl_qhgl {

bool OceanAgreesWithGBuffer(std::uint32_t gbufferType, bool hasSettings, std::uint32_t secondFlags) {
    const bool bit21 = (secondFlags >> 21 & 1u) != 0;
    if (gbufferType == 1 || gbufferType == 2) {
        return !hasSettings || bit21;
    }
    return !hasSettings || !bit21;
}

S_OCEAN_CONTEXT ChooseOceanContext(bool lightBuffers, std::uint32_t gbufferType, std::uint32_t drawPath,
                                   std::int32_t oceanMode, std::uint32_t sectionMask,
                                   std::uint32_t depthFormatWord) {
    if (lightBuffers) {
        return {952, 0};
    }
    if (gbufferType == 1) {
        const std::uint32_t mode =
            oceanMode >= 0 && oceanMode <= 3 ? static_cast<std::uint32_t>(oceanMode) : 0u;
        if (drawPath == 0) {
            constexpr std::uint32_t kPath0[] = {936, 960, 968, 976};
            return {kPath0[mode], 128};
        }
        if (drawPath == 1) {
            constexpr std::uint32_t kPath1[] = {984, 992, 1000, 1008};
            return {kPath1[mode], 80};
        }
        return {936, 128};
    }
    if (gbufferType == 2) {
        return {944, 128};
    }
    if ((sectionMask & E_NATURE_OCEAN_CONTEXT_928) != 0) {
        return {928, 0};
    }
    if ((sectionMask & E_NATURE_OCEAN_CONTEXT_1016) != 0) {
        return {1016, 0};
    }
    constexpr std::uint8_t kDepthFormats[] = {2,  5,  19, 20, 21,  31,  32,  47, 48,
                                              74, 75, 78, 79, 108, 109, 110, 121};
    const std::uint32_t format = depthFormatWord & 0x7Fu;
    const bool depthFormat =
        std::find(std::begin(kDepthFormats), std::end(kDepthFormats), format) != std::end(kDepthFormats);
    return {depthFormat ? 920u : 912u, 0};
}

void StepOceanScroll(float (&offset)[2], float waveSpeed, const float (&wind)[2], const float (&repeat)[2]) {
    for (int i = 0; i < 2; ++i) {
        offset[i] += waveSpeed * wind[i] / 60.0f;
        if (repeat[i] != 0.0f) {
            offset[i] = std::fmod(offset[i], repeat[i]);
        }
    }
}

void OceanWaveNumbers(float length, float speed, float* waveNumber, float* angularSpeed) {
    constexpr float kTwoPi = 6.2831855f;
    const float l = OceanFloor(length);
    *waveNumber = kTwoPi / l;
    *angularSpeed = speed * kTwoPi / l;
}

bool StepCrestEmitter(float* countdown, float frameTime, float oceanHeight, float emitterHeight, float rate) {
    if (*countdown > 0.0f) {
        *countdown -= frameTime;
        return false;
    }
    if (oceanHeight >= emitterHeight) {
        *countdown = rate > 0.0f ? 1.0f / rate : 0.05f;
        return true;
    }
    return false;
}

bool StarLayerOn(float alpha, float scale) {
    return alpha > 0.0f && scale > 0.0f;
}

std::uint64_t SkyTargetWord(std::uint64_t baseWord, bool hasSettings, std::int32_t gbufferLayout) {
    std::uint64_t b = 4;
    std::uint64_t c = 1;
    if (hasSettings && gbufferLayout == 0) {
        b = 0;
        c = 0;
    } else if (hasSettings && gbufferLayout == 2) {
        b = 0;
        c = 1;
    }
    const std::uint64_t low = baseWord & ((1ull << 44) - 1);
    return low | ((b * 256 + c) << 44);
}

float HeightFogLayerHeight(std::int32_t modeWord, float height, float cameraHeight) {
    return (static_cast<std::uint32_t>(modeWord) >> 31) != 0 ? height + cameraHeight : height;
}

bool HeightFogFadeInUsed(std::int32_t fadeInMode, float start, float end) {
    return fadeInMode != 0 && end >= start;
}

std::int32_t ScreenSpaceFogLayerSetting(std::int32_t modeWord, std::uint32_t firstFlags) {
    const std::uint32_t mode = static_cast<std::uint32_t>(modeWord) & 0x7FFFFFFFu;
    if ((firstFlags >> 9 & 1u) == 0 || mode < 1 || mode > 3) {
        return -1;
    }
    return static_cast<std::int32_t>(mode) - 1;
}

void ClampCloudWeights(float* alpha, float (&weights)[3]) {
    *alpha = std::min(*alpha, 1.0f);
    weights[2] = std::clamp(weights[2], 0.0f, std::max(*alpha, 0.0f));
    weights[1] = std::clamp(weights[1], 0.0f, weights[2]);
    weights[0] = std::clamp(weights[0], 0.0f, weights[1]);
}

float CloudEmissionInterval(float rate) {
    return rate > 0.0f ? 1.0f / (rate * 30.0f) : 0.0f;
}

void CloudAtlasCell(std::uint32_t cell, std::uint32_t width, std::uint32_t height, float (&rect)[4]) {
    const float du = width != 0 ? 0.5f / static_cast<float>(width) : 0.0f;
    const float dv = height != 0 ? 0.5f / static_cast<float>(height) : 0.0f;
    const float u = (cell & 1u) != 0 ? 0.5f : 0.0f;
    const float v = (cell & 2u) != 0 ? 0.5f : 0.0f;
    rect[0] = u + du;
    rect[1] = v + dv;
    rect[2] = u + 0.5f - du;
    rect[3] = v + 0.5f - dv;
}

} // namespace wexo::impl_qhgl
