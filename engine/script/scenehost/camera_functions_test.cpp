// Camera host functions on a perspective camera: framing a stage object, look-at points, motions, time of
// day, location checks, commits and the shader clock.
#include "engine/script/scenehost/camera_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::camera {
namespace {

using base::test::D;
using base::test::I;
using impl_qhgl::S_CAMERA_VIEW;
using qhgl::S_QUATERNION;
using qhgl::S_VECTOR4;

class CTestPlaceable : public impl_qhgl::IScenePlaceable {
public:
    void Translate(const S_VECTOR4& v) override {
        position = {position.x + v.x, position.y + v.y, position.z + v.z, 1};
    }
    void Rotate(const S_QUATERNION& q) override { qhgl::QuaternionMultiply(&rotation, &q, &rotation); }
    void SetWorldPosition(const S_VECTOR4& p) override { position = p; }
    void SetWorldRotation(const S_QUATERNION& q) override { rotation = q; }
    void SetWorldScale(const S_VECTOR4&) override {}
    void GetWorldPosition(S_VECTOR4* out) override { *out = position; }
    void GetWorldRotation(S_QUATERNION* out) override { *out = rotation; }
    void GetWorldScale(S_VECTOR4* out) override { *out = S_VECTOR4{1, 1, 1, 0}; }
    void SetLocalPosition(const S_VECTOR4& p) override { position = p; }
    void SetLocalRotation(const S_QUATERNION& q) override { rotation = q; }
    void SetLocalScale(const S_VECTOR4&) override {}
    void GetLocalPosition(S_VECTOR4* out) override { *out = position; }
    void GetLocalRotation(S_QUATERNION* out) override { *out = rotation; }
    void GetLocalScale(S_VECTOR4* out) override { *out = S_VECTOR4{1, 1, 1, 0}; }
    bool GetJointLocalTransform(std::int32_t, impl_qhgl::S_JOINT_TRANSFORM*) override { return false; }
    bool HitRay(CEngine*, S_VECTOR4*, const S_VECTOR4*, std::uint32_t, const S_VECTOR4&) override {
        return false;
    }
    bool GetWorldBounds(CEngine*, S_VECTOR4* lo, S_VECTOR4* hi, std::int32_t, std::int32_t) override {
        *lo = boundsMin;
        *hi = boundsMax;
        return hasBounds;
    }
    S_VECTOR4 position{0, 0, 0, 1};
    S_QUATERNION rotation{0, 0, 0, 1};
    S_VECTOR4 boundsMin{-1, -1, -1, 0}, boundsMax{1, 1, 1, 0};
    bool hasBounds = true;
};

class CTestCamera final : public impl_qhgl::ISceneCamera {
public:
    void Update(CEngine*) override { ++updates; }
    bool CopyToCamera(S_CAMERA_VIEW* out) override {
        *out = view;
        return true;
    }
    bool GetTimeOfDay(float* a, float* b) override {
        *a = timeOfDay[0];
        *b = timeOfDay[1];
        return true;
    }
    void SetTimeOfDay(float a, float b) override { timeOfDay[0] = a, timeOfDay[1] = b; }
    void ApplyMotion(CEngine*, CObject* motion, float position) override {
        motions.push_back(motion);
        motionPosition = position;
        fieldOfView = 0.1f;
    }
    void CopyLastCommit(ISceneCamera* source) override { copiedFrom = source; }
    void Reset() override { ++resets; }
    void CheckLocation(CWorkerContext*, CEngine*, std::uint32_t flags, std::uint32_t,
                       std::int32_t index) override {
        checkedFlags = flags;
        checkedIndex = index;
    }
    float GetFieldOfView() override { return fieldOfView; }
    void SetFieldOfView(float f) override { fieldOfView = f; }
    float GetFarClip() override { return farClip; }
    void SetFarClip(float f) override { farClip = f; }
    void SetTargetDistance(float d) override { target = d; }
    void SetVideoStreamSet(CEngine*, CObject* set) override { streamSet = set; }
    void DisableLowResolutionEffect() override { lowResolution = false; }

