// The set-up of the volumetric cloud pass: its textures, the shadow textures it samples, the light colour
// (with the settings' saturation) and the cloud shader's light selection and variation.
#pragma once

#include <cstdint>

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

struct LightShadowSelection;
struct SParameterValue;

// The key light's colours and the value the pass carries along.
struct S_CLOUD_LIGHT_COLOURS {
    std::uint32_t value;
    float first[3];
    float second[3];
};

// Up to four shadow textures.
struct S_CLOUD_SHADOW_TEXTURES {
    std::uint32_t count;
    const void* textures[4];
};

struct S_CLOUD_SETTINGS {
    const SParameterValue* firstTexture;  // a texture parameter (kind 20)
    const SParameterValue* secondTexture; // may be null
    float saturation;                     // below 1 desaturates the light colour
    std::uint32_t shadowCount;
    std::int32_t sampleLevel;
};

// A texture slot of the pass with the counted reference it may hold.
struct S_CLOUD_TEXTURE_SLOT {
    const void* texture = nullptr;
    qhgl::CResource* reference = nullptr;
};

struct S_CLOUD_PASS_RECORD {
    const void* textures[2] = {};
    qhgl::CResource* counted = nullptr;
    const void* companion = nullptr;
    float value = 0.0f;
    S_CLOUD_TEXTURE_SLOT shadowSlots[3] = {}; // slots 1 to 3
    std::uint32_t lightValue = 0;
    float lightColour[3] = {};
    float secondColour[3] = {};
};

// The cloud shader as the set-up drives it.
class ICloudShader {
public:
    virtual void SetLightSelection(const LightShadowSelection& selection) = 0;
    // Variation values: 0 quality, 1 second-texture flag, 2 a flag kept 0, 3 shadow count, 4 sample level.
    // A changed value marks the variation dirty.
    virtual void SetVariationValue(std::uint32_t index, std::uint32_t value) = 0;
    virtual void ClearPending() = 0;

protected:
    ~ICloudShader() = default;
};

// False when the settings' first texture parameter does not resolve to a texture.
bool PrepareCloudPass(const S_CLOUD_LIGHT_COLOURS& colours, const S_CLOUD_SHADOW_TEXTURES& shadows,
                      std::uint32_t lightMode, const S_CLOUD_SETTINGS& settings, ICloudShader& shader,
                      S_CLOUD_PASS_RECORD* pass, std::uint8_t quality);

} // namespace wexo::impl_qhgl
