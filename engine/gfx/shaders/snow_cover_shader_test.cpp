// G-buffer edit base through the snow cover shaders: layer routing with reserved kinds, the viewport crop,
// the local-to-view rows of mode 3, the snow rows and the height map's sampler state.
#include "engine/gfx/shaders/snow_cover_shader.h"

#include <cmath>

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shader_inputs.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Snow = CPhysicallyBasedSnowCoverShader;

S_S2G_SPEC SnowSpec() {
    const auto ps =
        test::PackedBuffer("cbSnow",
                           {"mP2W",
                            "mV2W",
                            "mW2V",
                            "mL2V",
                            "mV2P",
                            "fCameraNear",
                            "uvOffset",
                            "vViewedPortPrm",
                            "vSnowDir",
                            "clSnowAlb",
                            "clSnowRlfGls",
                            "vDirFadeParams",
                            "vHeightFadeParams",
                            "fRateScale",
                            "fOccRate",
                            "vW2N",
                            "vW2H",
                            "fHmTolerance",
                            "vRecipSize",
                            "mP2V"},
                           {64, 64, 64, 64, 64, 4, 8, 16, 12, 12, 8, 8, 8, 4, 4, 16, 16, 4, 12, 64});
    S_S2G_SPEC spec;
    spec.name = "snow";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs", {ps}, {test::CBufferAt("cbSnow", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "s.ps", {ps}, {test::CBufferAt("cbSnow", 2)})};
    spec.switchRowSize = 28;
    spec.switchRows = {test::SwitchRow(7, {}), test::SwitchRow(7, {{0, 3}})};
    spec.bindingLists = {{0,
                          {{8, 0, 0, 8, "tIn"},
                           {128, 0, 1, 8, "tG0"},
                           {133, 0, 6, 8, "tG5"},
                           {134, 0, 7, 8, "tSnowNormal"},
                           {135, 0, 8, 8, "tHeight"}}}};
    spec.features.push_back({"GBufferLayout", 0, {{"MaterialTableSlot", 2}}});
    return spec;
}

class SnowCoverShaderTest : public test::ShaderClassTest {
protected:
    void Frame(CShader* shader, u32 commits = 1) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        for (u32 i = 0; i < commits; ++i)
            shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
};

TEST_F(SnowCoverShaderTest, ReservedKindsGoToTheMemberAndTheBaseBindsTheRest) {
    Snow* shader = Make<Snow>(SnowSpec());
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->m_mainParameters->m_paramCount, 20);
    EXPECT_EQ(shader->m_materialTableSlot, 2);
    S_TEXTURE layers[8] = {};
    const S_TEXTURE* records[8];
    for (u32 i = 0; i < 8; ++i)
        records[i] = &layers[i];
    EXPECT_EQ(shader->SetGBufferTextures(records, nullptr, 8), 6u);
    EXPECT_EQ(shader->m_inputRecords[6], &layers[5]);
    EXPECT_EQ(shader->m_inputRecords[7], nullptr) << "kinds 134 and 135 are the snow maps";
    S_TEXTURE normal{}, height{};
    shader->SetTexture(134, &normal, nullptr);
    shader->SetTexture(135, &height, nullptr);
    Frame(shader);
    EXPECT_EQ(shader->m_samplerTextures[1], &layers[0]);
    EXPECT_EQ(shader->m_samplerTextures[6], &layers[5]);
    EXPECT_EQ(shader->m_samplerTextures[7], &normal);
    EXPECT_EQ(shader->m_samplerTextures[8], &height);
}

