// The built-in pass shaders come from binaries the build wrote: each loads, is created through the factory
// and works as its class does.
#include "engine/gfx/shader_builtin/builtin_pass_shaders.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/edge_pass_shader.h"
#include "engine/gfx/shader/light_pass_shader.h"
#include "engine/gfx/shader/nine_texture_pass_shader.h"
#include "engine/gfx/shader/ray_trace_shaders.h"
#include "engine/gfx/shader/shader_binary.h"
#include "engine/gfx/shader/ssss_shader.h"
#include "engine/gfx/shader/voxelize_shader.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

class BuiltinPassShaderTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    qhgl::test::CTestAllocator m_allocator;
};

TEST_F(BuiltinPassShaderTest, EveryBinaryLoads) {
    for (int i = 0; i < int(E_BUILTIN_PASS_SHADER::Count); ++i) {
        std::size_t size = 0;
        const std::uint8_t* bytes = GetBuiltinPassShaderBinary(E_BUILTIN_PASS_SHADER(i), &size);
        ASSERT_NE(bytes, nullptr);
        qhgl::CMemoryInputStream stream;
        stream.Open(bytes, 0, size);
        qhgl::E_SHADER_BINARY_LOAD reason{};
        qhgl::CShaderBinary* binary = qhgl::LoadShaderBinary(&stream, &m_allocator, &m_allocator, &reason);
        ASSERT_NE(binary, nullptr) << i;
        binary->Release();
    }
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(BuiltinPassShaderTest, TheEdgePassShadersAreCreatedFromTheirBinaries) {
    CEdgePassShader* edge = CreateBuiltinEdgePassShader(m_device, &m_allocator, nullptr);
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->Activate());
    CEdgePass2Shader* flood = CreateBuiltinEdgeFloodPassShader(m_device, &m_allocator, nullptr);
    ASSERT_NE(flood, nullptr);
    const float colour[4] = {1, 0, 0, 1};
    flood->SetDistance(2.0f, colour);
    ASSERT_TRUE(flood->Activate());
    EXPECT_EQ(flood->GetPassCount(), 3u);
    edge->Release();
    flood->Release();
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(BuiltinPassShaderTest, EveryPassShaderIsCreatedFromItsBinary) {
    std::vector<qhgl::CShader*> shaders = {
        CreateBuiltinPassShader<CLightPassShader>(E_BUILTIN_PASS_SHADER::LightPass, m_device, &m_allocator,
                                                  nullptr),
        CreateBuiltinPassShader<CReflectionPassShader>(E_BUILTIN_PASS_SHADER::ReflectionPass, m_device,
                                                       &m_allocator, nullptr),
        CreateBuiltinPassShader<CSSSSShader>(E_BUILTIN_PASS_SHADER::Subsurface, m_device, &m_allocator,
                                             nullptr),
        CreateBuiltinPassShader<qhgl::CNineTexturePassShader>(E_BUILTIN_PASS_SHADER::NineTexture, m_device,
                                                              &m_allocator, nullptr),
        CreateBuiltinPassShader<CVoxelizeShader>(E_BUILTIN_PASS_SHADER::Voxelize, m_device, &m_allocator,
                                                 nullptr),
        CreateBuiltinPassShader<CAORayTraceShader>(E_BUILTIN_PASS_SHADER::AORayTrace, m_device, &m_allocator,
                                                   nullptr),
        CreateBuiltinPassShader<CBMRayTraceShader>(E_BUILTIN_PASS_SHADER::BMRayTrace, m_device, &m_allocator,
                                                   nullptr),
        CreateBuiltinPassShader<CPBRayTraceShader>(E_BUILTIN_PASS_SHADER::PBRayTrace, m_device, &m_allocator,
                                                   nullptr),
        CreateBuiltinPassShader<CRasterUVShader>(E_BUILTIN_PASS_SHADER::RasterUV, m_device, &m_allocator,
                                                 nullptr),
    };
    for (size_t i = 0; i < shaders.size(); ++i)
        EXPECT_NE(shaders[i], nullptr) << i;
    for (qhgl::CShader* shader : shaders)
        if (shader != nullptr)
            shader->Release();
    std::size_t size = 0;
    EXPECT_EQ(GetBuiltinPassShaderBinary(E_BUILTIN_PASS_SHADER::Count, &size), nullptr);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
