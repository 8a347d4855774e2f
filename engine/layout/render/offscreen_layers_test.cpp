// Off-screen layers on the recording device: compositor limits and lifetime, what its drawing binds and
// restores, the full-screen quad's strip and state, the capture target and the manager's shared quad.
#include "engine/layout/render/offscreen_layers.h"

#include "engine/gfx/device/render_context_test_support.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/layout/layout_manager.h"
#include "testing/core/test_allocator.h"

namespace qhgl::test {
namespace {

struct SCountingView final : scl::ILayerView {
    u32 key = 0;
    s32* released = nullptr;
    u32 selected = 0;
    void SetKey(u32 k) override { key = k; }
    void Select(qhgl::CRenderContext*) override { ++selected; }
    void Release() override {
        ++*released;
        delete this;
    }
};

struct SViewMaker {
    s32 made = 0;
    s32 released = 0;
    static scl::ILayerView* Make(scl::CLayoutManager*, void* user) {
        auto* maker = static_cast<SViewMaker*>(user);
        ++maker->made;
        auto* view = new SCountingView;
        view->released = &maker->released;
        return view;
    }
};

class OffscreenLayersTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        m_manager =
            scl::CLayoutManager::Create(m_device, nullptr, &m_allocator, scl::S_LAYOUT_MANAGER_PARAM{});
        ASSERT_NE(m_manager, nullptr);
        m_target = m_device->CreateRenderTargetTexture(320, 200, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_context->PushRenderTargetSet(&m_target, nullptr, 1));
        m_context->ApplyRenderTargets();
        m_context->SetWholeTargetViewport();
        m_texture = m_device->CreateRenderTarget(64, 32, 1, scl::kLayerColorFormat, 0, 0);
        ASSERT_NE(m_texture, nullptr);
        ClearLog();
    }
    void TearDown() override {
        scl::SetLayerViewMaker(nullptr, nullptr);
        if (m_texture)
            m_texture->Release();
        if (m_manager)
            m_manager->Release();
        if (m_context) {
            while (m_context->m_renderTargetTopIndex >= 0)
                m_context->DiscardRenderTargetSet();
        }
        if (m_target)
            m_target->Release();
        ContextTest::TearDown();
    }
    scl::CLayerCompositor* MakeCompositor() {
        return scl::CreateLayerCompositorWithSize(m_manager, m_context, 256, 128, false, 0);
    }

    CTestAllocator m_allocator;
    scl::CLayoutManager* m_manager = nullptr;
    CRenderTarget* m_target = nullptr;
    CTexture* m_texture = nullptr;
};

TEST_F(OffscreenLayersTest, CompositorHoldsSixteenLayersAndThirtyTwoViewsAndReleasesAll) {
    const s64 before = m_allocator.LiveBlocks();
    scl::CLayerCompositor* compositor = MakeCompositor();
    ASSERT_NE(compositor, nullptr);
    ASSERT_NE(compositor->GetColorTarget(), nullptr);
    EXPECT_EQ(compositor->GetColorTarget()->m_record.width, 256);
    EXPECT_EQ(compositor->AddView({0, 0, 10, 10}, 1), -1); // no view maker: no views

    SViewMaker maker;
    scl::SetLayerViewMaker(&SViewMaker::Make, &maker);
    for (s32 i = 0; i < 32; ++i) {
        ASSERT_EQ(compositor->AddView({0, 0, 10, 10}, 100 + i), i);
    }
    EXPECT_EQ(compositor->AddView({0, 0, 10, 10}, 999), -1);
    EXPECT_EQ(maker.made, 32); // a full compositor makes no view
    EXPECT_EQ(static_cast<SCountingView*>(compositor->GetView(5))->key, 105u);
    EXPECT_EQ(compositor->GetView(-1), nullptr);
    EXPECT_EQ(compositor->GetView(32), nullptr);

    const s32 textureCount = m_texture->GetReferenceCount();
    for (s32 i = 0; i < 16; ++i) {
        ASSERT_EQ(compositor->AddLayer(m_texture, i, i, -1), i);
    }
    EXPECT_EQ(compositor->AddLayer(m_texture, 0, 0, -1), -1);
    EXPECT_EQ(m_texture->GetReferenceCount(), textureCount + 16);

    compositor->Release();
    EXPECT_EQ(m_texture->GetReferenceCount(), textureCount);
    EXPECT_EQ(maker.released, 32);
    EXPECT_EQ(m_allocator.LiveBlocks(), before);
}