    S_CAMERA_VIEW view{{0, 0, 0, 1}, {0, 0, 5, 1}, {}};
    float timeOfDay[2] = {6, 18};
    std::vector<CObject*> motions;
    float motionPosition = -1;
    ISceneCamera* copiedFrom = nullptr;
    int resets = 0, updates = 0;
    std::uint32_t checkedFlags = 0;
    std::int32_t checkedIndex = 0;
    float fieldOfView = 60.0f * 0.017453292f;
    float farClip = 1.0f;
    float target = 0;
    CObject* streamSet = nullptr;
    bool lowResolution = true;
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject* o) override {
        return o == camera ? static_cast<impl_qhgl::IScenePlaceable*>(&cameraPlaceable)
                           : (o == stage ? &stagePlaceable : nullptr);
    }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::ISceneCamera* FindCamera(CEngine*, CObject* o) override {
        return o == camera ? &cam : nullptr;
    }
    impl_qhgl::S_SHADER_CLOCK_VIEW* FindShaderClock(CEngine*, CObject* o) override {
        return o == renderer ? &clock : nullptr;
    }
    CObject* camera = nullptr;
    CObject* stage = nullptr;
    CObject* renderer = nullptr;
    CTestPlaceable cameraPlaceable, stagePlaceable;
    CTestCamera cam;
    impl_qhgl::S_SHADER_CLOCK_VIEW clock{100.0f, 50.0f, 2.0f};
};

template <std::uint32_t Hash, std::uint32_t Parent> class CKind final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Kind"; }
    std::uint32_t GetTypeHash() const override { return Hash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override { return i == 0 ? Parent : 0; }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = object;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        object->m_instance = nullptr;
    }
};
using CPerspectiveKind = CKind<impl_qhgl::kPerspectiveCameraKindHash, impl_qhgl::script::kCameraCategoryHash>;
using CStageKind = CKind<impl_qhgl::kModelWorldPQKindHash, kObjectCategoryHash>;

constexpr std::uint32_t kStage = 0xA100, kMotion = 0xA101;

class CameraFunctions : public ::testing::Test {
protected:
    CameraFunctions()
        : m_rig({&m_cameraCategory, &m_perspective, &m_stageKind},
                {impl_qhgl::script::kCameraCategoryHash, impl_qhgl::kPerspectiveCameraKindHash,
                 impl_qhgl::kModelWorldPQKindHash}) {
        m_services.camera = m_rig.Make(&m_perspective, 0);
        m_services.stage = m_rig.Make(&m_stageKind, kStage);
        m_services.renderer = m_rig.MakeParallel(impl_qhgl::kRenderWorldNameHash, 0);
        m_rig.MakeParallel(kMotion, 0);
        m_list = m_rig.MakeList(0, {});
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_objects = h.Objects({m_services.camera, m_list, m_services.stage});
        m_vectorArray = h.External(m_vectors, MakeScriptArrayType(SCRIPT_ARRAY_VECTOR, 2));
    }
    ~CameraFunctions() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CNullTypeInfo<impl_qhgl::script::kCameraCategoryHash, kObjectCategoryHash, 0> m_cameraCategory{"Camera",
                                                                                                   ""};
    CPerspectiveKind m_perspective;
    CStageKind m_stageKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CObject* m_list = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_objects = 0;
    S_VECTOR4 m_vectors[2] = {};
    std::int32_t m_vectorArray = 0;
};

TEST_F(CameraFunctions, FramingPutsTheCameraInFrontOfTheStageLookingAtIt) {
    ASSERT_EQ(h.Call(&FitStageObject, {I(m_objects), I(0), I(m_objects), I(1), I(kStage), D(0), D(0), D(0)}),
              0);
    const float r = std::sqrt(3.0f);
    const float distance = std::sqrt(3.0f * r * r - r * r); // field of view 60 degrees
    const S_VECTOR4& p = m_services.cameraPlaceable.position;
    EXPECT_NEAR(p.z, distance, 1e-4f) << "on the +Z side";
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m_services.cam.target, distance, 1e-4f);
    EXPECT_NEAR(m_services.cam.farClip, 2.0f * distance, 1e-4f) << "raised to twice the distance";
    EXPECT_EQ(static_cast<CListContainer*>(m_list->m_instance)->GetCount(), 1u);
    S_VECTOR4 forward{};
    const S_VECTOR4 z{0, 0, 1, 0};
    qhgl::QuaternionRotateVector(&forward, &m_services.cameraPlaceable.rotation, &z);
    EXPECT_NEAR(std::fabs(forward.z), 1.0f, 1e-4f) << "looking along the z axis";
    // A zoom of 2 halves the distance; the far distance is never lowered.
    m_services.cam.farClip = 1000.0f;
    ASSERT_EQ(h.Call(&FitStageObject, {I(m_objects), I(0), I(m_objects), I(1), I(kStage), D(0), D(0), D(2)}),
              0);
    EXPECT_NEAR(m_services.cameraPlaceable.position.z, distance / 2, 1e-4f);
    EXPECT_EQ(m_services.cam.farClip, 1000.0f);
    // No bounds: nothing moves.
    m_services.stagePlaceable.hasBounds = false;
    m_services.cameraPlaceable.position = S_VECTOR4{9, 9, 9, 1};
    ASSERT_EQ(h.Call(&FitStageObject, {I(m_objects), I(0), I(m_objects), I(1), I(kStage), D(0), D(0), D(0)}),
              0);
    EXPECT_EQ(m_services.cameraPlaceable.position.x, 9.0f);
}

