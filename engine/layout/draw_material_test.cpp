// Draw materials and the sprite: construction values, the override's own texture and matrix, and the
// quad geometry writing from the sprite or from the snapshot a copy took of it.
#include "engine/layout/draw_material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/layout/layout_render_target.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

// A vertex sink over two plain buffers.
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

TEST(DrawMaterial, RecordSpriteAndOverrideAnswers) {
    const CMaterialRecord reset;
    EXPECT_EQ(reset.GetAlpha(), 0.0f);
    EXPECT_EQ(reset.GetMaskIndex(), -1);
    EXPECT_EQ(reset.GetPaneSwitch(), 1);

    test::CTestAllocator allocator;
    CSprite* sprite = CSprite::Create(&allocator);
    ASSERT_NE(sprite, nullptr);
    CMaterialRecord& material = *sprite->GetMaterial();
    EXPECT_EQ(material.GetAlpha(), 1.0f);
    EXPECT_EQ(material.GetEffectMode(), kEffectMaskWriter);
    EXPECT_EQ(material.GetPaneSwitch(), 0);
    auto* texture = reinterpret_cast<ILayoutTexture*>(uintptr_t{0x40});
    sprite->SetTexture(texture);
    EXPECT_EQ(sprite->GetMaterialTextureCount(), 1);
    sprite->SetTexture(nullptr);
    EXPECT_EQ(sprite->GetMaterialTextureCount(), 0);
    SMaterialTextureRecord record;
    material.GetTextureRecord(0, &record);
    EXPECT_EQ(record.texture, nullptr);

    // A copy has its own matrix with the same values.
    alignas(16) u8 storage[512];
    ASSERT_LE(material.GetCopySize(), sizeof(storage));
    sprite->translation = S_VECTOR4{5.0f, 6.0f, 7.0f, 1.0f};
    sprite->UpdateMatrix();
    IDrawMaterial* copy = material.CopyTo(storage);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetMatrix(), material.GetMatrix());
    EXPECT_EQ(copy->GetMatrix()->r[3].z, 7.0f);
    copy->~IDrawMaterial();

    CMaterialOverride override(&material);
    material.textureCount = 3;
    EXPECT_EQ(override.GetTextureCount(), 1);
    EXPECT_EQ(override.CopyTo(storage), nullptr);
    override.SetMaskIndex(9);
    EXPECT_EQ(material.GetMaskIndex(), -1);
    EXPECT_EQ(override.GetAlpha(), 1.0f);
    EXPECT_NE(override.GetMatrix(), material.GetMatrix());
    sprite->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(DrawMaterial, QuadGeometryWritesFromTheSpriteOrItsSnapshot) {
    test::CTestAllocator allocator;
    CSprite* sprite = CSprite::Create(&allocator);
    ASSERT_NE(sprite, nullptr);
    sprite->SetTexture(reinterpret_cast<ILayoutTexture*>(uintptr_t{0x40}));
    sprite->size[0] = 20;
    sprite->size[1] = 10;

    std::vector<u8> storage(sprite->GetGeometry()->GetCopySize() + 16);
    void* aligned =
        reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    IDrawGeometry* snapshot = sprite->GetGeometry()->CopyTo(aligned);
    ASSERT_NE(snapshot, nullptr);
    sprite->size[0] = 200; // the snapshot keeps the size it was taken with

    for (IDrawGeometry* geometry : {static_cast<IDrawGeometry*>(sprite->GetGeometry()), snapshot}) {
        CBufferSink sink(4 * 40, 12);
        SLayoutDrawRecord record;
        SLayoutGeometryContext context{&sink, &record};
        ASSERT_TRUE(geometry->BuildVertices(&context));
        EXPECT_EQ(record.vertexCount, 4u);
        EXPECT_EQ(record.indexCount, 6u);
        const float halfWidth = geometry == snapshot ? 10.0f : 100.0f;
        EXPECT_EQ(sink.Vertex(0).x, -halfWidth); // centred
        EXPECT_EQ(sink.Vertex(1).uv[0][0], 1.0f);
        EXPECT_EQ(sink.Vertex(3).colour, 0xFFFFFFFFu);
        EXPECT_EQ(sink.Vertex(3).uv[1][0], 0.0f); // sets beyond the material's textures stay zero

        CBufferSink full(3 * 40, 12); // no room for a quad
        SLayoutGeometryContext refused{&full, &record};
        EXPECT_FALSE(geometry->BuildVertices(&refused));
    }
    snapshot->~IDrawGeometry();
    sprite->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl::scl
