// The clustered deferred shading pass's plan and values.
#include "engine/gfx/rendergraph/nodes/clustered_shading_plan.h"

#include <algorithm>

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kParallelLight = 1;
constexpr std::uint32_t kNonGroupBits = (1u << 29) | (1u << 30);
constexpr std::uint32_t kShadingGroupCount = 7;
constexpr std::uint32_t kRefractionStencilBit = 0x80;

} // namespace

std::uint32_t ClusteredExclusionMask(std::uint8_t lightGroupId, std::uint8_t overrideByte) {
    const std::uint32_t group = overrideByte != 0 ? overrideByte : lightGroupId;
    // The shift counts modulo 32, so group 0 names bit 31: every light with any of bits 0-30 is outside.
    return ~(1u << ((group - 1u) & 31u));
}

std::vector<S_SHADING_PASS> PlanClusteredShadingPasses(const S_SHADING_LIGHT* lights, std::uint32_t count,
                                                       std::uint32_t exclusionMask,
                                                       std::uint32_t viewGroupMask,
                                                       std::vector<std::uint32_t>* cycles) {
    std::vector<S_SHADING_PASS> passes;
    const std::uint32_t groups = viewGroupMask & ~kNonGroupBits;
    for (std::uint32_t i = 0; lights != nullptr && i < count; ++i) {
        if (lights[i].kind != kParallelLight || (lights[i].groupMask & exclusionMask) != 0) {
            continue;
        }
        if (cycles != nullptr) {
            cycles->push_back(i);
        }
        for (std::uint32_t j = 0; j < kShadingGroupCount; ++j) {
            const std::uint32_t bit = 1u << j;
            if ((groups & bit) == 0) {
                continue;
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                if (lights[k].kind == kParallelLight && lights[k].groupMask == bit) {
                    passes.push_back(S_SHADING_PASS{i, bit, k});
                }
            }
        }
    }
    return passes;
}

S_SHADING_STENCIL ClusteredPassStencil(std::uint32_t groupBit, bool refraction, bool transmission,
                                       bool clearRefractionStencil) {
    S_SHADING_STENCIL s{};
    s.reference = refraction || transmission ? groupBit | kRefractionStencilBit : groupBit;
    s.readMask = 0xFF;
    const bool clearBit = refraction && clearRefractionStencil;
    s.writeMask = clearBit ? kRefractionStencilBit : 0xFF;
    s.passOperation = clearBit ? 1 : 0;
    return s;
}

void ClusteredVolumetricFogFactors(bool hasFogVolume, std::uint32_t renderMode, float fogDistance,
                                   float farDistance, float (&factors)[2], bool* useVolume) {
    *useVolume = hasFogVolume && (renderMode == 3 || renderMode == 5);
    if (!*useVolume) {
        factors[0] = 0.0f;
        factors[1] = 0.0f;
        return;
    }
    const float ratio = fogDistance / farDistance;
    // A NaN ratio (far distance 0 with distance 0) counts as 0.
    factors[0] = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
    factors[1] = 1.0f;
}

void ApplySubLightSwitches(const std::uint32_t (&groupMask)[8], float (&colours)[4][4]) {
    for (std::uint32_t n = 1; n <= 3; ++n) {
        if (groupMask[n - 1] == 0) {
            std::fill(std::begin(colours[n]), std::end(colours[n]), 0.0f);
        }
    }
}

std::int32_t SubShadowmapSizeClass(std::int32_t resolution) {
    if (resolution < 512) {
        return -1;
    }
    if (resolution < 1024) {
        return 0;
    }
    if (resolution < 2048) {
        return 1;
    }
    return resolution <= 4095 ? 2 : 3;
}

} // namespace wexo::impl_qhgl
