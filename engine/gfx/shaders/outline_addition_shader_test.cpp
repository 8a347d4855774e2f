// Outline addition: the outline buffer's record and owner, the outline values' default and the mode word.
#include "engine/gfx/shaders/outline_addition_shader.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC OutlineSpec() {
    const auto ps = test::PackedBuffer("cbOL", {"vOLAParams"}, {16});
    test::S_S2G_SPEC spec;
    spec.name = "outline";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "o.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "o.ps", {ps}, {test::CBufferAt("cbOL", 2)})};
    spec.switchRowSize = 12;
    spec.switchRows = {test::SwitchRow(3, {}), test::SwitchRow(3, {{1, 2}})};
    spec.bindingLists = {{0, {{128, 0, 3, 8, "tOutline"}}}};
    return spec;
}

class OutlineAdditionShaderTest : public test::ShaderClassTest {};

TEST_F(OutlineAdditionShaderTest, DefaultsTextureRoutingAndOneFrame) {
    auto* shader = Make<COutlineAdditionShader>(OutlineSpec());
    ASSERT_NE(shader, nullptr);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(Value<f32>(shader, COutlineAdditionShader::kRowParams, i), 0.0f);
    shader->m_mainParameters->m_dirtyMask = 0;
    ASSERT_TRUE(shader->InitializeParameters());
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, 0u) << "the same zero value marks nothing";

    CTexture* buffer = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
    ASSERT_NE(buffer, nullptr);
    shader->SetFeatureTexture(128, &buffer->m_record, buffer);
    EXPECT_EQ(buffer->GetReferenceCount(), 2);
    S_TEXTURE other{};
    shader->SetTexture(128, &other, nullptr);
    EXPECT_EQ(shader->m_record, &other);
    EXPECT_EQ(shader->m_owner, buffer) << "the owner reference stays";
    shader->SetFeatureTexture(7, nullptr, nullptr);
    EXPECT_EQ(shader->m_owner, buffer) << "other kinds are dropped";

    shader->SetOutlineMode(2);
    const f32 values[4] = {1, 0.5f, 2, 0};
    ASSERT_TRUE(shader->SetParameterByName("vOLAParams", E_SHADER_PARAMETER_FLOAT4, 1, values));
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->UnbindResources();
    EXPECT_EQ(shader->m_selectedState[6], 1u);
    EXPECT_EQ(shader->m_samplerTextures[3], &other);
    EXPECT_EQ(Value<f32>(shader, COutlineAdditionShader::kRowParams, 2), 2.0f);
    buffer->Release();
}

} // namespace
} // namespace qhgl
