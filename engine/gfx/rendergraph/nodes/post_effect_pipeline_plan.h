// What the post-effect pipeline path of "Apply" decides: the colour-grading look-up tables and their blend,
// the tone-map information sent with them, the LDR grading strength, whether the pipeline runs or only the
// tone map, and the values of the lens-simulation runner that derive from the camera (screen-space flare
// position, adaptation scales, luminance range, bloom and limb darkening, multi-resolution fix, viewport
// rectangles).
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Which look-up table is used for a blend factor t: the current one at t <= 0, the next at t >= 1, a GPU
// blend in between when both exist and the blend shader is there, else whichever exists (current first).
enum class E_LUT_CHOICE : std::uint8_t { NONE, CURRENT, NEXT, BLEND };
E_LUT_CHOICE ChooseGradingLut(float t, bool hasCurrent, bool hasNext, bool canBlend);

// A look-up table's tone-map information.
struct S_LUT_TONE_INFO {
    std::int32_t toneMapType;
    std::int32_t gamut;
    float params0[4];
    float params1[4];
};
// The defaults sent when two blended tables disagree in type or gamut.
S_LUT_TONE_INFO DefaultLutToneInfo();
// The information of a blend at t: the parameters mixed when type and gamut agree, else the defaults.
S_LUT_TONE_INFO BlendLutToneInfo(const S_LUT_TONE_INFO& current, const S_LUT_TONE_INFO& next, float t);

// The blend dispatch: (width / 4, height / 4, depth / 4) groups.
void LutBlendGroups(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                    std::uint32_t (&groups)[3]);

// The LDR grading strength: the camera's intensity when some LDR table exists, scaled by 1 - t with only the
// current table or by t with only the next while 0 < t < 1.
float LdrGradingStrength(float intensity, bool hasCurrent, bool hasNext, float t);

// The path only tone-maps when there is no HDR table and the pipeline pass index is -1, or when the parameter
// fill failed.
bool PipelineTonemapOnly(bool hasHdrLut, std::int32_t pipelinePassIndex, bool fillSucceeded);

// Auto exposure: visibility bit 25 or bit 0 of the camera's event flag.
bool PipelineAutoExposure(std::uint32_t visibilityFlag, std::uint32_t eventCustomFlag);

// The runner's "LensFlareProjPosFovScale" from the projected light direction (x, y, z, w): (x, y, s / aspect,
// s) with s = 0.009305 / fov (both floored at 1.1920929e-05); the last two 0 when z is below the limit (0
// under projection convention 2, else -1), w < 0 or |x| or |y| above 1.2.
void LensFlarePosition(const float (&projected)[4], float aspect, float fieldOfView, std::uint32_t convention,
                       float (&out)[4]);

// "AdaptedScaleLight" / "AdaptedScaleDark": the camera's values, or both the largest float when a light-group
// saturation fade or luminance scale is at work and the fade's target group mask has bit 30.
void AdaptedScales(float light, float dark, float saturationFade, float lumiScale,
                   std::uint32_t targetGroupMask, float (&out)[2]);

// "EnableMultiResFix": bit 13 of the depth-of-field flag times 256 plus bit 5.
std::uint32_t MultiResFixValue(std::uint32_t dofFlag);

// Bloom runs when its weight is positive and its radius at least 1.
bool BloomEnabled(float weight, float radius);

// Limb darkening's weight: the camera's weight to the power 0.45454544 (the gamma of the curve).
float LimbDarkeningWeight(float weight);

// "HdrTvScale": 3.3333333 for output mode 1, else 1.
float HdrTvScale(std::uint32_t outputMode);

// "Viewport" and "CompositeLastViewport" from view n's normalised rectangle (x, y, width, height); (0, 0, 1,
// 1) for both without a view.
void PipelineViewports(const float* viewRect, float (&viewport)[4], float (&composite)[4]);

} // namespace wexo::impl_qhgl
