// Shape writers: quads placed by their alignment, rectangles, meshes with absolute indices, cylinders with
// their seam and budgets, gamma-converted colours, and nothing written without room in both streams.
#include "engine/layout/shape_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qhgl::scl {
namespace {

struct SStreams {
    SStreams(u32 vertices, u32 indices, u32 vertexSize = 40)
        : vertexBytes(u64{vertices} * vertexSize), indexBytes(u64{indices} * 2) {
        stream.Attach(vertexBytes.data(), static_cast<u32>(vertexBytes.size()), indexBytes.data(),
                      static_cast<u32>(indexBytes.size()), vertexSize);
    }
    SLayoutVertex Vertex(u32 i) const {
        SLayoutVertex v;
        std::memcpy(&v, vertexBytes.data() + u64{i} * stream.GetVertexSize(), sizeof(v));
        return v;
    }
    u16 Index(u32 i) const {
        u16 v;
        std::memcpy(&v, indexBytes.data() + 2 * i, 2);
        return v;
    }
    std::vector<u8> vertexBytes;
    std::vector<u8> indexBytes;
    CVertexStreamWriter stream;
};

const float kNoCoords[3][4][2] = {};
const u32 kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

TEST(ShapeWriterTest, QuadsArePlacedByTheirAlignment) {
    struct S_CASE {
        u8 alignment;
        float left, top, right, bottom;
    };
    const S_CASE cases[] = {
        {0x11, -50, 25, 50, -25},
        {0x00, 0, 0, 100, -50},
        {0x22, -100, 50, 0, 0},
    };
    for (const S_CASE& c : cases) {
        SStreams s(8, 12);
        SShapeDrawRecord record;
        CShapeWriter writer(&s.stream, &record);
        ASSERT_TRUE(writer.WriteQuad(100, 50, c.alignment, kNoCoords, kWhite));
        EXPECT_FLOAT_EQ(s.Vertex(0).x, c.left) << int(c.alignment);
        EXPECT_FLOAT_EQ(s.Vertex(0).y, c.top) << int(c.alignment);
        EXPECT_FLOAT_EQ(s.Vertex(3).x, c.right) << int(c.alignment);
        EXPECT_FLOAT_EQ(s.Vertex(3).y, c.bottom) << int(c.alignment);
        EXPECT_EQ(record.vertexCount, 4u);
        EXPECT_EQ(record.indexCount, 6u);
    }

    // A second quad's indices start at its base vertex.
    SStreams s(8, 12);
    SShapeDrawRecord record;
    CShapeWriter writer(&s.stream, &record);
    ASSERT_TRUE(writer.WriteQuad(1, 1, 0x11, kNoCoords, kWhite));
    ASSERT_TRUE(writer.WriteQuad(1, 1, 0x11, kNoCoords, kWhite));
    const u16 expected[6] = {4, 5, 6, 5, 7, 6};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(s.Index(6 + i), expected[i]);
    }
}

TEST(ShapeWriterTest, NothingIsWrittenWithoutRoomInBothStreams) {
    SStreams vertices(3, 12);
    SShapeDrawRecord record{7, 7};
    CShapeWriter writer(&vertices.stream, &record);
    EXPECT_FALSE(writer.WriteQuad(10, 10, 0x11, kNoCoords, kWhite));
    EXPECT_EQ(vertices.stream.GetVertexBytesUsed(), 0u);
    EXPECT_EQ(record.vertexCount, 7u);
    SStreams indices(4, 5);
    CShapeWriter second(&indices.stream, &record);
    const float rect[4] = {0, 0, 1, 1};
    const float tex[4] = {0, 0, 1, 1};
    EXPECT_FALSE(second.WriteRect(rect, tex, 0xFF000000u));
    EXPECT_FALSE(second.WriteCylinder(1, 1, 4, 1));
    EXPECT_EQ(indices.stream.GetIndexBytesUsed(), 0u);
}

