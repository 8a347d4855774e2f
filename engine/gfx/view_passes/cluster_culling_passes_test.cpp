// Clustered culling work against a logging culling program and renderer: the bindings, switch words,
// sizes and dispatches of each list, the skip and failure paths, and the slice views' constants.
#include "engine/gfx/view_passes/cluster_culling_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/view/cluster_culling.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"

namespace wexo::impl_qhgl {
namespace {

// Fake buffers are addresses into this array; the log names them by index.
int g_buffers[32];
qhgl::CGPUBuffer* Buffer(int i) {
    return reinterpret_cast<qhgl::CGPUBuffer*>(&g_buffers[i]);
}
std::string Name(const qhgl::CGPUBuffer* b) {
    if (b == nullptr) {
        return "-";
    }
    return "b" + std::to_string(reinterpret_cast<const int*>(b) - g_buffers);
}

class CLogShader final : public IClusterCullingShader {
public:
    std::vector<std::string> log;
    std::vector<float> table;
    std::uint32_t counts[2] = {};
    std::int32_t size[2] = {};
    float range = 0.0f;
    std::uint32_t switches[16] = {};
    std::uint32_t passes = 2;

    void BindCamera(const CWEXOCamera&) override { log.push_back("camera"); }
    void SetSliceTable(const float* t, std::uint32_t n) override { table.assign(t, t + n + 1); }
    void SetItemCount(std::uint32_t which, std::uint32_t count) override { counts[which] = count; }
    void SetTargetSize(std::int32_t w, std::int32_t h) override {
        size[0] = w;
        size[1] = h;
    }
    void SetNearRange(float r) override { range = r; }
    void SetResource(std::uint32_t slot, qhgl::CGPUBuffer* b) override {
        log.push_back("S" + std::to_string(slot) + "=" + Name(b));
    }
    void SetSwitch(std::uint32_t offset, std::uint32_t value) override { switches[offset / 4] = value; }
    std::uint32_t GetClusterSize() const override { return 64; }
    std::uint32_t GetPassCount() const override { return passes; }
    void Activate() override { log.push_back("activate"); }
    void SelectPass(std::uint32_t) override {}
    void CommitParameters() override {}
    void InvalidatePass() override {}
    void Deactivate() override { log.push_back("deactivate"); }
};

class CLogServices final : public IClusterCullingServices {
public:
    std::vector<std::string> dispatches;
    std::uint32_t flags = 0;
    std::uint32_t frameMode = 0;
    float shadowDistance = 0.0f;
    std::uint32_t created = 0;
    bool failCreate = false;
    S_PUBLISHED_LIGHT_LIST published[2];
    std::uint32_t publishCount = 0;
    std::uint32_t effectPoints = 0;
    std::uint32_t effectDecals = 0;
    bool mapFails = false;
    int mapped = 0;
    bool lasmapState = true;
    std::vector<std::string> feature;

