// Model posing functions: action times and lengths in frames, end detection, missing-object answers, the
// apply parameters they build, full-body IK pins and solving, forced roots and motion targets.
#include "engine/script/scenehost/model_motion_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/script/scenehost/camera_functions.h"
#include "engine/script/scenehost/model_simulation_functions.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::model {
namespace {

using base::test::B;
using base::test::D;
using base::test::I;
using impl_qhgl::ISceneModel;
using impl_qhgl::MotionApplyParams;

class CTestModel final : public ISceneModel {
public:
    bool HasClothController() override { return false; }
    void SetClothCategory(std::uint32_t, bool) override {}
    void SetClothWarpTime(float) override {}
    void RunClothWarp() override {}
    void SetClothResetTime(float) override {}
    void SetClothControllerResetType(std::int32_t) override {}
    bool HasStrandController() override { return false; }
    void RunStrandWarp(float) override {}
    void ResetStrand(float) override {}
    void SetSwingEnabled(bool) override {}
    void SetWarpTime(float) override {}
    void SetClothResetType(std::int32_t) override {}
    void SetSelfWind(float, float) override {}
    bool SetSimpleWind(float, float, float, std::int32_t) override { return true; }
    void SetWindPowerScaler(float) override {}
    void SetFlagBit(std::uint32_t, bool) override {}
    std::uint32_t GetCollisionObjectCount() override { return 0; }
    qhgl::CCollisionObject* GetCollisionObject(std::uint32_t) override { return nullptr; }
    void RefitCollisionObject(std::uint32_t) override {}
    ISceneModel* GetFirstSubModel() override { return nullptr; }
    void InitSimulationCollision(CEngine*, CObject*, std::uint32_t, std::int32_t) override {}
    void TermSimulationCollision() override {}
    void ResetPosePhysics() override {}
    void RegisterPhysicsBody(CEngine*, bool, std::int32_t, std::int32_t, bool, bool, std::int32_t,
                             const qhgl::S_VECTOR4&, const qhgl::S_VECTOR4&) override {}
    bool IsDestructionRegistered() override { return false; }
    void SetDestructionRegistration(CEngine*, std::int32_t, bool, bool, bool) override {}
    void SetDestructionFrame(CEngine*, std::int32_t, std::int32_t) override {}
    void SetDestructionRange(CEngine*, std::int32_t, std::int32_t, std::int32_t) override {}

    // An action of `actionLength` seconds; ends by the 60 Hz rule.
    bool ApplyAction(CWorkerContext*, CEngine*, std::uint32_t, float time, const MotionApplyParams& p,
                     float* length) override {
        lastTime = time;
        last = p;
        lastAdjust = p.adjust != nullptr ? *p.adjust : impl_qhgl::RootMotionAdjust{};
        *length = actionLength;
        return true;
    }
    bool ApplyActionToEnd(CEngine*, std::uint32_t, float time, float step, bool* ended,
                          const MotionApplyParams& p, float* length, std::int32_t* report) override {
        last = p;
        *length = actionLength;
        *report = 1;
        *ended = std::floor((time + step) * 60.0f + 0.5f) >= std::floor(actionLength * 60.0f + 0.5f);
        return true;
    }
    bool HasPose() override { return true; }
    bool GetPoseMirror() override { return true; }
    bool ApplyMotionData(CEngine*, CObject*, float time, const MotionApplyParams& p, bool* applied) override {
        lastTime = time;
        last = p;
        *applied = true;
        return true;
    }
    void NotifyPoseChanged() override { ++poseChanges; }
    void SetIKEffector(CEngine*, std::int32_t index, const impl_qhgl::S_IK_EFFECTOR&, std::int32_t mode,
                       bool) override {
        effectors.push_back({index, mode});
    }
    bool HasIKSolver() override { return true; }
    void SolveIK(float weight) override { solved.push_back(weight); }
    bool SetForceRootJoint(std::int32_t joint) override {
        roots.push_back(joint);
        return joint < 10;
    }

