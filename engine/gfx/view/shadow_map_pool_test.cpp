// Shadow-map pools and the cascade shadow map of a camera: node reuse across frames, the cascade counts and
// splits of both paths, custom rectangles, and the frame preparation and cascade begin of an object.
#include "engine/gfx/view/shadow_map_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/engine.h"
#include "engine/scene/camera/framework_camera.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

int g_made = 0;
int g_released = 0;

class CShadowMap final : public CViewShadowMapObject {
public:
    std::uint32_t defaultLayouts = 0;
    int updates = 0;
    int begins = 0;
    bool beginFails = false;
    bool secondRecord = true;
    void Release() override {
        ++g_released;
        delete this;
    }
    void LayoutDefaultCascadeRectangles(std::uint32_t count) override { defaultLayouts = count; }
    void Update() override { ++updates; }
    bool Begin(qhgl::CGraphicsDevice*, std::int32_t) override {
        ++begins;
        return !beginFails;
    }
    void* GetFrameRecord(std::int32_t, void* data, std::uint64_t) override { return data; }
    void* GetSecondFrameRecord(std::int32_t) override { return secondRecord ? this : nullptr; }
};

CViewShadowMapObject* MakeShadowMap(CEngine*, std::uint32_t) {
    ++g_made;
    auto* map = new CShadowMap;
    map->m_rectangleCount = 4;
    return map;
}

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CShadowMapPool pool;
    CWEXOCamera camera;
    S_Fixture() {
        g_made = g_released = 0;
        SetShadowMapFactory(&MakeShadowMap);
        camera.Params = CameraParameterBlock{};
        camera.FarDistance = 900.0f;
        camera.Params.ShadowEraseFarEnd = 100.0f;
        camera.Params.ShadowCascadeStart = 10.0f;
        camera.Params.ShadowCascade2Start = 30.0f;
        camera.Params.ShadowCascade3Start = 60.0f;
    }
    ~S_Fixture() {
        pool.ReleaseAll(&engine);
        SetShadowMapFactory(nullptr);
        EXPECT_EQ(g_made, g_released);
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    std::vector<float> Splits(std::int32_t type, bool pathA) {
        camera.Params.ShadowmapType = type;
        pool.Recycle();
        S_SHADOW_MAP_NODE* node = AcquireCascadeShadowMap(pool, &engine, camera, pathA);
        if (node == nullptr) {
            return {};
        }
        std::vector<float> out(node->object->m_splits.values, node->object->m_splits.values + 4);
        out.push_back(static_cast<float>(node->object->m_cascadeCount));
        return out;
    }
};

TEST(ShadowMapPool, NodesAreMadeOnceAndRecycledPerFrame) {
    S_Fixture f;
    f.pool.m_pool = SHADOW_POOL_FOG;
    S_SHADOW_MAP_NODE* a = f.pool.Acquire(&f.engine);
    S_SHADOW_MAP_NODE* b = f.pool.Acquire(&f.engine);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(g_made, 2);
    f.pool.Recycle();
    EXPECT_EQ(f.pool.Acquire(&f.engine), b) << "the newest node heads the chain";
    EXPECT_EQ(f.pool.Acquire(&f.engine), a);
    EXPECT_EQ(g_made, 2);

    // A node that cannot be allocated gives its object back.
    f.heap.FailAfter(0);
    EXPECT_EQ(f.pool.Acquire(&f.engine), nullptr);
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(g_released, 1);
    SetShadowMapFactory(nullptr);
    CShadowMapPool empty;
    EXPECT_EQ(empty.Acquire(&f.engine), nullptr) << "no shadow-map kind installed";
}

TEST(ShadowMapPool, CascadeCountsAndSplits) {
    S_Fixture f;
    EXPECT_EQ(f.Splits(7, true), (std::vector<float>{10, 30, 100, 100, 3}));
    EXPECT_EQ(f.Splits(8, true), (std::vector<float>{10, 30, 60, 100, 4}));
    EXPECT_EQ(f.Splits(0, false), (std::vector<float>{100, 100, 100, 100, 1}));
    EXPECT_TRUE(f.Splits(7, false).empty()) << "type 7 is off path C";
    EXPECT_TRUE(f.Splits(2, true).empty());
    f.camera.Params.ShadowCascadeStart = 150.0f;
    f.camera.Params.ShadowCascade2Start = 200.0f;
    EXPECT_EQ(f.Splits(6, true), (std::vector<float>{100, 100, 100, 100, 2}))
        << "starts beyond the erase distance";
    f.camera.Params.ShadowCascadeStart = -5.0f;
    EXPECT_EQ(f.Splits(9, false), (std::vector<float>{0, 100, 100, 100, 2}));

    f.pool.Recycle();
    f.camera.Params.ShadowmapType = 7;
    f.camera.Params.ShadowCascadeRectResolveType = 1;
    f.camera.Params.ShadowCascade1RectWidth = 512;
    S_SHADOW_MAP_NODE* node = AcquireCascadeShadowMap(f.pool, &f.engine, f.camera, true);
    ASSERT_NE(node, nullptr);
    const CViewShadowMapObject& object = *node->object;
    EXPECT_EQ(object.m_cascadeMask, 0x80000007u);
    EXPECT_EQ(object.m_customRectangles, 1);
    EXPECT_EQ(object.m_rectangles[1][2], 512.0f);
    EXPECT_EQ(object.m_maxSampleRadius, 900.0f) << "no maximum sample radius: the far distance";
    // With custom rectangles the default layout is left alone on the next frame.
    auto& map = static_cast<CShadowMap&>(*node->object);
    map.defaultLayouts = 0;
    f.pool.Recycle();
    f.camera.Params.ShadowCascadeRectResolveType = 0;
    f.camera.Params.ShadowMaxSampleRadius = 4.0f;
    ASSERT_EQ(AcquireCascadeShadowMap(f.pool, &f.engine, f.camera, true), node);
    EXPECT_EQ(map.defaultLayouts, 0u);
    EXPECT_EQ(map.m_customRectangles, 0);
    EXPECT_EQ(map.m_maxSampleRadius, 4.0f);
}

TEST(ShadowMapPool, FramePreparationAndCascadeBegin) {
    CShadowMap* map = new CShadowMap;
    int data = 0;
    EXPECT_TRUE(PrepareShadowMapFrame(map, &data, 16));
    EXPECT_EQ(map->m_frameRecords[0], &data);
    map->secondRecord = false;
    EXPECT_FALSE(PrepareShadowMapFrame(map, &data, 16));

    CViewShadowMapObject* current = nullptr;
    map->m_currentSlot = &current;
    EXPECT_TRUE(BeginShadowMapCascade(map, nullptr, 0));
    EXPECT_TRUE(BeginShadowMapCascade(map, nullptr, 1));
    EXPECT_EQ(map->begins, 1) << "begun once per frame";
    EXPECT_EQ(map->m_beginCount, 2u);
    EXPECT_EQ(current, map);
    map->m_beginCount = 0;
    map->beginFails = true;
    EXPECT_FALSE(BeginShadowMapCascade(map, nullptr, 0));
    EXPECT_EQ(map->m_beginCount, 0u);
    map->Release();
    g_released = g_made = 0;
}

} // namespace
} // namespace wexo::impl_qhgl