    void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override {
        dispatches.push_back(std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z));
    }
    qhgl::CGPUBuffer* CreateTypedBuffer(std::uint32_t, std::uint32_t elementBytes, bool) override {
        if (failCreate) {
            return nullptr;
        }
        ++created;
        return Buffer(elementBytes == 4 && created == 1 ? 20 : 20 + static_cast<int>(created));
    }
    std::uint32_t GetCullingFlags() const override { return flags; }
    void SetCullingFlags(std::uint32_t bits) override { flags |= bits; }
    std::uint32_t GetFrameMode() const override { return frameMode; }
    float GetViewShadowDistance(std::uint32_t, bool) const override { return shadowDistance; }
    float GetViewShadowFarLimit(std::uint32_t) const override { return 1000.0f; }
    void PublishLightLists(const S_PUBLISHED_LIGHT_LIST& p, const S_PUBLISHED_LIGHT_LIST& s) override {
        published[0] = p;
        published[1] = s;
        ++publishCount;
    }
    void AppendEffectLights(std::uint32_t, std::uint32_t manager, CViewItemList*, CViewItemList*,
                            std::uint32_t* points, std::uint32_t* spots) override {
        *points = manager == 5 ? effectPoints : 0;
        *spots = 0;
    }
    bool HasEffectDecals(std::uint32_t, std::uint32_t manager) const override { return manager == 0; }
    std::uint32_t AppendEffectDecals(std::uint32_t, std::uint32_t, bool, void*, void*, void*,
                                     std::uint32_t) override {
        return effectDecals;
    }
    void* MapForWrite(qhgl::CGPUBuffer* b) override {
        if (mapFails) {
            return nullptr;
        }
        ++mapped;
        return b;
    }
    void Unmap(qhgl::CGPUBuffer*) override { --mapped; }
    bool HasLocalAmbientSpecularState() const override { return lasmapState; }
    void SetLocalAmbientSpecularBuffers(qhgl::CGPUBuffer* c, qhgl::CGPUBuffer* e) override {
        feature = {Name(c), Name(e)};
    }
    qhgl::CGPUBuffer* GetAreaLightFeatureBuffer(bool linear) const override {
        return Buffer(linear ? 18 : 17);
    }
};

class CWeather final : public IWeatherDecalSource {
public:
    float range = -1.0f;
    float AddWeatherDecals(const CWEXOCamera&, std::uint32_t, qhgl::CGPUBuffer*, qhgl::CGPUBuffer*,
                           qhgl::CGPUBuffer*, qhgl::CGPUBuffer*) override {
        return range;
    }
};

struct S_Fixture {
    CWEXOCamera camera;
    CViewItemList lists[kItemListPoolCount];
    CViewItemList* listTable[kItemListPoolCount] = {};
    S_COMMON_VIEW_SETTING settings;
    CRenderGraphContext context;
    std::unique_ptr<CViewFrame> frame;
    CLogShader shader;
    CLogServices services;
    S_LIGHT_CULLING_STATE state;

