// Shadow-map assignment: the light direction's elevation clamp and alternates, the pools and set-ups each
// shadow type reaches, the fog shadow's conditions and the pointers a failed set-up clears.
#include "engine/gfx/view_passes/shadow_map_assignment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/vector.h"
#include "engine/framework/engine.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/light_volume_registration.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ShadowMapAssignment, ElevationClampAndAlternateDirections) {
    qhgl::S_VECTOR4 steep;
    qhgl::DirectionFromYawPitchDegrees(&steep, 30.0f, 70.0f);
    const float record[8] = {steep[0], steep[1], steep[2], 0, 5, 6, 7, 8};
    float alternates[3][8] = {};
    alternates[1][0] = 9.0f;
    float out[8];
    SelectShadowLightDirection(record, alternates, true, -90.0f, 60.0f, 2, out);
    qhgl::S_VECTOR4 expected;
    qhgl::DirectionFromYawPitchDegrees(&expected, 30.0f, 60.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
    }
    EXPECT_EQ(out[4], 5.0f) << "the rest of the record is kept";
    SelectShadowLightDirection(record, alternates, true, -90.0f, 90.0f, 2, out);
    EXPECT_EQ(out[0], 9.0f) << "an open clamp lets the alternate direction in";
    SelectShadowLightDirection(record, alternates, false, -90.0f, 60.0f, 0, out);
    EXPECT_EQ(out[0], steep[0]);
}

int g_made = 0;
class CMap final : public CViewShadowMapObject {
public:
    void Release() override { delete this; }
    void LayoutDefaultCascadeRectangles(std::uint32_t) override {}
    void Update() override {}
    bool Begin(qhgl::CGraphicsDevice*, std::int32_t) override { return true; }
    void* GetFrameRecord(std::int32_t, void*, std::uint64_t) override { return nullptr; }
    void* GetSecondFrameRecord(std::int32_t) override { return nullptr; }
};
CViewShadowMapObject* Make(CEngine*, std::uint32_t) {
    ++g_made;
    return new CMap;
}

class CLight final : public IViewLight {
public:
    S_VIEW_LIGHT_STATE state{};
    S_GROUP_LIGHT_SHADOWS slots{};
    std::uint64_t GetFirstWord() const override { return 0; }
    std::uint32_t GetGroupMask() const override { return 1; }
    S_VIEW_LIGHT_STATE* GetState() override { return &state; }
    S_GROUP_LIGHT_SHADOWS* GetShadowSlots() override { return &slots; }
    void UpdateForCamera(const float*) override {}
};

class CSetups final : public IShadowMapSetups {
public:
    std::vector<std::string> calls;
    bool cascadeFails = false;
    float fogValue = 1.0f;
    S_SECOND_SHADOW_SETTINGS second{1, {0, 0, 0}, 0, 0};
    float secondFar = 0.0f;
    bool RunCascadeSetup(const S_SHADOW_MAP_SETUP& s, bool secondVariant) override {
        calls.push_back(std::string(secondVariant ? "cascadeC " : "cascade ") + std::to_string(s.capacity));
        return !cascadeFails;
    }
    bool RunFogSetup(const S_SHADOW_MAP_SETUP& s) override {
        calls.push_back("fog " + std::to_string(s.width));
        return true;
    }
    bool RunSecondSetup(const S_SHADOW_MAP_SETUP& s) override {
        calls.push_back("second");
        secondFar = s.farDistance;
        return true;
    }
    std::uint32_t GetRendererModeBits() const override { return 0; }
    float GetFogShadowValue(const CWEXOCamera&, bool) const override { return fogValue; }
    S_SECOND_SHADOW_SETTINGS GetSecondShadowSettings(const CWEXOCamera&) const override { return second; }
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    std::unique_ptr<CViewFrame> frame;
    S_COMMON_VIEW_SETTING settings;
    CRenderGraphContext context;
    CLight light;
    CLight other;
    CSetups setups;
    S_Fixture() {
        SetShadowMapFactory(&Make);
        camera.Params = CameraParameterBlock{};
        camera.NearDistance = 1.0f;
        camera.FarDistance = 500.0f;
        camera.Params.ShadowEraseFarEnd = 100.0f;
        frame = std::make_unique<CViewFrame>(camera, 0.0f, nullptr, 0, lists, nullptr);
        for (std::uint32_t i = 0; i < kShadowMapPoolCount; ++i) {
            context.m_shadowMapPools[i].m_pool = i;
        }
        context.m_settings = &settings;
        frame->m_groupLights[0] = &light;
        light.slots.cascadeCapacity = 8;
        light.slots.subCapacity = 2;
    }
    ~S_Fixture() {
        context.ReleaseRenderState(&engine);
        SetShadowMapFactory(nullptr);
    }
    CameraParameterBlock& Params() { return frame->m_camera.Params; }
    void Assign() {
        AssignViewShadowMaps(frame.get(), &engine, &context, &setups, 2048, 1024, -90.0f, 90.0f);
    }
};

