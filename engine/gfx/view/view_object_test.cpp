// Tests of the "View" kind: slots filled from the name lists, the staged build, the derived frame
// parameters, the exchange interface, the array object and the release of everything held.
#include "engine/gfx/view/view_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

constexpr std::uint32_t kParamBase = 0x1000;
constexpr std::uint32_t kCameraBase = 0x2000;

// n named ViewParams and cameras: kParamBase + i and kCameraBase + i.
void MakeSlotObjects(test::S_ViewEngine& k, std::uint32_t params, std::uint32_t cameras) {
    for (std::uint32_t i = 0; i < params; ++i) {
        ASSERT_NE(k.MakeNamed(kViewParamTypeHash, kParamBase + i), nullptr);
    }
    for (std::uint32_t i = 0; i < cameras; ++i) {
        ASSERT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, kCameraBase + i), nullptr);
    }
}

std::vector<std::uint32_t> Names(std::uint32_t base, std::uint32_t count) {
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        names.push_back(base + i);
    }
    return names;
}

TEST(ViewObject, KindAndParameters) {
    test::S_ViewEngine k;
    const ITypeInfo* info = k.engine.FindTypeInfo(kViewTypeHash);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetKindName(), "View");
    EXPECT_EQ(info->GetParentTypeHash(0), k3DCategoryHash);
    EXPECT_EQ(info->GetParentTypeHash(1), kRenderViewCategoryHash);
    EXPECT_EQ(info->GetParentTypeHash(2), 0u);
    S_PROPERTY_DESCRIPTOR all[60];
    EXPECT_EQ(info->EnumerateProperties(all, 60, 0), 52u);
    EXPECT_EQ(all[21].typeCode, 0x5000003u);
    EXPECT_EQ(all[51].nameHash, qhgl::ComputeNameHash("OcclusionCullingManagerNameHash6"));
    S_PROPERTY_DESCRIPTOR live[4];
    ASSERT_EQ(static_cast<const IObjectTypeInfo*>(info)->EnumerateParameterBlockLayout(live, 4, 0), 2u);
    EXPECT_EQ(live[1].typeCode, 0x88000001u);
}

TEST(ViewObject, PairsTakeTheLowestFreeSlot) {
    test::S_ViewEngine k;
    MakeSlotObjects(k, 3, 5);
    // Pair 1 names a camera that does not exist: the next found pair takes slot 1.
    std::vector<std::uint32_t> cameras = {kCameraBase + 0, 0xDEAD, kCameraBase + 2, kCameraBase + 3,
                                          kCameraBase + 4};
    CObject* view = k.MakeView(Names(kParamBase, 3), cameras);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsBuildComplete());
    CViewObject& v = test::View(view);
    EXPECT_EQ(v.GetEnabledViewMask(), 0x3u);
    CObjectReference* third = k.engine.FindObjectByNameHash(nullptr, kCameraBase + 2);
    EXPECT_EQ(v.m_slots[1].camera, CObjectReference::Get(third));
    CObjectReference::Release(third, nullptr, &k.engine);
    EXPECT_EQ(v.GetLockWord() & FrameLockBit, 0u);
    view->Release(nullptr, &k.engine);
}

TEST(ViewObject, FortyPairsFillAllSlotsAndReleaseGivesEverythingBack) {
    test::S_ViewEngine k;
    MakeSlotObjects(k, 40, 40);
    CObjectReference* camera0 = k.engine.FindObjectByNameHash(nullptr, kCameraBase);
    const std::uint32_t before = CObjectReference::Get(camera0)->GetStrongCount();
    CObject* view = k.MakeView(Names(kParamBase, 40), Names(kCameraBase, 40));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(test::View(view).GetEnabledViewMask(), 0xFFFFFFFFu);
    EXPECT_EQ(CObjectReference::Get(camera0)->GetStrongCount(), before + 1);
    EXPECT_EQ(test::View(view).AddViewSlot(CObjectReference::Get(camera0), CObjectReference::Get(camera0),
                                           false, false, false),
              -1)
        << "every slot is taken";
    view->Release(nullptr, &k.engine);
    EXPECT_EQ(CObjectReference::Get(camera0)->GetStrongCount(), before);
    CObjectReference::Release(camera0, nullptr, &k.engine);
}

