// The sky and static-nature nodes' decisions.
#include "engine/gfx/rendergraph/nodes/sky_nature_plan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace wexo::impl_qhgl {

std::uint32_t StaticNatureSections(std::uint32_t flag, bool hasSettings, std::uint32_t visibilityFlag,
                                   bool volumetricFogActive) {
    std::uint32_t mask = flag & 0xFFFFu;
    if (!hasSettings) {
        return mask;
    }
    for (std::uint32_t bit = 0; bit < 5; ++bit) {
        if ((visibilityFlag >> (4 + bit) & 1u) == 0) {
            mask &= ~(1u << bit);
        }
    }
    if ((visibilityFlag >> 9 & 1u) == 0 && !volumetricFogActive) {
        mask &= 0xFEDFu;
    }
    return mask;
}

bool StaticNatureReducible(std::uint32_t mask) {
    return mask != 0 && (mask & ~0x1Eu) == 0;
}

std::uint32_t ReducedStateOfDivisor(std::uint32_t divisor) {
    switch (divisor) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

bool ReducedTexturesMatch(std::uint32_t state, std::uint32_t divisor) {
    return divisor == 1u << (state & 3u);
}

float NatureElapsed(float now, float previous) {
    return previous > now ? now - previous + 3600.0f : now - previous;
}

S_CLOUD_TARGETS SelectCloudTargets(std::int32_t resolution, bool splitMode, std::uint32_t parity) {
    S_CLOUD_TARGETS out{};
    const std::uint32_t p = parity & 1u;
    std::uint32_t k = 0;
    // Outputs: A 0, B 1, C 2, D 3, E 4, F 5, G 6, H 7, I 8, J 9.
    if (resolution == 1 || resolution == 2) {
        const std::uint32_t w = static_cast<std::uint32_t>(resolution - 1);
        out.target[3] = {E_CLOUD_CACHE::MOTION, w};
        k = 2 * w;
        if (splitMode) {
            out.target[1] = {E_CLOUD_CACHE::SPLIT_COLOUR, w};
            out.target[2] = {E_CLOUD_CACHE::SPLIT_ALPHA, w};
        } else {
            out.target[0] = {E_CLOUD_CACHE::CLOUD, w};
        }
    } else if (resolution > 2) {
        // Resolutions the node does not support select nothing (and the pass is not called).
        return out;
    }
    if (splitMode) {
        out.target[5] = {E_CLOUD_CACHE::SPLIT_COLOUR_REPROJECTION, k + p};
        out.target[8] = {E_CLOUD_CACHE::SPLIT_COLOUR_REPROJECTION, k + 1 - p};
        out.target[6] = {E_CLOUD_CACHE::SPLIT_ALPHA_REPROJECTION, k + p};
        out.target[9] = {E_CLOUD_CACHE::SPLIT_ALPHA_REPROJECTION, k + 1 - p};
    } else {
        out.target[4] = {E_CLOUD_CACHE::REPROJECTION, k + p};
        out.target[7] = {E_CLOUD_CACHE::REPROJECTION, k + 1 - p};
    }
    return out;
}

std::uint32_t CloudHistoryTargets(bool splitMode, std::uint32_t (&outputs)[2]) {
    if (splitMode) {
        outputs[0] = 8;
        outputs[1] = 9;
        return 2;
    }
    outputs[0] = 7;
    return 1;
}

S_SKY_SNAPSHOT InitialSkySnapshot() {
    S_SKY_SNAPSHOT s{};
    std::fill(std::begin(s.values), std::end(s.values), std::numeric_limits<float>::max());
    std::fill(std::begin(s.ground), std::end(s.ground), std::numeric_limits<float>::max());
    s.groundType = 0x7fffffff;
    return s;
}

bool SkySnapshotChanged(const S_SKY_SNAPSHOT& kept, const S_SKY_SNAPSHOT& camera) {
    auto differs = [](float a, float b) { return !(a == b); }; // NaN on either side counts as a change
    for (int i = 0; i < 7; ++i) {
        if (differs(kept.values[i], camera.values[i])) {
            return true;
        }
    }
    for (int i = 0; i < 5; ++i) {
        if (differs(kept.ground[i], camera.ground[i])) {
            return true;
        }
    }
    return kept.groundType != camera.groundType;
}

std::uint32_t SkyAmbientSteps(float now, float previousStep, float frequency, bool stepping, bool forced,
                              float* carry) {
    const float period = frequency / static_cast<float>(kSkyAmbientSteps);
    if (period > 0.0f && stepping && !forced) {
        const float q = (now - previousStep) / period;
        if (!(q >= 0.0f)) {
            return 0; // a clock that went back (or a NaN) adds no steps
        }
        const float whole = std::floor(q);
        float n = std::min(whole, static_cast<float>(kSkyAmbientSteps));
        *carry += q - whole;
        if (*carry >= 1.0f) {
            n += 1.0f;
            *carry -= std::floor(*carry);
        }
        return std::min(static_cast<std::uint32_t>(n), kSkyAmbientSteps);
    }
    if (stepping) {
        *carry = 0.0f;
        return kSkyAmbientSteps;
    }
    return 0;
}

float SkyAmbientBlendSpan(bool forced, float span, float frequency) {
    return forced ? 0.0f : std::min(span, frequency);
}

E_REFLECTION_DEPTH ReflectionDepthStep(std::uint32_t mode, std::uint32_t rendererFlags, bool sceneCopyAllowed,
                                       std::uint32_t activeGroups, bool bothDepthObjects) {
    if ((mode == 1 && (rendererFlags >> 10 & 1u) != 0) || (mode == 0 && sceneCopyAllowed)) {
        return E_REFLECTION_DEPTH::COPY;
    }
    if (mode == 1 && activeGroups != 0 && bothDepthObjects) {
        return E_REFLECTION_DEPTH::ALIAS;
    }
    return E_REFLECTION_DEPTH::NOTHING;
}

bool IsDepthFamilyFormat(std::uint32_t formatWord) {
    constexpr std::uint8_t kDepth[] = {5, 19, 20, 21, 31, 32, 47, 48, 74, 75, 78, 79, 108, 109, 110, 121};
    const std::uint32_t code = formatWord & 0x7Fu;
    return std::find(std::begin(kDepth), std::end(kDepth), code) != std::end(kDepth);
}

} // namespace wexo::impl_qhgl