    S_Fixture() {
        camera.NearDistance = 10.0f;
        camera.FarDistance = 100000.0f;
        camera.Params.RenderResolutionRatio = 0.5f;
        for (std::uint32_t i = 0; i < kItemListPoolCount; ++i) {
            listTable[i] = &lists[i];
            lists[i].m_arrayCount = 1;
            lists[i].m_itemSizes[0] = 16;
            // Buffer k of pool p is b(k) so the log reads as the letters A..G.
            for (std::uint32_t k = 0; k < kMaxListBuffers; ++k) {
                lists[i].m_gpuBuffers[k] = Buffer(static_cast<int>(k));
            }
        }
        frame = std::make_unique<CViewFrame>(camera, 0.0f, nullptr, 0, listTable, nullptr);
        frame->m_viewport[2] = 0.5f;
        frame->m_viewport[3] = 1.0f;
        context.m_views[0] = frame.get();
        context.m_settings = &settings;
        context.m_lightIndexElementSize = 4;
        context.m_lightIndexBufferBytes = 4096;
        context.m_decalGrids[0].slices = 2;
        context.m_decalGrids[1].slices = 24;
        context.m_decalGrids[2].slices = 8;
        context.m_polyGrid.slices = 4;
        SetClusterDepthRange(500.0f, 50000.0f);
    }
    void SetCount(std::uint32_t pool, std::uint32_t items) { lists[pool].m_cursors[0].used = items * 16u; }
    S_CLUSTER_CULLING_WORK Work(std::uint32_t view = 0, std::uint32_t width = 1920) {
        return {&context, nullptr, &services, view, width, 1080, &shader};
    }
};

TEST(ClusterCulling, LightCullingRunsAndPublishesWithStateKeptBetweenFrames) {
    S_Fixture f;
    f.lists[POOL_POINT_LIGHTS].m_gpuItemCount = 3;
    f.lists[POOL_SPOT_LIGHTS].m_gpuItemCount = 2;
    ASSERT_TRUE(RunClusterLightCullingPass(f.Work(), f.state));
    EXPECT_EQ(f.shader.counts[0], 3u);
    EXPECT_EQ(f.shader.counts[1], 2u);
    EXPECT_EQ(f.shader.table.size(), 17u) << "lights always cull over 16 slices";
    EXPECT_EQ(f.shader.table[0], 10.0f);
    EXPECT_EQ(f.shader.switches[16 / 4], 1u) << "32-bit light indices";
    EXPECT_EQ(f.shader.switches[20 / 4], 0u);
    // 1920 x 1080 at half resolution and half viewport width.
    EXPECT_EQ(f.shader.size[0], 480);
    EXPECT_EQ(f.shader.size[1], 540);
    EXPECT_EQ(f.services.dispatches, (std::vector<std::string>{"1x1x1", "8x9x16"}));
    EXPECT_EQ(f.services.flags, kCullingFlagLightIndices | kCullingFlagLightCounter);
    const std::vector<std::string> expected = {"camera",     "S0=b0", "S1=b0", "S3=b20", "S2=b22", "activate",
                                               "deactivate", "S0=-",  "S1=-",  "S3=-",   "S2=-"};
    EXPECT_EQ(f.shader.log, expected);
    EXPECT_EQ(f.services.published[0].count, 3u);
    EXPECT_EQ(f.services.published[0].shadowList, nullptr) << "the fog type does not read shadow lists";
    EXPECT_EQ(f.state.previousPoints, 3u);
    EXPECT_EQ(f.services.created, 2u);

    // Counts dropping to zero still run once (they changed), then nothing runs but the lists are published.
    f.lists[POOL_POINT_LIGHTS].m_gpuItemCount = 0;
    f.lists[POOL_SPOT_LIGHTS].m_gpuItemCount = 0;
    EXPECT_TRUE(RunClusterLightCullingPass(f.Work(), f.state));
    f.services.dispatches.clear();
    EXPECT_FALSE(RunClusterLightCullingPass(f.Work(), f.state));
    EXPECT_TRUE(f.services.dispatches.empty());
    EXPECT_EQ(f.services.publishCount, 3u);
    EXPECT_EQ(f.services.created, 2u) << "the node's buffers are kept";
    // The renderer's force bit or effect lights make it run again.
    f.services.flags = kCullingFlagForceLights;
    EXPECT_TRUE(RunClusterLightCullingPass(f.Work(), f.state));
    f.services.flags = 0;
    f.services.effectPoints = 4;
    EXPECT_TRUE(RunClusterLightCullingPass(f.Work(), f.state));
    EXPECT_EQ(f.shader.counts[0], 4u);
    f.settings.VisiblityFlag &= ~(1 << 2);
    f.services.dispatches.clear();
    EXPECT_TRUE(RunClusterLightCullingPass(f.Work(), f.state)) << "effect items hidden: the count changed";
    EXPECT_FALSE(RunClusterLightCullingPass(f.Work(), f.state));
}

TEST(ClusterCulling, LightCullingShadowListsAndFailures) {
    {
        S_Fixture f;
        f.lists[POOL_POINT_LIGHTS].m_gpuItemCount = 1;
        f.settings.HeightFogType = 5;
        f.services.shadowDistance = 100.0f;
        f.context.m_lightIndexElementSize = 2;
        ASSERT_TRUE(RunClusterLightCullingPass(f.Work(), f.state));
        EXPECT_EQ(f.services.published[0].shadowList, Buffer(3));
        EXPECT_EQ(f.shader.switches[16 / 4], 0u) << "16-bit light indices";
    }
    {
        S_Fixture f;
        f.lists[POOL_POINT_LIGHTS].m_gpuItemCount = 1;
        f.services.failCreate = true;
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(), f.state));
        EXPECT_EQ(f.state.previousPoints, 1u) << "the counts are still kept";
        EXPECT_TRUE(f.services.dispatches.empty());
    }
    {
        S_Fixture f;
        f.lists[POOL_POINT_LIGHTS].m_gpuItemCount = 1;
        f.lists[POOL_POINT_LIGHTS].m_gpuBuffers[0] = nullptr;
        f.lists[POOL_SPOT_LIGHTS].m_gpuBuffers[0] = nullptr;
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(), f.state)) << "no light data";
        f.lists[POOL_SPOT_LIGHTS].m_gpuBuffers[0] = Buffer(0);
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(0, 0), f.state)) << "zero width";
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(1), f.state)) << "empty view slot";
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(40), f.state)) << "view index out of range";
        f.frame->m_camera.CameraFlags |= 1u;
        EXPECT_FALSE(RunClusterLightCullingPass(f.Work(), f.state)) << "camera skip bit";
        EXPECT_EQ(f.services.publishCount, 0u);
        EXPECT_TRUE(f.shader.log.empty());
    }
}

