// Tiled light culling against a logging renderer: the clear value of the grid, the recording order, and the
// missing inputs that record nothing.
#include "engine/gfx/view_passes/tile_light_culling.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"

namespace wexo::impl_qhgl {
namespace {

class CLogRenderer final : public ITileCullingRenderer {
public:
    std::vector<std::string> log;
    std::uint32_t clearValue = 0;
    std::uint32_t locations[kTileCullingConstantCount] = {11, 12, 13, 14, 15};
    std::uint32_t clearLocation = 10;
    int programs[2];
    int buffers[3];
    int created = 0;

    void* GetClearProgram(std::uint32_t* location) override {
        *location = clearLocation;
        return &programs[0];
    }
    void* GetTileProgram(std::uint32_t, std::uint32_t out[kTileCullingConstantCount]) override {
        for (std::uint32_t i = 0; i < kTileCullingConstantCount; ++i) {
            out[i] = locations[i];
        }
        return &programs[1];
    }
    qhgl::CGPUBuffer* CreateIndexBuffer(std::uint32_t, std::uint32_t) override {
        return reinterpret_cast<qhgl::CGPUBuffer*>(&buffers[created++]);
    }
    qhgl::CGPUBuffer* CreateCounterBuffer() override {
        return reinterpret_cast<qhgl::CGPUBuffer*>(&buffers[2]);
    }
    void BeginComputeSection() override { log.push_back("begin"); }
    void EndComputeSection() override { log.push_back("end"); }
    void SelectProgram(void* program) override {
        log.push_back(program == &programs[0] ? "clear" : program == &programs[1] ? "tile" : "none");
    }
    void SetConstant(std::uint32_t location, const void* data, std::uint32_t bytes) override {
        if (location == clearLocation) {
            clearValue = *static_cast<const std::uint32_t*>(data);
        }
        log.push_back("c" + std::to_string(location) + ":" + std::to_string(bytes));
    }
    void BindUnorderedAccess(std::uint32_t slot, qhgl::CGPUBuffer* b) override {
        log.push_back("u" + std::to_string(slot) + (b ? "+" : "-"));
    }
    void BindTexture(std::uint32_t slot, qhgl::CRenderTarget*) override {
        log.push_back("t" + std::to_string(slot));
    }
    void BindResource(std::uint32_t slot, qhgl::CGPUBuffer* b) override {
        log.push_back("r" + std::to_string(slot) + (b ? "+" : "-"));
    }
    void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override {
        log.push_back("d" + std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z));
    }
};

struct S_Fixture {
    CWEXOCamera camera;
    CViewItemList points, spots;
    CViewItemList* lists[kItemListPoolCount] = {};
    S_COMMON_VIEW_SETTING settings;
    CRenderGraphContext context;
    int data = 0;
    std::unique_ptr<CViewFrame> frame;
    S_TILE_CULLING_BUFFERS buffers;
    CLogRenderer renderer;

    S_Fixture() {
        camera.NearDistance = 1.0f;
        camera.FarDistance = 100.0f;
        lists[POOL_POINT_LIGHTS] = &points;
        lists[POOL_SPOT_LIGHTS] = &spots;
        spots.m_gpuBuffers[0] = reinterpret_cast<qhgl::CGPUBuffer*>(&data);
        spots.m_gpuItemCount = 3;
        frame = std::make_unique<CViewFrame>(camera, 0.0f, nullptr, 0, lists, nullptr);
        context.m_views[0] = frame.get();
        context.m_settings = &settings;
        context.m_lightGrid.cellsAcross = 30;
        context.m_lightGrid.cellsDown = 17;
        context.m_lightIndexElementSize = 2;
    }
    bool Run(std::uint32_t view = 0) {
        return RunTileLightCullingPass(&context, nullptr, &renderer, view, 1920, 1080, nullptr, buffers);
    }
};

TEST(TileLightCulling, ClearValueAndRecordingOrderWithSpotLightsOnly) {
    S_Fixture f;
    ASSERT_TRUE(f.Run()) << "no point-light data: the spot lights still run";
    EXPECT_EQ(f.renderer.clearValue, 2040u);
    const std::vector<std::string> expected = {
        "begin",  "clear",    "c10:4", "u0+", "d1x1x1", "u0-", "tile", "c11:8", "c12:64",
        "c13:64", "c14:4",    "c15:4", "t0",  "t1",     "r2-", "r3+",  "u0+",   "u1+",
        "u2+",    "d30x17x1", "r2-",   "r3-", "u0-",    "u1-", "u2-",  "none",  "end"};
    EXPECT_EQ(f.renderer.log, expected);
    EXPECT_EQ(f.renderer.created, 2);
    // The buffers are kept: the next frame creates none.
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.renderer.created, 2);

    f.context.m_lightIndexElementSize = 4;
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.renderer.clearValue, 1020u);
    EXPECT_EQ(GetTileClearValue(30, 17, 2), 2040u);
}

TEST(TileLightCulling, MissingInputsRecordNothing) {
    {
        S_Fixture f;
        f.renderer.locations[TILE_SPOT_COUNT] = 0;
        EXPECT_FALSE(f.Run());
        EXPECT_TRUE(f.renderer.log.empty());
    }
    {
        S_Fixture f;
        f.spots.m_gpuBuffers[0] = nullptr;
        EXPECT_FALSE(f.Run()) << "no light data at all";
        EXPECT_FALSE(f.Run(1)) << "empty view slot";
        f.spots.m_gpuBuffers[0] = reinterpret_cast<qhgl::CGPUBuffer*>(&f.data);
        f.context.m_settings = nullptr;
        EXPECT_FALSE(f.Run());
        EXPECT_TRUE(f.renderer.log.empty());
    }
}

} // namespace
} // namespace wexo::impl_qhgl
