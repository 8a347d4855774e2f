// Render-target objects: construction, rectangles, memory size and destruction.
#include "engine/gfx/device/render_target.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

namespace d = plat::d3d11;

TEST(RenderTarget, ConstructionFillsTheFirstRectanglesAndSizes) {
    CRenderTarget single(nullptr, nullptr, 64, 32, 0, 0, true, 2, false, 0, 0, nullptr, nullptr);
    EXPECT_EQ(single.m_arraySize, 1); // 0 is stored as 1
    EXPECT_EQ(single.GetMemorySize(), 64u * 32 * 4);
    EXPECT_EQ(single.m_srgb, 1);
    EXPECT_EQ(single.m_shaderViewSrgb, 1);
    EXPECT_EQ(single.m_shaderViewArray, 0);
    EXPECT_EQ(single.m_recordIndex, 2);
    for (auto* rects : {single.GetScissorRects(), single.GetRect()}) {
        EXPECT_EQ(rects[0][0], 0);
        EXPECT_EQ(rects[0][1], 0);
        EXPECT_EQ(rects[0][2], 64);
        EXPECT_EQ(rects[0][3], 32);
        for (int i = 1; i < 16; ++i)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(rects[i][k], 0);
    }
    // Four samples of a 32-bit format.
    CRenderTarget msaa(nullptr, nullptr, 1280, 720, 0, 2, false, 0, false, 0, 1, nullptr, nullptr);
    EXPECT_EQ(msaa.SampleCount(), 4u);
    EXPECT_EQ(msaa.GetMemorySize(), 1280u * 720 * 4 * 4);
    CRenderTarget slices(nullptr, nullptr, 8, 8, 3, 0, false, 0, false, 2, 3, nullptr, nullptr);
    EXPECT_EQ(slices.GetMemorySize(), 3u * 8 * 8 * 8);
}

class RenderTargetTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(RenderTargetTest, StandaloneTargetsAreCountedAndDestroyedByTheDevice) {
    const s64 before = m_device->m_memory.dynamicTexture.load();
    CRenderTarget* colour = m_device->CreateRenderTargetTexture(16, 8, 0, 0, 1, false, true);
    ASSERT_NE(colour, nullptr);
    EXPECT_NE(colour->m_targetView, nullptr);
    EXPECT_EQ(colour->m_depthView, nullptr);
    EXPECT_NE(colour->m_shaderView, nullptr);
    EXPECT_EQ(m_device->m_memory.dynamicTexture.load(), before + 16 * 8 * 4);
    CRenderTarget* depth = m_device->CreateRenderTargetTexture(16, 8, 5, 0, 0, true, false);
    ASSERT_NE(depth, nullptr);
    EXPECT_NE(depth->m_depthView, nullptr); // a depth format takes the depth-stencil view
    EXPECT_EQ(depth->m_targetView, nullptr);
    EXPECT_EQ(depth->m_shaderView, nullptr);
    // Only the texture and the view are held when the optional members are null.
    d::ID3D11Texture2D* texture = depth->m_texture;
    d::ID3D11DepthStencilView* view = depth->m_depthView;
    EXPECT_EQ(d::ReferenceCount(texture), 2u); // the target and its view
    EXPECT_EQ(d::ReferenceCount(view), 1u);
    texture->AddRef();
    view->AddRef();
    EXPECT_EQ(depth->Release(), 0);
    EXPECT_EQ(d::ReferenceCount(view), 1u);
    EXPECT_EQ(d::ReferenceCount(texture), 2u); // ours and our view's
    view->Release();
    texture->Release();
    colour->Release();
    EXPECT_EQ(m_device->m_memory.dynamicTexture.load(), before);
}

TEST_F(RenderTargetTest, EmbeddedTargetsStayWithTheirTexture) {
    CRenderTarget embedded(nullptr, nullptr, 4, 4, 0, 0, false, 0, true, 0, 1, nullptr, nullptr);
    embedded.AddReference();
    const s64 before = m_device->m_memory.dynamicTexture.load();
    EXPECT_EQ(embedded.Release(), 0);
    EXPECT_EQ(embedded.GetReferenceCount(), 1); // given back its count, not freed
    EXPECT_EQ(m_device->m_memory.dynamicTexture.load(), before);
    EXPECT_EQ(CRenderTarget::GetDevice(), m_device);
}

} // namespace
} // namespace qhgl::test
