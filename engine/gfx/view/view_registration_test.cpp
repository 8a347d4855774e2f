// Tests of the registration protocol and the environment and area-light registrations on an open frame.
#include "engine/gfx/view/view_registration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

S_VIEW_RENDERER_SETTINGS g_renderer;
void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    *out = g_renderer;
}

// A View with two main views (slots 0 and 6 filled, 1-5 too) and an open frame whose views see the box
// x, y in [-10, 10], z in [0, 100].
struct S_OpenFrame {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    CRenderGraphContext* frame = nullptr;
    explicit S_OpenFrame(std::uint32_t arenaBytes = 256 * 1024) {
        g_renderer = S_VIEW_RENDERER_SETTINGS{};
        g_renderer.rendererPool[0] = 2;
        g_renderer.rendererPool[1] = 2;
        g_renderer.rendererPool[2] = 2;
        g_renderer.tempBufferSize = static_cast<std::int32_t>(arenaBytes);
        SetViewRendererSettingsFunction(&FillRenderer);
        std::vector<std::uint32_t> params;
        std::vector<std::uint32_t> cameras;
        for (std::uint32_t i = 0; i < 7; ++i) {
            EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x100 + i), nullptr);
            EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x200 + i), nullptr);
            params.push_back(0x100 + i);
            cameras.push_back(0x200 + i);
        }
        static const std::uint32_t kFour = 4;
        static const std::uint32_t kClustered = 1;
        static const std::uint32_t kCells[3] = {1, 1, 1};
        view = k.MakeView(params, cameras,
                          {Record("MaxProjectionMapNum", 0x5000001u, &kFour),
                           Record("MaxGrassVertexDisplacementSphereNum", 0x5000001u, &kFour),
                           Record("LocalLightCullingType", 0x5000001u, &kClustered),
                           Record("ClusterDecalNum", 0x5000003u, kCells),
                           Record("ClusterMaxDecalNum", 0x5000001u, &kFour),
                           Record("ClusterDecalIndexNum", 0x5000001u, &kFour)});
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(V().RunBeginRegisterLightTask(nullptr, &k.engine, 0x7F, nullptr, 0), 0x7Fu);
        frame = V().GetCurrentContext();
        qhgl::S_MATRIX box{};
        box.r[0][0] = 0.1f;
        box.r[1][1] = 0.1f;
        box.r[2][2] = 0.01f;
        box.r[3][3] = 1.0f;
        for (CViewFrame* v : frame->m_views) {
            if (v != nullptr) {
                ExtractFrustumPlanes(box, v->m_frustum);
                v->m_camera.Params.LocalWindBufferRange = 50.0f;
                v->m_camera.Params.GrassVertexDisplacementBufferRange = 50.0f;
            }
        }
    }
    ~S_OpenFrame() {
        SetViewRendererSettingsFunction(nullptr);
        V().FinishFrameContext(nullptr, &k.engine, 0)->EndFrame(nullptr, &k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject* Vp() { return &test::View(view); }
    CViewObject& V() { return test::View(view); }
    CViewItemList* List(std::uint32_t n, std::uint32_t pool) { return frame->m_views[n]->GetList(pool); }
};

std::vector<std::uint8_t> PointWind(float x, float y, float z, float radius) {
    std::vector<std::uint8_t> record(48, 0xAB);
    const float centre[3] = {x, y, z};
    std::memcpy(record.data(), centre, 12);
    std::memcpy(record.data() + 16, &radius, 4);
    return record;
}

TEST(ViewRegistration, MaskAndBufferRange) {
    S_OpenFrame f;
    const std::vector<std::uint8_t> wind = PointWind(0, 0, 50, 1);
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0, wind.data()), 0u);
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0xFF00, wind.data()), 0u)
        << "no view has a frame";
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x41, wind.data()), 0x41u);
    ASSERT_NE(f.List(0, POOL_POINT_WINDS), nullptr);
    EXPECT_EQ(f.List(0, POOL_POINT_WINDS)->GetItemCount(), 1u);
    EXPECT_EQ(f.List(0, POOL_POINT_WINDS)->m_cursors[0].base[47], 0xAB) << "the record is copied whole";
    // Views 1-5 have no wind list: the view still counts.
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x2, wind.data()), 0x2u);

    // The buffer range is 50 around (0, 0): a circle touching its edge passes, one beyond it does not.
    const std::vector<std::uint8_t> touching = PointWind(9.0f, 0, 51.0f, 1.0f);
    EXPECT_TRUE(IsOutsideBufferRange(52.5f, 0, 1, 0, 0, 50) && !IsOutsideBufferRange(51, 0, 1, 0, 0, 50));
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x1, touching.data()), 0x1u);
    const std::vector<std::uint8_t> beyond = PointWind(9.0f, 0, 52.5f, 1.0f);
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x1, beyond.data()), 0u);
    // Outside the frustum.
    const std::vector<std::uint8_t> hidden = PointWind(30.0f, 0, 20.0f, 1.0f);
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x1, hidden.data()), 0u);
    // The list holds two.
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x1, wind.data()), 0x1u);
    EXPECT_EQ(f.List(0, POOL_POINT_WINDS)->GetItemCount(), 2u);
}

