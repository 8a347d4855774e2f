// Render-target stack of a render context: push limits and compatibility, pop and restore, viewports and
// scissor rectangles of the top set, whole-target and partial clears, the getters of the current set.
#include "engine/gfx/device/render_context_test_support.h"

#include "engine/gfx/device/render_target.h"

#include <cmath>

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

class TargetStackTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            m_colour[i] = m_device->CreateRenderTargetTexture(64, 32, 0, 0, 0, false, false);
            ASSERT_NE(m_colour[i], nullptr);
        }
        m_depth = m_device->CreateRenderTargetTexture(64, 32, 20, 0, 0, true, false);
        m_small = m_device->CreateRenderTargetTexture(32, 32, 0, 0, 0, false, false);
        ASSERT_TRUE(m_depth && m_small);
    }
    void TearDown() override {
        while (m_context && m_context->m_renderTargetTopIndex >= 0)
            m_context->DiscardRenderTargetSet();
        for (CRenderTarget* t : m_colour)
            if (t)
                t->Release();
        if (m_depth)
            m_depth->Release();
        if (m_small)
            m_small->Release();
        ContextTest::TearDown();
    }
    CRenderTarget* m_colour[3] = {};
    CRenderTarget* m_depth = nullptr;
    CRenderTarget* m_small = nullptr;
};

TEST_F(TargetStackTest, PushRefusesIncompatibleTargetsAndAFullStack) {
    EXPECT_EQ(m_context->PushRenderTargetSet(m_colour, m_small, 1), nullptr); // depth of another size
    CRenderTarget* mixed[2] = {m_colour[0], m_small};
    EXPECT_EQ(m_context->PushRenderTargetSet(mixed, nullptr, 2), nullptr);
    EXPECT_EQ(m_context->m_renderTargetTopIndex, -1);
    EXPECT_TRUE(CallNames().empty());

    const s32 capacity = s32(m_context->m_renderTargetStackCapacity);
    ASSERT_GT(capacity, 1);
    for (s32 i = 0; i < capacity; ++i)
        ASSERT_NE(m_context->PushRenderTargetSet(m_colour, m_depth, 1), nullptr) << i;
    EXPECT_EQ(m_context->PushRenderTargetSet(m_colour, m_depth, 1), nullptr);
    EXPECT_EQ(m_context->m_renderTargetTopIndex, capacity - 1);
    EXPECT_TRUE(CallNames().empty()); // a push binds nothing by itself
}

TEST_F(TargetStackTest, EntryFieldsAndGetters) {
    EXPECT_EQ(m_context->GetCurrentRenderTargetCount(), 0u);
    EXPECT_EQ(m_context->GetCurrentDepthTarget(), nullptr);
    EXPECT_EQ(m_context->GetCurrentViewportCount(), 0u);
    S_RENDER_TARGET_SET* set = m_context->PushRenderTargetSet(m_colour, m_depth, 2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->referenceTarget, m_colour[0]);
    EXPECT_EQ(set->viewportCount, 1u);
    EXPECT_EQ(set->viewportRects, set->localViewportRects); // deferred context: the entry's own storage
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(1), m_colour[1]);
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(2), nullptr);
    EXPECT_EQ(m_context->GetCurrentDepthTarget(), m_depth);
    const S_ENGINE_VIEWPORT vp{20, 10, 3, 4, 0.25f, 0.5f};
    m_context->SetViewports(1, &vp);
    const S_ENGINE_VIEWPORT got = m_context->GetCurrentViewport();
    EXPECT_EQ(got.width, 20);
    EXPECT_EQ(got.x, 3);
    EXPECT_EQ(got.maxDepth, 0.5f);
    s32 scissor[4];
    m_context->GetCurrentScissorRect(scissor);
    EXPECT_EQ(scissor[0], 3);
    EXPECT_EQ(scissor[3], 10);
    // A depth-only set takes its size from the depth target.
    set = m_context->PushRenderTargetSet(nullptr, m_depth, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->referenceTarget, m_depth);

    // On the immediate context the rectangles are the reference target's own.
    CRenderContext* immediate = m_device;
    S_RENDER_TARGET_SET* top = immediate->PushRenderTargetSet(m_colour, nullptr, 1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->viewportRects, m_colour[0]->m_rects);
    EXPECT_EQ(top->scissorRects, m_colour[0]->m_scissorRects);
    EXPECT_EQ(top->viewportRects[0][2], 64);
    immediate->DiscardRenderTargetSet();
}

