// Copies of a render context: matching regions through the copy engine, mismatched ones as a drawn
// rectangle that leaves the caller's state as it was, refused regions, and the read-back to a stream.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/core/io/output_stream.h"
#include "engine/gfx/device/render_target.h"

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class CBytes final : public IOutputStream {
public:
    uint64_t Write(const void* data, uint64_t count) override {
        m_bytes.insert(m_bytes.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + count);
        return count;
    }
    uint64_t WriteByte(uint8_t value) override {
        m_bytes.push_back(value);
        return 1;
    }
    std::vector<u8> m_bytes;
};

class CopyTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        m_source = m_device->CreateRenderTargetTexture(128, 128, 0, 0, 0, false, true);
        m_same = m_device->CreateRenderTargetTexture(64, 64, 0, 0, 0, false, true);
        m_half = m_device->CreateRenderTargetTexture(32, 32, 0, 0, 0, false, true);
        ASSERT_TRUE(m_source && m_same && m_half);
        ASSERT_TRUE(m_context->PushRenderTargetSet(&m_source, nullptr, 1));
        m_context->ApplyRenderTargets();
        m_context->SetWholeTargetViewport();
        ClearLog();
    }
    void TearDown() override {
        while (m_context && m_context->m_renderTargetTopIndex >= 0)
            m_context->DiscardRenderTargetSet();
        for (CRenderTarget* t : {m_source, m_same, m_half})
            if (t)
                t->Release();
        ContextTest::TearDown();
    }
    CRenderTarget* m_source = nullptr;
    CRenderTarget* m_same = nullptr;
    CRenderTarget* m_half = nullptr;
};

TEST_F(CopyTest, MatchingRegionUsesTheCopyEngine) {
    const s32 region[4] = {32, 16, 96, 80};
    m_context->CopyRenderTargetToTexture(0, region, m_same, nullptr);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "CopySubresourceRegion");
    EXPECT_EQ(calls[0].args,
              (std::vector<uint64_t>{d::ObjectId(m_same->m_texture), 0, 0, 0, 0,
                                     d::ObjectId(m_source->m_texture), 0, 32, 16, 0, 96, 80, 1}));
}

TEST_F(CopyTest, RegionsOutsideTheirTargetsAreRefused) {
    const s32 outside[4] = {64, 64, 160, 128};
    m_context->CopyRenderTargetToTexture(0, outside, m_same, nullptr);
    const s32 empty[4] = {10, 10, 10, 20};
    m_context->CopyRenderTargetToTexture(0, empty, m_same, nullptr);
    m_context->CopyRenderTargetToTexture(1, nullptr, m_same, nullptr); // no second colour target
    EXPECT_TRUE(CallNames().empty());
}

TEST_F(CopyTest, MismatchedSizeDrawsARectangleAndRestoresTheCaller) {
    const S_ENGINE_VIEWPORT vp{100, 90, 4, 5, 0.0f, 1.0f};
    m_context->SetViewports(1, &vp);
    const s32 region[4] = {32, 16, 96, 80};
    ClearLog();
    m_context->CopyRenderTargetToTexture(0, region, m_half, nullptr);
    EXPECT_TRUE(Calls("CopySubresourceRegion").empty());
    EXPECT_EQ(Calls("DrawIndexed").size(), 1u);
    const auto targets = Calls("OMSetRenderTargets");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].args[1], d::ObjectId(m_half->m_targetView));
    EXPECT_EQ(targets[1].args[1], d::ObjectId(m_source->m_targetView));
    const S_ENGINE_VIEWPORT back = m_context->GetCurrentViewport();
    EXPECT_EQ(back.width, 100);
    EXPECT_EQ(back.x, 4);
    EXPECT_EQ(m_context->m_in2D, 0);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], nullptr);
    EXPECT_EQ(m_context->m_samplerKeys[E_STAGE_PIXEL][0], kNoSamplerKey);
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(0), m_source);
    EXPECT_NE(m_source->m_shaderView, nullptr); // kept for the next copy
}

TEST_F(CopyTest, CopyInside2DModeReturnsTo2DWithTheCallersFormat) {
    m_context->Set2DVertexFormat(2, nullptr);
    m_context->Begin2D();
    m_context->CopyRenderTargetToTexture(0, nullptr, m_half, nullptr);
    EXPECT_EQ(m_context->m_in2D, 1);
    EXPECT_EQ(m_context->m_pixelFormat2D, 2);
    EXPECT_EQ(m_context->m_boundPixelShader, m_device->m_builtin2DPixelShaders[2]);
    m_context->End2D();
}

TEST_F(CopyTest, ReadBackOnlyOnTheImmediateContextAndPadsRows) {
    CBytes bytes;
    EXPECT_EQ(m_context->ReadRenderTargetToStream(&bytes, 0, 16), 0u); // deferred context
    EXPECT_TRUE(bytes.m_bytes.empty());
    CRenderContext* immediate = m_device;
    CRenderTarget* small = m_device->CreateRenderTargetTexture(4, 2, 0, 0, 0, false, false);
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(immediate->PushRenderTargetSet(&small, nullptr, 1));
    immediate->ApplyRenderTargets();
    immediate->SetWholeTargetViewport();
    immediate->Clear(1, 0x04030201u, 1.0f, 0);
    EXPECT_EQ(immediate->ReadRenderTargetToStream(&bytes, 0, 20), 40u); // 16-byte rows padded to 20
    ASSERT_EQ(bytes.m_bytes.size(), 40u);
    EXPECT_EQ(bytes.m_bytes[0], 1);
    EXPECT_EQ(bytes.m_bytes[3], 4);
    EXPECT_EQ(bytes.m_bytes[16], 0);
    EXPECT_EQ(bytes.m_bytes[20], 1);
    EXPECT_EQ(immediate->ReadRenderTargetToStream(&bytes, 1, 20), 0u); // no such target
    immediate->DiscardRenderTargetSet();
    small->Release();
}

} // namespace
} // namespace qhgl::test
