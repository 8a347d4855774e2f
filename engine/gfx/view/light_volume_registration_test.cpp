// Light volume and shadowed-light loops on an open frame, the closing of a view's light registration, and
// the light record defaults checked against the neutral masks.
#include "engine/gfx/view/light_volume_registration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_registration.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

S_VIEW_RENDERER_SETTINGS g_renderer;
void FillRenderer(CEngine*, S_VIEW_RENDERER_SETTINGS* out) {
    *out = g_renderer;
}

// A View with views 0 to 6 and an open frame whose views see the box x, y in [-10, 10], z in [0, 100].
struct S_OpenFrame {
    test::S_ViewEngine k;
    CObject* view = nullptr;
    CRenderGraphContext* frame = nullptr;
    S_OpenFrame() {
        g_renderer = S_VIEW_RENDERER_SETTINGS{};
        g_renderer.tempBufferSize = 256 * 1024;
        SetViewRendererSettingsFunction(&FillRenderer);
        std::vector<std::uint32_t> params;
        std::vector<std::uint32_t> cameras;
        for (std::uint32_t i = 0; i < 7; ++i) {
            EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x100 + i), nullptr);
            EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x200 + i), nullptr);
            params.push_back(0x100 + i);
            cameras.push_back(0x200 + i);
        }
        view = k.MakeView(params, cameras, {});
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
            }
        }
    }
    ~S_OpenFrame() {
        SetViewRendererSettingsFunction(nullptr);
        V().FinishFrameContext(nullptr, &k.engine, 0)->EndFrame(nullptr, &k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject& V() { return test::View(view); }
};

class CVolume final : public IViewLightVolume {
public:
    int prepared = 0;
    std::vector<S_LIGHT_VOLUME_ITEM> items;
    void PrepareFrameParameters(CRenderGraphContext*, CViewFrame* first) override {
        EXPECT_NE(first, nullptr);
        ++prepared;
    }
    bool RegisterDrawItem(CViewFrame*, CRenderGraphContext*, const S_LIGHT_VOLUME_ITEM& item) override {
        items.push_back(item);
        return true;
    }
};

TEST(LightVolumeRegistration, PointVolumesTestTheirSphereAndPickTheShadowSelector) {
    S_OpenFrame f;
    f.frame->m_views[2]->m_lightGroupIndex = 1;
    f.V().m_stored.CubeShadowmapWidth = 512;
    CVolume light;
    const float values[2] = {1.0f, 2.0f};
    const std::uint32_t registered = RegisterPointLightVolumeToViews(
        &f.V(), &f.k.engine, 0x0F, &light, {{0, 0, 50}, 25.0f}, values, 1u << 6, 3.0f);
    EXPECT_EQ(registered, 0x0Fu);
    EXPECT_EQ(light.prepared, 1) << "the light prepares once per call";
    ASSERT_EQ(light.items.size(), 4u);
    EXPECT_EQ(light.items[0].itemBytes, 208u);
    EXPECT_EQ(light.items[0].itemType, 2u);
    EXPECT_EQ(light.items[0].shadowWidth, 512);
    EXPECT_EQ(light.items[0].shadowSelector, 0u) << "no light group";
    EXPECT_EQ(light.items[2].shadowSelector, 12u);
    const auto* sphere = static_cast<const S_SPHERE_RECORD*>(light.items[0].bounds);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius, 5.0f);
    EXPECT_EQ(light.items[3].bounds, sphere) << "one bounding record per call";

    CVolume hidden;
    EXPECT_EQ(RegisterPointLightVolumeToViews(&f.V(), &f.k.engine, 0x7F, &hidden, {{100, 0, 50}, 25.0f},
                                              values, 0, 0),
              0u);
    EXPECT_EQ(hidden.prepared, 0);

    // A full arena registers without bounds and without the test.
    S_FRAME_WINDOW& arena = f.frame->m_arena;
    ASSERT_NE(arena.Take(static_cast<std::uint32_t>(arena.capacity - arena.used.load())), nullptr);
    CVolume untested;
    EXPECT_EQ(RegisterPointLightVolumeToViews(&f.V(), &f.k.engine, 0x03, &untested, {{100, 0, 50}, 25.0f},
                                              values, 0, 0),
              0x03u);
    EXPECT_EQ(untested.items[1].bounds, nullptr);
}

