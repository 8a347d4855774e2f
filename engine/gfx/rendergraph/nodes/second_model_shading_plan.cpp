// The second material model's shading decisions: classes, stencil, switches, light modes and caustics.
#include "engine/gfx/rendergraph/nodes/second_model_shading_plan.h"

#include <algorithm>
#include <cmath>

namespace wexo::impl_qhgl {

namespace {
constexpr bool Bit(std::uint32_t word, std::uint32_t n) {
    return (word >> n & 1u) != 0;
}
} // namespace

std::uint32_t SecondModelLightGroups(bool ocean, std::uint32_t oceanGroupMask, std::uint32_t viewGroupMask) {
    return ocean ? oceanGroupMask : viewGroupMask & ~((1u << 29) | (1u << 30));
}

S_SECOND_MODEL_CLASS ClassifySecondModelShader(std::uint32_t configWord, std::uint32_t switchWord,
                                               bool ocean) {
    S_SECOND_MODEL_CLASS shading{};
    shading.refraction = Bit(configWord, 2);
    shading.hair = Bit(configWord, 6);
    if (Bit(configWord, 2) && Bit(configWord, 4)) {
        shading.layered = true;
        shading.refractionStencil = Bit(configWord, 5);
        if (Bit(configWord, 7)) {
            shading.shadingClass = 48;
            shading.allowed = Bit(switchWord, 27);
        } else if (Bit(configWord, 6)) {
            shading.shadingClass = 32;
            shading.allowed = Bit(switchWord, 28);
        } else {
            shading.shadingClass = 16;
            shading.allowed = Bit(switchWord, 29);
        }
    } else if (Bit(configWord, 9)) {
        shading.shadingClass = 64;
        shading.allowed = Bit(switchWord, 26);
    } else if (Bit(configWord, 2)) {
        shading.shadingClass = ocean ? 80 : 96;
        shading.allowed = true;
    } else {
        shading.shadingClass = 0;
        shading.allowed = true;
    }
    return shading;
}

std::uint32_t SecondModelStencilReference(std::uint32_t groupBit, const S_SECOND_MODEL_CLASS& shading,
                                          bool lightMap) {
    std::uint32_t c = shading.shadingClass;
    if (shading.refractionStencil) {
        c = shading.shadingClass | 0x80u;
    } else if (lightMap) {
        c = 0xD0u;
    }
    return groupBit | c;
}

std::uint32_t TranslucentSpecularChoice(std::int32_t cameraSwitch, bool hasViewSetting,
                                        std::int32_t fullSizeSwitch) {
    if (cameraSwitch == 0) {
        return 1;
    }
    if (cameraSwitch > 0) {
        return 0;
    }
    return !hasViewSetting || fullSizeSwitch == 0 ? 1u : 0u;
}

S_SECOND_MODEL_SWITCHES SecondModelSwitches(const S_SECOND_MODEL_CLASS& shading,
                                            const S_SECOND_MODEL_SWITCH_INPUT& in) {
    S_SECOND_MODEL_SWITCHES s;
    const std::uint32_t S = in.switchWord;
    if (in.fogStateSet) {
        s.Set(16, Bit(S, 30) ? 0 : 1);
    }
    std::int32_t first = 0;
    if (!in.ocean) {
        first = shading.shadingClass == 96 ? in.cameraMode == 1 : in.cameraMode != 0;
    }
    s.Set(1, first);
    s.cameraValues = first == 1;
    if (in.ocean) {
        s.Set(2, in.oceanRampIndex == 0 ? 1 : 0);
    } else {
        const std::int32_t v = Bit(S, 14) ? 0 : 1;
        s.Set(2, v);
        s.Set(5, v);
        s.Set(17, v);
    }
    const std::int32_t both = !Bit(S, 11) && !Bit(S, 12) ? 1 : 0;
    s.Set(9, both);
    s.Set(10, both);
    s.Set(11, Bit(S, 18) || Bit(S, 19) ? 3 : 0);
    s.Set(3, Bit(S, 15) ? 0 : 1);
    s.Set(4, Bit(S, 16) ? 0 : 1);
    s.Set(12, in.overrideActive ? 0 : 1);
    if (!Bit(S, 17) && in.hasVolumetricFog) {
        s.Set(13, 1);
    }
    const bool v = in.probeActive;
    const bool w = Bit(S, 20) && shading.shadingClass != 96;
    s.Set(15, v && w ? 2 : v ? 0 : w ? 2 : 1);
    return s;
}

S_SECOND_MODEL_SWITCHES SecondModelClosingSwitches(const S_SECOND_MODEL_SWITCHES& opened, bool refraction) {
    S_SECOND_MODEL_SWITCHES s;
    for (std::uint32_t n : {1u, 2u, 5u, 17u, 3u, 4u, 9u, 10u, 12u, 15u}) {
        s.Set(n, 0);
    }
    s.Set(11, 3);
    if (opened.IsSet(13)) {
        s.Set(13, 0);
    }
    if (refraction) {
        s.Set(16, 0);
    }
    return s;
}

S_SECOND_MODEL_LIGHT_MODE SecondModelLightMode(std::uint32_t modeWord, const S_SECOND_MODEL_CLASS& shading,
                                               std::uint32_t renderMode, std::uint32_t headerFlag) {
    S_SECOND_MODEL_LIGHT_MODE mode{modeWord, false, false, false};
    if (shading.refractionStencil) {
        mode.modeWord = 0;
    }
    if (renderMode >= 2 && renderMode <= 5) {
        if (shading.shadingClass != 96) {
            mode.resetViewSlots = true;
            mode.modeWord = 0;
        } else if (modeWord == 0 && headerFlag == 1) {
            mode.modeWord = 7;
            mode.zeroValues = true;
        }
    }
    mode.changed = mode.modeWord != modeWord || mode.zeroValues;
    return mode;
}

std::int32_t CausticsTextureIndex(float frameTime, float period, std::uint32_t count) {
    if (!(period > 0.0f) || count == 0) {
        return -1;
    }
    const float index = std::trunc(std::fmod(frameTime, period) / period * static_cast<float>(count));
    if (!(index >= 0.0f) || index >= static_cast<float>(count)) {
        return -1;
    }
    return static_cast<std::int32_t>(index);
}

void CausticsRange(float baseLevel, float depth, float f1, float f2, float (&range)[4]) {
    const float d0 = baseLevel;
    const float d1 = baseLevel - depth;
    range[0] = d0;
    range[1] = d1;
    range[2] = d1 + (d0 - d1) * f1;
    range[3] = d0 + (d1 - d0) * f2;
}

void CausticsDirection(float degrees, float (&direction)[4]) {
    const float t = degrees * 6.2831855f / 360.0f;
    direction[0] = std::cos(t);
    direction[1] = 0.0f;
    direction[2] = std::sin(t);
    direction[3] = 0.0f;
}

bool CausticsApply(float tiling1, float tiling2, float f1, float f2) {
    return tiling1 > 0.0f && tiling2 > 0.0f && f1 + f2 >= 1.0f;
}

void OceanRampState(const float (&ramp)[4], const float (&lightValue)[3], float (&state)[3][4]) {
    const float m = std::max({lightValue[0], lightValue[1], lightValue[2]});
    const float rows[3][4] = {
        {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, ramp[1], ramp[0]}, {ramp[2], m * ramp[3], 0.0f, 1.0f}};
    std::copy(&rows[0][0], &rows[0][0] + 12, &state[0][0]);
}

} // namespace wexo::impl_qhgl