TEST_F(CameraFunctions, LookAtMotionsTimeOfDayAndChecks) {
    ASSERT_EQ(h.Call(&CalcAt, {I(m_vectorArray), I(0), I(m_objects), I(0)}), 1);
    EXPECT_EQ(h.Decimal(0), 5.0f);
    EXPECT_EQ(m_vectors[0].z, 5.0f);
    ASSERT_EQ(h.Call(&CalcAt, {I(m_vectorArray), I(0), I(m_objects), I(1)}), 1) << "not a camera";
    EXPECT_EQ(h.Decimal(0), 0.0f);
    ASSERT_EQ(h.Call(&CalcAtWithFocalLength, {I(m_vectorArray), I(1), I(m_objects), I(0), D(2)}), 0);
    EXPECT_EQ(m_vectors[1].z, 2.0f);

    ASSERT_EQ(h.Call(&ApplyMotion, {I(m_objects), I(0), I(kMotion), I(30), I(15)}), 0);
    EXPECT_EQ(m_services.cam.motionPosition, 0.5f);
    m_services.cam.fieldOfView = 1.0f;
    ASSERT_EQ(h.Call(&ApplyMotionEx, {I(m_objects), I(0), I(kMotion), I(30), I(15), I(1)}), 0);
    EXPECT_EQ(m_services.cam.fieldOfView, 1.0f) << "bit 0 keeps the field of view";

    ASSERT_EQ(h.Call(&SetTimeOfDay, {I(m_objects), I(0), D(7), D(19)}), 0);
    ASSERT_EQ(h.Call(&GetTimeOfDay, {I(m_objects), I(0)}), 2);
    EXPECT_EQ(h.Decimal(0), 7.0f);
    EXPECT_EQ(h.Decimal(1), 19.0f);
    ASSERT_EQ(h.Call(&GetTimeOfDay, {I(m_objects), I(1)}), 2);
    EXPECT_EQ(h.Decimal(0), 0.0f);

    ASSERT_EQ(h.Call(&CheckLocation, {I(m_objects), I(0), I(0xff)}), 0);
    EXPECT_EQ(m_services.cam.checkedFlags, 0x17u);
    EXPECT_EQ(m_services.cam.checkedIndex, -1);
    const int updates = m_services.cam.updates;
    ASSERT_EQ(h.Call(&CommitChanges, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m_services.cam.updates, updates + 1) << "no sideways step: only the update";
    ASSERT_EQ(h.Call(&Reset, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m_services.cam.resets, 1);
    ASSERT_EQ(h.Call(&DisableLowResolutionEffect, {I(m_objects), I(0)}), 0);
    EXPECT_FALSE(m_services.cam.lowResolution);
    ASSERT_EQ(h.Call(&SetVideoStreamset, {I(m_objects), I(0), I(kMotion)}), 0);
    EXPECT_NE(m_services.cam.streamSet, nullptr);
}

TEST_F(CameraFunctions, ANegativeShaderScaleStopsTheClockAtItsBase) {
    ASSERT_EQ(h.Call(&ShaderDeltaTimeScaler, {I(m_objects), I(0), D(-1)}), 0);
    EXPECT_EQ(m_services.clock.delta, 0.0f);
    EXPECT_EQ(m_services.clock.time, 50.0f);
    m_services.clock = {0.0f, 3599.0f, 1.0f};
    ASSERT_EQ(h.Call(&ShaderDeltaTimeScaler, {I(m_objects), I(0), D(2)}), 0);
    EXPECT_EQ(m_services.clock.time, 1.0f);
}

} // namespace
} // namespace wexo::placeable::camera