TEST(LightVolumeRegistration, SpotVolumesAndTheirCones) {
    S_OpenFrame f;
    CVolume light;
    const float values[2] = {0, 0};
    // Behind the near plane: the whole cone lies at z < 0.
    EXPECT_EQ(RegisterSpotLightVolumeToViews(&f.V(), &f.k.engine, 0x7F, &light,
                                             {{0, 0, -50}, {0, 0, -1}, 20, 1.0f}, values, 1u << 2, 0),
              0u);
    f.frame->m_views[1]->m_lightGroupIndex = 2;
    EXPECT_EQ(RegisterSpotLightVolumeToViews(&f.V(), &f.k.engine, 0x03, &light,
                                             {{0, 0, -5}, {0, 0, 1}, 20, 1.0f}, values, 1u << 2, 0),
              0x03u);
    ASSERT_EQ(light.items.size(), 2u);
    EXPECT_EQ(light.items[0].itemBytes, 240u);
    EXPECT_EQ(light.items[0].itemType, 3u);
    EXPECT_EQ(light.items[1].shadowSelector, 1u);
    const auto* cone = static_cast<const S_CONE_RECORD*>(light.items[0].bounds);
    EXPECT_EQ(cone->centre[2], 5.0f);
    EXPECT_EQ(cone->halfRange, 10.0f);
    EXPECT_FLOAT_EQ(cone->radius, std::sin(0.5f) * 20.0f);

    // A wide cone beside the box whose disc reaches into it is kept.
    S_CONE_RECORD side;
    BuildSpotLightCone({{-14, 0, 50}, {0, 1, 0}, 10, 2.0f}, &side);
    EXPECT_FALSE(IsConeHidden(*f.frame->m_views[0], side));
    BuildSpotLightCone({{-14, 0, 50}, {0, 1, 0}, 10, 0.2f}, &side);
    EXPECT_TRUE(IsConeHidden(*f.frame->m_views[0], side));
}

class CShadowed final : public IViewShadowedLight {
public:
    std::vector<std::vector<std::int32_t>> calls;
    bool RegisterWithView(CViewFrame*, CRenderGraphContext*, std::int32_t w, std::int32_t h) override {
        calls.push_back({w, h});
        return true;
    }
};

TEST(LightVolumeRegistration, ShadowedLightsTakeTheCameraShadowMapSize) {
    S_OpenFrame f;
    f.V().m_stored.ShadowmapWidth = 640;
    f.V().m_stored.ShadowmapHeight = 480;
    f.frame->m_views[1]->m_attachedLightResult = 1u << 1;
    f.frame->m_views[3]->m_shadowMapResolutionMode = 13;
    f.frame->m_views[4]->m_shadowMapResolutionMode = 4;
    f.V().m_requestMasks[1] = 1u << 4 | 1u << 9; // view 9 has no frame
    CShadowed light;
    EXPECT_EQ(RegisterShadowedLightToViews(&f.V(), &f.k.engine, 0x0B, &light), 0x19u);
    const std::vector<std::vector<std::int32_t>> expected = {{640, 480}, {256, 512}, {1024, 2048}};
    EXPECT_EQ(light.calls, expected);
}

class CLight final : public IViewLight {
public:
    std::uint64_t firstWord = 0;
    std::uint32_t groupMask = 0;
    S_VIEW_LIGHT_STATE state{};
    int updates = 0;
    std::uint64_t GetFirstWord() const override { return firstWord; }
    std::uint32_t GetGroupMask() const override { return groupMask; }
    S_VIEW_LIGHT_STATE* GetState() override { return &state; }
    S_GROUP_LIGHT_SHADOWS* GetShadowSlots() override { return nullptr; }
    void UpdateForCamera(const float*) override { ++updates; }
};

struct S_LightTable {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    void* table[8] = {};
    S_LIGHT_TABLE_ENTRY entries[8] = {};
    CLight lights[8];
    CViewFrame frame{camera, 0.0f, table, 8, lists, nullptr};
    std::vector<std::uint8_t> arenaBytes = std::vector<std::uint8_t>(1 << 20);
    CRenderGraphContext arena;
    S_LightTable() { arena.m_arena.Open(arenaBytes.data(), static_cast<std::int32_t>(arenaBytes.size())); }
    void Add(std::uint32_t i, std::uint64_t kind, std::uint32_t count, std::uint32_t groupMask, bool casts) {
        entries[i] = {kind << 28 | count, &lights[i]};
        lights[i].groupMask = groupMask;
        lights[i].state.shadowFlags = casts ? 1 : 0;
        lights[i].state.shadowResources[0] = 100 + i;
        frame.AppendLight(&entries[i]);
    }
};

