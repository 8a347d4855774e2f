// Tests of the camera object: construction, placement, commit into the framework camera, saved state,
// record import and per-view set-up.
#include "engine/scene/camera/camera_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/framework/object.h"
#include "engine/scene/camera/post_effect_params.h"
#include "engine/scene/camera/sky_derivation.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_VECTOR4;

CObject* FakeObject(std::uintptr_t id) {
    return reinterpret_cast<CObject*>(id * 64);
}

class CameraObjectTest : public ::testing::Test {
protected:
    ~CameraObjectTest() override {
        perspective->Detach(allocator);
        orthographic->Detach(allocator);
    }
    void AttachScaled(CCameraObject& camera, float sx, float sy, float sz) {
        const S_VECTOR4 transform[3] = {{sx, sy, sz, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
        ASSERT_TRUE(camera.Attach(allocator, -1, 0, transform));
    }

    qhgl::test::CTestAllocator allocator;
    std::unique_ptr<CCameraObject> perspective = std::make_unique<CCameraObject>(false);
    std::unique_ptr<CCameraObject> orthographic = std::make_unique<CCameraObject>(true);
};

TEST_F(CameraObjectTest, FreshCameraHasDefaultsAndAnEmptySavedCopy) {
    const CameraParameterBlock& b = perspective->Working();
    for (float q : b.WorldQuaternion) {
        EXPECT_EQ(q, 0.0f);
    }
    EXPECT_EQ(b.FocalLength, 0.0f);
    EXPECT_EQ(b.FieldOfView, 0.0f);
    EXPECT_EQ(b.OptionFlags, 1u);
    EXPECT_EQ(b.Exposure, 1.0f);
    EXPECT_TRUE(perspective->GetLensFieldOfViewOption());
    EXPECT_EQ(perspective->Saved().Exposure, 0.0f);
    EXPECT_FALSE(perspective->IsOrthographic());
    EXPECT_TRUE(orthographic->IsOrthographic());
    EXPECT_EQ(perspective->Committed().Params.CausticsPower, 0.0f);
}

TEST_F(CameraObjectTest, CommitScalesClipDistancesAndFocalLength) {
    AttachScaled(*perspective, 1, 1, 2);
    CameraParameterBlock& b = perspective->Working();
    b.Near = 10.0f;
    b.Far = 1000.0f;
    b.FocalLength = 50.0f;
    b.FieldOfView = 1.0f;
    b.Aspect = 1.5f;
    const float identity[4] = {0, 0, 0, 1};
    perspective->SetLocalQuaternion(identity);
    const float position[3] = {1, 2, 3};
    perspective->SetLocalPosition(position);
    perspective->CommitChanges(nullptr);
    const CWEXOCamera& c = perspective->Committed();
    EXPECT_EQ(c.NearDistance, 20.0f);
    EXPECT_EQ(c.FarDistance, 2000.0f);
    // Attached under scale (1, 1, 2): the stored position is scaled too.
    EXPECT_EQ(c.Eye.z, 6.0f);
    EXPECT_NEAR(c.At.z - c.Eye.z, 100.0f, 1e-4f);
    EXPECT_NEAR(c.At.x - c.Eye.x, 0.0f, 1e-6f);
    EXPECT_EQ(c.At.w, 1.0f);
    EXPECT_NEAR(c.Up.y, 1.0f, 1e-6f);
    EXPECT_EQ(c.FovY, 1.0f);
    EXPECT_EQ(c.AspectRatio, 1.5f);
    EXPECT_EQ(c.CommitStamp, -1);
    EXPECT_EQ(c.CameraFlags & qhgl::kCameraReversedDepth, 0u);

    // The focus follows the look-at distance when the lens extension asks for it.
    b.LensSimulationExtensionFlag = 1;
    b.LensSimulationObjectDistance = 3.0f;
    perspective->CommitChanges(nullptr);
    EXPECT_NEAR(perspective->Committed().Params.LensSimulationObjectDistance, 100.0f, 1e-4f);
}

TEST_F(CameraObjectTest, OrthographicCommitDerivesAspectAndFieldOfView) {
    CameraParameterBlock& b = orthographic->Working();
    b.Width = 16.0f;
    b.Height = 9.0f;
    b.Scale = 1.0f;
    b.FocalLength = 20.0f;
    b.Near = 1.0f;
    b.Far = 100.0f;
    b.FieldOfView = 0.7f;
    const float identity[4] = {0, 0, 0, 1};
    orthographic->SetLocalQuaternion(identity);
    orthographic->CommitChanges(nullptr);
    const CWEXOCamera& c = orthographic->Committed();
    EXPECT_FLOAT_EQ(c.AspectRatio, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(c.FovY, 2.0f * std::atan(9.0f / (2.0f * 20.0f)));
    EXPECT_EQ(c.OrthoScale, 1.0f);
    EXPECT_NEAR(c.ProjectionMatrix.r[1].y, 2.0f / 9.0f, 1e-6f);
    // The field of view of an orthographic camera is not written, but the lens is re-derived.
    b.Height = 18.0f;
    orthographic->CommitFieldOfView(nullptr, 0.2f);
    EXPECT_EQ(b.FieldOfView, 0.7f);
    EXPECT_FLOAT_EQ(c.AspectRatio, 16.0f / 18.0f);
}

TEST_F(CameraObjectTest, WorkingChangesAreSeenOnlyAfterACommit) {
    CameraParameterBlock& b = perspective->Working();
    b.FocalLength = 1.0f;
    b.Exposure = 2.0f;
    perspective->CommitChanges(nullptr);
    b.Exposure = 5.0f;
    auto view = std::make_unique<CWEXOCamera>();
    perspective->GetLastCommitCamera(*view);
    EXPECT_EQ(view->Params.Exposure, 2.0f);
    perspective->CommitChanges(nullptr);
    perspective->GetLastCommitCamera(*view);
    EXPECT_EQ(view->Params.Exposure, 5.0f);

    // Another camera can show this one's committed camera without touching its own working block.
    auto other = std::make_unique<CCameraObject>(false);
    other->CopyLastCommitCamera(*perspective);
    EXPECT_EQ(other->Committed().Params.Exposure, 5.0f);
    EXPECT_EQ(other->Working().Exposure, 1.0f);
    qhgl::S_CAMERA record;
    other->GetLastCommitCameraRecord(record);
    EXPECT_EQ(record.FovY, perspective->Committed().FovY);
}

TEST_F(CameraObjectTest, ResetRestoresTheSavedStateButNotTheViewport) {
    CameraParameterBlock& b = perspective->Working();
    b.Exposure = 1.5f;
    perspective->SaveParameters();
    perspective->Reset();
    EXPECT_EQ(b.Exposure, 1.5f);
    b.Exposure = 4.0f;
    b.RipplePaintBaseLayerRatio = 0.9f;
    b.ViewportWidth = 0.5f;
    b.StateFlags = 3;
    perspective->Reset();
    EXPECT_EQ(b.Exposure, 1.5f);
    EXPECT_EQ(b.RipplePaintBaseLayerRatio, perspective->Saved().RipplePaintBaseLayerRatio);
    EXPECT_EQ(b.ViewportWidth, 0.5f);
    EXPECT_EQ(b.StateFlags, 3u);
}

TEST_F(CameraObjectTest, AttachDetachAndPlacementUnderAParent) {
    const S_VECTOR4 transform[3] = {{2, 2, 2, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    EXPECT_FALSE(perspective->Attach(allocator, 5, 0, transform));
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    ASSERT_TRUE(perspective->Attach(allocator, -1, 0, transform));
    ASSERT_TRUE(perspective->Attach(allocator, -1, 1, transform));
    EXPECT_EQ(allocator.LiveBlocks(), 1);

    const float world[4] = {4, 6, 8, 1};
    perspective->SetWorldPosition(world);
    EXPECT_FLOAT_EQ(perspective->Working().WorldPosition[0], 2.0f);
    EXPECT_FLOAT_EQ(perspective->Working().WorldPosition[1], 3.0f);
    EXPECT_FLOAT_EQ(perspective->Working().WorldPosition[2], 4.0f);
    float back[4];
    perspective->GetWorldPosition(back);
    EXPECT_FLOAT_EQ(back[2], 8.0f);
    perspective->SetLocalPosition(world);
    EXPECT_EQ(perspective->Working().WorldPosition[2], 8.0f);

    // A parent turned a quarter about y: world rotations are stored relative to it.
    const float s = std::sqrt(0.5f);
    const S_VECTOR4 turned[3] = {{1, 1, 1, 1}, {0, s, 0, s}, {10, 0, 0, 0}};
    ASSERT_TRUE(perspective->Attach(allocator, -1, 0, turned));
    const float rotation[4] = {0, s, 0, s};
    perspective->SetWorldQuaternion(rotation);
    EXPECT_NEAR(perspective->Working().WorldQuaternion[3], 1.0f, 1e-6f);
    perspective->SetWorldPosition(world);
    perspective->GetWorldPosition(back);
    EXPECT_NEAR(back[0], 4.0f, 1e-5f);
    EXPECT_NEAR(back[2], 8.0f, 1e-5f);

    EXPECT_TRUE(perspective->Detach(allocator));
    EXPECT_TRUE(perspective->Detach(allocator));
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    float scale[3];
    perspective->GetWorldScale(scale);
    EXPECT_EQ(scale[0], 1.0f);

    allocator.FailAfter(0);
    EXPECT_FALSE(perspective->Attach(allocator, -1, 0, transform));
}

TEST_F(CameraObjectTest, CameraRecordsAndBounds) {
    qhgl::S_CAMERA record{};
    record.Eye = {0, 0, 0, 1};
    record.At = {0, 0, 10, 1};
    record.NearDistance = 0.5f;
    record.FarDistance = 500.0f;
    record.FovY = 0.8f;
    record.AspectRatio = 1.25f;
    record.CameraFlags = qhgl::kCameraOrthographic;
    EXPECT_FALSE(perspective->SetFromCameraRecord(record, true));
    record.CameraFlags = 0;
    ASSERT_TRUE(perspective->SetFromCameraRecord(record, true));
    const CameraParameterBlock& b = perspective->Working();
    EXPECT_EQ(b.FocalLength, 10.0f);
    EXPECT_EQ(b.Far, 500.0f);
    EXPECT_EQ(b.Aspect, 1.25f);
    EXPECT_NEAR(std::fabs(b.WorldQuaternion[3]), 1.0f, 1e-6f);
    record.At = record.Eye;
    EXPECT_FALSE(perspective->SetFromCameraRecord(record, true));

    CameraParameterBlock& w = perspective->Working();
    w.FieldOfView = 0.5f;
    w.Far = 100.0f;
    w.Aspect = 2.0f;
    float minimum[3];
    float maximum[3];
    ASSERT_TRUE(perspective->GetLocalBounds(minimum, maximum));
    EXPECT_NEAR(maximum[0], 109.26f, 0.01f);
    EXPECT_NEAR(maximum[1], 54.63f, 0.01f);
    EXPECT_EQ(maximum[2], 100.0f);
    EXPECT_NEAR(minimum[0], -109.26f, 0.01f);
    EXPECT_EQ(minimum[2], 0.0f);
}

TEST_F(CameraObjectTest, FlagsAndSceneFeatureSwitches) {
    perspective->SetStateFlagBit0(true);
    EXPECT_TRUE(perspective->GetStateFlagBit0());
    EXPECT_FALSE(perspective->GetStateFlagBit1());
    perspective->ClearStateFlags();
    EXPECT_FALSE(perspective->GetStateFlagBit0());
    perspective->Working().OptionFlags = 5;
    perspective->SetLensFieldOfViewOption(false);
    EXPECT_EQ(perspective->Working().OptionFlags, 4u);
    CameraParameterBlock& b = perspective->Working();
    b.HeightFogLayer1Mode = 2;
    b.RLRMaxRaySamples = 16;
    b.SSAOContrast = 0.5f;
    EXPECT_EQ(perspective->DisableSceneFeatures(5), 0u);
    EXPECT_EQ(b.HeightFogLayer1Mode, 0);
    EXPECT_EQ(b.RLRMaxRaySamples, 16);
    EXPECT_EQ(b.SSAOContrast, 0.0f);
    b.EffectRenderLevelTable2 = 3;
    EXPECT_EQ(perspective->ClearEffectRenderLevelTables(), 0u);
    EXPECT_EQ(b.EffectRenderLevelTable2, 0u);
    const float triple[3] = {4, 3, 2};
    orthographic->SetProjection(true, nullptr, triple);
    EXPECT_EQ(orthographic->Working().Scale, 2.0f);
    EXPECT_TRUE(orthographic->IsOrthographic());
    orthographic->SetProjection(false, nullptr, triple);
    EXPECT_FALSE(orthographic->IsOrthographic());
}

TEST_F(CameraObjectTest, ViewSetUpWritesLastingResultsBack) {
    CObject* lutA = FakeObject(1);
    CObject* lutB = FakeObject(2);
    CObject* sky = FakeObject(3);
    perspective->m_held[CAMERA_ROW_PostEffect3HdrLut] = lutA;
    perspective->m_held[CAMERA_ROW_SkylightSTATableMap] = sky;
    perspective->m_held[CAMERA_ROW_SkylightDependingParamsObjectNameHash] = FakeObject(4);
    perspective->PublishReferences(*perspective);
    CameraParameterBlock& b = perspective->Working();
    b.FocalLength = 1.0f;
    b.LensSimulationLutTransitionSpan = 1.0f;
    perspective->CommitChanges(nullptr);
    EXPECT_EQ(perspective->Committed().References[CAMERA_REF_HdrLutCurrent], lutA);

    // The next commit names another LUT: the view fades towards it and the embedded camera remembers.
    perspective->m_held[CAMERA_ROW_PostEffect3HdrLut] = lutB;
    perspective->PublishReferences(*perspective);
    perspective->CommitChanges(nullptr);
    auto view = std::make_unique<CWEXOCamera>();
    perspective->GetLastCommitCamera(*view);
    view->References[CAMERA_REF_HdrLutCurrent] = nullptr; // taken from the embedded camera again
    perspective->SetUpView(nullptr, *view, 0.25f);
    // PublishReferences reset the fade to show lutB at once; nothing to fade.
    EXPECT_EQ(view->References[CAMERA_REF_HdrLutCurrent], lutB);
    EXPECT_EQ(perspective->Committed().References[CAMERA_REF_SkylightDependingParams], nullptr);

    // The calendar the view advanced survives into the working block.
    view->Params.SkylightDateTime = 13.5f;
    perspective->SetUpView(nullptr, *view, 0.25f);
    EXPECT_EQ(b.SkylightDateTime, 13.5f);
    EXPECT_EQ(perspective->Committed().Params.SkylightDateTime, 13.5f);
    view->Params.EffectLowResoScale2 = 0.125f;
    perspective->SetUpView(nullptr, *view, 0.25f);
    EXPECT_EQ(perspective->Committed().Params.EffectLowResoScale2, 0.125f);
}

// Counts the derivations that reach the sky services.
class CCountingSkyServices final : public ISkyServices {
public:
    void ComputeSunMoonBaseColors(float, float sun[4], float moon[4]) const override {
        ++calls;
        std::fill_n(sun, 4, 1.0f);
        std::fill_n(moon, 4, 0.0f);
    }
    void ComputeSunMoonDirections(float, float, float, float, float, float, float, float sun[4],
                                  float moon[4]) const override {
        const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        std::copy_n(up, 4, sun);
        std::copy_n(up, 4, moon);
    }
    void RgbToHsv(const float rgb[3], float hsv[3]) const override { std::copy_n(rgb, 3, hsv); }
    void HsvToRgb(const float hsv[3], float rgb[3]) const override { std::copy_n(hsv, 3, rgb); }
    bool EvaluateExposure(const CWEXOCamera&, float, float*) const override { return false; }
    mutable int calls = 0;
};

TEST_F(CameraObjectTest, ViewSetUpRunsTheSkyDerivation) {
    CCountingSkyServices services;
    SetSkyServices(&services);
    perspective->CommitChanges(nullptr);
    auto view = std::make_unique<CWEXOCamera>();
    perspective->GetLastCommitCamera(*view);
    perspective->SetUpView(nullptr, *view, 0.25f);
    SetSkyServices(nullptr);
    EXPECT_GT(services.calls, 0);
}

class CLensBody final : public CPostEffect3LensPresetObject {
public:
    const S_LENS_DATA* GetLensData() const override { return &m_lens; }
    S_LENS_DATA m_lens{0.036f, 1.0f};
};

TEST_F(CameraObjectTest, LensFieldOfView) {
    CameraParameterBlock& b = perspective->Working();
    b.FieldOfView = 0.6f;
    b.Aspect = 1.5f;
    b.LensSimulationObjectDistance = 500.0f;
    b.LensSimulationInfiniteFocalLength = 5.0f;
    float fov = -1.0f;
    perspective->ComputeLensFieldOfView(nullptr, &fov, nullptr);
    EXPECT_EQ(fov, 0.6f); // neither LUT nor lens preset: the block's own
    perspective->m_held[CAMERA_ROW_PostEffect3HdrLut] = reinterpret_cast<CObject*>(64);
    perspective->ComputeLensFieldOfView(nullptr, &fov, nullptr);
    // o = 5, f = 0.05: 2 atan(0.04327 / sqrt(3.25) / (2 x 0.05 x (5 / 4.95)^-1)).
    const float expected = 2.0f * std::atan(0.04327f / std::sqrt(3.25f) / (2.0f * 0.05f * (4.95f / 5.0f)));
    EXPECT_NEAR(fov, expected, 1e-6f);
    const u32 keep = 1;
    perspective->ComputeLensFieldOfView(nullptr, &fov, &keep);
    EXPECT_EQ(fov, 0.6f);
    fov = -1.0f;
    orthographic->ComputeLensFieldOfView(nullptr, &fov, nullptr);
    EXPECT_EQ(fov, -1.0f);
    perspective->m_held[CAMERA_ROW_PostEffect3HdrLut] = nullptr;

    // A lens preset counts only once its body carries lens data.
    CObject presetObject;
    CPostEffect3LensPresetObject plainBody;
    presetObject.m_instance = &plainBody;
    perspective->m_held[CAMERA_ROW_PostEffect3LensPreset] = &presetObject;
    fov = -1.0f;
    perspective->ComputeLensFieldOfView(nullptr, &fov, nullptr);
    EXPECT_EQ(fov, -1.0f);
    CLensBody lensBody;
    presetObject.m_instance = &lensBody;
    perspective->ComputeLensFieldOfView(nullptr, &fov, nullptr);
    const float fromPreset = 2.0f * std::atan(0.036f / std::sqrt(3.25f) / (2.0f * 0.05f * (5.0f / 4.95f)));
    EXPECT_NEAR(fov, fromPreset, 1e-6f);
    perspective->m_held[CAMERA_ROW_PostEffect3LensPreset] = nullptr;

    const float s = std::sqrt(0.5f);
    const S_VECTOR4 forward = GetQuaternionForwardAxis(qhgl::S_QUATERNION{0, s, 0, s});
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    EXPECT_EQ(forward.w, 0.0f);
}

TEST_F(CameraObjectTest, ReadersNeverSeeAHalfWrittenCommit) {
    CameraParameterBlock& b = perspective->Working();
    b.FocalLength = 10.0f;
    b.Near = 1.0f;
    b.Far = 100.0f;
    b.FieldOfView = 1.0f;
    b.Aspect = 1.0f;
    const float identity[4] = {0, 0, 0, 1};
    perspective->SetLocalQuaternion(identity);
    b.Exposure = 0.0f; // matches the eye's x of 0 in the first commit
    perspective->CommitChanges(nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        auto view = std::make_unique<CWEXOCamera>();
        while (!stop.load(std::memory_order_relaxed)) {
            perspective->GetLastCommitCamera(*view);
            // Every commit writes the eye and the exposure from the same step.
            if (view->Eye.x != view->Params.Exposure) {
                torn.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>(i + 1);
        const float position[3] = {x, 0, 0};
        perspective->SetLocalPosition(position);
        b.Exposure = x;
        perspective->CommitChanges(nullptr);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace wexo::impl_qhgl