    float actionLength = 2.5f;
    float lastTime = -1;
    MotionApplyParams last;
    impl_qhgl::RootMotionAdjust lastAdjust;
    int poseChanges = 0;
    std::vector<std::vector<std::int32_t>> effectors;
    std::vector<float> solved;
    std::vector<std::int32_t> roots;
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    ISceneModel* FindModel(CEngine*, CObject* o) override { return o == modelObject ? &model : nullptr; }
    CObject* modelObject = nullptr;
    CTestModel model;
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

constexpr std::uint32_t kModelName = 0xE100;

class ModelMotion : public ::testing::Test {
protected:
    ModelMotion()
        : m_rig({&m_modelKind, &m_cameraKind, &m_linkKind, &m_motionKind},
                {impl_qhgl::kModelPlaceableKindHash, impl_qhgl::script::kCameraCategoryHash,
                 impl_qhgl::kConstraintKindHash, impl_qhgl::kModelMotionDataHash}) {
        m_services.modelObject = m_rig.Make(&m_modelKind, kModelName);
        CObject* camera = m_rig.Make(&m_cameraKind, 0);
        CObject* link = m_rig.Make(&m_linkKind, 0);
        CObject* motion = m_rig.Make(&m_motionKind, 0);
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_objects = h.Objects({m_services.modelObject, camera, link, motion});
    }
    ~ModelMotion() override { impl_qhgl::SetSceneObjectServices(nullptr); }

