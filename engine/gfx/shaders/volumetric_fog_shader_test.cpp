// Volumetric fog scattering: thread-group counts of the volume and target passes, pass 0's bindings with
// and without the kind-128 texture, the copied fog block, and the key word 13 guard.
#include "engine/gfx/shaders/volumetric_fog_shader.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Fog = CVolumetricFogScatterShader;

S_S2G_SPEC FogSpec(uint32_t rowWords = 14) {
    const auto cb = test::PackedBuffer("cbV", {"g_fClearVal", "g_vScrnSize"}, {16, 16});
    S_S2G_SPEC spec;
    spec.name = "vfog";
    spec.passCount = 3;
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "v.cs", {cb}, {test::CBufferAt("cbV", 0)})};
    spec.switchRowSize = rowWords * 4;
    spec.switchRows = {test::SwitchRow(rowWords, {{5, 6}, {6, 7}}),
                       test::SwitchRow(rowWords, {{0, 1}, {5, 6}, {6, 7}, {12, 2}})};
    spec.bindingLists = {{0, {}},
                         {0, {{128, 0, 0, 8, "t128"}, {129, 0, 1, 8, "t129"}, {130, 0, 2, 8, "t130"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class VolumetricFogShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CResource* r : m_resources)
            r->Release();
        test::ShaderClassTest::TearDown();
    }
    std::vector<CResource*> m_resources;
};

TEST_F(VolumetricFogShaderTest, GroupCountsAndPassZeroBindings) {
    Fog* shader = MakeCompute<Fog>(FogSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_lightSlots[0], 6);
    EXPECT_EQ(shader->m_lightSlots[1], 7);
    EXPECT_EQ(shader->m_block[0], 1.0f);
    EXPECT_EQ(shader->m_block[16 + 5], 1.0f);
    CVolumeTexture* volume = m_device->CreateVolumeTextureUnordered(160, 90, 64, 1, 1, 0);
    CTexture* target = m_device->CreateUnorderedTexture2D(1920, 1080, 1, 1, 0);
    CTexture* input = m_device->CreateEmptyTexture2D(8, 8, 1, 1, 0);
    CGPUBuffer* light = m_device->CreateTypedBuffer(nullptr, 64, 0, 0, 0x08, false);
    ASSERT_TRUE(volume && target && input && light);
    m_resources.insert(m_resources.end(), {volume, target, input, light});
    shader->SetVolumeAndTarget(target, volume);
    shader->SetVolumeAndKind129Texture(volume, input);
    shader->SetLightResource(0, light);
    shader->m_block[40] = 7;

    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(0));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    u32 size[3];
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 20u);
    EXPECT_EQ(size[1], 12u);
    EXPECT_EQ(size[2], 16u);
    bool volumeOut = false, lightBound = false;
    for (const auto& c : test::Commands(from, m_device->WritePosition())) {
        volumeOut = volumeOut ||
                    (c.opcode == dl::SetComputeUAV && test::PointerOf(c) == volume->m_record.unorderedView);
        lightBound = lightBound || (c.opcode == dl::SetShaderResource && c.argument == (5u | 6u << 8) &&
                                    test::PointerOf(c) == light);
    }
    EXPECT_TRUE(volumeOut) << "the output is bound without a kind-128 texture";
    EXPECT_TRUE(lightBound);
    EXPECT_EQ(u32(input->m_record.samplerKey) & 0xFC3Fu, 0x9400u | 0x15u);
    float copied = 0;
    std::memcpy(&copied, shader->m_constants->m_cpuCopy + 40 * 4, 4);
    EXPECT_EQ(copied, 7.0f);
    EXPECT_EQ(Value<f32>(shader, Fog::kRowScreenSize, 0), 1920.0f);
    shader->InvalidatePass();

    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 120u);
    EXPECT_EQ(size[1], 68u);
    EXPECT_EQ(size[2], 1u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

TEST_F(VolumetricFogShaderTest, KeyWordsAndTheirGuards) {
    Fog* shader = MakeCompute<Fog>(FogSpec());
    ASSERT_NE(shader, nullptr);
    shader->SetKey(1, 0, 0, 2);
    EXPECT_EQ(shader->m_selectedState[6], 1u) << "resolved at once";
    Fog* shorter = MakeCompute<Fog>(FogSpec(13));
    ASSERT_NE(shorter, nullptr);
    shorter->SetKeyWord13(4);
    EXPECT_EQ(Word(shorter, 12), 0);
    auto a = test::SwitchRow(14, {{13, 1}});
    auto b = test::SwitchRow(14, {});
    EXPECT_TRUE(shorter->AcceptsVariation(a.data(), b.data())) << "rows of 52 bytes ignore word 13";
    EXPECT_FALSE(shader->AcceptsVariation(a.data(), b.data()));
}

} // namespace
} // namespace qhgl
