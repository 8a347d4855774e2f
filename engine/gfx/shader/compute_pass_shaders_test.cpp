// The baking compute shaders' defaults and dispatch sizes, and the voxelize shader's raster states and
// voxel output as recorded commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/core/math/matrix.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/shader/ray_trace_shaders.h"
#include "engine/gfx/shader/shader_factory.h"
#include "engine/gfx/shader/voxelize_shader.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

using namespace wexo::impl_qhgl;

class ComputePassShaderTest : public test::DeviceTest {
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
    template <class T> T* Make(bool compute) {
        test::S_S2G_SPEC spec;
        spec.name = "pass";
        if (compute) {
            spec.programs[E_SHADER_BINARY_STAGE_COMPUTE] = {
                test::MakeProgramBlob(E_SHADER_BINARY_STAGE_COMPUTE, "c")};
        } else {
            spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
                test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "v")};
            spec.programs[E_SHADER_BINARY_STAGE_GEOMETRY] = {
                test::MakeProgramBlob(E_SHADER_BINARY_STAGE_GEOMETRY, "g")};
        }
        const std::vector<uint8_t> bytes = test::WriteShaderBinary(spec, test::E_S2G_VERSION::V3000);
        CMemoryInputStream stream;
        stream.Open(bytes.data(), 0, bytes.size());
        T* shader = CShaderDecorator<T>::CreateFromStream(m_device, &stream, 0, nullptr, &m_allocator, true,
                                                          nullptr, nullptr);
        if (shader)
            m_shaders.push_back(shader);
        return shader;
    }
    template <class F> std::vector<u32> Record(F&& f) {
        const u32* from = m_device->WritePosition();
        f();
        return std::vector<u32>(from, m_device->WritePosition());
    }
    static std::vector<u32> Opcodes(const std::vector<u32>& words) {
        std::vector<u32> out;
        for (size_t at = 0; at < words.size();) {
            const u32 size = GetCommandSize(words.data() + at, words.data() + words.size());
            if (size == 0)
                break;
            out.push_back(TokenOpcode(words[at]));
            at += size;
        }
        return out;
    }
    test::CTestAllocator m_allocator;
    std::vector<CShader*> m_shaders;
};

TEST_F(ComputePassShaderTest, BakersTakeTheirDefaultsAndDispatchSizes) {
    auto* bm = Make<CBMRayTraceShader>(true);
    ASSERT_NE(bm, nullptr);
    u32 x, y, z;
    ASSERT_TRUE(bm->GetDispatchSize(&x, &y, &z));
    EXPECT_EQ(x, 16u);
    EXPECT_EQ(y, 1u);
    const s32 five = 5;
    ASSERT_TRUE(bm->SetParameterByName("g_rayNum", E_SHADER_PARAMETER_INT, 1, &five));
    bm->GetDispatchSize(&x, &y, &z);
    EXPECT_EQ(x, 5u);

    auto* ao = Make<CAORayTraceShader>(true);
    ASSERT_NE(ao, nullptr);
    f32 direction[4];
    std::memcpy(direction, ao->m_mainParameters->Record(3).value, 16);
    EXPECT_EQ(direction[1], 1.0f);
    ao->m_mainParameters->m_dirtyMask = 0;
    ao->InitializeParameters(); // the same defaults again: nothing changes
    EXPECT_EQ(ao->m_mainParameters->m_dirtyMask, 0u);
    ao->GetDispatchSize(&x, &y, &z);
    EXPECT_EQ(x * y * z, 256u);
    auto* pb = Make<CPBRayTraceShader>(true);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->m_dropOffset, 20.0f);
    auto* raster = Make<CRasterUVShader>(true);
    ASSERT_NE(raster, nullptr);
    s32 width;
    std::memcpy(&width, raster->m_mainParameters->Record(0).value, 4);
    EXPECT_EQ(width, 256);
}

TEST_F(ComputePassShaderTest, VoxelizingSwitchesRasterStatesAndRestoresThem) {
    auto* shader = Make<CVoxelizeShader>(false);
    ASSERT_NE(shader, nullptr);
    S_MATRIX rows = MatrixIdentity();
    rows[0].w = 7; // row 0, column 3
    shader->SetAxisMatrices(rows, rows, rows);
    const auto* stored =
        static_cast<const f32*>(CShaderParameterBlock::StoragePointer(shader->m_mainParameters->Record(0)));
    EXPECT_EQ(stored[12], 7.0f); // column 3 stored as the fourth row
    ASSERT_TRUE(shader->Activate());
    const s32 savedCull = m_device->m_cullMode;
    std::vector<u32> words = Record([&] { shader->CommitParameters(); });
    std::vector<u32> ops = Opcodes(words);
    EXPECT_NE(std::find(ops.begin(), ops.end(), u32(dl::SetOutputUAV)), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), u32(dl::SetDepthTestEnable)), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), u32(dl::SetCullMode)), ops.end());
    EXPECT_EQ(m_device->m_cullMode, 1);
    // Everything already as the pass wants it: only the output goes again.
    words = Record([&] { shader->CommitParameters(); });
    ops = Opcodes(words);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), u32(dl::SetOutputUAV)), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), u32(dl::SetCullMode)), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), u32(dl::SetDepthTestEnable)), 0);
    shader->UnbindResources();
    EXPECT_EQ(m_device->m_cullMode, savedCull);
    EXPECT_EQ(m_device->m_depthTestEnable, 1);
}

} // namespace
} // namespace qhgl
