// The deferred indirect pass's decisions: exponential map, pass procedure, shaders, stencil and light groups.
#include "engine/gfx/rendergraph/nodes/deferred_indirect_plan.h"

#include <algorithm>
#include <cstring>

namespace wexo::impl_qhgl {

std::int32_t IndirectExponentialSizeClass(bool hasInjectionRecord, std::int32_t injectionSizeClass,
                                          std::uint32_t fifthMapCount) {
    if (hasInjectionRecord) {
        return injectionSizeClass;
    }
    return fifthMapCount > 0 ? 4 : -1;
}

E_INDIRECT_SHADOW_SOURCE IndirectShadowSource(std::int32_t e, std::int32_t cameraBiasMode,
                                              bool hasNoBiasTexture) {
    if (e == 4) {
        return cameraBiasMode == 1 && hasNoBiasTexture ? E_INDIRECT_SHADOW_SOURCE::NO_BIAS_SHADOW_MAP
                                                       : E_INDIRECT_SHADOW_SOURCE::MAIN_SHADOW_MAP;
    }
    if (e >= 0 && e <= 3) {
        return E_INDIRECT_SHADOW_SOURCE::EXPONENTIAL;
    }
    return E_INDIRECT_SHADOW_SOURCE::NONE;
}

bool ExponentialFilterAcceptsFormat(std::uint32_t format) {
    constexpr std::uint64_t kLow = 0x1800180380020ull;
    constexpr std::uint64_t kHigh = 0x20070000000cc00ull;
    if (format < 64) {
        return (kLow >> format & 1u) == 0;
    }
    if (format < 128) {
        return (kHigh >> (format - 64) & 1u) == 0;
    }
    return true;
}

E_INDIRECT_PASS SelectIndirectPass(std::uint32_t rendererMode, bool volumeAvailable) {
    if ((rendererMode & 3u) == 1) {
        return E_INDIRECT_PASS::MODE_ONE;
    }
    return volumeAvailable ? E_INDIRECT_PASS::VOLUME : E_INDIRECT_PASS::PLAIN;
}

E_INDIRECT_SHADER SelectModeOneShader(bool hasIndirect, bool hasNoSubShadow, bool hasSubShadowTexture,
                                      std::uint32_t activeCascades, std::uint32_t viewCascadeBits) {
    if (hasSubShadowTexture && (activeCascades & viewCascadeBits & 0xFu) != 0) {
        return hasIndirect ? E_INDIRECT_SHADER::INDIRECT : E_INDIRECT_SHADER::NONE;
    }
    if (hasNoSubShadow) {
        return E_INDIRECT_SHADER::NO_SUB_SHADOW;
    }
    return hasIndirect ? E_INDIRECT_SHADER::INDIRECT : E_INDIRECT_SHADER::NONE;
}

bool IndirectVolumeNeedsUpdate(std::uint32_t rendererMode, std::uint32_t switchWord, bool hasShadowViews) {
    const bool n = (rendererMode & 3u) == 1 ? (switchWord >> 13 & 1u) != 0 : true;
    return n || hasShadowViews;
}

S_INDIRECT_STENCIL IndirectGroupStencil(std::uint32_t groupBit, std::uint32_t additionalMask) {
    const std::uint32_t l = groupBit | additionalMask;
    if ((l & 0x80u) != 0) {
        return {2, l, 255, 255, 0};
    }
    return {2, groupBit, 127, 255, 0};
}

S_VOLUME_MERGE_FADE VolumeMergeFade(float type, float start, float end, float startRate) {
    const float d = std::clamp(startRate, 0.0f, 1.0f);
    const float w = std::max(end - start, kIndirectFloor);
    return {(1.0f - d) * 2.0f / w, (1.0f - d) * start / w - d, type - 0.1f};
}

void VolumeBlendValues(std::uint32_t cascadeCount, float blendFactor, float (&values)[4]) {
    values[0] = cascadeCount == 2 ? std::max(blendFactor, kIndirectFloor) : kIndirectFloor;
    values[1] = values[2] = values[3] = kIndirectFloor;
}

std::uint32_t ModeOneLightGroups(std::uint32_t additionalMask, std::uint32_t viewGroupMask,
                                 std::uint32_t oceanGroupMask) {
    return additionalMask == 80 ? oceanGroupMask : viewGroupMask & ~((1u << 29) | (1u << 30));
}

std::vector<S_INDIRECT_LIGHT_GROUP> MergeIndirectLightGroups(const S_INDIRECT_GROUP_LIGHT* lights,
                                                             std::uint32_t count, std::uint32_t groups) {
    constexpr std::size_t kPatternBytes = 40;
    std::vector<S_INDIRECT_LIGHT_GROUP> merged;
    for (std::uint32_t i = 0; i < count; ++i) {
        const S_INDIRECT_GROUP_LIGHT& light = lights[i];
        if ((light.mask & groups) == 0) {
            continue;
        }
        auto same = [&](const S_INDIRECT_LIGHT_GROUP& group) {
            const std::uint8_t* values = group.block < 0 ? nullptr : lights[group.block].patternValues;
            if (values == nullptr || light.patternValues == nullptr) {
                return values == light.patternValues;
            }
            return std::memcmp(values, light.patternValues, kPatternBytes) == 0;
        };
        auto found = std::find_if(merged.begin(), merged.end(), same);
        if (found != merged.end()) {
            found->mask |= light.mask;
        } else {
            merged.push_back(
                {light.mask, light.patternValues != nullptr ? static_cast<std::int32_t>(i) : -1});
        }
    }
    if (merged.empty()) {
        merged.push_back({15, -1});
    }
    return merged;
}

S_INDIRECT_STENCIL ModeOneGroupStencil(std::uint32_t groupMask, std::uint32_t additionalMask) {
    const std::uint32_t c = additionalMask;
    if (c == 80 || c == 96) {
        return {2, c, (~groupMask & 0x0Fu) | 0xF0u, 255, 0};
    }
    if (groupMask != 0 || c != 0) {
        return {2, 0, ~(groupMask | c) & 0x0Fu, 255, 0};
    }
    return {5, 0, 255, 255, 0};
}

E_INDIRECT_ENVIRONMENT SelectIndirectEnvironment(const S_INDIRECT_ENVIRONMENT_INPUT& in) {
    if (in.skyLink && in.skyMode != 5) {
        const std::uint32_t choice = in.skyWord >> 10 & 7u;
        return choice < 4 && in.skyTextureExists ? E_INDIRECT_ENVIRONMENT::SKY_INDIRECT
                                                 : E_INDIRECT_ENVIRONMENT::CAMERA_ENVIRONMENT;
    }
    return in.secondSwitch && in.secondExists ? E_INDIRECT_ENVIRONMENT::CAMERA_SECOND
                                              : E_INDIRECT_ENVIRONMENT::LIGHT_TEXTURE;
}

} // namespace wexo::impl_qhgl
