// Shadow-map objects: creation defaults, the cube chain, and shaders created with a shadow map that fetch
// its textures when a view provides it.
#include "engine/gfx/shader/shadow_map.h"

#include "engine/gfx/shader/cube_shadow_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/texture.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/texture_holder.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

TEST(ShadowMap, CreationWritesTheBiasDefaultAndKeepsTheCubeChainOrder) {
    test::CTestAllocator allocator;
    CShadowMap* general = CreateShadowMapGeneral(&allocator, GetShadowMapParameterTable());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->GetReferenceCount(), 1);
    EXPECT_EQ(allocator.LastTag(), kTagShader);
    f32 bias[4];
    std::memcpy(bias, general->m_parameters->Record(0).value, 16);
    EXPECT_EQ(bias[0], 0.5f);
    EXPECT_EQ(bias[3], 0.8f);
    EXPECT_EQ(general->m_parameters->m_dirtyMask, 1u);
    CShadowMapCube* cube = CreateShadowMapCube(&allocator, GetShadowMapCubeParameterList());
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->m_parameters->FindParameter("sbias"), 0);
    EXPECT_EQ(cube->m_parameters->FindParameter("nMfFlg"), 3);
    EXPECT_EQ(cube->m_parameters->Record(2).arrayLength, 6);
    EXPECT_EQ(CreateShadowMapLSP(&allocator, nullptr), nullptr);
    allocator.FailAfter(0);
    EXPECT_EQ(CreateShadowMapGeneralLSP(&allocator, GetShadowMapParameterTable()), nullptr);
    general->Release();
    cube->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(TextureHolder, LivesAsLongAsItsLastReference) {
    test::CTestAllocator allocator;
    CTextureHolder* holder = CTextureHolder::Create(&allocator);
    ASSERT_NE(holder, nullptr);
    holder->AddReference(); // a shader keeps it
    EXPECT_EQ(holder->Release(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 1);
    holder->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

class ShadowShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    test::CTestAllocator m_allocator;
};

TEST_F(ShadowShaderTest, AShaderWithShadowsFetchesTheViewsShadowTextures) {
    CShadowMap* shadowMap = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    ASSERT_NE(shadowMap, nullptr);
    S_TEXTURE maps[2] = {};
    shadowMap->m_shadowTextures[0] = &maps[0];
    shadowMap->m_jitterTexture = &maps[1];
    test::S_S2G_SPEC spec;
    spec.name = "shadowed";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
    spec.stateRecords[0] = {Words({0, 1, 0, 0, 0, 1, 0, 0, 0x4, 0, 0, 0})}; // one map and a jitter texture
    const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CShader* shader = CShaderDecorator<CShader>::CreateFromStreamWithShadowMap(
        m_device, &stream, shadowMap, 0, nullptr, &m_allocator, true, nullptr, nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_extraParameters[0], shadowMap->m_parameters);
    EXPECT_EQ(shader->m_shadowMap, shadowMap);
    EXPECT_EQ(shadowMap->GetReferenceCount(), 2);
    EXPECT_STREQ(shader->m_samplerNames[0], "sShadow");
    EXPECT_STREQ(shader->m_samplerNames[1], "sJitter");

    S_SHADER_VIEW_ENVIRONMENT environment{};
    environment.shadowMapProvider = shadowMap;
    shader->m_context->SetViewEnvironment(&environment);
    ASSERT_TRUE(shader->Activate());
    EXPECT_TRUE(shader->m_flags & kShaderFlagFetchShadowMaps);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_samplerTextures[0], &maps[0]);
    EXPECT_EQ(shader->m_samplerTextures[1], &maps[1]);
    shader->m_context->SetViewEnvironment(nullptr);
    shader->Release();
    EXPECT_EQ(shadowMap->GetReferenceCount(), 1);
    shadowMap->Release();
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(ShadowShaderTest, CreateWithShadowmapPutsTheObjectsBlockAfterTheCallersAndKeepsTheCallersCounts) {
    CShadowmapObject* shadowMap = CreateShadowmapObject(&m_allocator, GetShadowMapParameterTable());
    ASSERT_NE(shadowMap, nullptr);
    f32 bias[4];
    std::memcpy(bias, shadowMap->m_parameters->Record(0).value, 16);
    EXPECT_EQ(bias[2], 1.0f);
    test::S_S2G_SPEC spec;
    spec.name = "shadow_caster";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "c.vs")};
    const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
    CMemoryInputStream stream;
    stream.Open(bytes.data(), 0, bytes.size());
    CShaderBinary* binary = LoadShaderBinary(&stream, &m_allocator, &m_allocator);
    ASSERT_NE(binary, nullptr);
    CShadowMap* others[3];
    for (CShadowMap*& other : others) {
        other = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
        ASSERT_NE(other, nullptr);
    }
    CShaderParameterBlock* blocks[4] = {others[0]->m_parameters, others[1]->m_parameters,
                                        others[2]->m_parameters, others[0]->m_parameters};
    // Four caller blocks leave no place for the object's: refused, every count as it was.
    EXPECT_EQ(CShaderDecorator<CShader>::CreateWithShadowmap(m_device, binary, shadowMap, 4, blocks,
                                                             &m_allocator, true, nullptr),
              nullptr);
    EXPECT_EQ(binary->GetReferenceCount(), 1);
    EXPECT_EQ(shadowMap->GetReferenceCount(), 1);
    CShader* shader =
        CreateShadowmapShader<CShader>(&binary, m_device, shadowMap, 3, blocks, &m_allocator, nullptr);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_extraParameters[3], shadowMap->m_parameters);
    EXPECT_EQ(binary->GetReferenceCount(), 2); // the caller's and the shader's
    shadowMap->Release();
    EXPECT_EQ(shadowMap->GetReferenceCount(), 1); // held by the shader
    shader->Release();
    binary->Release();
    for (CShadowMap* other : others)
        other->Release();
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
