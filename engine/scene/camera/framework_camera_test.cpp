// Tests of the framework camera: construction, copies, shadow-map type, the LUT cross-fades and the scaled
// viewport.
#include "engine/scene/camera/framework_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/gfx/device/render_context.h"

namespace wexo::impl_qhgl {
namespace {

CObject* FakeObject(std::uintptr_t id) {
    return reinterpret_cast<CObject*>(id * 64);
}

TEST(FrameworkCamera, ConstructionZeroesTheCausticsGroupAndFlagsOnly) {
    alignas(CWEXOCamera) unsigned char storage[sizeof(CWEXOCamera)];
    std::memset(storage, 0xAB, sizeof(storage));
    auto* camera = new (storage) CWEXOCamera();
    EXPECT_EQ(camera->CameraFlags, 0u);
    EXPECT_EQ(camera->Params.CausticsTextureSizeX, 0.0f);
    EXPECT_EQ(camera->Params.CausticsMaxPower, 0.0f);
    EXPECT_EQ(camera->Params.CausticsRaycastCount, 0);
    camera->~CWEXOCamera();
}

TEST(FrameworkCamera, CopiesCarryReferencesAsPlainPointers) {
    auto camera = std::make_unique<CWEXOCamera>();
    for (std::uint32_t i = 0; i < CAMERA_REF_COUNT; ++i) {
        camera->References[i] = FakeObject(i + 1);
    }
    camera->Eye = {1, 2, 3, 1};
    camera->ViewDirty = true;
    const auto copy = std::make_unique<CWEXOCamera>(*camera);
    EXPECT_EQ(std::memcmp(copy->References, camera->References, sizeof(camera->References)), 0);
    EXPECT_EQ(copy->Eye.y, 2.0f);
    EXPECT_TRUE(copy->ViewDirty);
}

TEST(FrameworkCamera, EffectiveShadowmapType) {
    struct Case {
        std::uint32_t type;
        std::uint32_t expected;
    };
    for (const Case& c :
         {Case{0, 11}, Case{1, 8}, Case{2, 2}, Case{5, 5}, Case{6, 8}, Case{8, 8}, Case{9, 11}, Case{11, 11},
          Case{12, 12}, Case{18, 18}, Case{19, 11}, Case{0xFFFFFFFFu, 11}}) {
        CWEXOCamera camera;
        camera.Params.ShadowmapType = static_cast<s32>(c.type);
        EXPECT_EQ(camera.GetEffectiveShadowmapType(), c.expected) << c.type;
    }
}

class LutFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera.Params.LensSimulationLutTransitionSpan = 2.0f;
        camera.HdrLutFadeTime = -1.0f;
        camera.LdrLutFadeTime = -1.0f;
        for (CObject*& reference : camera.References) {
            reference = nullptr;
        }
        camera.References[CAMERA_REF_HdrLutCurrent] = oldLut;
        camera.References[CAMERA_REF_PostEffect3HdrLut] = oldLut;
        camera.References[CAMERA_REF_LdrLutCurrent] = oldLut;
        camera.References[CAMERA_REF_PostEffect3LdrLut] = oldLut;
    }
    CObject* Ref(E_CAMERA_REFERENCE r) const { return camera.References[r]; }

    CObject* oldLut = FakeObject(1);
    CObject* newLut = FakeObject(2);
    CWEXOCamera camera;
};

