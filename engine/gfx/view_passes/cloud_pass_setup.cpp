// Volumetric cloud pass set-up.
#include "engine/gfx/view_passes/cloud_pass_setup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/resource.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view_passes/light_setup.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kTextureParameterKind = 20;

const void* ResolveTexture(const SParameterValue* parameter) {
    if (parameter == nullptr || parameter->Kind() != kTextureParameterKind || parameter->Count() == 0 ||
        parameter->data == nullptr)
        return nullptr;
    return *static_cast<const void* const*>(parameter->data);
}

void ReleaseReference(qhgl::CResource** slot) {
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = nullptr;
}

// Saturation scaled through hue, saturation and value (hue in turns).
void ScaleSaturation(float rgb[3], float factor) {
    const float maximum = std::max({rgb[0], rgb[1], rgb[2]});
    const float minimum = std::min({rgb[0], rgb[1], rgb[2]});
    const float delta = maximum - minimum;
    if (maximum <= 0.0f || delta <= 0.0f)
        return; // grey: no hue to keep, and scaling the saturation changes nothing
    float hue;
    if (maximum == rgb[0])
        hue = (rgb[1] - rgb[2]) / delta;
    else if (maximum == rgb[1])
        hue = 2.0f + (rgb[2] - rgb[0]) / delta;
    else
        hue = 4.0f + (rgb[0] - rgb[1]) / delta;
    hue /= 6.0f;
    if (hue < 0.0f)
        hue += 1.0f;
    const float saturation = std::clamp(delta / maximum * factor, 0.0f, 1.0f);
    const float value = maximum;
    const float h = hue * 6.0f;
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const float f = h - std::floor(h);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    const float table[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                               {p, q, value}, {t, p, value}, {value, p, q}};
    for (int i = 0; i < 3; ++i)
        rgb[i] = table[sector][i];
}

} // namespace

bool PrepareCloudPass(const S_CLOUD_LIGHT_COLOURS& colours, const S_CLOUD_SHADOW_TEXTURES& shadows,
                      std::uint32_t lightMode, const S_CLOUD_SETTINGS& settings, ICloudShader& shader,
                      S_CLOUD_PASS_RECORD* pass, std::uint8_t quality) {
    const void* first = ResolveTexture(settings.firstTexture);
    if (first == nullptr || pass == nullptr)
        return false;
    const void* second = ResolveTexture(settings.secondTexture);
    pass->textures[0] = first;
    pass->textures[1] = second;
    ReleaseReference(&pass->counted);
    pass->companion = nullptr;
    pass->value = 1.0f;

    const std::uint32_t count = shadows.count;
    const void* slotTextures[3] = {count > 3 ? shadows.textures[3] : nullptr,
                                   count > 1 ? shadows.textures[1] : nullptr,
                                   count > 0 ? shadows.textures[0] : nullptr};
    for (std::uint32_t i = 0; i < 3; ++i) {
        pass->shadowSlots[i].texture = slotTextures[i];
        ReleaseReference(&pass->shadowSlots[i].reference);
    }

    pass->lightValue = colours.value;
    float light[3] = {colours.first[0] * 0.01f, colours.first[1] * 0.01f, colours.first[2] * 0.01f};
    if (settings.saturation < 1.0f)
        ScaleSaturation(light, settings.saturation);
    for (std::uint32_t i = 0; i < 3; ++i) {
        pass->lightColour[i] = light[i];
        pass->secondColour[i] = colours.second[i] * 0.01f;
    }

    LightShadowSelection selection{};
    selection.parallelCount = 1;
    selection.kind = kLightKindParallel;
    selection.mode = lightMode;
    selection.modeClass = lightMode == 7 ? 2 : 1;
    shader.SetLightSelection(selection);
    shader.SetVariationValue(0, quality);
    shader.SetVariationValue(1, second != nullptr ? 1 : 0);
    shader.SetVariationValue(2, 0);
    shader.SetVariationValue(3, std::min<std::uint32_t>(settings.shadowCount, 2));
    shader.SetVariationValue(4, static_cast<std::uint32_t>(std::clamp(settings.sampleLevel, 4, 6)));
    shader.ClearPending();
    return true;
}

} // namespace wexo::impl_qhgl
