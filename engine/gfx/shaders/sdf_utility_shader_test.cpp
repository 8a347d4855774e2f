// Global signed-distance-field utility shader: dispatch over the target volume, the grid record, pass 1's
// constants and bindings, and the instance buffer creator.
#include "engine/gfx/shaders/sdf_utility_shader.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Sdf = CSDFUtilityShader;

S_S2G_SPEC UtilitySpec() {
    const auto cb = test::PackedBuffer(
        "cbU", {"gUVWOffset", "gGlobalSDFDim", "gGlobalMinCell", "gModelSDFDim"}, {16, 16, 16, 16});
    S_S2G_SPEC spec;
    spec.name = "sdf_utility";
    spec.passCount = 5;
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "u.cs", {cb}, {test::CBufferAt("cbU", 0)})};
    spec.bindingLists = {{0, {}}, {0, {{63, 0, 0, 8, "tModel"}, {64, 0, 1, 8, "tAux"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class SdfUtilityShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CResource* r : m_resources)
            r->Release();
        test::ShaderClassTest::TearDown();
    }
    CVolumeTexture* Volume(u32 w, u32 h, u32 d) {
        CVolumeTexture* v = m_device->CreateVolumeTextureUnordered(w, h, d, 1, 1, 0);
        if (v)
            m_resources.push_back(v);
        return v;
    }
    std::vector<CResource*> m_resources;
};

TEST_F(SdfUtilityShaderTest, DispatchOverTheTargetAndTheGridPassesConstants) {
    Sdf* shader = MakeCompute<Sdf>(UtilitySpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_slot63, 0);
    EXPECT_EQ(shader->m_slot64, 1);
    CVolumeTexture* target = Volume(130, 64, 9);
    CVolumeTexture* work = Volume(16, 16, 16);
    ASSERT_TRUE(target && work);
    shader->SetTargetVolume(target);
    shader->SetWorkVolume(work);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(2));
    shader->CommitParameters();
    u32 size[3] = {};
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 17u);
    EXPECT_EQ(size[1], 8u);
    EXPECT_EQ(size[2], 3u);
    EXPECT_EQ(Value<f32>(shader, Sdf::kRowModelDimensions, 0), 16.0f);
    shader->InvalidatePass();

    const u32 dimensions[3] = {64, 32, 16}, offset[3] = {1, 2, 3};
    shader->SetGrid(S_VECTOR4{-5, -6, -7, 9}, 0x3F800000u, dimensions, offset);
    EXPECT_EQ(shader->m_minimumCell.w, 1.0f) << "the w of the minimum cell is the separate word";
    CGPUBuffer* instances = CreateGlobalSDFInstanceBuffer(m_device, 4);
    ASSERT_NE(instances, nullptr);
    EXPECT_EQ(instances->m_size, 448u);
    m_resources.push_back(instances);
    shader->SetInstanceBuffers(instances, nullptr, 4);
    ASSERT_TRUE(shader->SetPass(1));
    const u32* from = m_device->WritePosition();
    shader->CommitParameters();
    bool instanceBound = false;
    for (const auto& c : test::Commands(from, m_device->WritePosition()))
        instanceBound = instanceBound || (c.opcode == dl::SetShaderResource &&
                                          c.argument == (5u | 19u << 8) && test::PointerOf(c) == instances);
    EXPECT_TRUE(instanceBound);
    EXPECT_EQ(Value<f32>(shader, Sdf::kRowGridDimensions, 1), 32.0f);
    EXPECT_EQ(Value<f32>(shader, Sdf::kRowOffset, 2), 3.0f);
    EXPECT_EQ(Value<f32>(shader, Sdf::kRowMinimumCell, 3), 1.0f);
    ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 8u);
    EXPECT_EQ(size[2], 4u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

} // namespace
} // namespace qhgl
