// The nine-texture pass: inputs by code, the camera matrices written only when changed; and the generic
// switch setters.
#include "engine/gfx/shader/nine_texture_pass_shader.h"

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

class NineTexturePassShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        test::S_S2G_SPEC spec;
        spec.name = "nine";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "n.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "n.ps")};
        spec.switchRowSize = 8;
        spec.switchRows = {std::vector<uint8_t>(8, 0)};
        spec.bindingLists = {{0, {{8, 0, 0, 8, "tBase"}, {128, 0, 1, 8, "tFirst"}, {135, 0, 2, 8, "tLast"}}}};
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        m_shader = CShaderDecorator<CNineTexturePassShader>::CreateFromStream(
            m_device, &stream, 0, nullptr, &m_allocator, true, nullptr, nullptr);
        ASSERT_NE(m_shader, nullptr);
    }
    void TearDown() override {
        if (m_shader)
            m_shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    test::CTestAllocator m_allocator;
    CNineTexturePassShader* m_shader = nullptr;
};

TEST_F(NineTexturePassShaderTest, InputsGoToTheirCodesAndTheCameraMatricesFollowTheView) {
    S_TEXTURE base{}, first{}, last{};
    m_shader->SetTexture(8, &base, nullptr);
    m_shader->SetTexture(128, &first, nullptr);
    m_shader->SetTexture(135, &last, nullptr);
    m_shader->m_reserved = 1; // code 135 is held back
    ASSERT_TRUE(m_shader->Activate());
    m_shader->m_mainParameters->m_dirtyMask = 0;
    m_shader->CommitParameters();
    EXPECT_EQ(m_shader->m_samplerTextures[0], &base);
    EXPECT_EQ(m_shader->m_samplerTextures[1], &first);
    EXPECT_NE(m_shader->m_samplerTextures[2], &last);
    const S_SHADER_CAMERA& camera = m_shader->m_context->m_builtinCamera;
    EXPECT_EQ(std::memcmp(&m_shader->m_worldToView, &camera.view, sizeof(S_MATRIX)), 0);

    SetByteSwitch0(m_shader, 3);
    EXPECT_TRUE(m_shader->m_flags & kShaderFlagVariationPending);
    EXPECT_EQ(m_shader->m_requestedVariation[0], 3);
    m_shader->m_flags &= ~kShaderFlagVariationPending;
    SetSwitch1IfPresent(m_shader, 0); // unchanged
    EXPECT_FALSE(m_shader->m_flags & kShaderFlagVariationPending);
    SetSwitch1IfPresent(m_shader, 9);
    EXPECT_TRUE(m_shader->m_flags & kShaderFlagVariationPending);
}

} // namespace
} // namespace qhgl