TEST(LightVolumeRegistration, ClosingSortsChoosesMainLightsAndLaysOutIndexLists) {
    S_LightTable t;
    t.frame.m_lightGroupIndex = 2;
    t.Add(0, 2, 9000, 0x1, false); // a point light: sorted after the parallel lights
    t.Add(1, 1, 4160, 0x6, true);
    t.Add(2, 1, 10, 0x2, true); // the main-group light of group 2
    t.Add(3, 1, 5, 0x1, false);
    t.lights[3].firstWord = 7; // its count does not size the lists
    FinishViewLightRegistration(&t.frame, nullptr, &t.arena, 0, true, 0x1, 2);

    EXPECT_EQ(static_cast<S_LIGHT_TABLE_ENTRY*>(t.table[3])->light, &t.lights[0]);
    EXPECT_EQ(t.frame.m_mainGroupLight, &t.lights[2]);
    EXPECT_EQ(t.lights[1].state.shadowResources[0], 102u) << "shares the main-group light's shadow maps";
    EXPECT_EQ(t.lights[2].state.shadowResources[0], 102u);
    EXPECT_EQ(t.lights[0].state.shadowResources[0], 100u) << "point lights keep theirs";
    EXPECT_EQ(t.frame.m_groupMask, 0x2u) << "the shadow casters' masks combined";
    EXPECT_EQ(t.frame.m_groupLights[0], &t.lights[2]) << "first light of group 2 in table order";
    EXPECT_EQ(t.frame.m_groupLights[1], &t.lights[2]);
    EXPECT_EQ(t.frame.m_firstGroupLight, &t.lights[3]);
    EXPECT_EQ(t.lights[1].updates, 1);
    EXPECT_EQ(t.lights[0].updates, 0);

    ASSERT_NE(t.frame.m_lightIndexBlock, nullptr);
    EXPECT_EQ(t.frame.m_lightIndexCursorCount, 11u);
    const auto* cursors = reinterpret_cast<const S_LIGHT_INDEX_CURSOR*>(t.frame.m_lightIndexBlock);
    const std::uint32_t capacities[11] = {4160, 4160, 4160, 4160, 4160, 4160, 65, 65, 65, 65, 0};
    for (std::uint32_t c = 0; c < 11; ++c) {
        EXPECT_EQ(cursors[c].capacity, capacities[c]) << c;
        EXPECT_EQ(cursors[c].countWord, -1);
    }
    EXPECT_EQ(cursors[0].entries, t.frame.m_lightIndexBlock + 176);
    EXPECT_EQ(cursors[7].entries - cursors[6].entries, 528) << "65 entries rounded up to 16 bytes";
    EXPECT_EQ(GetLightIndexBlockBytes(100, 0, 64, 0), 176u + 2u * 800u + 4u * 512u);
}

TEST(LightVolumeRegistration, ClosingWithoutCastersOrArenaRoom) {
    S_LightTable t;
    t.Add(0, 1, 3, 0x4, false);
    t.arena.m_arena.Open(t.arenaBytes.data(), 64);
    FinishViewLightRegistration(&t.frame, nullptr, &t.arena, 0, false, 0, 0);
    EXPECT_EQ(t.frame.m_groupMask, 0xFFFFFFFFu) << "no shadow caster contributed";
    EXPECT_EQ(t.frame.m_mainGroupLight, nullptr);
    EXPECT_EQ(t.frame.m_lightIndexBlock, nullptr) << "the arena is full";
}

TEST(LightRecordDefaults, DefaultsAreNeutralButForTheOneValue) {
    std::vector<std::uint8_t> record(kLightRecordBytes, 0xCD);
    SetLightRecordDefaults(record.data(), 0);
    auto f = [&](std::uint32_t offset) {
        float v;
        std::memcpy(&v, record.data() + offset, 4);
        return v;
    };
    auto w = [&](std::uint32_t offset) {
        std::uint32_t v;
        std::memcpy(&v, record.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(f(0), -0.57735f);
    EXPECT_EQ(f(72), -1.0f);
    EXPECT_EQ(f(220), 1.0f);
    EXPECT_EQ(f(224), 0.2f);
    EXPECT_EQ(f(288), 0.0f);
    EXPECT_EQ(f(292), 1.0f);
    EXPECT_EQ(f(352), 0.0f);
    EXPECT_EQ(w(360), 0xCDCDCDCDu) << "bytes without a default are left";
    EXPECT_EQ(w(432 + 68), 0xCDCDCDCDu) << "the mask words are left";
    EXPECT_EQ(f(432 + 3120), 1.0f);
    EXPECT_EQ(record[3808], 0);
    EXPECT_EQ(w(4172), 0u);
    EXPECT_EQ(w(4208), 0x00020200u);
    EXPECT_EQ(w(4212), 0x00000200u);

    // Every group but the one holding the 1.0 at 3120 is neutral.
    const S_MATERIAL_SCALE_MASKS masks = ComputeMaterialScaleNeutralMasks(record.data() + 432, 0);
    EXPECT_EQ(masks.first, 0xFFFFFFFFu);
    EXPECT_EQ(masks.second, 0x1FEu);

    std::vector<std::uint8_t> block(kMaterialScaleBlockBytes, 0);
    SetIndexedRampDefaults(block.data());
    std::memcpy(record.data(), block.data() + 2060, 8);
    EXPECT_EQ(f(0), 20.0f);
    EXPECT_EQ(f(4), 45.0f);
    std::memcpy(record.data(), block.data() + 2144, 8);
    EXPECT_EQ(f(0), 15.0f);
    EXPECT_EQ(f(4), 10.0f);
    EXPECT_EQ(block[0], 0) << "only the ramp is written";
}

} // namespace
} // namespace wexo::impl_qhgl
