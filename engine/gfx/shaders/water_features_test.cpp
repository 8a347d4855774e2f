// Water surface feature modules: bubble blends and texture array numbers, the ripple tessellation row,
// and the wave module's registers, neutral set and untouched registers without texture lists.
#include "engine/gfx/shaders/water_features.h"

#include <cfloat>
#include <cstring>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;

TEST(WaterBubbles, BlendsMirroredPhasesAndArrayNumbers) {
    EXPECT_EQ(WaterBubbleBlend(1, 123.4, 2), 1.0f);
    EXPECT_EQ(WaterBubbleBlend(0, 123.4, 2), 0.0f);
    EXPECT_FLOAT_EQ(WaterBubbleBlend(3, 3.0, 2), 0.5f);
    EXPECT_FLOAT_EQ(WaterBubbleBlend(3, 2.5, 2), 0.896484375f);
    EXPECT_EQ(WaterBubbleBlend(2, 2.5, 0), 0.0f);
    EXPECT_FLOAT_EQ(WaterMirroredPhase(0.5, 2), 0.25f);
    EXPECT_FLOAT_EQ(WaterMirroredPhase(2.5, 2), 0.75f);
    // One second is 60 frames: at rate 0.5 frame 30, 30 mod 12 = 6, after the first number 2.
    EXPECT_EQ(WaterTextureArrayNumber(1.0, 0.5f, 12, 2), 8.0f);
    EXPECT_EQ(WaterTextureArrayNumber(1.0, 0.5f, 0, 2), 32.0f) << "no modulo for a count of 0";
}

S_S2G_SPEC WaterSpec(std::vector<test::S_S2G_FEATURE> features) {
    S_S2G_SPEC spec;
    spec.name = "water";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "w.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "w.ps")};
    spec.bindingLists = {{0,
                          {{133, 0, 3, 8, "tBubble"},
                           {2, 0, 4, 8, "tNormal"},
                           {134, 0, 5, 8, "tSpawn"},
                           {21, 0, 6, 8, "tCaustics"}}}};
    spec.features = std::move(features);
    return spec;
}

class WaterFeaturesTest : public test::ShaderClassTest {
protected:
    void SetUp() override {
        test::ShaderClassTest::SetUp();
        RegisterRippleFeature();
        RegisterOceanWaveFeature();
        RegisterRiverBubbleFeature();
    }
    void Frame(CShader* shader) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
    static f32 Register(const CShader* shader, s32 row, u32 component) {
        f32 v;
        std::memcpy(&v, shader->m_mainParameters->Record(row).value + 4 * component, 4);
        return v;
    }
};

TEST_F(WaterFeaturesTest, RippleTessellationRow) {
    CShader* shader = Make<CShader>(WaterSpec({{"Ripple", 0, {}}}));
    ASSERT_NE(shader, nullptr);
    auto* ripple = static_cast<CRippleFeature*>(shader->FindFeature("Ripple"));
    ASSERT_NE(ripple, nullptr);
    const s32 first = s32(ripple->m_table.firstIndex);
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(first + 1)->name, "vTessFactor");
    const f32 tessellation[4] = {2, 500, 1, 0.25f};
    ripple->SetTessellation(tessellation);
    ripple->SetTextureArea(100, 50, 10, 20);
    Frame(shader);
    EXPECT_EQ(Register(shader, first + 1, 1), FLT_MAX) << "t2 at 1 or above";
    EXPECT_FLOAT_EQ(Register(shader, first + 0, 3), 0.4f);
    EXPECT_FLOAT_EQ(Register(shader, first + 2, 1), 1.0f / 500);
    const f32 half[4] = {2, 500, 0.5f, 0.25f};
    ripple->SetTessellation(half);
    Frame(shader);
    EXPECT_FLOAT_EQ(Register(shader, first + 1, 1), 2.0f);
}

TEST_F(WaterFeaturesTest, WaveRegistersNeutralSetAndNoLists) {
    CShader* shader = Make<CShader>(WaterSpec({{"OcWave", 0, {}}}));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(IsOceanWaveFeatureAlive());
    auto* wave = static_cast<COceanWaveFeature*>(shader->FindFeature("OcWave"));
    ASSERT_NE(wave, nullptr);
    const s32 first = s32(wave->m_table.firstIndex);
    S_OCEAN_WAVE_STATE ocean{};
    ocean.bubbleMode = 3;
    ocean.time = 2.5;
    ocean.surfacePeriod = 2;
    ocean.surfaceParam[0] = 1;
    ocean.surfaceParam[1] = 100;
    ocean.surfaceBubbleSize[0] = ocean.surfaceBubbleSize[1] = 4;
    ocean.innerBubbleSize[0] = ocean.innerBubbleSize[1] = 1;
    ocean.shoreBubbleSize[0] = ocean.shoreBubbleSize[1] = 1;
    ocean.waveHeightTextureSize[0] = ocean.waveHeightTextureSize[1] = 8;
    ocean.shoalingScale = 3;
    ocean.spawnPoints[15][2] = 9;
    ocean.spawnPeriod = 2;
    wave->SetWater(&ocean);

    // Without any texture list nothing is written.
    Frame(shader);
    EXPECT_EQ(Register(shader, first + 13, 0), 0.0f);

    S_TEXTURE bubbles[2] = {};
    const S_TEXTURE* elements[2] = {&bubbles[0], &bubbles[1]};
    S_WATER_TEXTURE_LIST list{nullptr, elements, 2, 1};
    ocean.bubbleTextures = &list;
    Frame(shader);
    EXPECT_FLOAT_EQ(wave->m_surfaceColours[2][3], 0.896484375f);
    EXPECT_FLOAT_EQ(Register(shader, first + 7, 1), 1 + 4.712389f) << "the spread is limited";
    EXPECT_EQ(Register(shader, first + 13, 0), 2.0f);
    EXPECT_EQ(Register(shader, first + 16, 3), 0.0f) << "no Generator record: no phase";
    EXPECT_EQ(wave->m_spawnPoints[15][2], 9.0f);
    EXPECT_EQ(wave->m_textures[1].record, &bubbles[1]) << "the list's current element came back as kind 133";
    EXPECT_EQ(shader->m_samplerTextures[3], &bubbles[1]);

    ocean.bubblesOff = true;
    Frame(shader);
    EXPECT_EQ(Register(shader, first + 13, 0), 1.0f);
    EXPECT_EQ(wave->m_shoreColours[2][1], 1.0f);
    EXPECT_EQ(Register(shader, first + 12, 0), 1.0f);
    wave->SetWater(nullptr);
}

