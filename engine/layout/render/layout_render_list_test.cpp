// The render list: recording refusals, mask writers moved first, batches of compatible quads with their
// slots and alphas baked into the vertices, the tolerant stable depth sorts, and text records in the
// arena.
#include "engine/layout/render/layout_render_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/layout/draw_material.h"
#include "engine/layout/render/layout_render_context.h"
#include "engine/layout/text_command.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace qhgl::scl {
namespace {

// A quad of one colour around the centre.
class CColourQuad final : public IDrawGeometry {
public:
    explicit CColourQuad(u32 colour) : m_colour(colour) {}
    bool BuildVertices(SLayoutGeometryContext* context) override {
        const float coords[3][4][2] = {};
        const u32 colours[4] = {m_colour, m_colour, m_colour, m_colour};
        return AddQuads(context, 10.0f, 10.0f, 0x11, coords, colours);
    }
    bool HasVertices() const override { return true; }

private:
    u32 m_colour;
};

CMaterialRecord Quad(u8 alpha, float z = 0.0f) {
    CMaterialRecord material;
    material.stateBlock[1] = 0x44;
    material.stateBlock[7] = alpha;
    material.matrix.r[3].z = z;
    return material;
}

CMaterialRecord MaskWriter() {
    CMaterialRecord material = Quad(0xFF);
    material.effectMode = kEffectMaskWriter;
    return material;
}

class LayoutRenderListTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        S_LAYOUT_MANAGER_PARAM param;
        param.vertexWeightSwitch = 1; // batching: 44-byte vertices with the item's slot
        param.batchItemLimit = 16;
        m_manager = CLayoutManager::Create(m_device, nullptr, &m_allocator, param);
        ASSERT_NE(m_manager, nullptr);
        m_queues = new CLayoutSharedQueues;
        m_queues->AddReference();
        m_context = CreateRenderContext(&m_allocator);
        ASSERT_NE(m_context, nullptr);
        m_context->AddReference();
        CLayoutRenderContext::SInit init;
        init.device = m_device;
        init.sharedQueues = m_queues;
        init.sizes = CLayoutRenderList::SSizes{4096, 1024, 64, 16384, 4, 4, 256};
        ASSERT_TRUE(m_context->Init(init));
        m_list = m_context->TryAcquireList(0);
        ASSERT_NE(m_list, nullptr);
    }
    void TearDown() override {
        if (m_context) {
            m_context->ReleaseList(m_list);
            m_context->Release();
        }
        if (m_queues) {
            m_queues->Release();
        }
        if (m_manager) {
            m_manager->Release();
        }
        EXPECT_EQ(m_allocator.LiveBlocks(), 0);
        test::DeviceTest::TearDown();
    }
    std::vector<u8> ReadVertices() {
        CVertexBuffer* vertices = m_context->NextBufferPair()->vertices; // one pair: the one just written
        void* bytes = nullptr;
        vertices->Lock(&bytes, BUFFER_LOCK_READ);
        EXPECT_NE(bytes, nullptr);
        std::vector<u8> out(static_cast<const u8*>(bytes),
                            static_cast<const u8*>(bytes) + m_list->GetVertexBytesWritten());
        vertices->Unlock();
        return out;
    }

    test::CTestAllocator m_allocator;
    CLayoutManager* m_manager = nullptr;
    CLayoutSharedQueues* m_queues = nullptr;
    CLayoutRenderContext* m_context = nullptr;
    CLayoutRenderList* m_list = nullptr;
};