TEST_F(TargetStackTest, PopRebindsTheSetBelowWithItsFirstViewport) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 1));
    const S_ENGINE_VIEWPORT vps[2] = {{20, 10, 3, 4, 0.0f, 1.0f}, {5, 6, 7, 8, 0.0f, 1.0f}};
    m_context->SetViewports(2, vps);
    ASSERT_TRUE(m_context->PushRenderTargetSet(&m_colour[1], nullptr, 1));
    ClearLog();
    m_context->PopRenderTargets(0);
    const auto calls = Calls();
    ASSERT_EQ(CallNames(),
              (std::vector<std::string>{"OMSetRenderTargets", "RSSetViewports", "RSSetScissorRects"}));
    EXPECT_EQ(calls[0].args[1], d::ObjectId(m_colour[0]->m_targetView));
    EXPECT_EQ(calls[0].args[2], d::ObjectId(m_depth->m_depthView));
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{1, FloatBits(3), FloatBits(4), FloatBits(20),
                                                    FloatBits(10), FloatBits(0), FloatBits(1)}));
    EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{1, 3, 4, 23, 14}));
    EXPECT_EQ(m_context->GetCurrentViewportCount(), 1u);
    // The last pop binds nothing; popping an empty stack is ignored.
    ClearLog();
    m_context->PopRenderTargets(0);
    m_context->PopRenderTargets(0);
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(m_context->m_renderTargetTopIndex, -1);
}

TEST_F(TargetStackTest, PopCopiesDepthIntoItsReadableCopyOnRequest) {
    CRenderTarget* readable = m_device->CreateRenderTargetTexture(64, 32, 20, 0, 0, true, true);
    ASSERT_NE(readable, nullptr);
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 1));
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 1));
    ClearLog();
    m_context->PopRenderTargets(1u << 30); // no readable copy: only the pop
    EXPECT_TRUE(Calls("CopySubresourceRegion").empty());
    if (readable->m_copyTexture) {
        ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, readable, 1));
        ClearLog();
        m_context->PopRenderTargets(0);
        EXPECT_TRUE(Calls("CopySubresourceRegion").empty());
        ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, readable, 1));
        m_context->PopRenderTargets(1u << 30);
        const auto copies = Calls("CopySubresourceRegion");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].args[0], d::ObjectId(readable->m_copyTexture));
        EXPECT_EQ(copies[0].args[5], d::ObjectId(readable->m_texture));
    }
    readable->Release();
}

TEST_F(TargetStackTest, ViewportsAlsoSetScissorsAndScissorsFollowTheViewportCount) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, nullptr, 1));
    const S_ENGINE_VIEWPORT vps[2] = {{10, 10, 0, 0, 0.0f, 1.0f}, {20, 5, 30, 2, 0.5f, 1.0f}};
    m_context->SetViewports(2, vps);
    auto scissors = Calls("RSSetScissorRects");
    ASSERT_EQ(scissors.size(), 1u);
    EXPECT_EQ(scissors[0].args, (std::vector<uint64_t>{2, 0, 0, 10, 10, 30, 2, 50, 7}));
    EXPECT_EQ(m_context->m_viewportMinDepth[1], 0.5f);

    const S_ENGINE_VIEWPORT one{16, 16, 0, 0, 0.0f, 1.0f};
    m_context->RestoreViewport(one);
    ClearLog();
    const s32 rects[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    m_context->SetScissorRects(2, rects);
    scissors = Calls("RSSetScissorRects");
    ASSERT_EQ(scissors.size(), 1u);
    EXPECT_EQ(scissors[0].args, (std::vector<uint64_t>{1, 1, 2, 4, 6})); // one viewport, one rectangle
    s32 second[4];
    m_context->GetCurrentScissorRectAt(1, second);
    EXPECT_EQ(second[0], 5); // stored all the same
}

// Counts beyond the sixteen rectangles of a set are cut; a count of 0 changes nothing.
TEST_F(TargetStackTest, ViewportCountsAreClampedToSixteen) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, nullptr, 1));
    std::vector<S_ENGINE_VIEWPORT> many(20, S_ENGINE_VIEWPORT{8, 8, 0, 0, 0.0f, 1.0f});
    m_context->SetViewports(20, many.data());
    EXPECT_EQ(m_context->GetCurrentViewportCount(), 16u);
    const auto viewports = Calls("RSSetViewports");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args[0], 16u);
    ClearLog();
    m_context->SetViewports(0, many.data());
    EXPECT_TRUE(CallNames().empty());
    EXPECT_EQ(m_context->GetCurrentViewportCount(), 16u);
    std::vector<s32> rects(20 * 4, 1);
    m_context->SetScissorRects(20, reinterpret_cast<const s32(*)[4]>(rects.data()));
    const auto scissors = Calls("RSSetScissorRects");
    ASSERT_EQ(scissors.size(), 1u);
    EXPECT_EQ(scissors[0].args[0], 16u);
}

