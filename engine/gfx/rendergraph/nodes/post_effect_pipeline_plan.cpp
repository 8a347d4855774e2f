// The post-effect pipeline path's decisions and derived runner values.
#include "engine/gfx/rendergraph/nodes/post_effect_pipeline_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wexo::impl_qhgl {

namespace {
constexpr float kFloor = 1.1920929e-05f;
}

E_LUT_CHOICE ChooseGradingLut(float t, bool hasCurrent, bool hasNext, bool canBlend) {
    if (!hasCurrent && !hasNext) {
        return E_LUT_CHOICE::NONE;
    }
    if (hasCurrent && hasNext) {
        if (t <= 0.0f) {
            return E_LUT_CHOICE::CURRENT;
        }
        if (t >= 1.0f) {
            return E_LUT_CHOICE::NEXT;
        }
        return canBlend ? E_LUT_CHOICE::BLEND : E_LUT_CHOICE::CURRENT;
    }
    return hasCurrent ? E_LUT_CHOICE::CURRENT : E_LUT_CHOICE::NEXT;
}

S_LUT_TONE_INFO DefaultLutToneInfo() {
    return {2, 1, {0.2f, 0.37f, 0.24f, 0.2f}, {0.02f, 0.3f, 5.3f, 10.0f}};
}

S_LUT_TONE_INFO BlendLutToneInfo(const S_LUT_TONE_INFO& current, const S_LUT_TONE_INFO& next, float t) {
    if (current.toneMapType != next.toneMapType || current.gamut != next.gamut) {
        return DefaultLutToneInfo();
    }
    S_LUT_TONE_INFO out = current;
    for (int i = 0; i < 4; ++i) {
        out.params0[i] = (1.0f - t) * current.params0[i] + t * next.params0[i];
        out.params1[i] = (1.0f - t) * current.params1[i] + t * next.params1[i];
    }
    return out;
}

void LutBlendGroups(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                    std::uint32_t (&groups)[3]) {
    groups[0] = width / 4;
    groups[1] = height / 4;
    groups[2] = depth / 4;
}

float LdrGradingStrength(float intensity, bool hasCurrent, bool hasNext, float t) {
    if (!hasCurrent && !hasNext) {
        return 0.0f;
    }
    if (t > 0.0f && t < 1.0f && hasCurrent != hasNext) {
        return intensity * (hasCurrent ? 1.0f - t : t);
    }
    return intensity;
}

bool PipelineTonemapOnly(bool hasHdrLut, std::int32_t pipelinePassIndex, bool fillSucceeded) {
    if (hasHdrLut) {
        return false;
    }
    return pipelinePassIndex == -1 || !fillSucceeded;
}

bool PipelineAutoExposure(std::uint32_t visibilityFlag, std::uint32_t eventCustomFlag) {
    return (visibilityFlag >> 25 & 1u) != 0 || (eventCustomFlag & 1u) != 0;
}

void LensFlarePosition(const float (&projected)[4], float aspect, float fieldOfView, std::uint32_t convention,
                       float (&out)[4]) {
    const float s = 0.009305f / std::max(fieldOfView, kFloor);
    out[0] = projected[0];
    out[1] = projected[1];
    out[2] = s / std::max(aspect, kFloor);
    out[3] = s;
    const float limit = convention == 2 ? 0.0f : -1.0f;
    if (projected[2] < limit || projected[3] < 0.0f || std::fabs(projected[0]) > 1.2f ||
        std::fabs(projected[1]) > 1.2f) {
        out[2] = out[3] = 0.0f;
    }
}

void AdaptedScales(float light, float dark, float saturationFade, float lumiScale,
                   std::uint32_t targetGroupMask, float (&out)[2]) {
    if ((saturationFade > 0.0f || lumiScale != 1.0f) && (targetGroupMask >> 30 & 1u) != 0) {
        out[0] = out[1] = std::numeric_limits<float>::max();
        return;
    }
    out[0] = light;
    out[1] = dark;
}

std::uint32_t MultiResFixValue(std::uint32_t dofFlag) {
    return (dofFlag >> 13 & 1u) * 256u + (dofFlag >> 5 & 1u);
}

bool BloomEnabled(float weight, float radius) {
    return weight > 0.0f && radius >= 1.0f;
}

float LimbDarkeningWeight(float weight) {
    return std::pow(weight, 0.45454544f);
}

float HdrTvScale(std::uint32_t outputMode) {
    return outputMode == 1 ? 3.3333333f : 1.0f;
}

void PipelineViewports(const float* viewRect, float (&viewport)[4], float (&composite)[4]) {
    if (viewRect == nullptr) {
        viewport[0] = viewport[1] = composite[0] = composite[1] = 0.0f;
        viewport[2] = viewport[3] = composite[2] = composite[3] = 1.0f;
        return;
    }
    viewport[0] = viewport[1] = 0.0f;
    viewport[2] = viewRect[2];
    viewport[3] = viewRect[3];
    std::copy(viewRect, viewRect + 4, composite);
}

} // namespace wexo::impl_qhgl
