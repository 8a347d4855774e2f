// What the deferred indirect pass decides before it draws: the exponential shadow map it filters and the
// shadow texture it filters from, whether a shadow texture's format can be filtered, which of its three pass
// procedures runs and with which shader, each pass's stencil state, the volume's merge fade and blend values,
// and the light groups of the renderer-mode-1 pass.
#pragma once

#include <cstdint>
#include <vector>

namespace wexo::impl_qhgl {

// The exponential shadow-map size class: the volumetric-fog injection shadow map's class when the view's main
// parallel light holds that record, else 4 (the fifth map) when the view counts fifth maps, else -1 (none).
std::int32_t IndirectExponentialSizeClass(bool hasInjectionRecord, std::int32_t injectionSizeClass,
                                          std::uint32_t fifthMapCount);

// Where the filter's shadow texture comes from for size class `e`.
enum class E_INDIRECT_SHADOW_SOURCE : std::uint8_t { NONE, MAIN_SHADOW_MAP, NO_BIAS_SHADOW_MAP, EXPONENTIAL };
E_INDIRECT_SHADOW_SOURCE IndirectShadowSource(std::int32_t e, std::int32_t cameraBiasMode,
                                              bool hasNoBiasTexture);

// Whether the exponential filter accepts a shadow texture of device pixel format `format` (the depth,
// typeless and packed formats cannot be sampled as the filter samples).
bool ExponentialFilterAcceptsFormat(std::uint32_t format);

// The pass procedure of an execute.
enum class E_INDIRECT_PASS : std::uint8_t { MODE_ONE, VOLUME, PLAIN };
E_INDIRECT_PASS SelectIndirectPass(std::uint32_t rendererMode, bool volumeAvailable);

// The mode-1 pass's shader: the indirect shader when there is a sub-shadow texture and the parallel light's
// shadow object has an active cascade among the view's four cascade bits, else the no-sub-shadow shader when
// the node has one, else the indirect shader (which may itself be absent: null, nothing drawn).
enum class E_INDIRECT_SHADER : std::uint8_t { NONE, INDIRECT, NO_SUB_SHADOW };
E_INDIRECT_SHADER SelectModeOneShader(bool hasIndirect, bool hasNoSubShadow, bool hasSubShadowTexture,
                                      std::uint32_t activeCascades, std::uint32_t viewCascadeBits);

// Whether the volume update asks for a new injection: bit 13 of the switch word in mode 1 (1 in other modes),
// or any entry in the view's shadow-view list.
bool IndirectVolumeNeedsUpdate(std::uint32_t rendererMode, std::uint32_t switchWord, bool hasShadowViews);

struct S_INDIRECT_STENCIL {
    std::uint32_t comparison;
    std::uint32_t reference;
    std::uint32_t readMask;
    std::uint32_t writeMask;
    std::uint32_t passOperation;
};
// The volume and plain passes' stencil for group bit `groupBit`: L = groupBit | additional; reference L read
// through 255 when bit 7 of L is set, else reference groupBit read through 127.
S_INDIRECT_STENCIL IndirectGroupStencil(std::uint32_t groupBit, std::uint32_t additionalMask);

// The volume pass's merge fade: scale, offset and type from the camera's merge values.
struct S_VOLUME_MERGE_FADE {
    float scale;
    float offset;
    float type;
};
S_VOLUME_MERGE_FADE VolumeMergeFade(float type, float start, float end, float startRate);
// The four blend values the ambient-map state takes from the node's volume texture set: the clamped
// "LPVSHBlendFactor" first with two cascades, otherwise the floor value everywhere.
void VolumeBlendValues(std::uint32_t cascadeCount, float blendFactor, float (&values)[4]);
constexpr float kIndirectFloor = 1.1920929e-05f;

// The mode-1 pass's light groups: the view's group mask without bits 29 and 30, or the ocean mask when the
// additional group mask is 80.
std::uint32_t ModeOneLightGroups(std::uint32_t additionalMask, std::uint32_t viewGroupMask,
                                 std::uint32_t oceanGroupMask);

// One merged group of parallel lights that share their pattern-map values.
struct S_INDIRECT_LIGHT_GROUP {
    std::uint32_t mask;
    std::int32_t block; // index of the first light's shading block that opened it; -1: none
};
// A parallel light other than the cycle's as the grouping sees it: its group mask and its 40 bytes of
// pattern-map values (null: no shading block, which matches only another light without one).
struct S_INDIRECT_GROUP_LIGHT {
    std::uint32_t mask;
    const std::uint8_t* patternValues;
};
// Groups the lights whose mask shares a bit with `groups` by equal pattern-map values; no light gives the one
// group of mask 15 without a block.
std::vector<S_INDIRECT_LIGHT_GROUP> MergeIndirectLightGroups(const S_INDIRECT_GROUP_LIGHT* lights,
                                                             std::uint32_t count, std::uint32_t groups);
// The mode-1 pass's stencil for a group's mask K.
S_INDIRECT_STENCIL ModeOneGroupStencil(std::uint32_t groupMask, std::uint32_t additionalMask);

// Which texture the mode-1 pass binds as its environment (kind 7).
enum class E_INDIRECT_ENVIRONMENT : std::uint8_t {
    SKY_INDIRECT,
    CAMERA_ENVIRONMENT,
    CAMERA_SECOND,
    LIGHT_TEXTURE
};
struct S_INDIRECT_ENVIRONMENT_INPUT {
    bool skyLink;          // the camera has a sky link
    std::uint32_t skyMode; // the camera's sky mode
    std::uint32_t skyWord; // the current sky object's word (bits 10-12 choose its indirect texture)
    bool skyTextureExists; // the chosen indirect texture exists (only read when the choice is below 4)
    bool secondSwitch;     // the camera's switch for its second environment texture
    bool secondExists;
};
E_INDIRECT_ENVIRONMENT SelectIndirectEnvironment(const S_INDIRECT_ENVIRONMENT_INPUT& in);

} // namespace wexo::impl_qhgl
