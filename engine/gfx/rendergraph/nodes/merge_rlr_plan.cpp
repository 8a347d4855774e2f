// The reflection merge nodes' decisions.
#include "engine/gfx/rendergraph/nodes/merge_rlr_plan.h"

namespace wexo::impl_qhgl {

S_MERGE_RLR_SWITCHES MergeRlrSwitches(std::int32_t contactHardeningType) {
    S_MERGE_RLR_SWITCHES s{};
    if (contactHardeningType == 2) {
        s.distanceInput = true;
        s.b = 1;
    } else if (contactHardeningType == 1) {
        s.a = 1;
        s.levelOfDetail = true;
    }
    return s;
}

S_MERGE_RLR_SWITCHES MergeRlr2Switches(std::int32_t contactHardeningType, std::uint32_t mergeType) {
    if (mergeType != 0) {
        S_MERGE_RLR_SWITCHES s{};
        s.c = 3;
        s.mergeOff = true;
        return s;
    }
    S_MERGE_RLR_SWITCHES s = MergeRlrSwitches(contactHardeningType);
    s.c = 2;
    return s;
}

S_MERGE_RLR_SWITCHES MergeRlr2LightSwitches(const S_MERGE_RLR_SWITCHES& switches, float reflectionFade) {
    S_MERGE_RLR_SWITCHES s = switches;
    if (!(reflectionFade > 0.0f) && s.c != 3) {
        s.a = 0;
        s.b = 0;
        s.c = 3;
    }
    return s;
}

std::int32_t FindMergeLight(const S_MERGE_LIGHT* lights, std::uint32_t count, std::uint32_t exclusionMask) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (lights[i].kind == 1 && (lights[i].groupMask & exclusionMask) == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::vector<S_MERGE_PASS> PlanMergePasses(const S_MERGE_LIGHT* lights, std::uint32_t count,
                                          std::uint32_t viewGroupMask, std::uint32_t bitCount) {
    std::vector<S_MERGE_PASS> passes;
    const std::uint32_t groups = viewGroupMask & ~((1u << 29) | (1u << 30));
    for (std::uint32_t j = 0; j < bitCount && j < 32; ++j) {
        const std::uint32_t bit = 1u << j;
        if ((groups & bit) == 0) {
            continue;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            if (lights[k].kind == 1 && lights[k].groupMask == bit) {
                passes.push_back({bit, k});
            }
        }
    }
    return passes;
}

std::uint32_t MergeShadingMode(bool hasSettings, std::uint32_t settingsFlags) {
    return hasSettings ? settingsFlags >> 5 & 3u : 0u;
}

std::uint32_t MergeRlr2ShadingMode(bool hasSettings, std::uint32_t settingsFlags, std::uint32_t mergeType) {
    if (mergeType == 1) {
        return 0;
    }
    const std::uint32_t mode = MergeShadingMode(hasSettings, settingsFlags);
    return mode != 0 ? mode : 1u;
}

bool MergeRlr2UsesSecondShader(std::uint32_t workFlags, std::uint32_t mergeType, std::uint32_t shaderCount) {
    return (workFlags >> 27 & 3u) != 0 && mergeType == 0 && shaderCount > 1;
}

S_MERGE_STENCIL MergeRlr2Stencil(std::uint32_t groupBit, std::uint32_t shaderIndex, std::uint32_t shaderCount,
                                 bool mainGroup) {
    return {shaderIndex == 1 ? groupBit | 0x20u : groupBit,
            (shaderCount > 1 ? 47u : 15u) | (mainGroup ? 0x50u : 0u)};
}

S_MERGE_STENCIL MergeRlr2SecondPassStencil(std::uint32_t groupBit) {
    return {groupBit | 0x50u, groupBit | 0x50u};
}

std::int32_t MergeSkyEnvironmentTexture(std::uint32_t skyWord) {
    if ((skyWord >> 30 & 1u) != 0) {
        return -1;
    }
    return 3 + static_cast<std::int32_t>(skyWord >> 8 & 3u);
}

} // namespace wexo::impl_qhgl