TEST(ViewRegistration, FullArenaSkipsTheSphereTest) {
    S_OpenFrame f;
    f.frame->m_arena.used.store(f.frame->m_arena.capacity);
    const std::vector<std::uint8_t> hidden = PointWind(30.0f, 0, 20.0f, 1.0f);
    EXPECT_EQ(RegisterPointWindToViews(f.Vp(), &f.k.engine, 0x1, hidden.data()), 0x1u);
}

TEST(ViewRegistration, BoxKindsItems) {
    S_OpenFrame f;
    S_OCEAN_RIPPLE_SOURCE ripple{};
    ripple.placement.position = qhgl::S_VECTOR4{1, 2, 50, 1};
    ripple.placement.rotation = qhgl::S_VECTOR4{0, 0, 0, 1};
    ripple.placement.scale = qhgl::S_VECTOR4{1, 1, 1, 0};
    ripple.index = 7;
    ripple.axisFlags = 1u | (1u << 3) | (1u << 4);
    ripple.intensity = 1.0f;
    ripple.a[0] = 0.2f;
    ripple.b[0] = 0.5f;
    ripple.b[1] = 3.0f;
    EXPECT_EQ(RegisterOceanRippleToViews(f.Vp(), &f.k.engine, 0x1, ripple), 0x1u);
    CViewItemList* list = f.List(0, POOL_DOUBLE_GRID);
    ASSERT_NE(list, nullptr);
    float box[12];
    std::memcpy(box, list->m_cursors[0].base, 48);
    EXPECT_FLOAT_EQ(box[4], 1.8f) << "flag 0 with A.x 0.2";
    EXPECT_FLOAT_EQ(box[5], 1.0f) << "B.y 3 clamps to 1: factor 1";
    EXPECT_EQ(list->m_cursors[1].base[0], 7);
    float ab[6];
    std::memcpy(ab, list->m_cursors[2].base, 24);
    EXPECT_FLOAT_EQ(ab[0], 0.6f);
    EXPECT_FLOAT_EQ(ab[3], 0.75f) << "B.x is remapped though its axis took A's factor";
    EXPECT_FLOAT_EQ(ab[4], 1.0f);

    S_PLACEMENT map{qhgl::S_VECTOR4{1, 2, 3, 1}, qhgl::S_VECTOR4{0, 0, 0, 1}, qhgl::S_VECTOR4{4, 5, 6, 0}};
    EXPECT_EQ(RegisterProjectionMapToViews(f.Vp(), &f.k.engine, 0x41, map, 0.5f, 13), 0x41u);
    float projection[12];
    std::memcpy(projection, f.List(6, POOL_PROJECTION_MAPS)->m_cursors[0].base, 48);
    std::uint32_t mode = 0;
    std::memcpy(&mode, &projection[11], 4);
    EXPECT_EQ(projection[3], 4.0f);
    EXPECT_EQ(projection[10], 0.5f);
    EXPECT_EQ(mode, 5u);

    EXPECT_EQ(RegisterTreeWindToViews(f.Vp(), &f.k.engine, 0x1, qhgl::S_VECTOR4{1, 2, 3, 9}, 4, 0.25f), 0x1u);
    float position[4];
    std::memcpy(position, f.List(0, POOL_TREE_WINDS)->m_cursors[0].base, 16);
    EXPECT_EQ(position[3], 1.0f);
    EXPECT_EQ(f.List(0, POOL_TREE_WINDS)->m_cursors[1].base[0], 4);
}

