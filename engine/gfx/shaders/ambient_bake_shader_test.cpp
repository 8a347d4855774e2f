// Ambient map bake shader: mip and make constants, the kind-81 input of the negative-scale bake, the
// identity defaults and the dispatch of the compute pass.
#include "engine/gfx/shaders/ambient_bake_shader.h"

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Bake = CMakeAmbientSpecDiffShader;

S_S2G_SPEC BakeSpec() {
    const auto ps = test::PackedBuffer("cbB", {"g_vMakeInfo", "g_vMipInfo", "g_vIntInfo"}, {16, 16, 16});
    S_S2G_SPEC spec;
    spec.name = "bake";
    spec.passCount = 12;
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "b.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "b.ps", {ps}, {test::CBufferAt("cbB", 2)})};
    spec.switchRowSize = 4;
    spec.switchRows = {test::SwitchRow(1, {}), test::SwitchRow(1, {{0, 2}})};
    spec.bindingLists = {
        {0, {{80, 0, 0, 8, "t80"}, {81, 0, 1, 8, "t81"}, {82, 0, 2, 8, "t82"}, {54, 0, 3, 8, "t54"}}}};
    return spec;
}

class AmbientBakeShaderTest : public test::ShaderClassTest {
protected:
    void Frame(CShader* shader, s32 pass) {
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(pass));
        shader->CommitParameters();
        shader->InvalidatePass();
        shader->UnbindResources();
    }
};

TEST_F(AmbientBakeShaderTest, MipAndMakeConstantsAndTheNegativeScaleInput) {
    Bake* shader = Make<Bake>(BakeSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_clipToWorld[1].y, 1.0f);
    EXPECT_EQ(shader->m_projection[3].w, 1.0f);
    for (s32 face : {0, 3, 5, 6}) {
        shader->SetMipInfo(1, 2, 3, face);
        EXPECT_EQ(Value<f32>(shader, Bake::kRowMipInfo, 3), face == 6 ? 0.0f : f32(face));
    }
    S_TEXTURE k80{}, k81{}, k54{};
    shader->SetKind80Texture(&k80);
    shader->SetKind81Texture(&k81);
    shader->SetKind54Texture(&k54);
    CTexture* target = m_device->CreateEmptyTexture2D(64, 32, 1, 1, 0);
    ASSERT_NE(target, nullptr);
    S_SHADER_CAMERA camera{};
    camera.fieldOfView = 1.5f;
    shader->SetMakeInfo(target, camera, false, 2, 7, 3);
    EXPECT_EQ(Value<f32>(shader, Bake::kRowMakeInfo, 0), 6.0f);
    EXPECT_EQ(Value<s32>(shader, Bake::kRowMakeInfo, 1), 7);
    EXPECT_EQ(Value<f32>(shader, Bake::kRowScreenInfo, 3), 2.0f);
    Frame(shader, 5);
    EXPECT_EQ(shader->m_samplerTextures[0], &k80);
    EXPECT_EQ(shader->m_samplerTextures[1], nullptr) << "only the negative-scale bake reads kind 81";
    EXPECT_EQ(shader->m_samplerTextures[3], &k54);
    shader->SetMakeInfo(target, camera, true, 2, 7, 3);
    EXPECT_EQ(Value<f32>(shader, Bake::kRowMakeInfo, 0), -1.0f);
    Frame(shader, 5);
    EXPECT_EQ(shader->m_samplerTextures[1], &k81);
    target->Release();

    shader->SetIntInfo(nullptr, nullptr, 0.75f);
    Frame(shader, 0);
    EXPECT_EQ(Value<f32>(shader, Bake::kRowIntensity, 0), 0.75f);
    shader->SetVariationKeyValue(2);
    EXPECT_EQ(shader->GetVariationKeyValue(), 2);
}

TEST_F(AmbientBakeShaderTest, DispatchOnlyForTheComputePassWithAComputeProgram) {
    Bake* shader = Make<Bake>(BakeSpec());
    ASSERT_NE(shader, nullptr);
    S_BAKE_DISPATCH dispatch{12, 34};
    shader->SetDispatchSource(&dispatch);
    u32 size[3] = {7, 7, 7};
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(11));
    EXPECT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 7u) << "no compute program in this binary: the outputs stay";
    shader->InvalidatePass();
    shader->UnbindResources();
    S_SHADER_CAMERA camera{};
    camera.viewProjection = MatrixIdentity();
    camera.viewProjection[3] = {1, 2, 3, 1};
    camera.projection = MatrixIdentity();
    camera.projection[2].w = 1;
    shader->SetCamera(camera);
    EXPECT_EQ(shader->m_clipToWorld[3].x, -1.0f);
    EXPECT_EQ(shader->m_projection[2].w, 1.0f);
}

} // namespace
} // namespace qhgl
