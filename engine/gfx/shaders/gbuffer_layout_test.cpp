// G-buffer layout record: the material table slot and the table buffer made only for binaries built for it.
#include "engine/gfx/shaders/gbuffer_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/shader/shader_factory.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"
#include "testing/shader/shader_binary_writer.h"

namespace qhgl {
namespace {

class GBufferLayoutTest : public test::DeviceTest {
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
    // A screen-pass binary with the given feature records (none of them a registered module).
    CShader* Make(std::vector<test::S_S2G_FEATURE> features) {
        test::S_S2G_SPEC spec;
        spec.name = "deferred";
        spec.programs[E_SHADER_BINARY_STAGE_VERTEX] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_VERTEX, "d.vs")};
        spec.programs[E_SHADER_BINARY_STAGE_PIXEL] = {
            test::MakeProgramBlob(E_SHADER_BINARY_STAGE_PIXEL, "d.ps")};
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

TEST_F(GBufferLayoutTest, TheSlotComesFromTheFirstLayoutRecord) {
    CShader* plain = Make({{"Other", 0, {{"MaterialTableSlot", 3}}}});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindGBufferLayoutRecord(plain), nullptr);
    EXPECT_EQ(GetMaterialTableSlot(plain), -1);
    EXPECT_EQ(CreateMaterialTableBuffer(m_device, 4, plain, 0, 8), nullptr);

    CShader* withoutKey = Make({{"GBufferLayout", 0, {{"Other", 1}}}});
    ASSERT_NE(withoutKey, nullptr);
    EXPECT_NE(FindGBufferLayoutRecord(withoutKey), nullptr);
    EXPECT_EQ(GetMaterialTableSlot(withoutKey), -1);

    CShader* layout = Make({{"GBufferLayoutX", 0, {{"MaterialTableSlot", 9}}},
                            {"GBufferLayout", 0, {{"MaterialTableSlot", 12}}},
                            {"GBufferLayout", 0, {{"MaterialTableSlot", 13}}}});
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(GetMaterialTableSlot(layout), 12);
    EXPECT_EQ(GetMaterialTableSlot(nullptr), -1);

    CGPUBuffer* table = CreateMaterialTableBuffer(m_device, 3, layout, 0, 8);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSize(nullptr), 12u);
    EXPECT_NE(table->m_view, nullptr);
    table->Release();
}

TEST(MaterialTable, EntriesPackTheFourBytesLowFirst) {
    u32 elements[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    WriteMaterialTableEntry(nullptr, elements, 1, 1, 2, 3, 4);
    WriteMaterialTableEntry(nullptr, elements, 2, 0xFF, 0, 0x80, 0);
    EXPECT_EQ(elements[0], 0xFFFFFFFFu);
    EXPECT_EQ(elements[1], 0x04030201u);
    EXPECT_EQ(elements[2], 0x008000FFu);
}

} // namespace
} // namespace qhgl
