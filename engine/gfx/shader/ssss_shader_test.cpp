// Subsurface scattering: the kernel's offsets, order, normalisation and strength, and its commit.
#include "engine/gfx/shader/ssss_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using wexo::impl_qhgl::CSSSSShader;

class SSSSShaderTest : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        test::S_S2G_SPEC spec;
        spec.name = "ssss";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "s.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "s.ps")};
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        m_shader = CShaderDecorator<CSSSSShader>::CreateFromStream(m_device, &stream, 0, nullptr,
                                                                   &m_allocator, true, nullptr, nullptr);
        ASSERT_NE(m_shader, nullptr);
    }
    void TearDown() override {
        if (m_shader)
            m_shader->Release();
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        DeviceTest::TearDown();
    }
    test::CTestAllocator m_allocator;
    CSSSSShader* m_shader = nullptr;
};

TEST_F(SSSSShaderTest, TheKernelStartsAtTheCentreAndSumsToOne) {
    const f32 full[4] = {1, 1, 1, 0};
    for (s32 quality : {1, 2, 3}) {
        m_shader->SetQuality(quality);
        m_shader->SetStrength(full);
        const s32 n = m_shader->m_sampleCount;
        EXPECT_EQ(n, quality == 1 ? 11 : quality == 2 ? 17 : 25);
        const f32 range = n < 21 ? 2.0f : 3.0f;
        EXPECT_EQ(m_shader->m_kernel[0].w, 0.0f);
        EXPECT_FLOAT_EQ(m_shader->m_kernel[1].w, -range); // the most negative offset, o^2 / R at o = -R
        EXPECT_LT(m_shader->m_kernel[n / 2].w, 0.0f);
        EXPECT_GT(m_shader->m_kernel[n / 2 + 1].w, 0.0f);
        f32 sum[3] = {};
        for (s32 i = 0; i < n; ++i) {
            sum[0] += m_shader->m_kernel[i].x;
            sum[2] += m_shader->m_kernel[i].z;
        }
        EXPECT_NEAR(sum[0], 1.0f, 1e-5f);
        EXPECT_NEAR(sum[2], 1.0f, 1e-5f);
    }
    const f32 none[4] = {0, 0, 0, 0};
    m_shader->SetStrength(none);
    EXPECT_EQ(m_shader->m_kernel[0].x, 1.0f);
    EXPECT_EQ(m_shader->m_kernel[3].y, 0.0f);
    // The current quality again recomputes nothing.
    m_shader->m_kernel[0].x = 9.0f;
    m_shader->SetQuality(3);
    EXPECT_EQ(m_shader->m_kernel[0].x, 9.0f);
}

TEST_F(SSSSShaderTest, TheCommitSendsTheKernelAndTheCameraRange) {
    ASSERT_TRUE(m_shader->Activate());
    m_shader->CommitParameters();
    CShaderParameterBlock* b = m_shader->m_mainParameters;
    s32 samples;
    std::memcpy(&samples, b->Record(3).value, 4);
    EXPECT_EQ(samples, 25);
    f32 range[4];
    std::memcpy(range, b->Record(6).value, 16);
    const S_SHADER_CAMERA& camera = m_shader->m_context->m_builtinCamera;
    EXPECT_FLOAT_EQ(range[3], std::tan(camera.fieldOfView / 2));
    f32 inverseScale;
    std::memcpy(&inverseScale, b->Record(5).value, 4);
    EXPECT_FLOAT_EQ(inverseScale, 0.01f);
    EXPECT_EQ(b->Record(2).arrayLength, CSSSSShader::kKernelEntries);
}

} // namespace
} // namespace qhgl