TEST_F(WaterFeaturesTest, WavePhaseFollowsTheGeneratorRecord) {
    CShader* shader = Make<CShader>(WaterSpec({{"OcWave", 0, {}}, {"Material", 0, {{"Generator", 1}}}}));
    ASSERT_NE(shader, nullptr);
    auto* wave = static_cast<COceanWaveFeature*>(shader->FindFeature("OcWave"));
    ASSERT_NE(wave, nullptr);
    S_OCEAN_WAVE_STATE ocean{};
    ocean.bubbleMode = 2;
    ocean.time = 0.5;
    ocean.spawnPeriod = 2;
    ocean.surfaceBubbleSize[0] = ocean.surfaceBubbleSize[1] = 1;
    S_WATER_TEXTURE_LIST normals{nullptr, nullptr, 0, 0};
    ocean.normalTextures = &normals;
    wave->SetWater(&ocean);
    Frame(shader);
    EXPECT_FLOAT_EQ(Register(shader, s32(wave->m_table.firstIndex) + 16, 3), 0.25f);
    wave->SetWater(nullptr);
}

TEST_F(WaterFeaturesTest, CausticsModulesFollowTheirCameraAndBindTheirTexture) {
    RegisterOceanCausticsFeature();
    CShader* shader = Make<CShader>(WaterSpec({{"OcCaustics", 0, {}}}));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(IsOceanCausticsFeatureAlive());
    auto* caustics = static_cast<COceanCausticsFeature*>(shader->FindFeature("OcCaustics"));
    ASSERT_NE(caustics, nullptr);
    const s32 first = s32(caustics->m_table.firstIndex);
    EXPECT_STREQ(shader->m_mainParameters->GetDeclaration(first)->name, "vOrthoCamera");

    // The camera is handed over when the ocean renders; the bound register reads its matrix.
    S_CAMERA camera{};
    camera.ViewProjectionMatrix.r[3] = {1, 2, 3, 1};
    caustics->SetCamera(camera);
    const void* storage = CShaderParameterBlock::StoragePointer(shader->m_mainParameters->Record(first));
    ASSERT_NE(storage, nullptr);
    f32 matrix[16];
    std::memcpy(matrix, storage, sizeof matrix);
    EXPECT_EQ(matrix[13], 2.0f);

    const S_OCEAN_CAUSTICS_STATE ocean{4, {0.1f, 0.2f, 0.3f}, {5, 6, 7, 8}};
    caustics->SetRenderParameters(shader, ocean);
    EXPECT_EQ(Register(shader, first + 1, 0), 4.0f);
    EXPECT_FLOAT_EQ(Register(shader, first + 1, 1), 0.3f) << "the render floats in reverse";
    EXPECT_FLOAT_EQ(Register(shader, first + 1, 3), 0.1f);
    EXPECT_EQ(Register(shader, first + 2, 1), 0.0f);
    EXPECT_EQ(Register(shader, first + 2, 3), 8.0f);

    S_TEXTURE texture{};
    caustics->SetTexture(21, &texture, nullptr);
    Frame(shader);
    EXPECT_EQ(shader->m_samplerTextures[6], &texture) << "the host's kind-21 slot";

    // The river module registers under the same name and declares nothing.
    RegisterRiverCausticsFeature();
    CShader* river = Make<CShader>(WaterSpec({{"OcCaustics", 0, {}}}));
    ASSERT_NE(river, nullptr);
    EXPECT_TRUE(IsRiverCausticsFeatureAlive());
    auto* riverCaustics = static_cast<CRiverCausticsFeature*>(river->FindFeature("OcCaustics"));
    ASSERT_NE(riverCaustics, nullptr);
    EXPECT_EQ(riverCaustics->m_table.count, 0u);
    riverCaustics->SetTexture(21, &texture, nullptr);
    riverCaustics->UpdateConstants(river);
    EXPECT_EQ(river->m_samplerTextures[6], &texture);
}

} // namespace
} // namespace qhgl
