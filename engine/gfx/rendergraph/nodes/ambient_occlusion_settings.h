// What the ambient-occlusion node derives on its own: whether the horizon-based path runs, the
// per-light-group occlusion records and which groups are used, the nine shader values of a used group, the
// shader switches from the camera, and the render-target formats it prefers.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// The camera's ambient-occlusion parameters.
struct S_SSAO_CAMERA {
    float radius = 0.0f;
    float endRadius = 0.0f;
    float lerpStart = 0.0f;
    float lerpEnd = 0.0f;
    float maxRadiusRate = 0.0f;
    float contrast = 0.0f;
    float maxOcclusion = 0.0f;
    float angleBias = 0.0f;
    float stepNum = 0.0f;
    float blurSharpness = 0.0f;
    std::int32_t quality = 0;
    std::int32_t resolution = 0;
    std::int32_t useNormal = 0;
    std::int32_t useViewDepth = 0;
    std::int32_t rayNum = 0;
    std::int32_t blurSize = 0;
    std::int32_t blurLinearFilter = 0;
    std::int32_t blurAtHalfSize = 0;
    std::int32_t suppressHalo = 0;
};

// A light group's occlusion record: the light's twelve occlusion values (scale, fade, then the factors of
// radius, end radius, lerp start, lerp end, max radius rate, contrast, max occlusion, angle bias, step count,
// and the albedo fade). Before a group's lights are searched, elements 1 to 10 are 1.
struct S_SSAO_GROUP_RECORD {
    float values[12];
};
S_SSAO_GROUP_RECORD MakeDefaultSsaoGroupRecord();

// The horizon-based path's enabled test: contrast above 0 and a radius above 0, or a radius of 0 with an end
// radius above 0 and a lerp end above the lerp start.
bool IsSsaoEnabled(const S_SSAO_CAMERA& camera);
// The horizon-based path runs when enabled and the quality is not 3 (simple volume occlusion).
bool UsesHorizonBasedOcclusion(const S_SSAO_CAMERA& camera);
// A group is used when the camera's rate, contrast and maximum occlusion times their factors are above 0 and
// its fade is above 0.
bool IsSsaoGroupUsed(const S_SSAO_CAMERA& camera, const S_SSAO_GROUP_RECORD& group);
// The groups of a frame: 4 in renderer mode 1, else 7.
constexpr std::uint32_t SsaoGroupCount(std::uint32_t rendererMode) {
    return rendererMode == 1 ? 4u : 7u;
}

// The nine values a used group hands the shader, and whether it uses the radius lerp.
struct S_SSAO_GROUP_VALUES {
    float radius;
    float maxRadiusRate;
    float stepCount;
    float angleBias; // radians
    float contrast;
    float maxOcclusion;
    float endRadius;
    float lerpStart;
    float lerpEnd;
    bool radiusLerp;
};
S_SSAO_GROUP_VALUES ComputeSsaoGroupValues(const S_SSAO_CAMERA& camera, const S_SSAO_GROUP_RECORD& group);

// The shader switches from the camera.
struct S_SSAO_SWITCHES {
    std::int32_t quality;   // 0 to 2
    bool halfResolution;    // "SSAOResolution" 0
    bool viewDepth;         // and its paired switch the inverse
    std::uint32_t rayCount; // at least 2
    bool linearFilterBlur;
    float blurSharpness; // at least 0
    bool suppressHalo;
    std::uint32_t blurKernelWidth; // before the shader's cap
    bool blurKernelSupported;
    std::uint32_t normalMode;    // 5 with normals, else 0
    bool intermediateHalfHeight; // the intermediate target is full width and half height
};
// `kernelMask` has bit w set for each kernel width w the shader supports.
S_SSAO_SWITCHES ComputeSsaoSwitches(const S_SSAO_CAMERA& camera, std::uint64_t kernelMask);

// The first format of the list that the device can render to, 125 when none: list A for targets reduced in
// width or height, list B (its last seven codes) for full-size targets.
using RenderTargetFormatTest = bool (*)(std::int32_t format, void* user);
std::int32_t SelectSsaoTargetFormat(bool reduced, RenderTargetFormatTest usable, void* user);

} // namespace wexo::impl_qhgl
