// The pass shaders' feature modules: declared parameters and defaults, refusal without "MapType", the
// velocity length, and textures reaching their slots.
#include "engine/gfx/shader/pass_feature_modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

class PassFeatureModuleTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        RegisterBranchCurveTypeFeature();
        RegisterOverwriteAlbedoFeature();
        RegisterPatternMapFeature();
        RegisterPreLightFeature();
        RegisterRenderVelocityFeature();
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    CShader* Make(std::vector<test::S_S2G_FEATURE> features) {
        test::S_S2G_SPEC spec;
        spec.name = "featured_pass";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "f.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "f.ps")};
        spec.bindingLists = {{0, {{7, 0, 4, 8, "tPattern"}, {32, 0, 5, 8, "tCurve"}}}};
        spec.features = std::move(features);
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        CShader* shader = CShaderDecorator<CShader>::CreateFromStream(m_device, &stream, 0, nullptr,
                                                                      &m_allocator, true, nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(PassFeatureModuleTest, ModulesDeclareTheirParametersWithDefaults) {
    EXPECT_EQ(Make({{"PatternMap", 0, {}}}), nullptr); // no "MapType": refused
    CShader* shader =
        Make({{"BranchCurveType", 0, {}}, {"PatternMap", 0, {{"MapType", 1}}}, {"RenderVelocity", 0, {}}});
    ASSERT_NE(shader, nullptr);
    CShaderParameterBlock* b = shader->m_mainParameters;
    ASSERT_EQ(b->m_paramCount, 6);
    EXPECT_EQ(b->FindParameter("nAttCurvType"), 0);
    EXPECT_EQ(b->FindParameter("mW2Pt"), 2);
    EXPECT_EQ(b->FindParameter("nDefaultL2WLength"), 5);
    s32 curve;
    std::memcpy(&curve, b->Record(0).value, 4);
    EXPECT_EQ(curve, 1);
    const auto* pattern = static_cast<const f32*>(CShaderParameterBlock::StoragePointer(b->Record(2)));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern[5], 1.0f); // identity

    // The velocity length follows the transform array: 13 rows give 6, 5 give 0.
    CShaderParameterBlock* transform = shader->m_context->GetBlock(E_CONTEXT_BLOCK_TRANSFORM);
    ASSERT_TRUE(shader->Activate());
    transform->Record(kTransformL2W).arrayLength = 13;
    shader->CommitParameters();
    s32 length;
    std::memcpy(&length, b->Record(5).value, 4);
    EXPECT_EQ(length, 6);
    transform->Record(kTransformL2W).arrayLength = 5;
    shader->CommitParameters();
    std::memcpy(&length, b->Record(5).value, 4);
    EXPECT_EQ(length, 0);
    transform->Record(kTransformL2W).arrayLength = 1536;

    // Textures reach the slots their codes name.
    S_TEXTURE record{};
    shader->SetTexture(32, &record, nullptr);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[5], &record);
    auto* module = static_cast<CPatternMapFeature*>(shader->FindFeature("PatternMap"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->m_samplerRegister, 4);
}

} // namespace
} // namespace qhgl