TEST(ShapeWriterTest, RectanglesMeshesAndGammaColours) {
    SStreams s(16, 32, 44);
    SShapeDrawRecord record;
    CShapeWriter writer(&s.stream, &record, true);
    const float rect[4] = {10, 20, 30, 0};
    const float tex[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_TRUE(writer.WriteRect(rect, tex, 0x80808080u));
    EXPECT_FLOAT_EQ(s.Vertex(0).x, 10);
    EXPECT_FLOAT_EQ(s.Vertex(0).y, 20);
    EXPECT_FLOAT_EQ(s.Vertex(3).x, 30);
    EXPECT_FLOAT_EQ(s.Vertex(3).y, 0);
    EXPECT_FLOAT_EQ(s.Vertex(1).uv[0][0], 0.75f);
    EXPECT_FLOAT_EQ(s.Vertex(2).uv[0][1], 1.0f);
    EXPECT_EQ(s.Vertex(0).colour, 0x80BABABAu); // 128 -> 186, alpha kept

    SLayoutVertex mesh[3] = {};
    mesh[2].x = 5;
    const u32 meshIndices[3] = {0, 1, 0x10002};
    ASSERT_TRUE(writer.WriteMesh(mesh, 3, meshIndices, 3));
    EXPECT_EQ(s.Index(6), 4u);
    EXPECT_EQ(s.Index(8), 6u); // base 4 + the low 16 bits
    EXPECT_FLOAT_EQ(s.Vertex(6).x, 5);
    EXPECT_EQ(record.vertexCount, 3u);
}

TEST(ShapeWriterTest, CylindersWriteRingsWithASeamAndTakeTheirBudget) {
    SStreams s(32, 64);
    SShapeDrawRecord record;
    CShapeWriter writer(&s.stream, &record);
    ASSERT_TRUE(writer.WriteCylinder(2, 4, 4, 1));
    EXPECT_EQ(record.vertexCount, 10u);
    EXPECT_EQ(record.indexCount, 30u);
    EXPECT_EQ(s.stream.GetVertexBytesUsed(), 18u * 40u);
    EXPECT_EQ(CShapeWriter::GetCylinderVertexBudget(4, 1), 18u);
    EXPECT_EQ(CShapeWriter::GetCylinderIndexBudget(4, 1), 30u);
    // Ring 0 at the top, the seam column back at angle 0 with u = 1.
    EXPECT_FLOAT_EQ(s.Vertex(0).y, 2);
    EXPECT_FLOAT_EQ(s.Vertex(5).y, -2);
    EXPECT_FLOAT_EQ(s.Vertex(0).x, 1);
    EXPECT_NEAR(s.Vertex(1).x, 0, 1e-3);
    EXPECT_NEAR(s.Vertex(1).z, 1, 1e-3);
    EXPECT_FLOAT_EQ(s.Vertex(4).x, 1);
    EXPECT_FLOAT_EQ(s.Vertex(4).uv[0][0], 1);
    EXPECT_EQ(s.Vertex(4).colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.Index(0), 0u);
    EXPECT_EQ(s.Index(1), 1u);
    EXPECT_EQ(s.Index(2), 5u);

    // Many rings: the vertex the last closing quad names is inside the space taken, and defined.
    SStreams tall(64, 128);
    CShapeWriter tallWriter(&tall.stream, &record);
    ASSERT_TRUE(tallWriter.WriteCylinder(2, 4, 1, 5));
    u16 highest = 0;
    for (u32 i = 0; i < record.indexCount; ++i) {
        highest = std::max(highest, tall.Index(i));
    }
    EXPECT_LT(u32{highest} * 40, tall.stream.GetVertexBytesUsed());
    EXPECT_FLOAT_EQ(tall.Vertex(highest).y, tall.Vertex(highest - 2).y);
    EXPECT_FALSE(tallWriter.WriteCylinder(2, 4, 0, 5));
}

} // namespace
} // namespace qhgl::scl