TEST_F(OffscreenLayersTest, RenderDrawsLayersIntoItsTargetsAndPutsTheCallersStateBack) {
    scl::CLayerCompositor* compositor = MakeCompositor();
    ASSERT_NE(compositor, nullptr);
    ASSERT_EQ(compositor->AddLayer(m_texture, 8, 4, -1), 0);
    m_context->SetBlendModeAllTargets(2);
    const s32 depthBefore = m_context->m_renderTargetTopIndex;

    compositor->Render(0xFF000000u, 0, 0);
    EXPECT_EQ(Calls("ClearRenderTargetView").size(), 1u);
    EXPECT_EQ(Calls("ClearDepthStencilView").size(), 1u);
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], m_texture->m_record.View());
    EXPECT_EQ(m_context->m_renderTargetTopIndex, depthBefore);
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(0), m_target);
    EXPECT_EQ(m_context->m_blendMode[0], 2u);

    // Without views there is no view pass: the layer draw is the only one.
    compositor->DrawTo(10, 20);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], compositor->GetColorTarget()->m_record.View());
    EXPECT_EQ(m_context->m_drawCount2D, 2u);
    compositor->Release();
}

TEST_F(OffscreenLayersTest, FullScreenQuadIsAStripFromTheTopLeftAndRestoresTheBlendMode) {
    scl::CFullScreenQuad* quad = scl::GetFullScreenQuad(m_manager, m_context);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->GetReferenceCount(), 2); // the manager's and ours
    EXPECT_EQ(scl::GetFullScreenQuad(m_manager, m_context), quad);
    EXPECT_EQ(quad->GetReferenceCount(), 3);
    quad->Release();

    ASSERT_TRUE(quad->Init(m_context, nullptr, nullptr, 320, 200));
    const scl::SQuadVertex* v = quad->GetVertices();
    const float expected[4][4] = {{-160, 100, 0, 0}, {-160, -100, 0, 1}, {160, 100, 1, 0}, {160, -100, 1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].position[0], expected[i][0]);
        EXPECT_EQ(v[i].position[1], expected[i][1]);
        EXPECT_EQ(v[i].uv[0], expected[i][2]);
        EXPECT_EQ(v[i].uv[1], expected[i][3]);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(quad->GetIndices()[i], i);
    }

    m_context->SetBlendModeAllTargets(3);
    m_context->SetDepthTestEnable(true);
    quad->DrawTexture(m_texture);
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
    EXPECT_EQ(m_context->m_blendMode[0], 3u);
    EXPECT_EQ(m_context->m_depthTestEnable, 1);
    quad->Release();
}

TEST_F(OffscreenLayersTest, CaptureCopiesThroughTheQuadAndStaysBound) {
    scl::CScreenCaptureTarget* capture = scl::CreateScreenCaptureTarget(m_manager, m_context, false, 0);
    ASSERT_NE(capture, nullptr);
    ASSERT_NE(capture->GetTarget(), nullptr);
    EXPECT_EQ(capture->GetTarget()->m_record.width, u32(m_device->m_mainColorTarget->m_width));
    scl::CFullScreenQuad* quad = scl::GetFullScreenQuad(m_manager, m_context);
    ASSERT_NE(quad, nullptr);
    const s32 depthBefore = m_context->m_renderTargetTopIndex;

    capture->CaptureFrom(quad, m_texture);
    EXPECT_EQ(Calls("ClearRenderTargetView").size(), 1u);
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
    EXPECT_EQ(m_context->m_renderTargetTopIndex, depthBefore + 1); // pushed again without clearing
    EXPECT_EQ(m_context->GetCurrentRenderTargetAt(0), &capture->GetTarget()->m_renderTargets[0]);
    m_context->PopRenderTargets(0);
    quad->Release();
    capture->Release();
}

} // namespace
} // namespace qhgl::test
