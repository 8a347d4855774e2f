// Simple volume ambient occlusion: the volume buffer sized from the binary's rows and the camera rows.
#include "engine/gfx/shaders/volume_ao_shader.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using VolumeAO = CSimpleVolumeAmbientOcclusionShader;

class VolumeAOShaderTest : public test::ShaderClassTest {};

S_S2G_SPEC VolumeSpec(std::initializer_list<s32> capacities) {
    const auto vs = test::PackedBuffer("cbV", {"mV2P"}, {64});
    const auto ps = test::PackedBuffer("cbVP", {"vOccParam", "vCamRange"}, {8, 16});
    S_S2G_SPEC spec;
    spec.name = "volume_ao";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "v.vs", {vs}, {test::CBufferAt("cbV", 2)})};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "v.ps", {ps}, {test::CBufferAt("cbVP", 2)})};
    spec.switchRowSize = 4;
    for (const s32 c : capacities)
        spec.switchRows.push_back(test::SwitchRow(1, {{0, c}}));
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tIn"}}}};
    return spec;
}

TEST_F(VolumeAOShaderTest, VolumeBufferFromTheRowsAndTheCameraRows) {
    VolumeAO* shader = Make<VolumeAO>(VolumeSpec({32, 64}));
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->m_volumes, nullptr);
    EXPECT_EQ(shader->m_volumes->m_size, 1024u);
    void* volumes = nullptr;
    EXPECT_EQ(shader->LockVolumes(&volumes), 64u);
    EXPECT_NE(volumes, nullptr);
    shader->UnlockVolumes();

    S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    camera.nearDistance = 1;
    camera.farDistance = 101;
    S_TEXTURE input{};
    shader->SetTexture(128, &input, nullptr);
    shader->SetOcclusionParameters(0.5f, 4);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    u32 bound = 0;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        bound += c.opcode == dl::SetConstantBuffer && (c.argument & 0xFF) == 1 ? 1 : 0;
    EXPECT_EQ(bound, 1u);
    shader->InvalidatePass();
    shader->UnbindResources();
    EXPECT_EQ(shader->m_samplerTextures[0], &input);
    EXPECT_EQ(Value<f32>(shader, VolumeAO::kRowOcclusion, 1), 4.0f);
    EXPECT_FLOAT_EQ(Value<f32>(shader, VolumeAO::kRowCameraRange, 0), 101.0f / (1 - 101));
    EXPECT_FLOAT_EQ(Value<f32>(shader, VolumeAO::kRowCameraRange, 1), 101.0f / 100);
    EXPECT_EQ(std::memcmp(&shader->m_projection, &camera.projection, sizeof(S_MATRIX)), 0);

    VolumeAO* none = Make<VolumeAO>(VolumeSpec({0}));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->LockVolumes(&volumes), 0u);
}

} // namespace
} // namespace qhgl