TEST_F(LutFadeTest, CrossFadeRunsOverTheSpanThenEnds) {
    camera.References[CAMERA_REF_PostEffect3HdrLut] = newLut;
    std::vector<float> weights;
    for (int i = 0; i < 5; ++i) {
        AdvanceLutFades(camera, 0.5f);
        weights.push_back(camera.HdrLutFadeWeight);
        EXPECT_EQ(Ref(CAMERA_REF_HdrLutCurrent), oldLut);
        EXPECT_EQ(Ref(CAMERA_REF_HdrLutNext), newLut);
    }
    EXPECT_EQ(weights, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    AdvanceLutFades(camera, 0.5f);
    EXPECT_EQ(Ref(CAMERA_REF_HdrLutCurrent), newLut);
    EXPECT_EQ(Ref(CAMERA_REF_HdrLutNext), nullptr);
    EXPECT_EQ(camera.HdrLutFadeTime, -1.0f);
    EXPECT_EQ(camera.HdrLutFadeWeight, 0.0f);
}

TEST_F(LutFadeTest, WithoutSpanTheNewLutShowsAtOnce) {
    camera.Params.LensSimulationLutTransitionSpan = 0.0f;
    camera.References[CAMERA_REF_PostEffect3HdrLut] = newLut;
    AdvanceLutFades(camera, 0.5f);
    EXPECT_EQ(Ref(CAMERA_REF_HdrLutCurrent), newLut);
    EXPECT_EQ(camera.HdrLutFadeWeight, 0.0f);
    EXPECT_EQ(camera.HdrLutFadeTime, -1.0f);
}

TEST_F(LutFadeTest, HdrSwitchesToNoneAtOnceWhileLdrFadesTowardsIt) {
    camera.References[CAMERA_REF_PostEffect3HdrLut] = nullptr;
    camera.References[CAMERA_REF_PostEffect3LdrLut] = nullptr;
    AdvanceLutFades(camera, 0.5f);
    EXPECT_EQ(Ref(CAMERA_REF_HdrLutCurrent), nullptr);
    EXPECT_EQ(camera.HdrLutFadeTime, -1.0f);
    EXPECT_EQ(Ref(CAMERA_REF_LdrLutCurrent), oldLut);
    EXPECT_EQ(camera.LdrLutFadeTime, 0.0f);
}

TEST(FrameworkCamera, InterpolateRounded) {
    EXPECT_EQ(InterpolateRounded(0.0f, 1.0f, 4, 9), 4);
    EXPECT_EQ(InterpolateRounded(0.5f, 1.0f, 4, 9), 7); // 6.5 rounds up
    EXPECT_EQ(InterpolateRounded(3.0f, 1.0f, 4, 9), 9);
    EXPECT_EQ(InterpolateRounded(3.0f, 0.0f, 4, 9), 4);
    EXPECT_EQ(InterpolateRounded(0.5f, 1.0f, -4, -9), -6); // -6.5 rounds towards +inf
}

TEST(FrameworkCamera, ViewAnglesAndReflectiveShadowmapCamera) {
    CWEXOCamera camera;
    camera.Eye = {0, 0, -10, 1};
    camera.At = {0, 0, 0, 1};
    camera.Up = {0, 1, 0, 0};
    camera.RollAngle = 0.0f;
    camera.CameraFlags = 0;
    camera.FovY = 1.0f;
    camera.AspectRatio = 1.0f;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 100.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    GetViewAngles(camera, &yaw, &pitch);
    EXPECT_NEAR(yaw, 3.14159265f, 1e-6f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);

    camera.Update(true, true);
    camera.Params.ReflectiveShadowmapCasterCamEyeTranslation = 5.0f;
    camera.Params.ReflectiveShadowmapCasterCamNear = 0.0f;
    camera.Params.ReflectiveShadowmapCasterCamFar = 0.5f;
    ApplyReflectiveShadowmapCasterCamera(camera);
    EXPECT_NEAR(camera.Eye.z, -5.0f, 1e-6f);
    EXPECT_EQ(camera.NearDistance, 1.0f);
    EXPECT_EQ(camera.FarDistance, 1.0f + 1.1920929e-05f);
}

TEST(FrameworkCamera, FillsTheViewCameraRecord) {
    auto camera = std::make_unique<CWEXOCamera>();
    camera->Eye = {1, 2, 3, 1};
    camera->FarDistance = 500.0f;
    camera->CameraFlags = qhgl::kCameraReversedDepth;
    camera->ProjectionDirty = true;
    camera->Params.Exposure = 2.5f;
    SViewCamera view;
    camera->FillViewCamera(&view);
    EXPECT_EQ(view.record.Eye.y, 2.0f);
    EXPECT_EQ(view.record.FarDistance, 500.0f);
    EXPECT_EQ(view.record.CameraFlags, qhgl::kCameraReversedDepth);
    EXPECT_TRUE(view.projectionDirty);
    EXPECT_FALSE(view.viewDirty);
    // The parameters are read through the source, not copied.
    ASSERT_EQ(GetViewCameraSource(view), camera.get());
    EXPECT_EQ(GetViewCameraSource(view)->Params.Exposure, 2.5f);
}

TEST(FrameworkCamera, ScaledViewport) {
    struct SCase {
        float ratio;
        bool colour;
        bool applied;
        std::int32_t width, height;
    };
    for (const SCase& c :
         {SCase{0.5f, true, true, 960, 540}, SCase{0.333f, true, true, 639, 359},
          SCase{1.0f, true, false, 7, 9}, SCase{0.0f, true, false, 7, 9}, SCase{0.5f, false, false, 7, 9}}) {
        qhgl::S_ENGINE_VIEWPORT viewport{7, 9, 3, 4, 0.25f, 0.75f};
        EXPECT_EQ(ComputeScaledViewport(c.ratio, 1920, 1080, c.colour, &viewport), c.applied) << c.ratio;
        EXPECT_EQ(viewport.width, c.width);
        EXPECT_EQ(viewport.height, c.height);
        EXPECT_EQ(viewport.x, 3); // position and depth range stay
        EXPECT_EQ(viewport.maxDepth, 0.75f);
    }
}

} // namespace
} // namespace wexo::impl_qhgl
