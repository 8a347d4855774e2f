// Values of the view-setting node.
#include "engine/gfx/rendergraph/nodes/view_setting_values.h"

#include <algorithm>

#include "engine/framework/result.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kVisiblityFlagHash = TypeHash("VisiblityFlag");
constexpr std::uint32_t kFlagEXHash = TypeHash("FlagEX");
constexpr std::uint32_t kSceneToneCurveHash = TypeHash("SceneToneCurve");

constexpr std::int32_t kToneFormats[] = {2,  3,  4,   11,  12,  13,  14,  31,  32,  76,  77, 78,
                                         79, 94, 101, 105, 106, 107, 108, 109, 118, 119, 120};

bool Bit(std::uint32_t word, std::uint32_t bit) {
    return ((word >> bit) & 1u) != 0;
}

} // namespace

float ComputeToneMode(const S_TONE_MODE_INPUTS& in) {
    const IRenderViewSettings* s = in.settings;
    if (!in.hasSceneTexture) {
        return s != nullptr && Bit(s->GetFlagWord(kFlagEXHash), 12) ? 0.5f : 0.0f;
    }
    if (std::find(std::begin(kToneFormats), std::end(kToneFormats), in.sceneFormat) !=
        std::end(kToneFormats)) {
        return 0.5f;
    }
    const std::uint32_t visibility = s != nullptr ? s->GetFlagWord(kVisiblityFlagHash) : 0u;
    if ((s == nullptr || Bit(visibility, 22)) && in.viewToneSwitch < 0) {
        if (s == nullptr) {
            return 0.0f;
        }
        auto curve = static_cast<std::int32_t>(s->GetFlagWord(kSceneToneCurveHash));
        if (Bit(visibility, 23)) {
            curve = std::clamp(curve, 0, 3);
        }
        return curve == 1 ? 0.1f : 0.0f;
    }
    if (in.linearLdrInUse) {
        return 0.5f;
    }
    // Without view settings the remaining case has no value of its own; the neutral mode 0 serves.
    if (s == nullptr) {
        return 0.0f;
    }
    return Bit(visibility, 23) ? 1.0f : 0.5f;
}

float FilmicToneCurve(float x, bool firstCurve) {
    const float a = firstCurve ? 0.22f : 0.15f;
    const float b = firstCurve ? 0.3f : 0.5f;
    const float cb = firstCurve ? 0.03f : 0.05f;
    const float de = firstCurve ? 0.002f : 0.004f;
    const float df = 0.06f;
    const float ef = firstCurve ? 0.0333f : 0.067f;
    return ((a * x + cb) * x + de) / ((a * x + b) * x + df) - ef;
}

float ComputeWhiteScale(float toneMode, float white, bool firstCurve) {
    if (toneMode != 0.1f && toneMode != 0.5f) {
        return 0.0f;
    }
    const float curve = FilmicToneCurve(white, firstCurve);
    return curve > 0.0f ? 1.0f / curve : 0.0f;
}

S_EXPOSURE_TEXELS MakeExposureTexels(float exposure, float toneMode, float whiteScale) {
    return S_EXPOSURE_TEXELS{{{exposure, 0.0f, 0.0f, 0.0f}, {toneMode, whiteScale, 0.0f, 0.0f}}};
}

void ComputeDistanceRange(float nearDistance, float farDistance, float minimumDistance, float maximumDistance,
                          float (&range)[2]) {
    float s = nearDistance + std::min(100.0f, (farDistance - nearDistance) / 10.0f);
    s = std::max(s, minimumDistance);
    const float e = maximumDistance < farDistance ? std::max(s, maximumDistance) : farDistance;
    range[0] = s;
    range[1] = e;
}

void ComputeDepthRangeValues(float a, float b, float (&values)[2]) {
    b = std::max(b, a + 1e-4f);
    values[0] = b / (b - a);
    values[1] = -1.0f / (b - a);
}

bool GetKeyLightShadowPreset(std::uint32_t preset, S_SHADOW_PRESET_SIZE* out) {
    static constexpr S_SHADOW_PRESET_SIZE kPresets[19] = {
        {0, 0, 125},      {1024, 1024, 78}, {2048, 2048, 78}, {4096, 4096, 78}, {1024, 2048, 78},
        {2048, 4096, 78}, {1024, 1024, 20}, {2048, 2048, 20}, {4096, 4096, 20}, {1024, 2048, 20},
        {2048, 4096, 20}, {256, 256, 78},   {512, 512, 78},   {256, 512, 78},   {512, 1024, 78},
        {256, 256, 20},   {512, 512, 20},   {256, 512, 20},   {512, 1024, 20},
    };
    if (preset > 18) {
        return false;
    }
    *out = kPresets[preset];
    return true;
}

} // namespace wexo::impl_qhgl
