// 2D mode of a render context: the batch of lines and quads in mapped ring buffers, flushing at kind
// changes and at capacity, the pixel-to-clip constant, prepared vertex buffers with generated indices.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/device/render_target.h"

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class TwoDTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        m_target = m_device->CreateRenderTargetTexture(1280, 720, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_context->PushRenderTargetSet(&m_target, nullptr, 1));
        m_context->ApplyRenderTargets();
        m_context->SetWholeTargetViewport();
        ASSERT_EQ(m_context->m_batchVertexCapacity, 1024u);
        ClearLog();
    }
    void TearDown() override {
        if (m_context) {
            m_context->End2D();
            while (m_context->m_renderTargetTopIndex >= 0)
                m_context->DiscardRenderTargetSet();
        }
        if (m_target)
            m_target->Release();
        ContextTest::TearDown();
    }
    std::vector<d::S_CALL> BatchMaps() {
        std::vector<d::S_CALL> out;
        for (auto& c : Calls("Map"))
            if (c.args[0] == d::ObjectId(m_context->m_batchVertexBuffer))
                out.push_back(c);
        return out;
    }
    void Quad() {
        const float rect[4] = {0, 0, 8, 8}, uv[4] = {0, 0, 1, 1};
        m_context->StretchRect(rect, uv, 0xFFFFFFFFu, 0.0f);
    }
    CRenderTarget* m_target = nullptr;
};

TEST_F(TwoDTest, LinesAreOffsetByHalfAPixelAndAQuadFlushesThem) {
    m_context->Begin2D();
    m_context->Draw2DLine(10, 20, 30, 40, 0xFF0000FFu, 0.5f);
    ASSERT_TRUE(m_context->Is2DBatchOpen());
    const S_VERTEX_2D* v = m_context->m_batchVertices;
    EXPECT_EQ(v[0].x, 10.5f);
    EXPECT_EQ(v[0].y, 20.5f);
    EXPECT_EQ(v[1].x, 30.5f);
    EXPECT_EQ(v[1].y, 40.5f);
    EXPECT_EQ(v[1].colour, 0xFF0000FFu);
    ClearLog();
    Quad(); // another kind: the line batch is drawn first
    const auto lines = Calls("Draw");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args, (std::vector<uint64_t>{2, 0}));
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
    EXPECT_EQ(m_context->m_drawCount3D, 0u);
    EXPECT_EQ(m_context->m_pixelFormat2D, 4); // the line shader was only borrowed
}

TEST_F(TwoDTest, AFullBatchFlushesAndRestartsWithADiscard) {
    m_context->Begin2D();
    for (int i = 0; i < 256; ++i)
        Quad();
    EXPECT_EQ(m_context->m_batchVertexEnd, 1024u);
    EXPECT_TRUE(Calls("DrawIndexed").empty());
    ClearLog();
    Quad(); // the 257th
    const auto draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{1536, 0, 0}));
    const auto maps = BatchMaps();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].args[2], u64(d::D3D11_MAP_WRITE_DISCARD));
    EXPECT_EQ(m_context->m_batchVertexEnd, 4u);
}

TEST_F(TwoDTest, PixelToClipConstantFollowsScreenScaleAndViewport) {
    m_context->Begin2D();
    m_context->Set2DScreenSize(0.5f, 0.5f);
    const u32 location = m_context->m_viewportConstant;
    ASSERT_NE(location, 0u);
    const u32 slot = location >> 28, offset = location & 0xFFFF;
    ASSERT_NE(m_context->m_constantShadows[E_STAGE_VERTEX][slot], nullptr);
    float c[4];
    std::memcpy(c, m_context->m_constantShadows[E_STAGE_VERTEX][slot] + offset, 16);
    EXPECT_FLOAT_EQ(c[0], 0.00078125f);
    EXPECT_FLOAT_EQ(c[1], -2.0f * 0.5f / 720.0f);
    EXPECT_EQ(c[2], -1.0f);
    EXPECT_EQ(c[3], 1.0f);
    // A viewport change inside 2D mode rewrites it.
    const S_ENGINE_VIEWPORT half{640, 360, 0, 0, 0.0f, 1.0f};
    m_context->SetViewports(1, &half);
    std::memcpy(c, m_context->m_constantShadows[E_STAGE_VERTEX][slot] + offset, 16);
    EXPECT_FLOAT_EQ(c[0], 2.0f * 0.5f / 640.0f);
}

TEST_F(TwoDTest, EndLeavesNoProgramsAndPutsStateBack) {
    m_context->SetDepthTestEnable(true);
    m_context->SetCullMode(2);
    m_context->Begin2D();
    EXPECT_EQ(m_context->m_depthTestEnable, 0);
    EXPECT_EQ(m_context->m_cullMode, 1);
    EXPECT_EQ(m_context->m_boundVertexShader, m_device->m_builtin2DVertexShader);
    Quad();
    m_context->End2D();
    EXPECT_EQ(m_context->m_boundVertexShader, nullptr);
    EXPECT_EQ(m_context->m_boundPixelShader, nullptr);
    EXPECT_EQ(m_context->m_depthTestEnable, 1);
    EXPECT_EQ(m_context->m_cullMode, 2);
    EXPECT_EQ(Calls("DrawIndexed").size(), 1u);
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
}

TEST_F(TwoDTest, PreparedBuffersDrawQuadsAndFansThroughGeneratedIndices) {
    CAppendVertexBuffer* quads = m_device->CreateAppendVertexBuffer(6, 16, 1);
    CAppendVertexBuffer* fan = m_device->CreateAppendVertexBuffer(5, 16, 1);
    CAppendVertexBuffer* patches = m_device->CreateAppendVertexBuffer(8, 16, 1);
    ASSERT_TRUE(quads && fan && patches);
    m_context->Begin2D();
    ClearLog();
    m_context->Draw2DVertexBuffer(quads, 0, 10);
    m_context->Draw2DVertexBuffer(fan, 0, 5);
    m_context->Draw2DVertexBuffer(patches, 0, 6);
    const auto draws = Calls("DrawIndexed");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[0], 12u);
    EXPECT_EQ(draws[1].args[0], 9u);
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_EQ(m_context->m_quadIndexCapacity, 2u);
    EXPECT_EQ(m_context->m_fanIndexCapacity, 5u);
    EXPECT_EQ(m_context->m_drawCount2D, 2u);
    m_context->End2D();
    quads->Release();
    fan->Release();
    patches->Release();
}

} // namespace
} // namespace qhgl::test
