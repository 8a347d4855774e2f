// Decal and road-decal registrations on an open frame: the four items, the parameter records of both forms
// with their adjustments, the animation record, the road's segment blend values and the full-list cases.
#include "engine/gfx/view/decal_registration.h"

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

// Views 0 to 2 with two decals' room each, seeing the box x, y in [-10, 10], z in [0, 100].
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
        for (std::uint32_t i = 0; i < 3; ++i) {
            EXPECT_NE(k.MakeNamed(kViewParamTypeHash, 0x100 + i), nullptr);
            EXPECT_NE(k.MakeNamed(kPerspectiveCameraTypeHash, 0x200 + i), nullptr);
            params.push_back(0x100 + i);
            cameras.push_back(0x200 + i);
        }
        static const std::uint32_t kTwo = 2;
        static const std::uint32_t kClustered = 1;
        static const std::uint32_t kCells[3] = {1, 1, 1};
        view = k.MakeView(params, cameras,
                          {Record("LocalLightCullingType", 0x5000001u, &kClustered),
                           Record("ClusterDecalNum", 0x5000003u, kCells),
                           Record("ClusterMaxDecalNum", 0x5000001u, &kTwo),
                           Record("ClusterDecalIndexNum", 0x5000001u, &kTwo)});
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(V().RunBeginRegisterLightTask(nullptr, &k.engine, 0x7, nullptr, 0), 0x7u);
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
        SetDecalItemWriters(nullptr, nullptr);
        V().FinishFrameContext(nullptr, &k.engine, 0)->EndFrame(nullptr, &k.engine);
        view->Release(nullptr, &k.engine);
    }
    CViewObject& V() { return test::View(view); }
    CViewItemList* Decals(std::uint32_t n) { return frame->m_views[n]->GetList(POOL_DECALS); }
};

float FloatAt(const std::uint8_t* bytes, std::uint32_t offset) {
    float v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}
std::int32_t IntAt(const std::uint8_t* bytes, std::uint32_t offset) {
    std::int32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

S_DECAL_SOURCE Decal(float x, float z) {
    S_DECAL_SOURCE decal;
    decal.placement.position = {x, 0.0f, z, 1.0f};
    decal.placement.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    decal.placement.scale = {1.0f, 2.0f, 3.0f, 0.0f};
    decal.Priority = 7;
    return decal;
}

// The feature module's writers: copy what follows the matrix of the parameter record, and the animation
// record, so the test can read them back.
void CopyParameters(const std::uint8_t* record, bool physicallyBased, std::uint8_t* item) {
    std::memcpy(item, record + 64, physicallyBased ? 84 : 64);
}
void CopyAnimation(const std::uint8_t* record, bool physicallyBased, std::uint8_t* item) {
    std::memcpy(item, record, physicallyBased ? 36 : 28);
}

TEST(DecalRegistration, ParameterRecordsOfBothForms) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const void* slots[kDecalChannelCount] = {&slots, &slots, &slots, &slots, &slots};
    S_DECAL_SOURCE decal = Decal(0, 50);
    decal.textures[0] = -1;
    decal.textures[1] = 3;
    decal.BlendWeight = 0.5f;
    decal.BlendWeightNormal = 0.8f;
    decal.NormalThreshold = 90.0f;
    decal.FalloffAlignedYAxis = -1.0f; // clamped to 0.5
    std::uint8_t basic[kDecalParametersBasicBytes];
    BuildDecalParameters(decal, identity, slots, basic);
    EXPECT_EQ(FloatAt(basic, 64), -1.0f);
    EXPECT_EQ(FloatAt(basic, 80), 0.0f) << "no albedo texture: weight 0";
    EXPECT_EQ(FloatAt(basic, 84), 0.4f);
    EXPECT_FLOAT_EQ(FloatAt(basic, 112), 1.5707963f);
    EXPECT_EQ(FloatAt(basic, 116), 3.1415927f);
    EXPECT_EQ(FloatAt(basic, 120), 0.5f);
    decal.textures[0] = 1;
    decal.IsEnableEmissive = 1;
    BuildDecalParameters(decal, identity, slots, basic);
    EXPECT_EQ(FloatAt(basic, 80), -0.5f) << "emissive decals negate the albedo weight";
    slots[DECAL_NORMAL] = nullptr;
    BuildDecalParameters(decal, identity, slots, basic);
    EXPECT_EQ(FloatAt(basic, 84), 0.0f) << "an empty slot switches the channel off";

    struct S_Case {
        std::int32_t blendType;
        bool emissiveSlot;
        std::vector<float> expected88to108;
    };
    decal.kind = 2;
    decal.AlbedoScaler = 2.0f;
    decal.AlbedoOverlayScaler = 3.0f;
    decal.GeometryScaler = 4.0f;
    decal.BaseNormalScaler = 5.0f;
    decal.EmissiveScaler = 6.0f;
    decal.emissiveTexture = 9;
    decal.NormalFade = -10.0f;
    const S_Case cases[] = {
        {3, true, {2, 3, 4, 5, 6, 9}},  {3, false, {2, 3, 4, 5, 0, -1}}, {0, true, {2, 3, 4, 1, 6, 9}},
        {2, true, {1, 0, 0, 1, 0, -1}}, {5, true, {1, 0, 1, 1, 0, -1}},
    };
    for (const S_Case& c : cases) {
        decal.BlendType = c.blendType;
        slots[DECAL_EMISSIVE] = c.emissiveSlot ? &slots : nullptr;
        std::uint8_t pb[kDecalParametersPhysicallyBasedBytes];
        BuildDecalParameters(decal, identity, slots, pb);
        std::vector<float> got;
        for (std::uint32_t o = 88; o <= 108; o += 4) {
            got.push_back(FloatAt(pb, o));
        }
        EXPECT_EQ(got, c.expected88to108) << c.blendType << " " << c.emissiveSlot;
        EXPECT_EQ(IntAt(pb, 80), c.blendType);
        EXPECT_EQ(IntAt(pb, 144), 1) << "negative normal fade";
        EXPECT_EQ(IntAt(pb, 120), 0);
    }

    std::uint8_t animation[kDecalAnimationPhysicallyBasedBytes];
    decal.EmissiveAnimationFreq = 2.0f;
    decal.TextureAnimationFlag = 3;
    decal.ParallaxBias = 0.25f;
    BuildDecalAnimation(decal, 1u << 18 | 1u << 19, animation);
    EXPECT_EQ(FloatAt(animation, 0), 0.0f) << "bit 17 clear";
    EXPECT_EQ(IntAt(animation, 24), 3);
    EXPECT_EQ(FloatAt(animation, 32), 0.25f);
}

