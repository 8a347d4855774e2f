// Signed-distance-field occlusion: dispatch sizes, per-pass bindings, input setters and the switch guard.
#include "engine/gfx/shaders/sdf_occlusion_shader.h"

#include "engine/gfx/device/texture.h"
#include "engine/gfx/shaders/shaders_test_support.h"

namespace qhgl {
namespace {

using test::S_S2G_SPEC;
using Sdf = CSDFOcclusionShader;

// Passes 0 to 3 compute programs, pass 4 a pixel program; rows of `rowBytes`.
S_S2G_SPEC SdfSpec(uint32_t rowBytes = 8) {
    const auto cb = test::PackedBuffer("cbSdf", {"mP2W", "mV2W", "vEye", "vTargetSize"}, {64, 64, 16, 16});
    S_S2G_SPEC spec;
    spec.name = "sdf";
    spec.passCount = 5;
    spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "s.cs", {cb}, {test::CBufferAt("cbSdf", 0)})};
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "s.ps", {cb}, {test::CBufferAt("cbSdf", 2)})};
    const uint32_t words = rowBytes / 4;
    spec.switchRowSize = rowBytes;
    spec.switchRows = {test::SwitchRow(words, {}), test::SwitchRow(words, {{0, 1}})};
    for (u32 row = 0; row < 2; ++row)
        for (u32 pass = 0; pass < 5; ++pass) {
            test::S_S2G_ENTRY entry;
            if (pass < 4) {
                entry.programs[E_SHADER_BINARY_STAGE_COMPUTE] = 0;
            } else {
                entry.programs[E_SHADER_BINARY_STAGE_VERTEX] = 0;
                entry.programs[E_SHADER_BINARY_STAGE_PIXEL] = 0;
            }
            entry.bindingList = 0;
            spec.entries.push_back(entry);
        }
    spec.bindingLists = {
        {0, {{128, 0, 0, 8, "tA"}, {129, 0, 1, 8, "tB"}, {35, 0, 2, 8, "tE"}, {3, 0, 3, 8, "tD"}}},
        {0,
         {{128, 0, 0, 8, "cA"},
          {129, 0, 1, 8, "cB"},
          {130, 0, 2, 8, "cC"},
          {3, 0, 3, 8, "cD"},
          {35, 0, 4, 8, "cE"},
          {5, 0, 5, 8, "cF"}}}};
    spec.computeBindingList = 1;
    return spec;
}

class SdfOcclusionShaderTest : public test::ShaderClassTest {
protected:
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        m_shaders.clear();
        for (CTexture* t : m_textures)
            t->Release();
        test::ShaderClassTest::TearDown();
    }
    CTexture* Unordered(u32 w, u32 h) {
        CTexture* t = m_device->CreateUnorderedTexture2D(w, h, 1, 1, 0);
        if (t)
            m_textures.push_back(t);
        return t;
    }
    std::vector<CTexture*> m_textures;
};

TEST_F(SdfOcclusionShaderTest, DispatchCoversTheWrittenTextureInEightByEightGroups) {
    Sdf* shader = MakeCompute<Sdf>(SdfSpec());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_computeSlots[5], 5);
    for (const u32 width : {1920u, 1921u}) {
        CTexture* output = Unordered(width, 1080);
        ASSERT_NE(output, nullptr);
        shader->SetSdfOutput(output);
        ASSERT_TRUE(shader->Activate());
        ASSERT_TRUE(shader->SetPass(0));
        const u32* from = m_device->WritePosition();
        shader->CommitParameters();
        u32 size[3] = {7, 7, 7};
        ASSERT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
        EXPECT_EQ(size[0], width == 1920 ? 240u : 241u);
        EXPECT_EQ(size[1], 135u);
        EXPECT_EQ(size[2], 1u);
        EXPECT_EQ(Value<f32>(shader, Sdf::kRowTargetSize, 0), f32(width));
        bool outputBound = false;
        for (const auto& c : test::Commands(from, m_device->WritePosition()))
            outputBound = outputBound || (c.opcode == dl::SetComputeUAV && c.argument == 0 &&
                                          test::PointerOf(c) == output->m_record.unorderedView);
        EXPECT_TRUE(outputBound);
        shader->InvalidatePass();
        shader->UnbindResources();
    }
    // Pass 2 leaves the caller's counts as they are.
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(2));
    u32 size[3] = {7, 7, 7};
    EXPECT_TRUE(shader->GetDispatchSize(&size[0], &size[1], &size[2]));
    EXPECT_EQ(size[0], 7u);
    shader->InvalidatePass();
    shader->UnbindResources();
}

TEST_F(SdfOcclusionShaderTest, InputsPixelPassAndTheSwitchGuard) {
    Sdf* shader = MakeCompute<Sdf>(SdfSpec());
    ASSERT_NE(shader, nullptr);
    CTexture* a = Unordered(4, 4);
    CTexture* b = Unordered(4, 4);
    CTexture* b2 = Unordered(4, 4);
    CTexture* d = Unordered(4, 4);
    CTexture* e = Unordered(4, 4);
    shader->SetSdfInputs(a, b, nullptr);
    shader->SetSdfInputs(nullptr, b2, nullptr);
    EXPECT_EQ(shader->m_a, a) << "a null argument keeps the input";
    EXPECT_EQ(shader->m_b, b2);
    EXPECT_EQ(b->GetReferenceCount(), 1);
    shader->SetSdfIntermediates(e, d);
    ASSERT_TRUE(shader->Activate());
    ASSERT_TRUE(shader->SetPass(4));
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], &a->m_record);
    EXPECT_EQ(shader->m_samplerTextures[2], &e->m_record);
    EXPECT_EQ(shader->m_samplerTextures[3], &d->m_record);
    shader->InvalidatePass();
    EXPECT_EQ(shader->m_samplerTextures[0], kSamplerSlotUnchanged);
    shader->UnbindResources();

    shader->SetSdfSwitch0(1);
    EXPECT_EQ(shader->m_selectedState[6], 1u) << "resolved at once";
    Sdf* wide = MakeCompute<Sdf>(SdfSpec(12));
    ASSERT_NE(wide, nullptr);
    wide->SetSdfSwitch0(1);
    EXPECT_EQ(Word(wide, 0), 0) << "rows of 12 bytes take no switch";
}

} // namespace
} // namespace qhgl