TEST(ViewObject, AddViewSlotAndReleaseViewSlot) {
    test::S_ViewEngine k;
    MakeSlotObjects(k, 1, 1);
    CObject* view = k.MakeView({}, {});
    ASSERT_NE(view, nullptr);
    CViewObject& v = test::View(view);
    EXPECT_EQ(v.GetEnabledViewMask(), 0u);
    CObjectReference* param = k.engine.FindObjectByNameHash(nullptr, kParamBase);
    CObjectReference* camera = k.engine.FindObjectByNameHash(nullptr, kCameraBase);
    EXPECT_EQ(v.AddViewSlot(nullptr, CObjectReference::Get(camera), false, false, false), -1);
    v.m_flags |= kViewFlagPreviousCameraValid;
    EXPECT_EQ(v.AddViewSlot(CObjectReference::Get(param), CObjectReference::Get(camera), false, true, false),
              0);
    EXPECT_EQ(v.m_flags & kViewFlagPreviousCameraValid, 0u)
        << "slot 0 refilled: the previous camera is stale";
    EXPECT_EQ(v.m_requestMasks[1], 1u);
    EXPECT_EQ(v.AddViewSlot(CObjectReference::Get(param), CObjectReference::Get(camera), true, false, false),
              1);
    v.ReleaseViewSlot(nullptr, &k.engine, 0);
    v.ReleaseViewSlot(nullptr, &k.engine, 40);
    EXPECT_EQ(v.GetEnabledViewMask(), 2u);
    EXPECT_EQ(v.m_requestMasks[1], 0u);
    EXPECT_EQ(v.m_slots[0].camera, nullptr);
    // The next pair fills the freed slot.
    EXPECT_EQ(v.AddViewSlot(CObjectReference::Get(param), CObjectReference::Get(camera), false, false, false),
              0);
    CObjectReference::Release(param, nullptr, &k.engine);
    CObjectReference::Release(camera, nullptr, &k.engine);
    view->Release(nullptr, &k.engine);
}

TEST(ViewObject, BuildAbandonsWhenASlotObjectHasNoContents) {
    test::S_ViewEngine k;
    MakeSlotObjects(k, 1, 1);
    CObject* view = k.MakeView(Names(kParamBase, 1), Names(kCameraBase, 1));
    ASSERT_NE(view, nullptr);
    view->Release(nullptr, &k.engine);

    // Created, not yet built: the camera then loses its contents before the View's build step runs.
    std::vector<std::uint32_t> params = Names(kParamBase, 1);
    std::vector<std::uint32_t> cameras = Names(kCameraBase, 1);
    const S_PARAMETER_RECORD records[2] = {Record("ViewParamObjectNameHash", 0x5000001u, params.data()),
                                           Record("CameraObjectNameHash", 0x5000001u, cameras.data())};
    CParameterList list{2, records};
    CObject* pending = k.engine.CreateObject(nullptr, k.Kind(kViewTypeHash), &list);
    ASSERT_NE(pending, nullptr);
    ASSERT_FALSE(pending->IsBuildComplete());
    CObject* camera = test::View(pending).m_slots[0].camera;
    void* contents = camera->m_instance;
    camera->m_instance = nullptr;
    pending->Build(nullptr, &k.engine);
    camera->m_instance = contents;
    EXPECT_TRUE(pending->IsBuildComplete());
    EXPECT_EQ(pending->m_instance, nullptr) << "abandoned: contents released";
    pending->Release(nullptr, &k.engine);
}

