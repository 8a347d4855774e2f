// Cloud pass set-up: the texture parameter requirement, shadow slots, the desaturated light colour and the
// shader's selection and variation.
#include "engine/gfx/view_passes/cloud_pass_setup.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/resource.h"
#include "engine/gfx/view/frame_parameters.h"
#include "engine/gfx/view_passes/light_setup.h"

namespace wexo::impl_qhgl {
namespace {

class CShader final : public ICloudShader {
public:
    LightShadowSelection selection{};
    std::map<std::uint32_t, std::uint32_t> variation;
    bool pendingCleared = false;
    void SetLightSelection(const LightShadowSelection& s) override { selection = s; }
    void SetVariationValue(std::uint32_t index, std::uint32_t value) override { variation[index] = value; }
    void ClearPending() override { pendingCleared = true; }
};

class CCounted final : public qhgl::CResource {
public:
    CCounted() { SetReferenceCount(2); }
    void DeleteThis() override {}
};

TEST(CloudPass, PreparedFromTheSettingsAndShadowTextures) {
    int textureA = 0, textureB = 0;
    const void* firstData = &textureA;
    const void* secondData = &textureB;
    const SParameterValue first{0, 20u | 1u << 8, &firstData};
    const SParameterValue second{0, 20u | 1u << 8, &secondData};
    S_CLOUD_SETTINGS settings{&first, &second, 0.0f, 5, 9};
    int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const S_CLOUD_SHADOW_TEXTURES shadows{2, {&s0, &s1, &s2, &s3}};
    const S_CLOUD_LIGHT_COLOURS colours{77, {100.0f, 50.0f, 50.0f}, {10.0f, 20.0f, 30.0f}};
    CCounted counted;
    S_CLOUD_PASS_RECORD pass;
    pass.counted = &counted;
    CShader shader;
    ASSERT_TRUE(PrepareCloudPass(colours, shadows, 7, settings, shader, &pass, 2));
    EXPECT_EQ(pass.textures[0], &textureA);
    EXPECT_EQ(pass.textures[1], &textureB);
    EXPECT_EQ(pass.counted, nullptr);
    EXPECT_EQ(counted.GetReferenceCount(), 1);
    EXPECT_EQ(pass.value, 1.0f);
    EXPECT_EQ(pass.shadowSlots[0].texture, nullptr) << "a fourth texture only above three";
    EXPECT_EQ(pass.shadowSlots[1].texture, &s1);
    EXPECT_EQ(pass.shadowSlots[2].texture, &s0);
    EXPECT_EQ(pass.lightValue, 77u);
    // Saturation 0: the colour becomes grey at its value.
    EXPECT_FLOAT_EQ(pass.lightColour[0], 1.0f);
    EXPECT_FLOAT_EQ(pass.lightColour[1], 1.0f);
    EXPECT_FLOAT_EQ(pass.secondColour[2], 0.3f);
    EXPECT_EQ(shader.selection.parallelCount, 1u);
    EXPECT_EQ(shader.selection.modeClass, 2u);
    EXPECT_EQ(shader.variation.at(0), 2u);
    EXPECT_EQ(shader.variation.at(1), 1u);
    EXPECT_EQ(shader.variation.at(3), 2u);
    EXPECT_EQ(shader.variation.at(4), 6u);
    EXPECT_TRUE(shader.pendingCleared);

    // Full saturation keeps the colour; no second texture clears its flag.
    settings.saturation = 1.0f;
    settings.secondTexture = nullptr;
    settings.sampleLevel = 1;
    ASSERT_TRUE(PrepareCloudPass(colours, shadows, 4, settings, shader, &pass, 0));
    EXPECT_FLOAT_EQ(pass.lightColour[1], 0.5f);
    EXPECT_EQ(shader.variation.at(1), 0u);
    EXPECT_EQ(shader.variation.at(4), 4u);
    EXPECT_EQ(shader.selection.modeClass, 1u);

    // The first texture must resolve.
    const SParameterValue notTexture{0, 1u | 1u << 8, &firstData};
    settings.firstTexture = &notTexture;
    EXPECT_FALSE(PrepareCloudPass(colours, shadows, 4, settings, shader, &pass, 0));
    settings.firstTexture = nullptr;
    EXPECT_FALSE(PrepareCloudPass(colours, shadows, 4, settings, shader, &pass, 0));
}

} // namespace
} // namespace wexo::impl_qhgl
