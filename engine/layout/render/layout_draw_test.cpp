// Layout panes drawn as quads on the recording device: visible four-cornered panes only, at their screen
// rectangles, with colours faded by their alpha.
#include "engine/layout/render/layout_draw.h"

#include "engine/gfx/device/render_context_test_support.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/layout_utilities.h"
#include "engine/layout/pane.h"
#include "testing/layout/screen_layout_writer.h"

namespace qhgl::test {
namespace {

class LayoutDrawTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        m_target = m_device->CreateRenderTargetTexture(1280, 720, 0, 0, 0, false, false);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_context->PushRenderTargetSet(&m_target, nullptr, 1));
        m_context->ApplyRenderTargets();
        m_context->SetWholeTargetViewport();

        scl::testing::CScreenLayoutWriter writer;
        writer.Settings().size[0] = 1280;
        writer.Settings().size[1] = 720;
        const u16 root = writer.AddPane(0, "root");
        writer.AddPane(1, "shown", static_cast<s16>(root));
        const u16 hidden = writer.AddPane(1, "hidden", static_cast<s16>(root));
        (void)hidden; // hidden below through the pane itself
        const std::vector<u8> bytes = writer.Write();
        scl::ELayoutFileRefusal reason{};
        m_layout = scl::LoadLayout(bytes.data(), bytes.size(), &reason);
        ASSERT_NE(m_layout, nullptr);
        m_layout->FindPaneByName("hidden")->SetVisible(false);
        for (const char* name : {"shown", "hidden"}) {
            m_layout->FindPaneByName(name)->GetColorRecord(0)->alpha = 255; // opaque material
        }
        m_layout->UpdatePanes(nullptr);
        ClearLog();
    }
    void TearDown() override {
        if (m_layout) {
            m_layout->Release();
        }
        if (m_context) {
            while (m_context->m_renderTargetTopIndex >= 0)
                m_context->DiscardRenderTargetSet();
        }
        if (m_target)
            m_target->Release();
        ContextTest::TearDown();
    }
    scl::CLayout* m_layout = nullptr;
    CRenderTarget* m_target = nullptr;
};

TEST_F(LayoutDrawTest, DrawsVisibleFourCorneredPanesAtTheirScreenRectangles) {
    scl::CPane* shown = m_layout->FindPaneByName("shown");
    for (u32 corner = 0; corner < 4; ++corner) {
        shown->SetColor(corner, 0x80112233u);
    }
    const scl::CPane::SScreenRect rect = shown->GetScreenRect();
    ASSERT_GT(rect.width, 0);
    EXPECT_EQ(scl::DrawLayoutPanes(*m_context, *m_layout), 1u); // the root has no corners; one is hidden
    EXPECT_EQ(Calls("DrawIndexed").size(), 1u);
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
}

TEST_F(LayoutDrawTest, TransparentPanesAreSkipped) {
    m_layout->FindPaneByName("shown")->GetColorRecord(0)->alpha = 0;
    m_layout->UpdatePanes(nullptr);
    EXPECT_EQ(scl::DrawLayoutPanes(*m_context, *m_layout), 0u);
    EXPECT_TRUE(Calls("DrawIndexed").empty());
    EXPECT_EQ(scl::FadeColor(0x80112233u, 255), 0x80112233u);
    EXPECT_EQ(scl::FadeColor(0xFF112233u, 0x80), 0x80112233u);
    EXPECT_EQ(scl::FadeColor(0xFF112233u, 0), 0x00112233u);
}

TEST_F(LayoutDrawTest, TexturedRectsAreClippedAndLeaveTheBlendStateAsFound) {
    CTexture* texture = m_device->CreateRenderTarget(16, 16, 1, 1, 0, 0);
    ASSERT_NE(texture, nullptr);
    const S_VECTOR2 uvs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const scl::SClipRect clip{0, 0, 100, 100};
    const s16 size[2] = {40, 20};
    scl::STexturedRectStyle style;
    style.blendEnable = m_context->m_blendEnable[0];
    style.blendMode = m_context->m_blendMode[0];

    const float outside[2] = {150.0f, 10.0f};
    EXPECT_FALSE(scl::DrawTexturedRect(*m_context, outside, size, texture, uvs, clip, style));
    EXPECT_EQ(m_context->m_drawCount2D, 0u);

    const float inside[2] = {10.7f, 10.2f};
    EXPECT_TRUE(scl::DrawTexturedRect(*m_context, inside, size, texture, uvs, clip, style));
    EXPECT_EQ(m_context->m_drawCount2D, 1u);
    EXPECT_EQ(m_context->m_shaderResources[E_STAGE_PIXEL][0], texture->m_record.View());

    // A style of another blend state is drawn with it and the context's own comes back.
    const u8 enable = m_context->m_blendEnable[0];
    const u32 mode = m_context->m_blendMode[0];
    style.blendEnable = enable ? 0 : 1;
    style.blendMode = mode + 1;
    const float straddling[2] = {90.0f, 90.0f};
    EXPECT_TRUE(scl::DrawTexturedRect(*m_context, straddling, size, texture, uvs, clip, style));
    EXPECT_EQ(m_context->m_drawCount2D, 2u);
    EXPECT_EQ(m_context->m_blendEnable[0], enable);
    EXPECT_EQ(m_context->m_blendMode[0], mode);
    texture->Release();
}

} // namespace
} // namespace qhgl::test