TEST(ViewObject, RegisteredSettingsOverrideParameters) {
    test::S_ViewEngine k;
    const std::uint32_t groupNine = 9;
    const std::uint32_t groupThree = 3;
    const std::uint32_t depth = 77;
    const std::int32_t sdf = 0;
    CObject* settings =
        k.Make(kCommonViewSettingTypeHash, {Record("EffectLightGroupID", 0x5000001u, &groupNine),
                                            Record("EffectDisplaylistDepthResolution", 0x5000001u, &depth),
                                            Record("MaxSDFNum", 0x4000001u, &sdf)});
    const std::uint32_t viewGroup = 2;
    CObject* view = k.MakeView({}, {}, {Record("EffectLightGroupID", 0x5000001u, &viewGroup)});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(test::View(view).m_stored.EffectLightGroupID, 2u) << "9 is outside 1..8";
    EXPECT_EQ(test::View(view).m_stored.EffectDisplaylistDepthResolution, 77u);
    view->Release(nullptr, &k.engine);
    settings->Release(nullptr, &k.engine);
    settings = k.Make(kCommonViewSettingTypeHash, {Record("EffectLightGroupID", 0x5000001u, &groupThree)});
    view = k.MakeView({}, {});
    EXPECT_EQ(test::View(view).m_stored.EffectLightGroupID, 3u);
    EXPECT_EQ(test::View(view).m_stored.EffectDisplaylistDepthResolution, 4096u);
    view->Release(nullptr, &k.engine);
    settings->Release(nullptr, &k.engine);
}

S_VIEW_RENDERER_SETTINGS g_renderer;
void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    *out = g_renderer;
}

TEST(ViewObject, FrameParametersFromCullingTypeAndRenderer) {
    test::S_ViewEngine k;
    g_renderer = S_VIEW_RENDERER_SETTINGS{};
    g_renderer.renderWidth = 1920;
    g_renderer.renderHeight = 1080;
    g_renderer.tempVertexBufferSize = 0;
    g_renderer.tempBufferSize = 20001;
    SetViewRendererSettingsFunction(&FillRenderer);
    const std::uint32_t tiled = 2;
    const std::uint32_t clustered = 1;
    const std::uint32_t zeroTiles[2] = {0, 0};
    const std::uint32_t oneTiles[2] = {1, 1};
    const std::uint32_t clusters[3] = {5, 5, 0};
    const std::uint32_t lights = 70000;
    const std::uint32_t indices = 100;
    const std::uint32_t noHair = 0;
    CObject* none = k.MakeView(
        {}, {},
        {Record("MaxHairNum", 0x5000001u, &noHair), Record("LocalLightCullingType", 0x5000001u, &tiled),
         Record("TileNum", 0x5000002u, zeroTiles), Record("TileMaxLightNum", 0x5000001u, &lights),
         Record("TileLightIndexNum", 0x5000001u, &indices)});
    ASSERT_NE(none, nullptr);
    CViewObject& n = test::View(none);
    EXPECT_EQ(n.m_contexts[0].m_lightGrid.cellsAcross, 0u) << "no tiles: no light grid";
    EXPECT_EQ(n.m_contexts[0].m_pools[POOL_POINT_LIGHTS].m_capacity, 0u);
    EXPECT_EQ(n.m_tempBufferSets[0].buffers[2].data, nullptr) << "renderer override 0: no vertex buffer";
    EXPECT_EQ(n.m_tempBufferSets[0].buffers[3].capacity, 1048576u) << "-1 keeps the View's size";
    EXPECT_EQ(n.m_contexts[1].m_objectList.base - n.m_contexts[0].m_objectList.base, 20016)
        << "rounded up to 16";
    EXPECT_EQ(n.m_contexts[0].m_objectList.capacity, 8192);
    EXPECT_EQ(n.m_contexts[0].m_arena.capacity, 20016 - 8192 - 4096 - 2048);

    CObject* tiledView = k.MakeView(
        {}, {},
        {Record("LocalLightCullingType", 0x5000001u, &tiled), Record("TileNum", 0x5000002u, oneTiles),
         Record("TileMaxLightNum", 0x5000001u, &lights), Record("TileLightIndexNum", 0x5000001u, &indices)});
    const CRenderGraphContext& t = test::View(tiledView).m_contexts[3];
    EXPECT_EQ(t.m_hairWindow.capacity, 0) << "a window larger than what is left stays empty";
    EXPECT_EQ(t.m_hairWindow.base, nullptr);
    EXPECT_EQ(t.m_arena.capacity, 20016 - 8192 - 4096 - 2048) << "the windows after it are still carved";
    EXPECT_EQ(t.m_lightGrid.cellWidth, 16u);
    EXPECT_EQ(t.m_lightGrid.slices, 1u);
    EXPECT_EQ(t.m_lightGrid.cellsAcross, 120u);
    EXPECT_EQ(t.m_lightGrid.cellsDown, 68u) << "1080 / 16 = 67.5 rounds up";
    EXPECT_EQ(t.m_lightIndexElementSize, 4u) << "more than 65535 lights";
    EXPECT_EQ(t.m_pools[POOL_POINT_LIGHTS].m_capacity, 70000u);

    CObject* clusteredView = k.MakeView({}, {},
                                        {Record("LocalLightCullingType", 0x5000001u, &clustered),
                                         Record("ClusterNum", 0x5000003u, clusters),
                                         Record("ClusterMaxLightNum", 0x5000001u, &indices),
                                         Record("ClusterLightIndexNum", 0x5000001u, &indices)});
    const CRenderGraphContext& c = test::View(clusteredView).m_contexts[0];
    EXPECT_EQ(c.m_lightGrid.cellsAcross, 30u);
    EXPECT_EQ(c.m_lightGrid.cellsDown, 17u);
    EXPECT_EQ(c.m_lightGrid.slices, 16u);
    EXPECT_EQ(c.m_lightIndexElementSize, 2u);
    EXPECT_EQ(c.m_lightIndexBufferBytes, 2u * (100u + 30u * 17u * 16u * 4u));
    SetViewRendererSettingsFunction(nullptr);
    none->Release(nullptr, &k.engine);
    tiledView->Release(nullptr, &k.engine);
    clusteredView->Release(nullptr, &k.engine);
}

