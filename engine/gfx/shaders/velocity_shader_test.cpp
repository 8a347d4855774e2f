// Velocity shader: the blending set for the passes and restored after them, the previous palette's
// storage, the camera matrices and the switch level's limits.
#include "engine/gfx/shaders/velocity_shader.h"

#include "engine/core/math/matrix.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

test::S_S2G_SPEC VelocitySpec() {
    const auto vs = test::PackedBuffer("cbV", {"mPrevW2P", "mCurW2V"}, {64, 64});
    test::S_S2G_SPEC spec;
    spec.name = "velocity";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "v.vs", {vs}, {test::CBufferAt("cbV", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "v.ps")};
    spec.switchRowSize = 4;
    spec.switchRows = {test::SwitchRow(1, {{0, 1}}), test::SwitchRow(1, {{0, 8}})};
    return spec;
}

class VelocityShaderTest : public test::ShaderClassTest {};

TEST_F(VelocityShaderTest, BlendingForThePassesIsSetAndRestored) {
    auto* shader = Make<CVelocityShader>(VelocitySpec());
    ASSERT_NE(shader, nullptr);
    m_device->SetRenderTargetEnable(0, 0);
    const u32 word = m_device->m_blendMode[0];
    ASSERT_TRUE(shader->Activate());
    EXPECT_EQ(shader->GetPassCount(), 1u);
    EXPECT_EQ(m_device->m_blendEnable[0], 1);
    EXPECT_EQ(m_device->m_blendMode[5], CVelocityShader::kBlendWord);
    ASSERT_TRUE(shader->SetPass(0));
    shader->CommitParameters();
    shader->InvalidatePass();
    shader->DisableTessellation();
    shader->UnbindResources();
    EXPECT_EQ(m_device->m_blendEnable[0], 0);
    EXPECT_EQ(m_device->m_blendMode[0], word);

    // Already blending with the word: nothing to record.
    m_device->SetRenderTargetEnable(0, 1);
    shader->GetPassCount();
    const u32* from = m_device->WritePosition();
    shader->GetPassCount();
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        EXPECT_TRUE(c.opcode != dl::SetBlendEnable && c.opcode != dl::SetBlendMode);
    shader->DisableTessellation();
}

TEST_F(VelocityShaderTest, PaletteMatricesAndSwitchLevel) {
    auto* shader = Make<CVelocityShader>(VelocitySpec());
    ASSERT_NE(shader, nullptr);
    S_VECTOR4 rows[6] = {};
    shader->SetPreviousBonePalette(rows, 2);
    const S_SHADER_PARAMETER& palette =
        shader->m_mainParameters->Record(CVelocityShader::kRowPreviousPalette);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(palette), rows);
    EXPECT_EQ(palette.dirtyCount, 6u);
    shader->SetPreviousBonePalette(nullptr, 0);
    EXPECT_EQ(CShaderParameterBlock::StoragePointer(palette), nullptr);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask & 1u, 0u);

    S_SHADER_CAMERA current{}, previous{};
    current.view = MatrixIdentity();
    previous.view = MatrixIdentity();
    previous.view[3].x = 4;
    previous.viewProjection = MatrixIdentity();
    previous.viewProjection[3].y = 5;
    shader->SetCameraMatrices(current, previous);
    EXPECT_EQ(shader->m_previousWorldToView[3].x, 4.0f);
    EXPECT_EQ(shader->m_previousWorldToProjection[3].y, 5.0f);
    EXPECT_EQ(shader->m_worldToView[0].x, 1.0f);

    shader->SetSwitchLevel(12);
    EXPECT_EQ(Word(shader, 0), 8);
    shader->SetSwitchLevel(0);
    EXPECT_EQ(Word(shader, 0), 1);

    CTexture* source = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    ASSERT_NE(source, nullptr);
    shader->SetSourceTexture(source);
    EXPECT_EQ(u32(source->m_record.samplerKey) & ~0x3F0u, 0x1400u);
    shader->SetSourceTexture(nullptr);
    source->Release();
}

} // namespace
} // namespace qhgl