TEST(DecalRegistration, DecalsFillTheirFourItemsPerVisibleView) {
    S_OpenFrame f;
    SetDecalItemWriters(&CopyParameters, &CopyAnimation);
    f.frame->m_settings->VisiblityFlag |= 1 << 17;
    S_DECAL_SOURCE decal = Decal(0, 50);
    decal.EmissiveAnimationRangeMax = 4.0f;
    EXPECT_EQ(RegisterDecalToViews(&f.V(), &f.k.engine, 0x3, decal), 0x3u);
    CViewItemList* list = f.Decals(0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1u);
    const std::uint8_t* box = list->m_cursors[0].base;
    EXPECT_EQ(FloatAt(box, 8), 50.0f);
    EXPECT_EQ(FloatAt(box, 12), 2.0f) << "first axis scaled by the full size";
    EXPECT_EQ(FloatAt(box, 28), 4.0f);
    EXPECT_EQ(FloatAt(box, 44), 6.0f);
    std::uint16_t priority;
    std::memcpy(&priority, list->m_cursors[1].base, 2);
    EXPECT_EQ(priority, 7);
    const std::uint8_t* parameters = list->m_cursors[2].base;
    EXPECT_EQ(FloatAt(parameters, 116 - 64), 3.1415927f) << "the basic form";
    EXPECT_EQ(FloatAt(list->m_cursors[3].base, 8), 4.0f);

    EXPECT_EQ(RegisterDecalToViews(&f.V(), &f.k.engine, 0x7, Decal(100, 50)), 0u) << "outside every view";
    // The list holds two decals: the third still counts in its view but writes nothing.
    EXPECT_EQ(RegisterDecalToViews(&f.V(), &f.k.engine, 0x1, Decal(1, 50)), 0x1u);
    EXPECT_EQ(RegisterDecalToViews(&f.V(), &f.k.engine, 0x1, Decal(2, 50)), 0x1u);
    EXPECT_EQ(list->GetItemCount(), 2u);
}

TEST(DecalRegistration, RoadSegmentsBlendTheirEnds) {
    S_OpenFrame f;
    SetDecalItemWriters(&CopyParameters, &CopyAnimation);
    S_PLACEMENT segments[2];
    for (int i = 0; i < 2; ++i) {
        segments[i].position = {static_cast<float>(i), 0.0f, 500.0f, 1.0f}; // outside: roads are not culled
        segments[i].rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        segments[i].scale = {1.0f, 1.0f, 1.0f, 0.0f};
    }
    S_DECAL_ROAD_SOURCE road;
    road.values = Decal(0, 0);
    road.endBlend = 0.4f;
    road.segments = segments;
    road.segmentCount = 2;
    EXPECT_EQ(RegisterDecalRoadToViews(&f.V(), &f.k.engine, 0x1, road), 0x1u);
    CViewItemList* list = f.Decals(0);
    ASSERT_EQ(list->GetItemCount(), 2u);
    const std::uint8_t* parameters = list->m_cursors[2].base;
    EXPECT_FLOAT_EQ(FloatAt(parameters, 120 - 64), 0.3f);
    EXPECT_FLOAT_EQ(FloatAt(parameters + list->m_itemSizes[2], 120 - 64), 0.7f);

    // The list is full: the road is not registered; a road without segments registers and writes nothing;
    // view 1 has no decal set (only main views do) and does not take the road.
    EXPECT_EQ(RegisterDecalRoadToViews(&f.V(), &f.k.engine, 0x1, road), 0u);
    road.segmentCount = 0;
    EXPECT_EQ(RegisterDecalRoadToViews(&f.V(), &f.k.engine, 0x7, road), 0x7u);
    road.segmentCount = 1;
    EXPECT_EQ(RegisterDecalRoadToViews(&f.V(), &f.k.engine, 0x2, road), 0u);

    S_OpenFrame g;
    road.values.kind = 2;
    ASSERT_EQ(RegisterDecalRoadToViews(&g.V(), &g.k.engine, 0x1, road), 0x1u);
    EXPECT_FLOAT_EQ(FloatAt(g.Decals(0)->m_cursors[2].base, 136 - 64), 0.3f)
        << "one segment: the first's blend";
}

} // namespace
} // namespace wexo::impl_qhgl