TEST(ClusterCulling, DecalCullingBindingsSwitchesAndAddedFlag) {
    S_Fixture f;
    f.SetCount(POOL_DECALS, 3);
    f.services.effectDecals = 2;
    f.services.frameMode = 1;
    bool added = false;
    ASSERT_TRUE(RunClusterDecalCullingPass(f.Work(), nullptr, 0, &added));
    EXPECT_TRUE(added);
    EXPECT_EQ(f.services.mapped, 0) << "every mapping is undone";
    EXPECT_EQ(f.shader.counts[0], 7u) << "three registered, two effect decals and their second copy";
    EXPECT_EQ(f.shader.size[0], 960) << "the decal target ignores the viewport fractions";
    EXPECT_EQ(f.shader.size[1], 540);
    EXPECT_EQ(f.shader.table, (std::vector<float>{10.0f, 500.0f, 50000.0f}));
    EXPECT_EQ(f.shader.range, 10.0f) << "no weather range: the camera near distance";
    EXPECT_EQ(f.shader.switches[20 / 4], 1u);
    EXPECT_EQ(f.shader.switches[32 / 4], 1u);
    EXPECT_EQ(f.shader.switches[36 / 4], 0u);
    EXPECT_EQ(f.shader.switches[12 / 4], 1u);
    EXPECT_EQ(f.shader.switches[40 / 4], 0u) << "S0 released at the end";
    const std::vector<std::string> expected = {"camera", "S3=b1",    "S4=b2",      "S0=b0", "S2=b3",
                                               "S6=b5",  "activate", "deactivate", "S3=-",  "S4=-",
                                               "S0=-",   "S2=-",     "S6=-"};
    EXPECT_EQ(f.shader.log, expected);
    EXPECT_EQ(f.services.dispatches, (std::vector<std::string>{"1x1x1", "15x9x2"}));
    EXPECT_EQ(f.services.flags, kCullingFlagDecalSet0);

    // The second set, with weather decals and a failed mapping.
    f.SetCount(POOL_REFRACTION_DECALS, 0);
    f.services.mapFails = true;
    CWeather weather;
    weather.range = 750.0f;
    f.shader.passes = 3;
    f.services.dispatches.clear();
    ASSERT_TRUE(RunClusterDecalCullingPass(f.Work(), &weather, 1, &added));
    EXPECT_TRUE(added);
    EXPECT_EQ(f.shader.counts[0], 0u);
    EXPECT_EQ(f.shader.range, 750.0f);
    EXPECT_EQ(f.shader.switches[36 / 4], 2u);
    EXPECT_EQ(f.services.dispatches, (std::vector<std::string>{"1x1x1", "15x9x2", "1x5x2"}));
    EXPECT_NE(f.services.flags & kCullingFlagDecalSet1, 0u);
}

