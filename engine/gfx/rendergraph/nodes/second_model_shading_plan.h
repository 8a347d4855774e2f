// What the second material model's clustered deferred shading pass decides before and around its draws: the
// light-group set, the shading class of the shader's variant and whether the renderer allows it, each pass's
// stencil reference, the static switches it sets and puts back, the translucent-specular choice, the light
// mode word it draws a light with, and the caustics and ocean-ramp values of a pass.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The light groups drawn: the view's ocean group mask for the ocean form, else its group mask without bits 29
// and 30 (they are not groups). Zero means the node draws nothing.
std::uint32_t SecondModelLightGroups(bool ocean, std::uint32_t oceanGroupMask, std::uint32_t viewGroupMask);

// The shading class of a variant, read from its configuration word (bit 2 refraction input, bit 4 with bit 2
// the layered classes 16 / 32 / 48, bit 5 their refraction stencil form, bit 6 hair, bit 7, bit 9 class 64),
// and whether the renderer's switch word allows it (bits 26 to 29).
struct S_SECOND_MODEL_CLASS {
    std::uint32_t shadingClass;
    bool allowed;
    bool layered;           // class 16, 32 or 48
    bool refractionStencil; // a layered class with bit 5
    bool refraction;        // bit 2: the variant reads the refraction depth
    bool hair;              // bit 6
};
S_SECOND_MODEL_CLASS ClassifySecondModelShader(std::uint32_t configWord, std::uint32_t switchWord,
                                               bool ocean);

// A pass's stencil reference for group bit `groupBit`: the class with bit 7 for a layered class's refraction
// form, else 0xD0 for a light-map variant, else the class. Comparison equal, masks 255, operation keep.
std::uint32_t SecondModelStencilReference(std::uint32_t groupBit, const S_SECOND_MODEL_CLASS& shading,
                                          bool lightMap);

// Which translucent-specular texture the pass binds: 1 (full size) when the camera's translucency switch is
// 0, 0 when it is positive, and for a negative switch 1 exactly when there is no view setting or its
// full-size switch is 0.
std::uint32_t TranslucentSpecularChoice(std::int32_t cameraSwitch, bool hasViewSetting,
                                        std::int32_t fullSizeSwitch);

// The static switches of the second model's shading variant (switch n is word n of the variation row).
constexpr std::uint32_t kSecondModelSwitchCount = 18;
struct S_SECOND_MODEL_SWITCHES {
    std::int32_t value[kSecondModelSwitchCount] = {};
    std::uint32_t setMask = 0; // bit n: switch n is set
    bool cameraValues = false; // switch 1 on: the shader takes the camera's two dependent values
    void Set(std::uint32_t n, std::int32_t v) {
        value[n] = v;
        setMask |= 1u << n;
    }
    bool IsSet(std::uint32_t n) const { return (setMask >> n & 1u) != 0; }
};

// What the switches are chosen from.
struct S_SECOND_MODEL_SWITCH_INPUT {
    std::uint32_t switchWord;    // the renderer's switch word
    bool ocean;                  // "IsOceanRender"
    std::int32_t cameraMode;     // the camera's mode value
    std::int32_t oceanRampIndex; // the camera's ocean ramp index
    bool overrideActive;         // one of the view's two override objects reports itself active
    bool hasVolumetricFog;       // the shader has the "VolumetricFog" feature
    bool probeActive;            // the view's ambient-specular probe is active and the camera has its texture
    bool fogStateSet;            // the refraction path set the "VolumetricFog" state (switch 16 follows)
};
// The switches set before the lights are drawn.
S_SECOND_MODEL_SWITCHES SecondModelSwitches(const S_SECOND_MODEL_CLASS& shading,
                                            const S_SECOND_MODEL_SWITCH_INPUT& in);
// The values every execute puts back after the lights: 1, 2, 5, 17, 3, 4, 9, 10, 12 and 15 to 0, 11 to 3, 13
// to 0 when it was set and 16 to 0 with a refraction variant.
S_SECOND_MODEL_SWITCHES SecondModelClosingSwitches(const S_SECOND_MODEL_SWITCHES& opened, bool refraction);

// The mode word a light is drawn with and what else the cycle changes for it, from its own mode word, the
// class, the render mode and the shader file's header flag (the 32-bit value at byte 120).
struct S_SECOND_MODEL_LIGHT_MODE {
    std::uint32_t modeWord;
    bool zeroValues;     // the two 16-byte values that follow the mode word are zeroed
    bool resetViewSlots; // the three shared view slots are reset for the cycle
    bool changed;        // the light's noted values are put back after the cycle
};
S_SECOND_MODEL_LIGHT_MODE SecondModelLightMode(std::uint32_t modeWord, const S_SECOND_MODEL_CLASS& shading,
                                               std::uint32_t renderMode, std::uint32_t headerFlag);

// The caustics texture of an array of `count` at `frameTime` with `period`: trunc(fmod(t, p) / p x n), or -1
// when that lies outside 0 to count - 1 (a non-positive period included).
std::int32_t CausticsTextureIndex(float frameTime, float period, std::uint32_t count);
// The caustics range (d0, d1, d1 + (d0 - d1) f1, d0 + (d1 - d0) f2) with d1 = d0 - depth.
void CausticsRange(float baseLevel, float depth, float f1, float f2, float (&range)[4]);
// The caustics direction (cos t, 0, sin t, 0) of an angle in degrees.
void CausticsDirection(float degrees, float (&direction)[4]);
// Whether the environment record's caustics apply: both tiling sizes above 0 and the fractions summing to 1
// or more.
bool CausticsApply(float tiling1, float tiling2, float f1, float f2);

// The indexed-ramp state of the ocean form: (0, 0, 1, 0), (1, 1, r2, r1), (r3, m r4, 0, 1) with m the largest
// component of the light's first value.
void OceanRampState(const float (&ramp)[4], const float (&lightValue)[3], float (&state)[3][4]);

} // namespace wexo::impl_qhgl