TEST_F(TargetStackTest, WholeTargetClearUsesTheClearCalls) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 1));
    m_context->SetWholeTargetViewport();
    ClearLog();
    m_context->Clear(0, 0x80FF0000u, 1.0f, 0); // no flags
    EXPECT_TRUE(CallNames().empty());
    m_context->Clear(0x01, 0x80FF0000u, 1.0f, 0);
    const auto colour = Calls("ClearRenderTargetView");
    ASSERT_EQ(colour.size(), 1u);
    float rgba[4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&rgba[i], &colour[0].args[1 + i], 4);
    EXPECT_EQ(rgba[0], 0.0f);
    EXPECT_EQ(rgba[1], 0.0f);
    EXPECT_NEAR(rgba[2], 1.0f, 1e-6);
    EXPECT_NEAR(rgba[3], 0.50196f, 1e-5);
    EXPECT_TRUE(Calls("ClearDepthStencilView").empty());
    ClearLog();
    m_context->Clear(0x30, 0, 0.5f, 7);
    const auto depth = Calls("ClearDepthStencilView");
    ASSERT_EQ(depth.size(), 1u);
    EXPECT_EQ(depth[0].args,
              (std::vector<uint64_t>{d::ObjectId(m_depth->m_depthView), 3, FloatBits(0.5f), 7}));
    EXPECT_TRUE(Calls("ClearRenderTargetView").empty());
    // An empty viewport clears nothing.
    const S_ENGINE_VIEWPORT empty{0, 10, 0, 0, 0.0f, 1.0f};
    m_context->SetViewports(1, &empty);
    ClearLog();
    m_context->Clear(0x31, 0, 1.0f, 0);
    EXPECT_TRUE(CallNames().empty());
}

// Scissoring that cuts the area makes the clear a 2D rectangle; the states it needed are put back.
TEST_F(TargetStackTest, ScissoredClearDrawsAQuadAndRestoresState) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 1));
    m_context->SetWholeTargetViewport();
    const s32 rect[4] = {0, 0, 8, 8};
    m_context->SetScissorRect(rect);
    m_context->SetScissorEnable(true);
    m_context->SetDepthFunc(3);
    m_context->SetBlendEnable(0, true);
    ClearLog();
    m_context->Clear(0x11, 0xFF0000FFu, 0.25f, 0);
    EXPECT_TRUE(Calls("ClearRenderTargetView").empty());
    EXPECT_EQ(Calls("DrawIndexed").size(), 1u);
    EXPECT_EQ(m_context->m_in2D, 0);
    EXPECT_EQ(m_context->m_depthFunc, 3);
    EXPECT_EQ(m_context->m_blendEnable[0], 1);
    EXPECT_EQ(m_context->m_depthTestEnable, 1);
    EXPECT_EQ(m_context->m_boundVertexShader, nullptr);
    EXPECT_FALSE(m_context->Is2DBatchOpen());
}

TEST_F(TargetStackTest, PartialClearOfThreeTargetsDrawsIntoEach) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 3));
    const S_ENGINE_VIEWPORT vp{16, 16, 4, 4, 0.0f, 1.0f};
    m_context->SetViewports(1, &vp);
    ClearLog();
    m_context->Clear(0x11, 0xFFFFFFFFu, 1.0f, 0);
    EXPECT_EQ(Calls("DrawIndexed").size(), 3u);
    const auto binds = Calls("OMSetRenderTargets");
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0].args, (std::vector<uint64_t>{1, d::ObjectId(m_colour[1]->m_targetView), 0}));
    EXPECT_EQ(binds[1].args[1], d::ObjectId(m_colour[2]->m_targetView));
    EXPECT_EQ(binds[2].args[0], 3u); // the whole set again
    EXPECT_EQ(binds[2].args[4], d::ObjectId(m_depth->m_depthView));
}

TEST_F(TargetStackTest, PushAndClearInheritFromTheTopSet) {
    ASSERT_TRUE(m_context->PushRenderTargetSet(m_colour, m_depth, 2));
    CRenderTarget* targets[2] = {nullptr, m_colour[2]};
    ClearLog();
    ASSERT_TRUE(m_context->PushColorAndDepthTargetsAndClear(targets, nullptr, 2, true, 0x01, 0, 1.0f, 0));
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(0), m_colour[0]);
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(1), m_colour[2]);
    EXPECT_EQ(m_context->GetCurrentDepthTarget(), m_depth);
    EXPECT_EQ(Calls("ClearRenderTargetView").size(), 2u);
    ASSERT_TRUE(m_context->PushDepthTargetAndClear(nullptr, true, 0x10, 1.0f, 0));
    EXPECT_EQ(m_context->GetCurrentRenderTargetCount(), 0u);
    EXPECT_EQ(m_context->GetCurrentDepthTarget(), m_depth);
    CRenderTarget* small[1] = {m_small};
    EXPECT_FALSE(m_context->PushColorAndDepthTargetsAndClear(small, nullptr, 1, true, 0x01, 0, 1.0f, 0));
}

} // namespace
} // namespace qhgl::test
