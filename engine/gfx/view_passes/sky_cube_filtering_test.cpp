// Sky cube level filtering: item numbering within a budget, the end of the levels, the update value and the
// device states recorded once.
#include "engine/gfx/view_passes/sky_cube_filtering.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/gfx/device_test.h"

namespace qhgl::test {
namespace {

using namespace wexo::impl_qhgl;

class CSkyLog final : public ISkyCubeServices {
public:
    std::vector<std::pair<u32, u32>> items;
    std::vector<u32> faces;
    int prepared = 0, bound = 0, unbound = 0;
    void PrepareShaderContext(const CWEXOCamera&) override { ++prepared; }
    void BindRenderContext(S_SKY_RENDER_CONTEXT*) override { ++bound; }
    void UnbindAll() override { ++unbound; }
    void RenderItem(void*, u32 level, u32 face) override { items.emplace_back(level, face); }
    void RenderFaceLevels(void*, u32 face, float top) override {
        EXPECT_EQ(top, 1.0f);
        faces.push_back(face);
    }
};

class SkyCubeFiltering : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Start());
        m_camera.NearDistance = 1.0f;
        m_camera.FarDistance = 10.0f;
        m_frame = new CViewFrame(m_camera, 0.0f, nullptr, 0, nullptr, nullptr);
        m_context.m_views[0] = m_frame;
    }
    void TearDown() override {
        delete m_frame;
        DeviceTest::TearDown();
    }
    CWEXOCamera m_camera;
    CViewFrame* m_frame = nullptr;
    CRenderGraphContext m_context;
    S_SKY_RENDER_CONTEXT m_sky;
    CSkyLog m_log;
    int m_cube = 0;
};

TEST_F(SkyCubeFiltering, ItemsWithinTheBudgetAndTheEndOfTheLevels) {
    EXPECT_EQ(RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 7, 10, 3), 3u);
    EXPECT_EQ(m_log.items, (std::vector<std::pair<u32, u32>>{{1, 4}, {1, 5}, {2, 0}}));
    EXPECT_EQ(m_sky.updateValue, 7u);
    EXPECT_TRUE(m_sky.firstRecordChanged);
    m_log.items.clear();
    EXPECT_EQ(RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 7, 40, 5), 2u);
    EXPECT_EQ(m_log.items, (std::vector<std::pair<u32, u32>>{{6, 4}, {6, 5}}));
    EXPECT_EQ(RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 7, 42, 5), 0u);
    EXPECT_EQ(m_log.bound, 3);
    EXPECT_EQ(m_log.unbound, 3) << "set-up and unbinding also when nothing is left";

    EXPECT_EQ(RenderSkyCubeFacesWithLevels(&m_context, m_device, &m_cube, &m_log, &m_sky, 7), 6u);
    EXPECT_EQ(m_log.faces, (std::vector<u32>{0, 1, 2, 3, 4, 5}));

    // Without view 0's frame or the render context nothing is set up.
    m_context.m_views[0] = nullptr;
    EXPECT_EQ(RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 7, 0, 6), 0u);
    m_context.m_views[0] = m_frame;
    EXPECT_EQ(RenderSkyCubeFacesWithLevels(&m_context, m_device, &m_cube, &m_log, nullptr, 7), 0u);
    EXPECT_EQ(m_log.prepared, 4);
}

TEST_F(SkyCubeFiltering, DeviceStatesAreRecordedOnlyWhenTheyDiffer) {
    m_device->m_depthWriteEnable = 1;
    m_device->m_depthTestEnable = 1;
    m_device->m_cullMode = 3;
    const u32* from = m_device->WritePosition();
    RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 1, 0, 1);
    const std::vector<u32> first(from, m_device->WritePosition());
    EXPECT_EQ(first, (std::vector<u32>{MakeToken(dl::SetDepthWriteEnable, 0),
                                       MakeToken(dl::SetDepthTestEnable, 0), MakeToken(dl::SetCullMode, 1)}));
    from = m_device->WritePosition();
    RenderSkyCubeLevelItems(&m_context, m_device, &m_cube, &m_log, &m_sky, 1, 1, 1);
    EXPECT_EQ(m_device->WritePosition(), from);
    EXPECT_EQ(m_sky.updateValue, 1u);
}

} // namespace
} // namespace qhgl::test