TEST(ClusterCulling, DecalCullingRefusals) {
    S_Fixture f;
    bool added = true;
    EXPECT_FALSE(RunClusterDecalCullingPass(f.Work(), nullptr, 2, &added)) << "no third decal set";
    EXPECT_FALSE(added);
    EXPECT_FALSE(RunClusterDecalCullingPass(f.Work(), nullptr, 0, &added)) << "nothing to cull";
    CWeather weather;
    EXPECT_FALSE(RunClusterDecalCullingPass(f.Work(), &weather, 0, &added)) << "weather added nothing";
    f.SetCount(POOL_DECALS, 1);
    f.lists[POOL_DECALS].m_gpuBuffers[5] = nullptr;
    EXPECT_FALSE(RunClusterDecalCullingPass(f.Work(), nullptr, 0, &added)) << "buffer F missing";
    f.lists[POOL_DECALS].m_gpuBuffers[5] = Buffer(5);
    f.context.m_settings = nullptr;
    EXPECT_FALSE(RunClusterDecalCullingPass(f.Work(), nullptr, 0, &added)) << "no frame settings";
    EXPECT_TRUE(f.shader.log.empty());
}

TEST(ClusterCulling, BoxStepsBindTheirListsOverTheirGrids) {
    S_Fixture f;
    f.SetCount(POOL_LOCAL_AMBIENT_SPECULAR, 4);
    f.SetCount(POOL_DOUBLE_GRID, 2);
    f.SetCount(POOL_POLYGON_LIGHTS, 1);
    f.SetCount(POOL_LINEAR_LIGHTS, 5);

    ASSERT_TRUE(RunClusterLasmapCullingStep1(f.Work()));
    EXPECT_EQ(f.shader.table.size(), 17u) << "a depth count of 24 is clamped to 16";
    EXPECT_EQ(f.shader.counts[0], 4u);
    EXPECT_EQ(f.services.feature, (std::vector<std::string>{"b2", "b4"}));
    EXPECT_EQ(f.shader.switches[40 / 4], 1u) << "step 1 leaves its bindings in place";
    EXPECT_EQ(f.shader.switches[16 / 4], 1u);
    EXPECT_EQ(f.shader.size[0], 480);

    f.shader.log.clear();
    f.services.dispatches.clear();
    ASSERT_TRUE(RunClusterLasmapCullingStep2(f.Work()));
    EXPECT_EQ(f.shader.table.size(), 9u);
    const std::vector<std::string> step2 = {"camera",     "S0=b0",      "S3=b3", "S4=b1", "S1=b4",
                                            "activate",   "deactivate", "S4=b2", "S1=b6", "activate",
                                            "deactivate", "S1=-",       "S0=-",  "S3=-"};
    EXPECT_EQ(f.shader.log, step2);
    EXPECT_EQ(f.services.dispatches.size(), 4u) << "two runs of two passes";

    f.shader.log.clear();
    ASSERT_TRUE(RunClusterLasmapCullingStep4(f.Work()));
    EXPECT_EQ(f.shader.counts[0], 5u);
    EXPECT_EQ(f.shader.table.size(), 5u);
    const std::vector<std::string> step4 = {"camera",   "S4=b18",     "S0=b0", "S1=-",
                                            "activate", "deactivate", "S4=-",  "S0=-"};
    EXPECT_EQ(f.shader.log, step4);
    EXPECT_EQ(f.shader.switches[40 / 4], 0u);
    EXPECT_TRUE(RunClusterLasmapCullingStep3(f.Work()));
    EXPECT_EQ(f.shader.counts[0], 1u);

    // Refusals: the feature state, a missing ripple buffer G.
    f.services.lasmapState = false;
    EXPECT_FALSE(RunClusterLasmapCullingStep1(f.Work()));
    f.lists[POOL_DOUBLE_GRID].m_gpuBuffers[6] = nullptr;
    EXPECT_FALSE(RunClusterLasmapCullingStep2(f.Work()));
}

