// The "Apply" node's decisions around its post-effect chain.
#include "engine/gfx/rendergraph/nodes/post_effect_plan.h"

#include <algorithm>
#include <iterator>

#include "engine/gfx/rendergraph/nodes/hdr_output_node.h"

namespace wexo::impl_qhgl {

float PostEffectGammaFactor(bool hasCamera, float gamma, bool linearOutput) {
    float g = hasCamera ? gamma : 2.2f;
    if (linearOutput) {
        g /= 2.2f;
    }
    return 1.0f / g;
}

float SceneToneCurve1(float x) {
    return ((0.22f * x + 0.03f) * x + 0.002f) / ((0.22f * x + 0.3f) * x + 0.06f) - 0.0333f;
}

float SceneToneCurve2(float x) {
    return ((0.15f * x + 0.05f) * x + 0.004f) / ((0.15f * x + 0.5f) * x + 0.06f) - 0.067f;
}

S_TONE_CURVE_NORMALISATION ToneCurveNormalisation(bool hasSettings, std::int32_t curve, bool clampCurve,
                                                  std::int32_t toneMapType, float white) {
    std::int32_t s = hasSettings ? curve : 0;
    if (clampCurve) {
        s = s >= 3 ? 3 : s < 1 ? 0 : s;
    }
    S_TONE_CURVE_NORMALISATION out{};
    if (s == 1 || s == 2) {
        const float v = s == 1 ? SceneToneCurve1(white) : SceneToneCurve2(white);
        out.pair[0] = v > 0.0f ? 1.0f / v : 0.0f;
        out.pair[1] = v > 0.0f ? v : 0.0f;
        out.constant = s == 1 ? 0.1f : 0.2f;
        return out;
    }
    if (s == 3) {
        out.pair[0] = out.pair[1] = 1.0f;
        out.constant = 0.3f;
        return out;
    }
    // Curve 0, and every curve without a definition of its own, normalise by the operator's white.
    GetToneMapWhiteNormalization(toneMapType, white, out.pair);
    out.constant = 0.0f;
    return out;
}

S_POST_EFFECT_CHOICE ChoosePostEffectPath(const S_POST_EFFECT_INPUT& in) {
    S_POST_EFFECT_CHOICE choice{};
    choice.path =
        in.module == 1 && in.hasPipeline ? E_POST_EFFECT_PATH::PIPELINE : E_POST_EFFECT_PATH::CLASSIC;
    choice.alternative = choice.path == E_POST_EFFECT_PATH::CLASSIC && in.module == 2 && in.hasAlternative;
    const bool shown = (in.visibilityFlag >> 3 & 1u) != 0;
    const bool physical = (in.visibilityFlag >> 23 & 1u) != 0;
    const bool moduleReady = in.module != 1 || (in.sunGroupId != 0 && !physical);
    const bool runnable = choice.path == E_POST_EFFECT_PATH::PIPELINE || in.hasTechnique;
    choice.enabled = shown && moduleReady && !in.viewOwnSlot && runnable;
    return choice;
}

bool IsFloatSceneFormat(std::uint32_t formatWord) {
    constexpr std::uint8_t kFloat[] = {2,  3,   4,   11,  12,  13,  14,  31,  32,  76,  77, 78,
                                       79, 102, 105, 109, 110, 111, 112, 113, 118, 119, 120};
    const std::uint32_t code = formatWord & 0x7Fu;
    return std::find(std::begin(kFloat), std::end(kFloat), code) != std::end(kFloat);
}

const char* const kPostEffectTextureNames[kPostEffectTextureCount] = {
    "INPUT_SCENE",
    "INPUT_DEPTH",
    "INPUT_NORMAL",
    "texDownScale4x4Front",
    "texDownScale4x4Back",
    "texBlurFront",
    "texBlurBack",
    "texBlurHexFront",
    "texBlurHexBack",
    "texBright",
    "texStarSource",
    "texBloomSource",
    "texBloomIterate",
    "texBloom",
    "texAnamorphicBloomSource",
    "texAnamorphicBloomIterate",
    "texAnamorphicBloom",
    "texStar",
    "texAnamorphicStar",
    "texFlareSource",
    "texFlare",
    "texLightScene",
    "texNoize",
    "texLightShaftWork1",
    "texLightShaftWork2",
    "texRadialBlur",
    "texColorCorrection",
    "texAdaptedLumWEXO",
};

std::uint32_t TechniqueSlotHash(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    std::uint32_t h =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[0])));
    std::uint32_t power = 31;
    for (const char* p = name; *p != '\0'; ++p) {
        h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p))) * power;
        power *= 31;
    }
    return h;
}

std::uint32_t WorkTextureFormat(std::uint32_t entry) {
    return (entry >= 3 && entry <= 8) || entry == 26 ? 3u : 107u;
}

std::uint32_t WorkTextureMipCount(std::uint32_t levelWord) {
    return levelWord >> 10 & 0x1Fu;
}

std::uint32_t MergeWorkFormatWord(std::uint32_t own, std::uint32_t slot) {
    constexpr std::uint32_t kTaken = 0xFu | 0xFC00u;
    return (own & ~kTaken) | (slot & kTaken);
}

float ColourCorrectionHeight(bool hasTexture, std::uint32_t height, float* intensity, float* lut1,
                             float* lut2) {
    if (hasTexture && *intensity > 0.0f) {
        const float h = static_cast<float>(height);
        if (h < *lut1) {
            *lut1 = 0.0f;
        }
        if (h < *lut2) {
            *lut2 = 0.0f;
        }
        return h;
    }
    *intensity = 0.0f;
    return 0.0f;
}

bool LightShaftsOn(std::int32_t lightSceneType, float length, const float (&colour)[3]) {
    return lightSceneType != 0 && length > 0.0f && (colour[0] > 0.0f || colour[1] > 0.0f || colour[2] > 0.0f);
}

float PostEffectFrameDelta(float now, float stored) {
    const float dt = now - stored;
    return dt > 0.0f ? dt : 0.0f;
}

bool PlanViewDepthMove(std::uint32_t targetWidth, std::uint32_t targetHeight, float x, float y, float sx,
                       float sy, std::uint32_t spareWidth, std::uint32_t spareHeight, S_DEPTH_BLOCK* block) {
    if (x == 0.0f && y == 0.0f) {
        return false;
    }
    auto scaled = [](float f, std::uint32_t size) {
        const float v = f * static_cast<float>(size) + 0.5f;
        // Out-of-range view values must not reach an undefined float conversion.
        return v > 0.0f && v < 65536.0f ? static_cast<std::uint32_t>(v) : 0u;
    };
    const S_DEPTH_BLOCK b{scaled(x, targetWidth), scaled(y, targetHeight), scaled(sx, targetWidth),
                          scaled(sy, targetHeight)};
    if (spareWidth < b.x + b.width || spareHeight < b.y + b.height) {
        return false;
    }
    *block = b;
    return true;
}

} // namespace wexo::impl_qhgl
