// Piece vertices in the source layout: merged streams, every usage written or zeroed, colour bytes and
// bounds.
#include "engine/physics/rigid/fractured_model_data.h"

#include <gtest/gtest.h>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/graphics_device.h"
#include "testing/gfx/device_test.h"

#include <cstring>
#include <limits>

namespace qhgl {
namespace {

TEST(PieceVertices, StreamsMergeIntoOneInterleavedStream) {
    // Positions alone in stream 0 (stride 12); normal, texture coordinates and colour in stream 1.
    const S_VERTEX_ELEMENT elements[4] = {
        {0, 0, 2, 0, 0, 0}, {1, 0, 2, 0, 3, 0}, {1, 12, 1, 0, 5, 0}, {1, 20, 13, 0, 10, 0}};
    const u32 strides[2] = {12, 24};
    const std::vector<S_VERTEX_ELEMENT> merged = MergeDeclarationStreams(elements, 4, strides, 2);
    EXPECT_EQ(merged[0].offset, 0);
    EXPECT_EQ(merged[1].offset, 12);
    EXPECT_EQ(merged[3].offset, 32);
    for (const S_VERTEX_ELEMENT& e : merged) {
        EXPECT_EQ(e.stream, 0);
    }
    EXPECT_EQ(MergedStride(merged), 36u);
}

TEST(PieceVertices, EveryUsageIsWrittenOrZeroed) {
    const std::vector<S_VERTEX_ELEMENT> layout = {
        {0, 0, 2, 0, 0, 0},  {0, 12, 2, 0, 3, 0},   {0, 24, 1, 0, 5, 0}, {0, 32, 1, 0, 5, 1},
        {0, 40, 3, 0, 6, 0}, {0, 56, 13, 0, 10, 0}, {0, 60, 2, 0, 8, 0}};
    const u32 stride = MergedStride(layout);
    ASSERT_EQ(stride, 72u);
    S_VECTOR4 positions[2] = {{1, 2, 3, 1}, {-4, 5, 0.5f, 1}};
    S_VECTOR4 normals[2] = {{0, 1, 0, 0}, {1, 0, 0, 0}};
    S_VECTOR2 uv0[2] = {{0.25f, 0.75f}, {1, 0}};
    S_VECTOR4 tangents[2] = {{1, 0, 0, 9}, {0, 0, 1, 9}};
    S_VECTOR4 colours[2] = {{1.5f, 0.5f, 0, 1}, {-1, 0.999f, 2, 0}};
    S_FRACTURE_MESH record;
    record.vertexCount = 2;
    record.positions = positions;
    record.normals = normals;
    record.uv0 = uv0;
    record.tangents = tangents;
    record.colours = colours;
    std::vector<u8> out(2 * stride, 0xCD);
    S_VECTOR4 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max(), 1};
    S_VECTOR4 hi{-lo.x, -lo.y, -lo.z, 1};
    WritePieceVertices(out.data(), stride, layout, record, &lo, &hi);
    const auto f = [&](u32 vertex, u32 offset) {
        float v;
        std::memcpy(&v, out.data() + vertex * stride + offset, 4);
        return v;
    };
    EXPECT_EQ(f(0, 8), 3.0f);
    EXPECT_EQ(f(0, 16), 1.0f) << "normal y";
    EXPECT_EQ(f(0, 28), 0.75f);
    EXPECT_EQ(f(0, 32), 0.0f) << "no second texture coordinates: zero";
    EXPECT_EQ(f(0, 40), 1.0f);
    EXPECT_EQ(f(0, 52), 0.0f) << "the fourth tangent component is 0";
    const u8* colour = out.data() + 56;
    EXPECT_EQ(colour[0], 255) << "1.5";
    EXPECT_EQ(colour[1], 127) << "0.5";
    EXPECT_EQ(colour[3], 255);
    EXPECT_EQ(out[stride + 56], 0) << "negative channel";
    EXPECT_EQ(out[stride + 57], 254);
    EXPECT_EQ(f(1, 60), 0.0f) << "an unknown usage is zero bytes";
    EXPECT_EQ(lo.x, -4.0f);
    EXPECT_EQ(hi.y, 5.0f);
    EXPECT_EQ(lo.z, 0.5f);

