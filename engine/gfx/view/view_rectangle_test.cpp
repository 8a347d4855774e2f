// Tests of the view rectangle's viewport and scissor on the recording device.
#include "engine/gfx/view/view_rectangle.h"

#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

TEST_F(DeviceTest, ViewRectangleViewportAndScissor) {
    ASSERT_TRUE(Start());
    CRenderTarget* target = m_device->CreateRenderTargetTexture(1920, 1080, 0, 0, 0, false, false);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(m_device->PushRenderTargets(&target, 1, true, 0, 0));
    CWEXOCamera camera;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 2.0f;
    camera.Params.ViewportX = 0.25f;
    camera.Params.ViewportY = 0.0f;
    camera.Params.ViewportWidth = 0.5f;
    camera.Params.ViewportHeight = 1.0f;
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    CRenderGraphContext context;
    context.m_views[1] = &frame;

    EXPECT_TRUE(SetViewRectangleViewport(&context, 1, m_device, target, false, nullptr));
    S_ENGINE_VIEWPORT viewport = m_device->GetCurrentViewportAt(0);
    EXPECT_EQ(viewport.x, 480);
    EXPECT_EQ(viewport.width, 960);
    EXPECT_TRUE(SetViewRectangleViewport(&context, 1, m_device, target, true, nullptr));
    EXPECT_EQ(m_device->GetCurrentViewportAt(0).x, 0);
    const s32 adjustment[4] = {-100, 0, 2000, 0};
    EXPECT_TRUE(SetViewRectangleViewport(&context, 1, m_device, target, false, adjustment));
    viewport = m_device->GetCurrentViewportAt(0);
    EXPECT_EQ(viewport.x, 380);
    EXPECT_EQ(viewport.width, 1920) << "clamped to the target";
    EXPECT_FALSE(SetViewRectangleViewport(&context, 1, m_device, nullptr, false, nullptr));

    m_device->m_scissorEnable = 0;
    const u32* from = m_device->WritePosition();
    EXPECT_TRUE(SetScissorFromViewRectangle(&context, 1, m_device, target, false, nullptr));
    const std::vector<u32> words(from, m_device->WritePosition());
    ASSERT_GE(words.size(), 6u);
    EXPECT_EQ(words[1], 480u);
    EXPECT_EQ(words[3], 960u);
    EXPECT_EQ(words.back(), 0x00010013u) << "the scissor test switched on";
    // The whole target leaves the device untouched.
    camera.Params.ViewportX = 0.0f;
    camera.Params.ViewportWidth = 1.0f;
    CViewFrame whole(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    context.m_views[2] = &whole;
    from = m_device->WritePosition();
    EXPECT_FALSE(SetScissorFromViewRectangle(&context, 2, m_device, target, false, nullptr));
    EXPECT_EQ(from, m_device->WritePosition());
    EXPECT_FALSE(SetScissorFromViewRectangle(&context, 7, m_device, target, false, nullptr)) << "no frame";

    u16 sampler = 0xFFFF;
    EXPECT_EQ(SetSamplerAddressModes(&sampler, 1, 2, 3), 2u);
    EXPECT_EQ(sampler, 0xFFC0u | 1u | 8u | 0x30u);
    context.m_views[1] = nullptr;
    context.m_views[2] = nullptr;
    m_device->PopRenderTargets(0);
    target->Release();
}

} // namespace
} // namespace qhgl::test

namespace qhgl::test {
namespace {

TEST(ViewRectangle, FullRectangleWithAndWithoutTheOffset) {
    using namespace wexo::impl_qhgl;
    CWEXOCamera camera;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 2.0f;
    camera.Params.ViewportX = 0.5f;
    camera.Params.ViewportY = 0.0f;
    camera.Params.ViewportWidth = 1.0f;
    camera.Params.ViewportHeight = 1.0f;
    CViewFrame shifted(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    camera.Params.ViewportX = 0.0f;
    camera.Params.ViewportHeight = 0.5f;
    CViewFrame half(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    CRenderGraphContext context;
    context.m_views[0] = &shifted;
    context.m_views[1] = &half;
    EXPECT_FALSE(IsFullViewRectangle(&context, 0, false));
    EXPECT_TRUE(IsFullViewRectangle(&context, 0, true)) << "the offset is not looked at";
    EXPECT_FALSE(IsFullViewRectangle(&context, 1, true));
    EXPECT_TRUE(IsFullViewRectangle(&context, 2, false)) << "no frame";
    EXPECT_TRUE(IsFullViewRectangle(nullptr, 0, false));
}

} // namespace
} // namespace qhgl::test