bool GroundAtMinusThree(CEngine*, const float*, float* hitY) {
    *hitY = -3.0f;
    return true;
}

TEST(ViewRegistration, GrassColliderHeightAboveGround) {
    S_OpenFrame f;
    const float minimum[3] = {-1, 0, -1};
    const float maximum[3] = {1, 2, 3};
    const qhgl::S_VECTOR4 p{0, 1, 40, 1};
    EXPECT_EQ(RegisterGrassDisplacementColliderToViews(f.Vp(), &f.k.engine, 0x1, p, minimum, maximum), 0x1u);
    SetGroundProbeFunction(&GroundAtMinusThree);
    EXPECT_EQ(RegisterGrassDisplacementColliderToViews(f.Vp(), &f.k.engine, 0x1, p, minimum, maximum), 0x1u);
    SetGroundProbeFunction(nullptr);
    float items[10];
    std::memcpy(items, f.List(0, POOL_GRASS_COLLIDERS)->m_cursors[0].base, 40);
    EXPECT_FLOAT_EQ(items[3], 1.5f) << "(2 + 4) / 4";
    EXPECT_EQ(items[4], 0.0f) << "no ground below";
    EXPECT_EQ(items[9], 4.0f);
}

TEST(ViewRegistration, AreaLightsNeedTheirList) {
    S_OpenFrame f;
    std::uint8_t record[112] = {};
    qhgl::S_ORIENTED_BOX box{};
    box.centre = qhgl::S_VECTOR4{0, 0, 50, 1};
    box.axis[0] = qhgl::S_VECTOR4{1, 0, 0, 0};
    box.axis[1] = qhgl::S_VECTOR4{0, 1, 0, 0};
    box.axis[2] = qhgl::S_VECTOR4{0, 0, 1, 0};
    box.halfExtents = qhgl::S_VECTOR4{1, 2, 3, 0};
    std::memcpy(record, &box, sizeof(box));
    record[104] = 9;
    // No polygon-light pool was given a capacity: the light is not registered anywhere.
    EXPECT_EQ(RegisterPolygonalLightToViews(f.Vp(), 0x41, record), 0u);
    CViewItemListPool& pool = f.frame->m_pools[POOL_POLYGON_LIGHTS];
    pool.SetCapacity(&f.k.engine, 1);
    CViewItemList* list = pool.Acquire(&f.k.engine);
    f.frame->m_views[0]->m_lists[POOL_POLYGON_LIGHTS] = list;
    EXPECT_EQ(RegisterPolygonalLightToViews(f.Vp(), 0x1, record), 0x1u);
    EXPECT_EQ(RegisterPolygonalLightToViews(f.Vp(), 0x1, record), 0u) << "full";
    float item[15];
    std::memcpy(item, list->m_cursors[0].base, 60);
    EXPECT_FLOAT_EQ(item[7], 47.0f) << "the face at -z";
    EXPECT_FLOAT_EQ(item[11], 1.0f) << "identity rotation";
    EXPECT_FLOAT_EQ(item[14], 6.0f);
    box.centre = qhgl::S_VECTOR4{0, 0, -10, 1};
    std::memcpy(record, &box, sizeof(box));
    EXPECT_TRUE(f.frame->m_views[0]->IsBoxHidden(box, 0));
    box.centre = qhgl::S_VECTOR4{11, 0, 50, 1};
    EXPECT_FALSE(f.frame->m_views[0]->IsBoxHidden(box, 0)) << "reaches into the frustum by its half extent";
}

} // namespace
} // namespace wexo::impl_qhgl
