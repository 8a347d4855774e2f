// One frame end to end on the recording device: the renderer begins its render node on the back buffer,
// worker threads submit objects to two views, the lists are sorted and walked, the node ends and the frame
// is presented; the device calls that result are checked, and device objects go two frames after release.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/gfx/device/texture.h"
#include "engine/gfx/drawlist/draw_test_support.h"
#include "engine/gfx/drawlist/object_submission.h"
#include "engine/gfx/drawlist/sort_pass.h"
#include "engine/gfx/renderer/graphics_device_port.h"
#include "engine/gfx/renderer/renderer.h"
#include "testing/core/test_allocator.h"
#include "testing/gfx/device_test.h"

namespace wexo::impl_qhgl {
namespace {

using plat::d3d11::CTestFace;

class CDepthProvider final : public IDrawItemProvider {
public:
    explicit CDepthProvider(float depth) : m_depth(depth) {}
    float Depth() const override { return m_depth; }
    float Extent() const override { return 0.0f; }
    bool GetDrawItems(std::uint32_t list, std::uint32_t, const void** items, std::uint32_t* count) override {
        *items = m_item;
        *count = list == 0 ? 1 : 0;
        return true;
    }

private:
    float m_depth;
    std::uint8_t m_item[kDrawItemSize] = {};
};

class RendererFrameTest : public qhgl::test::DeviceTest {
protected:
    void TearDown() override {
        m_renderer.reset();
        if (m_device != nullptr) {
            m_device->ReleaseDeviceObjects();
        }
        DeviceTest::TearDown();
    }
    void Create() {
        ASSERT_TRUE(Start());
        m_port = std::make_unique<CGraphicsDevicePort>(m_device);
        SRendererCreateParams params;
        params.valueAllocator = &m_allocator;
        params.nodeAllocator = &m_allocator;
        params.blockAllocator = &m_allocator;
        params.device = m_port.get();
        m_renderer = std::make_unique<CRenderer>(params);
    }

    qhgl::test::CTestAllocator m_allocator;
    std::unique_ptr<CGraphicsDevicePort> m_port;
    std::unique_ptr<CRenderer> m_renderer;
};

TEST_F(RendererFrameTest, OneFrameWithTwoViews) {
    Create();
    ASSERT_TRUE(m_renderer->Initialise(SRendererInitParams{}));
    for (std::uint32_t i = 0; i < kDefaultTextureCount; ++i) {
        EXPECT_NE(m_renderer->DefaultTexture(i), nullptr) << i;
    }
    EXPECT_EQ(m_renderer->ReadReadbackChannel(0), 1.0f);
    CTestFace::Get().ClearLog();
    const std::uint64_t presentsBefore = CTestFace::Get().Presents();

    ASSERT_TRUE(m_renderer->BeginRenderNode(nullptr, 0, nullptr));
    test::CTestFrame memory(1 << 20);
    test::CTestView view0(&memory.buffer, 2, 1024), view1(&memory.buffer, 2, 1024);
    SSubmissionFrame frame;
    frame.buffer = &memory.buffer;
    frame.views[0] = view0.context;
    frame.views[1] = view1.context;
    frame.enabledViews = 3;
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Depths run down, so sorting reverses each worker's order.
                CDepthProvider provider(float(90 - (t * kEach + i) % 80));
                SSubmissionRecord record;
                SDrawToViewsArgs args;
                args.mainMask = t % 2 == 0 ? 3u : 1u;
                qhgl::S_SPHERE sphere{{0, 0, 20, 1}, 1.0f};
                DrawToViewsSphereFigureCulled(frame, args, sphere, &record, &provider);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (test::CTestView* view : {&view0, &view1}) {
        SDrawList& list = view->lists[0];
        const std::uint32_t n = list.Close();
        EXPECT_EQ(n, view == &view0 ? std::uint32_t(kThreads * kEach) : std::uint32_t(kThreads * kEach / 2));
        const S_SORT_FRAME_CONTEXT sortFrame{&m_allocator};
        GetSortDrawListPass(1, 1)(&sortFrame, n, list.slots);
        // Walked in key order: nearer items first.
        for (std::uint32_t i = 1; i < n; ++i) {
            ASSERT_LE(static_cast<const SDrawEntry*>(list.slots[i - 1])->sortKey,
                      static_cast<const SDrawEntry*>(list.slots[i])->sortKey);
        }
    }
    m_renderer->EndRenderNode(nullptr, 0, false, nullptr);
    m_renderer->Present(nullptr);
    EXPECT_EQ(CTestFace::Get().Presents(), presentsBefore + 1);
    // The closing clear reached the back buffer's targets.
    EXPECT_FALSE(CTestFace::Get().CallsNamed("ClearRenderTargetView").empty());

    // A texture released by a pass in this frame goes two drains later.
    qhgl::CTexture* texture = m_device->CreateEmptyTexture2D(4, 4, 1, 1, 0);
    ASSERT_NE(texture, nullptr);
    const std::int64_t live = CTestFace::Get().LiveObjects();
    ASSERT_TRUE(QueueDeferredRelease(m_renderer->DeferredReleases(), texture));
    m_renderer->DrainDeferredReleases(false);
    m_renderer->DrainDeferredReleases(false);
    EXPECT_EQ(CTestFace::Get().LiveObjects(), live);
    m_renderer->DrainDeferredReleases(false);
    m_device->FlushReleaseQueue();
    EXPECT_LT(CTestFace::Get().LiveObjects(), live);
}

} // namespace
} // namespace wexo::impl_qhgl
