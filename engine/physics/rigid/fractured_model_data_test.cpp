// Piece vertices in the source layout: merged streams, every usage written or zeroed, colour bytes and
// bounds.
#include "engine/physics/rigid/fractured_model_data.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qhgl