TEST_F(LayoutRenderListTest, QuadsDifferingOnlyInAlphaShareABatchWithSlotsAndAlphasInTheirVertices) {
    CMaterialRecord full = Quad(0xFF);
    CMaterialRecord half = Quad(0x80);
    CColourQuad geometry(0xC8102030u); // alpha byte 200
    ASSERT_TRUE(m_list->Begin(-1));
    EXPECT_FALSE(m_list->Begin(-1));
    ASSERT_TRUE(m_list->AddDrawItem(&geometry, &full, false, nullptr));
    ASSERT_TRUE(m_list->AddDrawItem(&geometry, &half, false, nullptr));
    m_list->Finish();
    ASSERT_EQ(m_list->Batches().size(), 1u);
    EXPECT_EQ(m_list->Batches()[0].first, 0u);
    EXPECT_EQ(m_list->Batches()[0].count, 2u);

    ASSERT_TRUE(m_list->BuildVertexData(nullptr));
    EXPECT_EQ(m_list->GetVertexCount(), 8u);
    EXPECT_EQ(m_list->Records()[1].vertexCount, 4u);
    const std::vector<u8> vertices = ReadVertices();
    ASSERT_EQ(vertices.size(), 8u * 44u);
    for (u32 v = 0; v < 8; ++v) {
        float slot = -1.0f;
        std::memcpy(&slot, vertices.data() + v * 44 + 40, sizeof(slot));
        EXPECT_EQ(slot, v < 4 ? 0.0f : 1.0f) << v;
        EXPECT_EQ(vertices[v * 44 + 39], v < 4 ? 200 : 100) << v; // 200 x 128 / 255, truncated
    }

    // Another texture or another render state starts a batch of its own; a material's copies live in
    // the arena, so the caller's record may change after submission.
    CMaterialRecord other = Quad(0xFF);
    other.stateBlock[1] = 0x55;
    ASSERT_TRUE(m_list->Begin(-1));
    ASSERT_TRUE(m_list->AddDrawItem(&geometry, &full, false, nullptr));
    ASSERT_TRUE(m_list->AddDrawItem(&geometry, &other, false, nullptr));
    ASSERT_TRUE(m_list->AddDrawItem(&geometry, &other, false, nullptr));
    m_list->Finish();
    ASSERT_EQ(m_list->Batches().size(), 2u);
    EXPECT_EQ(m_list->Batches()[1].first, 1u);
    EXPECT_EQ(m_list->Batches()[1].count, 2u);
}

TEST_F(LayoutRenderListTest, MaskWritersComeFirstInTheirOrderAndAreLimited) {
    CMaterialRecord plain = Quad(0xFF);
    CMaterialRecord masks[2] = {MaskWriter(), MaskWriter()};
    masks[0].option17 = 1;
    masks[1].option17 = 2;
    ASSERT_TRUE(m_list->Begin(-1));
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &plain, false, nullptr));
    s32 maskIndex = -5;
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &masks[0], false, &maskIndex));
    EXPECT_EQ(maskIndex, 0);
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &plain, false, nullptr));
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &masks[1], false, &maskIndex));
    EXPECT_EQ(maskIndex, 1);
    m_list->Finish();
    const auto& records = m_list->Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].material->GetOption17(), 1); // copies: compared by their values
    EXPECT_EQ(records[1].material->GetOption17(), 2);
    EXPECT_EQ(records[2].material->GetEffectMode(), kEffectBatched);
    EXPECT_EQ(records[3].material->GetEffectMode(), kEffectBatched);

    // 33 mask writers fit into one recording, the 34th is refused and changes nothing.
    ASSERT_TRUE(m_list->Begin(-1));
    CMaterialRecord mask = MaskWriter();
    for (int i = 0; i < 33; ++i) {
        ASSERT_TRUE(m_list->AddDrawItem(nullptr, &mask, false, nullptr)) << i;
    }
    EXPECT_FALSE(m_list->AddDrawItem(nullptr, &mask, false, nullptr));
    EXPECT_EQ(m_list->Records().size(), 33u);
    m_list->RemoveLastItem();
    EXPECT_EQ(m_list->GetMaskCounter(), 31);
    m_list->Finish();
}

TEST_F(LayoutRenderListTest, RefusesWhatItHasNoRoomFor) {
    ASSERT_TRUE(m_list->Begin(-1));
    // The texture set has room for four distinct textures.
    CMaterialRecord textured = Quad(0xFF);
    textured.textureCount = 3;
    for (u32 i = 0; i < 3; ++i) {
        textured.textures[i].texture = reinterpret_cast<ILayoutTexture*>(uintptr_t{0x1000} * (i + 1));
    }
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &textured, false, nullptr));
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &textured, false, nullptr)); // the same three again
    EXPECT_EQ(m_list->FindTextureIndex(textured.textures[2].texture), 2);
    textured.textures[0].texture = reinterpret_cast<ILayoutTexture*>(uintptr_t{0x9000});
    ASSERT_TRUE(m_list->AddDrawItem(nullptr, &textured, false, nullptr));
    textured.textures[1].texture = reinterpret_cast<ILayoutTexture*>(uintptr_t{0xA000});
    EXPECT_FALSE(m_list->AddDrawItem(nullptr, &textured, false, nullptr));
    EXPECT_EQ(m_list->Records().size(), 3u);
    EXPECT_EQ(m_list->UsedTextures().size(), 4u);

    // A geometry to be copied must have vertices.
    class CEmpty final : public IDrawGeometry {
    public:
        bool BuildVertices(SLayoutGeometryContext*) override { return true; }
    } empty;
    CMaterialRecord plain = Quad(0xFF);
    EXPECT_FALSE(m_list->AddDrawItem(&empty, &plain, true, nullptr));
    m_list->Finish();

    // With no records, batching leaves one empty batch; a view slot is copied with its size.
    ASSERT_TRUE(m_list->Begin(0));
    m_list->Finish();
    ASSERT_EQ(m_list->Batches().size(), 1u);
    EXPECT_EQ(m_list->Batches()[0].count, 0u);
    ASSERT_NE(m_list->GetView(), nullptr);
    EXPECT_EQ(m_list->GetViewValue(), (u64{1080} << 32) | 1920u);
}