class CLogSlice final : public IClusterSliceRenderer {
public:
    std::vector<std::string> log;
    std::string missing;
    std::int32_t sliceValue = -100;
    float zParameters[4] = {};

    bool HasConstant(const char* name) const override { return missing != name; }
    void SetConstant(const char* name, const void* data, std::uint32_t) override {
        const std::string n = name;
        if (n == "nClusterIndexZ") {
            sliceValue = *static_cast<const std::int32_t*>(data);
        } else if (n == "vClstZPrm") {
            std::memcpy(zParameters, data, sizeof(zParameters));
        }
        log.push_back(n);
    }
    void BindClusterInfo(qhgl::CGPUBuffer* b) override { log.push_back("info " + Name(b)); }
    void BindTexture(void* t) override { log.push_back(t ? "texture" : "texture -"); }
    void BeginSliceStates() override { log.push_back("begin"); }
    void RestoreSliceStates() override { log.push_back("restore"); }
    void DrawRectangle(float, float, float w, float h) override {
        log.push_back("draw " + std::to_string(static_cast<int>(w)) + "x" +
                      std::to_string(static_cast<int>(h)));
    }
    void PushMaskTarget(void*) override { log.push_back("push"); }
    void PopMaskTarget() override { log.push_back("pop"); }
};

TEST(ClusterCulling, SliceViewsClampTheSliceAndMatchTheSliceTable) {
    S_CLUSTER_GRID grid{64, 64, 30, 17, 16};
    CLogSlice renderer;
    S_CLUSTER_SLICE_VIEW view{&renderer, 1920, 1080, 40, 32};
    ASSERT_TRUE(DrawClusterDecalDebugSlice(view, grid, Buffer(1)));
    EXPECT_EQ(renderer.sliceValue, 15);
    view.slice = -3;
    ASSERT_TRUE(DrawClusterLasmapDebugSlice(view, grid, Buffer(1)));
    EXPECT_EQ(renderer.sliceValue, 0);

    renderer.log.clear();
    CWEXOCamera camera;
    camera.NearDistance = 10.0f;
    camera.FarDistance = 100000.0f;
    camera.CameraFlags = 1u << 1;
    SetClusterDepthRange(500.0f, 50000.0f);
    int target = 0;
    ASSERT_TRUE(DrawClusterLightDebugSlice(view, grid, 2, Buffer(2), camera, &target, &target));
    EXPECT_EQ(renderer.sliceValue, -3) << "the light view clamps only the upper end";
    const std::vector<std::string> expected = {
        "begin",        "info b2",        "texture",      "vSizes",          "nClusterXNum",
        "nClusterYNum", "nClusterIndexZ", "nMaxLightNum", "nLightIndexSize", "vClstZPrm",
        "push",         "draw 1920x1080", "pop",          "info -",          "texture -",
        "restore"};
    EXPECT_EQ(renderer.log, expected);

    // The depth parameters place a depth in the slice the slice table gives it.
    float table[kMaxClusterSlices + 1] = {};
    BuildClusterSliceTable(10.0f, 500.0f, 50000.0f, 16, table);
    const float* p = renderer.zParameters;
    for (std::uint32_t k = 1; k < 16; ++k) {
        const float middle = std::sqrt(table[k] * table[k + 1]);
        EXPECT_EQ(static_cast<int>(std::floor(p[3] - p[2] * std::log2(middle))), static_cast<int>(k)) << k;
    }

    // A constant the program lacks draws nothing.
    renderer.log.clear();
    renderer.missing = "nMaxDecalNum";
    EXPECT_FALSE(DrawClusterDecalDebugSlice(view, grid, Buffer(1)));
    EXPECT_FALSE(DrawClusterLasmapDebugSlice(view, grid, nullptr));
    EXPECT_TRUE(renderer.log.empty());
}

} // namespace
} // namespace wexo::impl_qhgl
