// Material feature setters: the snow cover record with and without the key light's fade, the neutral ambient
// scales, and the volume merge range.
#include "engine/gfx/view_passes/material_feature_setters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view_passes/object_shader_setup.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {
namespace {

class CShader final : public IObjectShader {
public:
    bool snow = true;
    std::map<std::string, std::vector<float>> parameters;
    std::vector<float> record;
    const char* GetKindName() override { return "PB2MODEL"; }
    bool HasFeature(const char* feature) override { return snow && std::string(feature) == "SnowCover"; }
    bool GetRenderStateFlags(std::uint32_t*) override { return false; }
    bool IsRenderStateControlActive() override { return false; }
    bool GetCurrentRenderStateKey(S_RENDER_STATE_KEY*) override { return false; }
    bool GetCurrentSwitchKey(std::uint8_t*) override { return false; }
    void UnbindIfCurrent() override {}
    void SelectRenderStateVariation(const S_RENDER_STATE_KEY&) override {}
    bool SelectSwitchVariation(const std::uint8_t*) override { return true; }
    void SetTexture(std::uint32_t, const void*, const void*, bool) override {}
    void SetFeatureTexture(const char*, std::uint32_t, std::uint32_t, const void*) override {}
    bool Activate() override { return true; }
    void SetParameter(const char* name, std::uint32_t type, std::uint32_t count, const void* data) override {
        const auto* f = static_cast<const float*>(data);
        parameters[name] = std::vector<float>(f, f + type * count);
    }
    bool WriteFeatureRecord(const char*, const float* values, std::uint32_t count) override {
        record.assign(values, values + count);
        return true;
    }
    void ResetFeatureRecord(const char*) override {}
    bool HasTessellationPrograms() override { return false; }
    void SetSharedFurZWriteThreshold(float) override {}
    void BindIndexedRampTable() override {}
    void ReleaseIndexedRampTable() override {}
    const void* GetSharedExposureTexture() override { return nullptr; }
};

TEST(MaterialFeatureSetters, SnowCoverRecord) {
    CWEXOCamera camera;
    camera.Params = CameraParameterBlock{};
    // A quarter turn about y: +z becomes +x.
    const float s = std::sqrt(0.5f);
    const float q[4] = {0, s, 0, s};
    std::memcpy(camera.Params.SnowQuaternion, q, sizeof(q));
    camera.Params.SnowAlbedo[1] = 0.5f;
    camera.Params.SnowReflectance = 0.25f;
    camera.Params.SnowGlossiness = 2.0f; // clamped to 1
    camera.Params.SnowNormalMapScaleX = 4.0f;
    camera.Params.SnowHeightFadeStart = 7.0f;
    CShader shader;
    std::uint8_t written = 0;
    SetSnowCoverParameters(camera, nullptr, shader, &written);
    EXPECT_EQ(written, 1);
    ASSERT_EQ(shader.record.size(), 24u);
    EXPECT_NEAR(shader.record[0], 1.0f, 1e-6f);
    EXPECT_NEAR(shader.record[2], 0.0f, 1e-6f);
    EXPECT_EQ(shader.record[5], 0.5f);
    EXPECT_EQ(shader.record[8], 0.95f);
    EXPECT_EQ(shader.record[15], 1024.0f);
    EXPECT_EQ(shader.record[21], 7.0f);
    EXPECT_EQ(shader.record[22], 4.0f) << "no block: fade 1";

    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    const float fade = 0.25f;
    std::memcpy(block.data() + 2444, &fade, 4);
    SetSnowCoverParameters(camera, block.data(), shader, &written);
    EXPECT_EQ(shader.record[22], 1.0f);
    const std::uint32_t neutral = 1u << 23;
    std::memcpy(block.data() + kMaterialScaleNeutralMaskOffset, &neutral, 4);
    SetSnowCoverParameters(camera, block.data(), shader, &written);
    EXPECT_EQ(shader.record[22], 4.0f) << "a neutral fade group is skipped";

    shader.snow = false;
    shader.record.clear();
    SetSnowCoverParameters(camera, nullptr, shader, &written);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(shader.record.empty());
}

TEST(MaterialFeatureSetters, NeutralAmbientAndMergeRange) {
    CShader shader;
    SetNeutralAmbientScales(shader, 0);
    EXPECT_TRUE(shader.parameters.empty());
    SetNeutralAmbientScales(shader, 1);
    EXPECT_EQ(shader.parameters.at("vAmbSpcScl"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(shader.parameters.at("fOccAlbPersist"), std::vector<float>{0.5f});

    float range[3];
    ComputeLpvMergeRange(2, 10.0f, 30.0f, 0.5f, range);
    EXPECT_FLOAT_EQ(range[0], 0.05f);
    EXPECT_FLOAT_EQ(range[1], 0.25f - 0.5f);
    EXPECT_FLOAT_EQ(range[2], 1.9f);
    ComputeLpvMergeRange(0, 0.0f, 0.0f, 0.0f, range);
    EXPECT_FLOAT_EQ(range[0], 2.0f / 0.0000119209f) << "an empty range uses the smallest width";
}

} // namespace
} // namespace wexo::impl_qhgl