    // Without colours the colour element is zero.
    record.colours = nullptr;
    WritePieceVertices(out.data(), stride, layout, record, nullptr, nullptr);
    EXPECT_EQ(out[56], 0);
}

TEST(PieceVertices, ElementSizesAndModelData) {
    EXPECT_EQ(GetVertexElementSize(2), 12u);
    EXPECT_EQ(GetVertexElementSize(3), 16u);
    EXPECT_EQ(GetVertexElementSize(13), 4u);
    EXPECT_EQ(GetVertexElementSize(200), 0u);
    EXPECT_EQ(CreateFracturedModelData(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(PieceModelLayout, TakesTheSourceTablesAndOneOfEachPerRecord) {
    S_MODEL_DATA_LAYOUT source;
    source.jointMatrixCount = 12;
    source.materialCount = 3;
    source.parameterSetCount = 2;
    source.parameterEntryCount = 9;
    source.parameterNameBytes = 70;
    source.parameterDataBytes = 144;
    source.jointMapCount = 4;
    source.meshGroupCount = 1;
    source.firstGroupMeshCount = 5;
    source.vertexBufferCount = 7; // the source's own buffers and joints are not taken
    source.jointCount = 30;
    const S_MODEL_DATA_LAYOUT layout = ComputeModelDataLayout(source, 6);
    EXPECT_EQ(layout.jointMatrixCount, 12u);
    EXPECT_EQ(layout.parameterDataBytes, 144u);
    EXPECT_EQ(layout.firstGroupMeshCount, 5u);
    for (const u32 perRecord : {layout.vertexBufferCount, layout.declarationSetCount, layout.indexBufferCount,
                                layout.submeshCount}) {
        EXPECT_EQ(perRecord, 6u);
    }
    EXPECT_EQ(layout.jointCount, 1u);
}

class PieceSections : public test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_record.vertexCount = 3;
        m_record.indexCount = 3;
        m_record.positions = m_positions;
        m_record.indices = m_indices;
    }
    S_VECTOR4 m_positions[3] = {{1, 2, 3, 1}, {-4, 5, 0.5f, 1}, {0, -1, 7, 1}};
    std::uint16_t m_indices[3] = {0, 1, 2};
    S_FRACTURE_MESH m_record;
};

TEST_F(PieceSections, OwnBuffersInterleaveTheSourceStreams) {
    // Positions alone in stream 0, normals in stream 1: one stream whose normal follows the position.
    const S_VERTEX_ELEMENT elements[2] = {{0, 0, 2, 0, 0, 0}, {1, 0, 2, 0, 3, 0}};
    const u32 strides[2] = {12, 12};
    const S_SOURCE_VERTEX_LAYOUT layouts[2] = {{elements, 2, strides, 2}, {elements, 2, strides, 2}};
    const S_FRACTURE_MESH records[2] = {m_record, m_record};
    CPieceModelSections sections;
    ASSERT_TRUE(BuildPieceModelSections(m_device, 2, records, layouts, nullptr, &sections));
    ASSERT_EQ(sections.m_sections.size(), 2u);
    const S_PIECE_MODEL_SECTION& first = sections.m_sections[0];
    EXPECT_EQ(first.stride, 24u);
    ASSERT_NE(first.declaration, nullptr);
    EXPECT_EQ(first.declaration->Elements()[1].stream, 0);
    EXPECT_EQ(first.declaration->Elements()[1].offset, 12);
    EXPECT_EQ(first.vertexBuffer->m_size, 72u);
    EXPECT_EQ(first.indexBuffer->m_indexCount, 3u);
    EXPECT_EQ(first.indexBuffer->Format(), d3d::DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(first.vertexCount, 3u);
    EXPECT_FLOAT_EQ(sections.m_boundsMinimum.x, -4.0f);
    EXPECT_FLOAT_EQ(sections.m_boundsMinimum.y, -1.0f);
    EXPECT_FLOAT_EQ(sections.m_boundsMaximum.z, 7.0f);
    EXPECT_FLOAT_EQ(sections.m_boundsMaximum.w, 1.0f);

    // A record without indices fails the whole call and keeps no reference (the fixture checks for leaks).
    S_FRACTURE_MESH broken[2] = {m_record, m_record};
    broken[1].indices = nullptr;
    EXPECT_FALSE(BuildPieceModelSections(m_device, 2, broken, layouts, nullptr, &sections));
    EXPECT_TRUE(sections.m_sections.empty());
}

TEST_F(PieceSections, SharedBuffersHandOutConsecutiveRanges) {
    const S_VERTEX_ELEMENT elements[2] = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}};
    CVertexDeclaration* declaration = m_device->GetVertexDeclaration(elements, 2);
    CVertexBuffer* vertices = m_device->CreateVertexBuffer(nullptr, 24 * 8, 1);
    CIndexBuffer* indices = m_device->CreateIndexBuffer(nullptr, 2 * 8, 1, 1);
    ASSERT_NE(declaration, nullptr);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    u32 vertexOffset = 24;
    u32 indexOffset = 2;
    const S_FRACTURE_SHARED_BUFFERS shared{declaration, vertices, indices, &vertexOffset, &indexOffset};
    const S_FRACTURE_MESH records[2] = {m_record, m_record};
    {
        CPieceModelSections sections;
        ASSERT_TRUE(BuildSharedBufferModelSections(2, records, shared, &sections));
        ASSERT_EQ(sections.m_sections.size(), 2u);
        EXPECT_EQ(sections.m_sections[0].vertexByteOffset, 24u);
        EXPECT_EQ(sections.m_sections[1].vertexByteOffset, 24u + 72u);
        EXPECT_EQ(sections.m_sections[0].indexStart, 1u);
        EXPECT_EQ(sections.m_sections[1].indexStart, 4u);
        EXPECT_EQ(sections.m_sections[1].stride, 24u);
        EXPECT_EQ(sections.m_sections[1].vertexBuffer, vertices);
        EXPECT_FLOAT_EQ(sections.m_boundsMaximum.x, 10.0f);
        EXPECT_EQ(vertexOffset, 24u + 144u);
        EXPECT_EQ(indexOffset, 14u);
        // The buffers are full: a further piece is refused and the offsets stay.
        CPieceModelSections more;
        EXPECT_FALSE(BuildSharedBufferModelSections(1, records, shared, &more));
        EXPECT_EQ(vertexOffset, 24u + 144u);
        EXPECT_EQ(indexOffset, 14u);
    }
    indices->Release();
    vertices->Release();
    declaration->LockedRelease();
}

} // namespace
} // namespace qhgl