TEST(ViewObject, ExchangeInterfaceAndArray) {
    test::S_ViewEngine k;
    CObject* view = k.MakeView({}, {});
    CViewObject& v = test::View(view);
    IViewExchange& exchange = v;
    EXPECT_EQ(exchange.GetExchangeRecord(), nullptr);
    EXPECT_EQ(v.m_exchangeRecord.Flags, 0x01FFFFFFu);
    EXPECT_FLOAT_EQ(v.m_exchangeRecord.Value, 1.0f / 60.0f);
    S_VIEW_OVERRIDE_RECORD record = MakeInitialOverrideRecord();
    record.AdditionalViewMask = 4;
    exchange.SetExchangeRecord(record);
    ASSERT_NE(exchange.GetExchangeRecord(), nullptr);
    EXPECT_NE(exchange.TakeExchangeRecord(), nullptr);
    EXPECT_EQ(exchange.TakeExchangeRecord(), nullptr);
    exchange.SetExchangeValue(9);
    EXPECT_EQ(*exchange.GetExchangeValue(), 9u);
    EXPECT_EQ(*exchange.TakeExchangeValue(), 9u);
    EXPECT_EQ(exchange.GetExchangeValue(), nullptr);

    CObject* member = k.Make(kViewParamTypeHash, {});
    EXPECT_TRUE(v.AddToViewArray(nullptr, &k.engine, member));
    EXPECT_TRUE(v.AddToViewArray(nullptr, &k.engine, member)) << "already present counts as added";
    ASSERT_NE(v.m_array, nullptr);
    v.RemoveFromArray(nullptr, &k.engine, member);
    EXPECT_EQ(v.GetLockWord() & kArrayLockBit, 0u);
    member->Release(nullptr, &k.engine);
    view->Release(nullptr, &k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
