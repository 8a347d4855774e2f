// What the "Apply" node decides around its post-effect chain: the gamma factor, the tone curve's
// normalisation and constant, which post-effect system runs and whether post effects run at all, the
// floating-point scene formats, the technique's named textures and their slot hashes, the work textures'
// formats, the colour-correction height, the light-shaft switch and the move of a view's depth block.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Z = 1 / g with g the camera's gamma (2.2 without a camera), divided by 2.2 for a linear (HDR) output.
float PostEffectGammaFactor(bool hasCamera, float gamma, bool linearOutput);

// The two filmic tone curves of scene tone curves 1 and 2.
float SceneToneCurve1(float x);
float SceneToneCurve2(float x);

// The tone curve's normalisation pair (N0, N1) and constant c for the view setting's scene tone curve
// (`hasSettings` false: curve 0). With `clampCurve` (visibility bit 23) values of 3 and above count as 3
// and values below 1 as 0. Curve 0 and unknown curves take the white normalisation of the tone-map operator
// `toneMapType`; c is 0 for them.
struct S_TONE_CURVE_NORMALISATION {
    float pair[2];
    float constant;
};
S_TONE_CURVE_NORMALISATION ToneCurveNormalisation(bool hasSettings, std::int32_t curve, bool clampCurve,
                                                  std::int32_t toneMapType, float white);

// Which post-effect system runs and whether post effects run at all.
enum class E_POST_EFFECT_PATH : std::uint8_t { CLASSIC, PIPELINE };
struct S_POST_EFFECT_CHOICE {
    E_POST_EFFECT_PATH path;
    bool alternative; // the classic path runs the alternative technique
    bool enabled;
};
struct S_POST_EFFECT_INPUT {
    std::uint32_t module;         // the view setting's post-effect module value
    std::uint32_t visibilityFlag; // bit 3 post effects shown, bit 23 the physical path
    std::uint32_t sunGroupId;     // the view setting's sun light-group id
    bool viewOwnSlot;             // the view's slot mask is exactly its own bit
    bool hasPipeline;
    bool hasTechnique;
    bool hasAlternative;
};
S_POST_EFFECT_CHOICE ChoosePostEffectPath(const S_POST_EFFECT_INPUT& in);

// True for the floating-point scene formats (the low seven bits of a device format word).
bool IsFloatSceneFormat(std::uint32_t formatWord);

// The technique's named textures in binding order: 0-2 the inputs, 3-27 texture slots.
constexpr std::uint32_t kPostEffectTextureCount = 28;
extern const char* const kPostEffectTextureNames[kPostEffectTextureCount];
// A slot name's hash: the first character plus the sum of character i times 31 to the power i + 1 over the
// signed characters (wrapping).
std::uint32_t TechniqueSlotHash(const char* name);

// A work texture of entry `entry` (3-27): format 3 for entries 3-8 and 26, else 107; its mip count from bits
// 10-14 of the slot's level word; its format word takes bits 0-3 and 10-15 of the slot's and keeps the rest.
std::uint32_t WorkTextureFormat(std::uint32_t entry);
std::uint32_t WorkTextureMipCount(std::uint32_t levelWord);
std::uint32_t MergeWorkFormatWord(std::uint32_t own, std::uint32_t slot);

// The colour-correction texture's height: with a texture and a positive intensity, its height, and each
// look-up table index above that height is set to 0; otherwise the intensity becomes 0 and the height is 0.
float ColourCorrectionHeight(bool hasTexture, std::uint32_t height, float* intensity, float* lut1,
                             float* lut2);

// Light shafts: a non-zero light-scene type, a positive length and some positive colour component.
bool LightShaftsOn(std::int32_t lightSceneType, float length, const float (&colour)[3]);

// The frame delta handed on: now minus the stored time, 0 when negative.
float PostEffectFrameDelta(float now, float stored);

// The view's depth block moved through the device's spare depth texture: offset (x w + 0.5, y h + 0.5) and
// size (sx w + 0.5, sy h + 0.5), truncated; false when the view has no offset or the spare texture is smaller
// than offset + size in either direction.
struct S_DEPTH_BLOCK {
    std::uint32_t x, y, width, height;
};
bool PlanViewDepthMove(std::uint32_t targetWidth, std::uint32_t targetHeight, float x, float y, float sx,
                       float sy, std::uint32_t spareWidth, std::uint32_t spareHeight, S_DEPTH_BLOCK* block);

} // namespace wexo::impl_qhgl
