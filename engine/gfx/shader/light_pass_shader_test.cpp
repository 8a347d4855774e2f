// Light and reflection pass shaders: camera-derived parameters, mode matrices, switches and reflectors.
#include "engine/gfx/shader/light_pass_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/math/matrix.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/shadow_map.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using wexo::impl_qhgl::CLightPassShader;
using wexo::impl_qhgl::CReflectionPassShader;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

test::S_S2G_SPEC PassSpec() {
    test::S_S2G_SPEC spec;
    spec.name = "screen_pass";
    spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
        test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "p.vs")};
    spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "p.ps")};
    spec.switchRowSize = 16;
    spec.switchRows = {Words({0, 0, 0, 0}), Words({2, 0, 0, 0}), Words({1, 1, 0, 0})};
    spec.bindingLists = {{0, {{128, 0, 0, 8, "tDepth"}, {130, 0, 2, 8, "tReflect"}}}};
    return spec;
}

class LightPassShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        for (CShader* shader : m_shaders)
            shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    template <class T> T* Make() {
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(PassSpec(), test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    static S_VECTOR4 Read(const CShader* shader, s32 n) {
        S_VECTOR4 v;
        std::memcpy(&v, shader->m_mainParameters->Record(n).value, 16);
        return v;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(LightPassShaderTest, TheLightPassWritesCameraParametersAndModeMatrices) {
    CLightPassShader* shader = Make<CLightPassShader>();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->m_bindingTable[0], 0);
    EXPECT_EQ(shader->m_bindingTable[2], 2);
    EXPECT_EQ(shader->m_bindingTable[1], 16);
    ASSERT_TRUE(shader->Activate());
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->CommitParameters();
    const S_SHADER_CAMERA& camera = shader->m_context->m_builtinCamera;
    const f32 n = camera.nearDistance, f = camera.farDistance;
    EXPECT_FLOAT_EQ(Read(shader, 4).x, f / (n - f));
    EXPECT_FLOAT_EQ(Read(shader, 5).y, std::tan(camera.fieldOfView / 2));
    // Mode 0 never writes the two mode matrices.
    const f32* l2v =
        static_cast<const f32*>(CShaderParameterBlock::StoragePointer(shader->m_mainParameters->Record(0)));
    ASSERT_NE(l2v, nullptr);
    EXPECT_EQ(l2v[0], 0.0f);
    shader->SetMode(2);
    EXPECT_TRUE(shader->m_flags & kShaderFlagVariationPending);
    shader->CaptureCameraMatrix();
    shader->CommitParameters();
    EXPECT_EQ(shader->m_selectedState[6], 1u); // the row with switch 0 = 2
    EXPECT_EQ(l2v[0], 1.0f);                   // M0 starts as identity
    const f32* v2p =
        static_cast<const f32*>(CShaderParameterBlock::StoragePointer(shader->m_mainParameters->Record(1)));
    EXPECT_EQ(v2p[0], camera.projection[0].x);

    // With the exchange flag the range uses near and far swapped.
    S_SHADER_CAMERA swapped = camera;
    const u32 flag = 2;
    std::memcpy(&swapped.extra[2], &flag, 4);
    S_SHADER_VIEW_ENVIRONMENT environment{};
    environment.camera = &swapped;
    shader->m_context->SetViewEnvironment(&environment);
    shader->CommitParameters();
    EXPECT_FLOAT_EQ(Read(shader, 4).x, n / (f - n));
    shader->m_context->SetViewEnvironment(nullptr);
}

TEST_F(LightPassShaderTest, TheReflectionPassScrollsAndKeepsAnUnsetRangeDirty) {
    CReflectionPassShader* shader = Make<CReflectionPassShader>();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Read(shader, 10).y, 5000.0f);
    ASSERT_TRUE(shader->Activate());
    shader->CommitParameters();
    const S_VECTOR4 range = Read(shader, 4);
    EXPECT_TRUE(std::isinf(range.z));
    EXPECT_TRUE(std::isnan(range.w));
    // NaN never compares equal, so the same range marks the parameter again at every commit.
    shader->m_mainParameters->m_dirtyMask = 0;
    shader->m_mainParameters->SetVector4(4, &range.x);
    EXPECT_EQ(shader->m_mainParameters->m_dirtyMask, u64(1) << 4);

    // The timer (0, 0, 3600, 0) gives t = 0, not past the start: no scrolling yet.
    wexo::impl_qhgl::S_REFLECTOR reflector{};
    reflector.scrollU = 0.25f;
    reflector.width = reflector.height = 2;
    reflector.colourScale[0] = 3;
    shader->SetReflector(reflector);
    EXPECT_EQ(shader->m_scrollU, 0.0f);
    shader->m_scrollStart = -1;
    shader->SetReflector(reflector);
    shader->SetReflector(reflector);
    EXPECT_EQ(shader->m_scrollU, 0.5f);
    EXPECT_EQ(Read(shader, 8).x, 0.5f);
    EXPECT_EQ(Read(shader, 9).x, 3.0f);
    EXPECT_EQ(Read(shader, 11).x, 0.5f);
    EXPECT_TRUE(shader->SetDepthRange(true, 1, 3));
    shader->CommitParameters();
    EXPECT_EQ(Read(shader, 4).z, 0.5f);
    EXPECT_EQ(shader->m_selectedState[6], 0u); // no row has switches (0, 1): the request is dropped
    shader->SetMode(1); // the dropped request went back to the current row: ask for both again
    shader->SetDepthRange(true, 1, 3);
    shader->CommitParameters();
    EXPECT_EQ(shader->m_selectedState[6], 2u); // the row (1, 1)
}

TEST(ReflectionPass, AnimatedTexturesShowTheFrameOfTheTime) {
    using wexo::impl_qhgl::AnimatedTextureFrame;
    EXPECT_EQ(AnimatedTextureFrame(1.25f, 2.0f, 3), 2);
    EXPECT_EQ(AnimatedTextureFrame(1.75f, 2.0f, 3), 0) << "wraps";
    EXPECT_EQ(AnimatedTextureFrame(-1.0f, 2.0f, 3), 0) << "negative: the first frame";
    EXPECT_EQ(AnimatedTextureFrame(1.0f, 2.0f, 0), -1);
}

TEST_F(LightPassShaderTest, TheReflectionPassMapsViewSpaceIntoTheShadowTexture) {
    S_MATRIX m;
    const S_MATRIX projection{{{2, 4, 1, 1}, {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}}};
    MakeClipToTextureMatrix(&m, &projection, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(m.r[0].x, 0.5f * 2 + 0.5f * 1);
    EXPECT_FLOAT_EQ(m.r[0].y, -0.5f * 4 + 0.5f * 1);
    EXPECT_FLOAT_EQ(m.r[3].x, 1.0f);
    EXPECT_FLOAT_EQ(m.r[3].y, 0.0f);
    EXPECT_FLOAT_EQ(m.r[1].y, -1.0f);

    CReflectionPassShader* shader = Make<CReflectionPassShader>();
    ASSERT_NE(shader, nullptr);
    CShadowMap* provider = CreateShadowMapGeneral(&m_allocator, GetShadowMapParameterTable());
    ASSERT_NE(provider, nullptr);
    provider->m_projection = projection;
    S_SHADER_VIEW_ENVIRONMENT environment{};
    environment.shadowMapProvider = provider;
    shader->m_context->SetViewEnvironment(&environment);
    ASSERT_TRUE(shader->Activate());
    auto matrix = [&] {
        S_MATRIX out{};
        const S_SHADER_PARAMETER& r = shader->m_mainParameters->Record(2);
        if (const void* at = CShaderParameterBlock::StoragePointer(r))
            std::memcpy(&out, at, sizeof out);
        return out;
    };
    shader->CommitParameters();
    EXPECT_FLOAT_EQ(matrix().r[1].y, 0.0f) << "no directional light: parameter 2 is not written";
    environment.lightCounts[E_LIGHT_DIRECTIONAL] = 1;
    shader->CommitParameters();
    // The inverse of the camera's view, then the texture-space projection.
    const S_SHADER_CAMERA* camera = shader->m_context->m_camera;
    const S_MATRIX inverse = camera != nullptr ? MatrixInverse(camera->view) : MatrixIdentity();
    const S_MATRIX expected = MatrixMultiply(inverse, &m);
    for (int row = 0; row < 4; ++row)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_NEAR(matrix().r[row][lane], expected.r[row][lane], 1e-5f) << row << lane;
    shader->m_context->SetViewEnvironment(nullptr);
    provider->Release();
}

} // namespace
} // namespace qhgl
