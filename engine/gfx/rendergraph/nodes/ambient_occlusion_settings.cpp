// The ambient-occlusion node's values: enabled test, group records and shader values, switches, formats.
#include "engine/gfx/rendergraph/nodes/ambient_occlusion_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace wexo::impl_qhgl {

namespace {

constexpr std::int32_t kFormatsA[] = {42, 114, 44, 84, 46, 85, 39, 9, 0, 10, 1};
constexpr std::int32_t kNoUsableFormat = 125;
constexpr float kDegreesToRadians = 0.017453292f;
// The lerp end of a group whose camera lerp end does not exceed its lerp start: just above the start.
constexpr float kLerpEndScale = std::bit_cast<float>(0x3f800064u);
constexpr float kLerpEndOffset = std::bit_cast<float>(0x37480000u);

} // namespace

S_SSAO_GROUP_RECORD MakeDefaultSsaoGroupRecord() {
    S_SSAO_GROUP_RECORD record{};
    for (int i = 1; i <= 10; ++i) {
        record.values[i] = 1.0f;
    }
    return record;
}

bool IsSsaoEnabled(const S_SSAO_CAMERA& c) {
    return c.contrast > 0.0f &&
           (c.radius > 0.0f || (c.radius == 0.0f && c.endRadius > 0.0f && c.lerpEnd > c.lerpStart));
}

bool UsesHorizonBasedOcclusion(const S_SSAO_CAMERA& camera) {
    return IsSsaoEnabled(camera) && camera.quality != 3;
}

bool IsSsaoGroupUsed(const S_SSAO_CAMERA& c, const S_SSAO_GROUP_RECORD& g) {
    return c.maxRadiusRate * g.values[6] > 0.0f && c.contrast * g.values[7] > 0.0f &&
           c.maxOcclusion * g.values[8] > 0.0f && g.values[1] > 0.0f;
}

S_SSAO_GROUP_VALUES ComputeSsaoGroupValues(const S_SSAO_CAMERA& c, const S_SSAO_GROUP_RECORD& g) {
    const float* f = g.values;
    S_SSAO_GROUP_VALUES v{};
    const float radius = c.radius * f[2];
    const float endRadius = c.endRadius * f[3];
    v.radius = std::max(radius, 1.0f);
    v.maxRadiusRate = std::clamp(c.maxRadiusRate * f[6], 0.0f, 1.0f);
    v.stepCount = std::max(1.0f, std::floor(c.stepNum * f[10]));
    v.angleBias = std::max(0.0f, c.angleBias * f[9] * kDegreesToRadians);
    v.contrast = std::max(0.0f, c.contrast * f[7]);
    v.maxOcclusion = std::clamp(c.maxOcclusion * f[8], 0.0f, 1.0f);
    v.endRadius = std::max(endRadius, 1.0f);
    v.lerpStart = std::max(0.0f, c.lerpStart * f[4]);
    const float lerpEnd = c.lerpEnd * f[5];
    const bool lerpRises = lerpEnd > v.lerpStart;
    v.lerpEnd = lerpRises ? lerpEnd : v.lerpStart * kLerpEndScale + kLerpEndOffset;
    // Unordered products count as different.
    v.radiusLerp = !(radius == endRadius) && endRadius > 0.0f && lerpRises;
    return v;
}

S_SSAO_SWITCHES ComputeSsaoSwitches(const S_SSAO_CAMERA& c, std::uint64_t kernelMask) {
    S_SSAO_SWITCHES s{};
    s.quality = c.quality >= 0 && c.quality <= 2 ? c.quality : 0;
    s.halfResolution = c.resolution != 1;
    s.viewDepth = c.useViewDepth != 0;
    s.rayCount = static_cast<std::uint32_t>(c.rayNum) >= 2 ? static_cast<std::uint32_t>(c.rayNum) : 2u;
    s.linearFilterBlur = c.blurLinearFilter != 0;
    s.blurSharpness = std::max(0.0f, c.blurSharpness);
    s.suppressHalo = c.suppressHalo != 0;
    const std::uint32_t size = static_cast<std::uint32_t>(c.blurSize);
    s.blurKernelWidth = (s.linearFilterBlur ? size & ~3u : size & ~1u) + 1;
    s.blurKernelSupported = s.blurKernelWidth < 64 && ((kernelMask >> s.blurKernelWidth) & 1u) != 0;
    s.normalMode = c.useNormal != 0 ? 5u : 0u;
    s.intermediateHalfHeight = s.halfResolution && c.blurAtHalfSize != 0;
    return s;
}

std::int32_t SelectSsaoTargetFormat(bool reduced, RenderTargetFormatTest usable, void* user) {
    const std::int32_t* first = reduced ? std::begin(kFormatsA) : std::end(kFormatsA) - 7;
    for (const std::int32_t* format = first; format != std::end(kFormatsA); ++format) {
        if (usable != nullptr && usable(*format, user)) {
            return *format;
        }
    }
    return kNoUsableFormat;
}

} // namespace wexo::impl_qhgl
