// Tests of partial views on the recording device: the scissor scope's rectangle and restore, and the
// viewport of a view's rectangle.
#include "engine/gfx/drawlist/view_viewport.h"

#include <gtest/gtest.h>

#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

class CRectangles final : public IViewRectangles {
public:
    bool GetViewRectangle(std::uint32_t view, float r[4]) const override {
        if (view > 1) {
            return false;
        }
        const float whole[4] = {0, 0, 1, 1}, right[4] = {0.5f, 0, 0.5f, 1};
        for (int i = 0; i < 4; ++i) {
            r[i] = view == 0 ? whole[i] : right[i];
        }
        return true;
    }
};

class ViewViewportTest : public qhgl::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        qhgl::S_DEVICE_CREATE_PARAMS params{};
        params.width = 1920;
        params.height = 1080;
        ASSERT_TRUE(Start(Description(), params));
        ASSERT_TRUE(m_device->BeginScene(0, 0, 1.0f, 0));
    }
    void TearDown() override {
        m_device->EndScene(1);
        m_device->ReleaseDeviceObjects();
        DeviceTest::TearDown();
    }
};

TEST_F(ViewViewportTest, ScissorScopeOfAPartialView) {
    CRectangles views;
    std::int32_t before[4];
    m_device->GetCurrentScissorRect(before);
    {
        CViewViewportScope whole(m_device, &views, 0, false);
        EXPECT_EQ(whole.ChangedDevice(), nullptr);
    }
    {
        CViewViewportScope half(m_device, &views, 1, false);
        ASSERT_EQ(half.ChangedDevice(), m_device);
        std::int32_t rect[4];
        m_device->GetCurrentScissorRect(rect);
        const std::int32_t expected[4] = {960, 0, 960, 1080};
        EXPECT_EQ(std::vector<std::int32_t>(rect, rect + 4),
                  std::vector<std::int32_t>(expected, expected + 4));
        EXPECT_NE(m_device->m_scissorEnable, 0);
    }
    std::int32_t after[4];
    m_device->GetCurrentScissorRect(after);
    EXPECT_EQ(std::vector<std::int32_t>(after, after + 4), std::vector<std::int32_t>(before, before + 4));
    EXPECT_EQ(m_device->m_scissorEnable, 0);
    // A view without a camera record changes nothing.
    CViewViewportScope none(m_device, &views, 5, false);
    EXPECT_EQ(none.ChangedDevice(), nullptr);
}

TEST_F(ViewViewportTest, ViewportOfAPartialView) {
    CRectangles views;
    EXPECT_EQ(ApplyViewViewport(7, m_device, 0x20, &views, 1), 7u);
    const qhgl::S_ENGINE_VIEWPORT offset = m_device->GetCurrentViewport();
    EXPECT_EQ(offset.x, 960);
    EXPECT_EQ(offset.width, 960);
    EXPECT_EQ(offset.height, 1080);
    // Without pass flag 0x20 the offsets count as 0.
    ApplyViewViewport(0, m_device, 0, &views, 1);
    EXPECT_EQ(m_device->GetCurrentViewport().x, 0);
}

} // namespace
} // namespace wexo::impl_qhgl