TEST_F(SnowCoverShaderTest, ViewportCropAndTheCameraRows) {
    Snow* shader = Make<Snow>(SnowSpec());
    ASSERT_NE(shader, nullptr);
    S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    camera.viewProjection = MatrixIdentity();
    camera.view = MatrixIdentity();
    camera.view[3] = {1, 2, 3, 1};
    S_TEXTURE input{};
    input.width = 64;
    input.height = 32;
    shader->SetInputTextureRecord(&input, nullptr);

    // The whole target as the crop changes nothing.
    shader->SetViewportCrop(true);
    shader->SetViewport(64, 32, 0, 0);
    Frame(shader);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, Snow::kRowViewedPort, i), (i < 2 ? 1.0f : 0.0f));
    EXPECT_EQ(shader->m_matrices[Snow::kRowProjectionToWorld][0].x, 1.0f);
    EXPECT_EQ(shader->m_matrices[Snow::kRowViewToWorld][3].z, -3.0f) << "the rigid inverse of the view";
    EXPECT_EQ(shader->m_matrices[Snow::kRowWorldToView][3].y, 2.0f);

    // The right half: the clip space scaled by a half and shifted by (0.5, 0.5).
    shader->SetViewport(32, 16, 32, 0);
    Frame(shader);
    const f32 port[4] = {2, 2, 32, 0};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, Snow::kRowViewedPort, i), port[i]);
    const S_MATRIX& inverse = shader->m_matrices[Snow::kRowProjectionToWorld];
    EXPECT_FLOAT_EQ(inverse[0].x, 2);
    EXPECT_FLOAT_EQ(inverse[1].y, 2);
    EXPECT_FLOAT_EQ(inverse[3].x, -1);
    EXPECT_FLOAT_EQ(inverse[3].y, -1);
    // Mode 3 adds the local-to-view and projection rows and the near distance.
    camera.projection = MatrixIdentity();
    camera.projection[2].w = 5;
    camera.nearDistance = 0.25f;
    shader->SetValueSwitch(0, 3);
    Frame(shader);
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->m_matrices[Snow::kRowViewToProjection][2].w, 5.0f);
    EXPECT_EQ(shader->m_matrices[Snow::kRowLocalToView][3].x, 1.0f) << "identity object times the view";
    EXPECT_EQ(Value<f32>(shader, Snow::kRowCameraNear), 0.25f);
}

TEST_F(SnowCoverShaderTest, SnowRowsAndTheHeightMapSamplerState) {
    Snow* shader = Make<Snow>(SnowSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* normal = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    CTexture* height = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    ASSERT_TRUE(normal && height);
    height->m_record.samplerKey = (height->m_record.samplerKey & ~u64(0xFFFFFFFF)) | 0x0005u;
    S_SNOW_COVER_SETTINGS s{};
    s.direction[1] = -2;
    s.colour[0] = 0.9f;
    s.material[0] = 0.3f;
    s.directionFade[0] = 0.5f;
    s.directionFade[1] = 0.2f;
    s.heightFade[0] = s.heightFade[1] = 0.4f;
    s.rate = -1;
    s.occlusionRate = 0.5f;
    s.heightTolerance = 0.1f;
    s.a = 4;
    s.b = 8;
    s.k = 0.5f;
    s.normalRecord = &normal->m_record;
    s.normalOwner = normal;
    s.heightRecord = &height->m_record;
    s.heightOwner = height;
    shader->SetSnowParameters(s);
    EXPECT_EQ(height->GetReferenceCount(), 2);
    EXPECT_EQ(Value<f32>(shader, Snow::kRowDirection, 1), -1.0f);
    EXPECT_NEAR(Value<f32>(shader, Snow::kRowDirectionFade, 0), -3.3333333f, 1e-4f);
    EXPECT_NEAR(Value<f32>(shader, Snow::kRowDirectionFade, 1), -1.6666667f, 1e-4f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Snow::kRowHeightFade, 0), 1 / 1.1920929e-05f);
    EXPECT_EQ(Value<f32>(shader, Snow::kRowRate), 0.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, Snow::kRowRecipSize, 2), 2.0f);
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->SetSnowParameters(s);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u) << "the same settings mark nothing";

    // The height map reads with the forced state while active; two commits restore the original.
    const u64 original = height->m_record.samplerKey;
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    EXPECT_EQ(u32(height->m_record.samplerKey) & kForcedSamplerMask, kForcedSamplerBits);
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();
    EXPECT_EQ(height->m_record.samplerKey, original);
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        EXPECT_NE(c.opcode, u32(dl::SetShaderResource)) << "the material table stays bound";
    normal->Release();
    height->Release();
}

} // namespace
} // namespace qhgl