TEST(ShadowMapAssignment, CascadeSubShadowAndFogMapsByType) {
    S_Fixture f;
    f.Params().ShadowmapType = 3;
    f.Assign();
    EXPECT_TRUE(f.setups.calls.empty()) << "types 2 to 5 attach nothing";

    f.Params().ShadowmapType = 7;
    f.Params().SubShadowmapResolution = 512;
    f.Assign();
    EXPECT_EQ(f.setups.calls,
              (std::vector<std::string>{"cascade 8", "cascade 2", "cascade 2", "cascade 2", "cascade 2"}));
    EXPECT_NE(f.light.slots.cascade, nullptr);
    EXPECT_EQ(f.light.slots.cascade->kind, 8);
    EXPECT_EQ(f.light.slots.sub[3], f.context.m_shadowMapPools[SHADOW_POOL_SUB4 + 3].m_head);
    EXPECT_EQ(f.frame->m_groupLights[0], &f.light);

    f.setups.calls.clear();
    f.Params().ShadowmapType = 9;
    f.Params().SubShadowmapResolution = 0;
    f.Params().VolumetricFogKeyLightShadowmapType = 4;
    f.Params().VolumetricFogCustomSMResolution = 256;
    f.Params().VolumetricFogFarDistance = 300.0f;
    f.Assign();
    EXPECT_EQ(f.setups.calls, (std::vector<std::string>{"cascadeC 8"}))
        << "no fog shadow without height fog 3 or 5";
    f.settings.HeightFogType = 5;
    f.setups.calls.clear();
    f.Assign();
    EXPECT_EQ(f.setups.calls, (std::vector<std::string>{"cascadeC 8", "fog 256"}));
    EXPECT_EQ(f.light.slots.fog->kind, 1);
}

TEST(ShadowMapAssignment, FailedSetUpsClearTheirPointers) {
    S_Fixture f;
    f.Params().ShadowmapType = 1;
    f.Params().SubShadowmapResolution = 512;
    f.setups.cascadeFails = true;
    f.Assign();
    EXPECT_EQ(f.setups.calls.size(), 1u) << "no sub-shadows once the light is lost";
    EXPECT_EQ(f.frame->m_groupLights[0], nullptr);

    S_Fixture g;
    g.Params().ShadowmapType = 3;
    g.frame->m_groupLights[1] = &g.other;
    g.other.slots.secondCapacity = 4;
    g.setups.second = S_SECOND_SHADOW_SETTINGS{0, {0, 0, 10}, 50.0f, 20.0f};
    g.Assign();
    EXPECT_EQ(g.setups.calls, (std::vector<std::string>{"second"}));
    EXPECT_NE(g.other.slots.second, nullptr);
    EXPECT_FLOAT_EQ(g.setups.secondFar, 50.0f + 1.1920929e-5f) << "far raised above the overridden near";
}

} // namespace
} // namespace wexo::impl_qhgl