TEST_F(LayoutRenderListTest, DepthSortsAreStableWithinTheTolerance) {
    struct SCase {
        std::vector<float> depths;
        bool descending;
        std::vector<u32> order; // submission indices after the sort
    };
    const SCase cases[] = {
        {{1.0f, 3.0f, 2.0f}, true, {1, 2, 0}},
        {{1.0f, 3.0f, 2.0f}, false, {0, 2, 1}},
        {{1.0f, 1.0005f}, true, {0, 1}},
        {{1.0f, 1.0005f}, false, {0, 1}},
        {{2.0f, 1.0f, 2.0f, 1.0f, 2.0f}, true, {0, 2, 4, 1, 3}},
    };
    for (const SCase& c : cases) {
        std::vector<CMaterialRecord> materials;
        for (float depth : c.depths) {
            materials.push_back(Quad(0xFF, depth));
            materials.back().option17 = static_cast<s8>(materials.size() - 1);
        }
        ASSERT_TRUE(m_list->Begin(-1));
        for (CMaterialRecord& material : materials) {
            ASSERT_TRUE(m_list->AddDrawItem(nullptr, &material, false, nullptr));
        }
        m_list->SortByDepth(c.descending);
        std::vector<u32> order;
        for (const SLayoutDrawRecord& record : m_list->Records()) {
            order.push_back(static_cast<u32>(record.material->GetOption17()));
        }
        EXPECT_EQ(order, c.order);
        m_list->Finish();
    }
}

class CCountedSplitter final : public ITextSegmentSplitter {
public:
    explicit CCountedSplitter(std::vector<u32> ends) : m_ends(std::move(ends)) {}
    bool AtEnd() const override { return m_next >= m_ends.size(); }
    u32 NextSegmentEnd() override { return m_ends[m_next++]; }

private:
    std::vector<u32> m_ends;
    size_t m_next = 0;
};

TEST_F(LayoutRenderListTest, TextRecordsCopyTheirTextIntoTheArenaAndSplitIntoSegments) {
    ASSERT_TRUE(m_list->Begin(-1));
    STextDrawStyle bare;
    ASSERT_TRUE(m_list->AddText(1, 0, 0, bare, nullptr, 0, nullptr, 0, 0, 0, nullptr));
    EXPECT_EQ(m_list->GetArenaUsed(), 0u); // nothing to copy

    std::u16string text = u"ab";
    STextDrawStyle style;
    style.text = text.c_str();
    STextCommand commands[3];
    for (s32 i = 0; i < 3; ++i) {
        commands[i].code = i + 10;
    }
    const u32 extra = 0xABCD;
    CCountedSplitter splitter({1, 3});
    ASSERT_TRUE(m_list->AddText(2, 3, 4, style, commands, 3, &extra, sizeof(extra), 7, 8, &splitter));
    text = u"zz"; // the recording keeps its own copy
    const auto& texts = m_list->TextRecords();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::u16string(texts[1].style.text), u"ab");
    EXPECT_EQ(texts[1].firstSegment, 1);
    EXPECT_EQ(texts[1].commandCount, 1u);
    EXPECT_EQ(texts[2].firstSegment, 0);
    EXPECT_EQ(texts[2].commandCount, 2u);
    EXPECT_EQ(texts[2].commands[0].code, 11);
    u32 extraCopy = 0;
    std::memcpy(&extraCopy, texts[2].extra, sizeof(extraCopy));
    EXPECT_EQ(extraCopy, extra);

    // The list was made with room for four text records.
    ASSERT_TRUE(m_list->AddText(5, 0, 0, bare, nullptr, 0, nullptr, 0, 0, 0, nullptr));
    EXPECT_FALSE(m_list->AddText(6, 0, 0, bare, nullptr, 0, nullptr, 0, 0, 0, nullptr));
    m_list->Finish();
}

} // namespace
} // namespace qhgl::scl
