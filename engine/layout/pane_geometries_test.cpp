// Pane geometries: quads and meshes written from the live pane or from a copy's frozen values, and the
// refusals for a pane that is not a quad or a stream without room.
#include "engine/layout/pane_geometries.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/layout_render_target.h"
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {
namespace {

class CBufferSink final : public ILayoutVertexSink {
public:
    CBufferSink(u32 vertexBytes, u32 indexBytes) : m_vertices(vertexBytes), m_indices(indexBytes) {
        m_stream.Attach(m_vertices.data(), vertexBytes, m_indices.data(), indexBytes, 40);
    }
    CVertexStreamWriter* GetStream() override { return &m_stream; }
    bool ConvertsColours() const override { return false; }
    const SLayoutVertex& Vertex(u32 index) const {
        return *reinterpret_cast<const SLayoutVertex*>(m_vertices.data() + index * 40);
    }

private:
    std::vector<u8> m_vertices;
    std::vector<u8> m_indices;
    CVertexStreamWriter m_stream;
};

struct SStorage {
    alignas(16) u8 bytes[256];
};

TEST(PaneGeometries, EffectQuadFromThePaneOrItsCopy) {
    SPaneCreateParameters params;
    params.width = 40;
    params.height = 20;
    CPane* pane = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "quad", nullptr, params);
    ASSERT_NE(pane, nullptr);
    pane->SetOrigin(0x11);
    CEffectGeometry geometry(pane);
    geometry.SetFlip(true);
    SStorage storage;
    ASSERT_LE(geometry.GetCopySize(), sizeof(storage.bytes));
    IDrawGeometry* copy = geometry.CopyTo(storage.bytes);
    ASSERT_NE(copy, nullptr);
    pane->SetSize(400, 200); // the copy keeps the frame's size

    for (IDrawGeometry* source : {static_cast<IDrawGeometry*>(&geometry), copy}) {
        CBufferSink sink(160, 12);
        SLayoutDrawRecord record;
        SLayoutGeometryContext context{&sink, &record};
        ASSERT_TRUE(source->BuildVertices(&context));
        EXPECT_EQ(record.vertexCount, 4u);
        EXPECT_EQ(sink.Vertex(1).x, source == copy ? 20.0f : 200.0f);
        EXPECT_EQ(sink.Vertex(0).uv[0][1], 1.0f); // flipped: the top corners take the bottom pairs
        EXPECT_EQ(sink.Vertex(2).uv[0][1], 0.0f);
        EXPECT_EQ(sink.Vertex(3).colour, 0xFFFFFFFFu);
    }
    copy->~IDrawGeometry();

    // A pane that is not a four-corner quad draws nothing.
    auto* triangle = new CPolygonPane("tri", nullptr, std::vector<u8>(3 * 40), {0, 1, 2});
    triangle->AddReference(); // as the factory does, so that the release below frees it
    CEffectGeometry notQuad(triangle);
    CBufferSink sink(160, 12);
    SLayoutGeometryContext context{&sink, nullptr};
    EXPECT_FALSE(notQuad.BuildVertices(&context));
    EXPECT_EQ(sink.GetStream()->GetVertexBytesUsed(), 0u);
    triangle->Release();
    pane->Release();
}

TEST(PaneGeometries, CylinderAndPolygonMeshes) {
    auto* cylinder = new CCylinderPane("cyl", nullptr);
    cylinder->AddReference();
    cylinder->SetSize(10, 10);
    cylinder->m_subdivisions[0] = 4;
    cylinder->m_subdivisions[1] = 2;
    CCylinderGeometry geometry(cylinder);
    SStorage storage;
    IDrawGeometry* copy = geometry.CopyTo(storage.bytes);
    ASSERT_NE(copy, nullptr);
    cylinder->m_subdivisions[0] = 64; // the copy keeps the frame's subdivision
    CBufferSink sink(64 * 1024, 16 * 1024);
    SLayoutDrawRecord record;
    SLayoutGeometryContext context{&sink, &record};
    ASSERT_TRUE(copy->BuildVertices(&context));
    EXPECT_EQ(record.vertexCount, 15u); // (rows + 1) x (segments + 1): the copy's 4 segments
    CBufferSink small(40, 12);
    SLayoutGeometryContext tooSmall{&small, &record};
    EXPECT_FALSE(geometry.BuildVertices(&tooSmall));
    copy->~IDrawGeometry();
    cylinder->Release();

    const SLayoutVertex vertices[3] = {};
    const u32 indices[3] = {0, 1, 2};
    CPolygonGeometry mesh(nullptr, vertices, 3, indices, 3);
    IDrawGeometry* meshCopy = mesh.CopyTo(storage.bytes);
    ASSERT_NE(meshCopy, nullptr);
    CBufferSink meshSink(3 * 40, 6);
    SLayoutGeometryContext meshContext{&meshSink, &record};
    ASSERT_TRUE(meshCopy->BuildVertices(&meshContext));
    EXPECT_EQ(record.vertexCount, 3u);
    EXPECT_EQ(record.indexCount, 3u);
    meshCopy->~IDrawGeometry();
}

} // namespace
} // namespace qhgl::scl