    CKind<impl_qhgl::kModelPlaceableKindHash, kObjectCategoryHash> m_modelKind;
    CKind<impl_qhgl::script::kCameraCategoryHash, kObjectCategoryHash> m_cameraKind;
    CKind<impl_qhgl::kConstraintKindHash, kObjectCategoryHash> m_linkKind;
    CKind<impl_qhgl::kModelMotionDataHash, kObjectCategoryHash> m_motionKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    base::test::CHostCallHarness h{&m_rig.Engine()};
    std::int32_t m_objects = 0;
};

TEST_F(ModelMotion, ActionLengthsComeBackInFramesAtTheRate) {
    for (const auto& [rate, frames] : {std::pair{30, 75}, std::pair{60, 150}}) {
        ASSERT_EQ(h.Call(&ApplyAction, {I(m_objects), I(0), I(0x55), I(15), I(rate)}), 1);
        EXPECT_EQ(h.Integer(0), frames);
        EXPECT_FLOAT_EQ(m_services.model.lastTime, 15.0f / static_cast<float>(rate));
    }
    const MotionApplyParams& p = m_services.model.last;
    EXPECT_EQ(p.flags, impl_qhgl::MOTION_APPLY_SCRIPT | impl_qhgl::MOTION_APPLY_TARGETS);
    EXPECT_EQ(p.adjust, nullptr);
    EXPECT_EQ(p.targets.model, m_services.modelObject);
    ASSERT_EQ(h.Call(&ApplyAction, {I(m_objects), I(1), I(0x55), I(15), I(30)}), 1);
    EXPECT_EQ(h.Integer(0), -1) << "not a model";

    ASSERT_EQ(h.Call(&ApplyActionWithLoop, {I(m_objects), I(0), I(0x55), I(0), I(2), D(0.5f), I(30)}), 1);
    EXPECT_TRUE((m_services.model.last.flags & impl_qhgl::MOTION_APPLY_LOOP) != 0);
    EXPECT_EQ(m_services.model.lastAdjust.joint, 2);
    EXPECT_EQ(m_services.model.lastAdjust.height, 0.5f);

    ASSERT_EQ(h.Call(&ApplyActionWithHash, {I(kModelName), I(0x55), I(30), I(0), B(true), D(0), I(30)}), 1);
    EXPECT_EQ(h.Integer(0), 75);
    ASSERT_EQ(h.Call(&ApplyActionWithHash, {I(0x999), I(0x55), I(31), I(0), B(true), D(0), I(30)}), 1);
    EXPECT_EQ(h.Integer(0), 31) << "no model: the frame argument";
}

TEST_F(ModelMotion, EndDetectionAndItsMissingCameraAnswer) {
    m_services.model.actionLength = 1.0f;
    ASSERT_EQ(h.Call(&ApplyActionToEnd, {I(m_objects), I(0), I(0x55), I(59), I(0), D(0), I(60)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&ApplyActionToEnd, {I(m_objects), I(0), I(0x55), I(58), I(0), D(0), I(60)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    ASSERT_EQ(h.Call(&ApplyActionWithCameraToEnd,
                     {I(m_objects), I(0), I(m_objects), I(1), I(0x55), I(58), I(0), D(0), I(60)}),
              2);
    EXPECT_FALSE(h.Boolean(0));
    EXPECT_TRUE(h.Boolean(1)) << "the action's report flag";
    EXPECT_NE(m_services.model.last.targets.camera, nullptr);
    ASSERT_EQ(h.Call(&ApplyActionWithCameraToEnd,
                     {I(m_objects), I(0), I(m_objects), I(2), I(0x55), I(58), I(0), D(0), I(60)}),
              2);
    EXPECT_TRUE(h.Boolean(0)) << "missing camera: (true, false)";
    EXPECT_FALSE(h.Boolean(1));
}

TEST_F(ModelMotion, FullBodyIKPinsSolvesAndClears) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&ApplyFullbodyIK, {I(m_objects), I(0), I(2), I(5)}), 0);
    EXPECT_EQ(m.solved, (std::vector<float>{1.0f})) << "no pins, still solved with weight 1";
    EXPECT_EQ(m.effectors, (std::vector<std::vector<std::int32_t>>{{5, 0}}));
    m.effectors.clear();
    ASSERT_EQ(h.Call(&ApplyFullbodyIK, {I(m_objects), I(0), I(2), I(5), I(7), I(8)}), 0);
    EXPECT_EQ(m.effectors, (std::vector<std::vector<std::int32_t>>{{7, 1}, {8, 1}, {5, 0}, {7, 0}, {8, 0}}));
    ASSERT_EQ(h.Call(&SetForceRootBone, {I(m_objects), I(0), I(3), I(99), I(4)}), 0);
    EXPECT_EQ(m.roots, (std::vector<std::int32_t>{3, 99, 4})) << "an invalid joint does not stop the others";
}

TEST_F(ModelMotion, MotionWithTargetsNeedsACamera) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&ApplyMotionWithHandle, {I(m_objects), I(0), I(0), I(1), I(0), I(0), I(0), I(0), I(0),
                                              I(m_objects), I(3), I(30), I(15), B(false)}),
              1);
    EXPECT_FALSE(h.Boolean(0)) << "camera handle 0";
    ASSERT_EQ(h.Call(&ApplyMotionWithHandle, {I(m_objects), I(0), I(m_objects), I(1), I(0), I(0), I(0), I(0),
                                              I(0), I(m_objects), I(3), I(30), I(15), B(false)}),
              1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_FLOAT_EQ(m.lastTime, 0.5f);
    EXPECT_EQ(m.last.targets.flags, 3u) << "mirror bit and no own lights";
    EXPECT_EQ(m.last.integer, 1);
    EXPECT_EQ(m.poseChanges, 1);
    ASSERT_EQ(h.Call(&ApplyMotionWithHandle, {I(m_objects), I(0), I(m_objects), I(1), I(0), I(0), I(0), I(0),
                                              I(0), I(m_objects), I(2), I(30), I(15), B(true)}),
              1);
    EXPECT_FALSE(h.Boolean(0)) << "not motion data";
}

} // namespace
} // namespace wexo::placeable::model
