// Model simulation functions: category switches, warps, winds, reset types, physics-body and destruction
// registration values, and the collision objects added to and removed from the scene's world.
#include "engine/script/scenehost/model_simulation_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/script/scenehost/scene_host_call.h"
#include "engine/script/scenehost/scene_placeable.h"
#include "engine/script/tasknodes/tasknodes_test_support.h"
#include "testing/script/host_call_harness.h"

namespace wexo::placeable::model {
namespace {

using base::test::D;
using base::test::I;
using impl_qhgl::ISceneModel;

class CTestModel final : public ISceneModel {
public:
    bool HasClothController() override { return cloth; }
    void SetClothCategory(std::uint32_t bit, bool on) override {
        flags = on ? flags | (1u << bit) : flags & ~(1u << bit);
    }
    void SetClothWarpTime(float t) override { clothWarp = t; }
    void RunClothWarp() override { log += "clothwarp "; }
    void SetClothResetTime(float t) override { clothReset = t; }
    void SetClothControllerResetType(std::int32_t t) override { controllerResetType = t; }
    bool HasStrandController() override { return strand; }
    void RunStrandWarp(float t) override { log += "strandwarp" + std::to_string(static_cast<int>(t)) + " "; }
    void ResetStrand(float) override { log += "strandreset "; }
    void SetSwingEnabled(bool on) override { swing = on; }
    void SetWarpTime(float t) override { warp = t; }
    void SetClothResetType(std::int32_t t) override { resetType = t; }
    void SetSelfWind(float a, float b) override { selfWind[0] = a, selfWind[1] = b; }
    bool SetSimpleWind(float, float, float c, std::int32_t d) override {
        simpleWind = c + static_cast<float>(d);
        return true;
    }
    void SetWindPowerScaler(float s) override { scaler = s; }
    void SetFlagBit(std::uint32_t bit, bool on) override {
        word = on ? word | (1u << bit) : word & ~(1u << bit);
    }
    std::uint32_t GetCollisionObjectCount() override { return static_cast<std::uint32_t>(objects.size()); }
    qhgl::CCollisionObject* GetCollisionObject(std::uint32_t i) override { return objects[i]; }
    void RefitCollisionObject(std::uint32_t i) override { refits.push_back(i); }
    ISceneModel* GetFirstSubModel() override { return sub; }
    void InitSimulationCollision(CEngine*, CObject* scene, std::uint32_t, std::int32_t groups) override {
        simulationScene = scene;
        simulationGroups = groups;
    }
    void TermSimulationCollision() override { simulationScene = nullptr; }
    void ResetPosePhysics() override { log += "posereset "; }
    void RegisterPhysicsBody(CEngine*, bool finish, std::int32_t joint, std::int32_t v8, bool v9, bool v14,
                             std::int32_t v10, const qhgl::S_VECTOR4& a, const qhgl::S_VECTOR4& b) override {
        body = {finish ? 1.0f : 0.0f,
                float(joint),
                float(v8),
                v9 ? 1.0f : 0.0f,
                v14 ? 1.0f : 0.0f,
                float(v10),
                a.x,
                a.y,
                b.z};
    }
    bool IsDestructionRegistered() override { return registered; }
    void SetDestructionRegistration(CEngine*, std::int32_t mode, bool, bool, bool) override {
        registered = mode == 0;
    }
    void SetDestructionFrame(CEngine*, std::int32_t frame, std::int32_t length) override {
        destruction = {frame, length};
    }
    void SetDestructionRange(CEngine*, std::int32_t c, std::int32_t b, std::int32_t d) override {
        destruction.insert(destruction.end(), {c, b, d});
    }

    bool cloth = true, strand = true, swing = true, registered = false;
    std::uint32_t flags = 0x3F, word = 0;
    float clothWarp = 9, clothReset = 9, warp = 9, scaler = 9, simpleWind = 0, selfWind[2] = {};
    std::int32_t resetType = -9, controllerResetType = -9, simulationGroups = 0;
    std::string log;
    std::vector<qhgl::CCollisionObject*> objects;
    std::vector<std::uint32_t> refits;
    ISceneModel* sub = nullptr;
    CObject* simulationScene = nullptr;
    std::vector<float> body;
    std::vector<std::int32_t> destruction;
};

class CTestServices final : public impl_qhgl::ISceneObjectServices {
public:
    impl_qhgl::IScenePlaceable* FindPlaceable(CEngine*, CObject*) override { return nullptr; }
    impl_qhgl::IVisibilitySet* FindVisibilitySet(CEngine*, CObject*) override { return nullptr; }
    ISceneModel* FindModel(CEngine*, CObject* o) override { return o == modelObject ? &model : nullptr; }
    bool GetCollisionWorldAndLock(CEngine*, CObject* o, impl_qhgl::S_COLLISION_WORLD_AND_LOCK* out,
                                  std::uint16_t* g) override {
        if (o != root && o != scene) {
            return false;
        }
        *out = impl_qhgl::S_COLLISION_WORLD_AND_LOCK{world, &lock};
        *g = group;
        return true;
    }
    CObject* GetCollisionWorldOwner(CEngine*, qhgl::CCollisionWorld* w) override {
        return w == world ? scene : nullptr;
    }
    void StepCharacterSimulation(CEngine*, CObject* s) override { steps += s != nullptr ? 1 : 0; }

    CObject* modelObject = nullptr;
    CObject* root = nullptr;
    CObject* scene = nullptr;
    CTestModel model;
    qhgl::CCollisionWorld* world = nullptr;
    std::uint32_t lock = 0;
    std::uint16_t group = 33;
    int steps = 0;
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

constexpr std::uint32_t kSceneKind = TypeHash("TypeInfo::Object::Physics::Scene");

class ModelSimulation : public ::testing::Test {
protected:
    ModelSimulation()
        : m_rig({&m_modelKind, &m_cameraKind, &m_sceneKind},
                {impl_qhgl::kModelPlaceableKindHash, impl_qhgl::script::kCameraCategoryHash, kSceneKind}) {
        m_services.modelObject = m_rig.Make(&m_modelKind, 0);
        m_camera = m_rig.Make(&m_cameraKind, 0);
        m_services.root = m_rig.MakeParallel(impl_qhgl::kCollisionSceneRootNameHash, 0);
        m_services.scene = m_rig.Make(&m_sceneKind, impl_qhgl::kCharacterSimulationSceneNameHash);
        impl_qhgl::SetSceneObjectServices(&m_services);
        m_objects = h.Objects({m_services.modelObject, m_camera, m_services.root});
        m_manager = qhgl::CreateCollisionObjectManager(nullptr, 4, nullptr, 64, false, nullptr);
        m_services.world = m_manager->CreateWorld(8, nullptr);
        qhgl::S_BOX_DESC box{};
        box.axis[0] = {1, 0, 0, 0};
        box.axis[1] = {0, 1, 0, 0};
        box.axis[2] = {0, 0, 1, 0};
        box.halfExtents = {1, 1, 1, 0};
        for (int i = 0; i < 3; ++i) {
            m_boxes.push_back(m_manager->CreateBox(&box));
        }
        m_services.model.objects = {m_boxes[0], nullptr, m_boxes[1]};
        m_subModel.objects = {m_boxes[2]};
        m_services.model.sub = &m_subModel;
    }
    ~ModelSimulation() override {
        impl_qhgl::SetSceneObjectServices(nullptr);
        for (qhgl::CCollisionObject* b : m_boxes) {
            if (b->m_world != nullptr) {
                b->m_world->RemoveObject(b);
            }
            b->Release();
        }
        m_services.world->Release();
        m_manager->Release();
    }

    CKind<impl_qhgl::kModelPlaceableKindHash, kObjectCategoryHash> m_modelKind;
    CKind<impl_qhgl::script::kCameraCategoryHash, kObjectCategoryHash> m_cameraKind;
    CKind<kSceneKind, kObjectCategoryHash> m_sceneKind;
    test::CTaskNodeEngine m_rig;
    CTestServices m_services;
    CTestModel m_subModel;
    CObject* m_camera = nullptr;
    base::test::CHostCallHarness h{&m_rig.Engine(), 32}; // the longest call carries 17 values
    std::int32_t m_objects = 0;
    qhgl::CCollisionObjectManager* m_manager = nullptr;
    std::vector<qhgl::CCollisionObject*> m_boxes;
};

TEST_F(ModelSimulation, FreezingClearsOneCategoryEachTime) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&FreezeAllCloth, {I(m_objects), I(0)}), 0);
    ASSERT_EQ(h.Call(&FreezeAllCloth, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m.flags, 0x3Eu);
    ASSERT_EQ(h.Call(&FreezeAllCloth2, {I(m_objects), I(0)}), 0);
    ASSERT_EQ(h.Call(&FreezeAllVerletPonytail, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m.flags, 0x16u);
    ASSERT_EQ(h.Call(&FreezeAllSwing, {I(m_objects), I(0)}), 0);
    EXPECT_FALSE(m.swing);
    ASSERT_EQ(h.Call(&FreezeAllPonytail, {I(m_objects), I(1)}), 0) << "a camera is not a model";
    EXPECT_EQ(m.flags, 0x16u);
}

TEST_F(ModelSimulation, WarpsDifferAtZero) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&WarpCloth, {I(m_objects), I(0), D(-0.5f)}), 0);
    EXPECT_EQ(m.warp, 9.0f) << "negative: nothing";
    ASSERT_EQ(h.Call(&WarpCloth, {I(m_objects), I(0), D(0)}), 0);
    EXPECT_EQ(m.clothWarp, -1.0f);
    EXPECT_EQ(m.log, "strandwarp0 ");
    m.log.clear();
    ASSERT_EQ(h.Call(&WarpCloth2, {I(m_objects), I(0), D(0)}), 0);
    EXPECT_EQ(m.clothWarp, 0.0f);
    EXPECT_EQ(m.log, "");
    ASSERT_EQ(h.Call(&WarpCloth2, {I(m_objects), I(0), D(2)}), 0);
    EXPECT_EQ(m.log, "clothwarp strandwarp2 ");
    m.log.clear();
    ASSERT_EQ(h.Call(&WarpResetCloth, {I(m_objects), I(0), D(0)}), 0);
    EXPECT_EQ(m.clothReset, 0.0f);
    EXPECT_EQ(m.log, "strandreset ");
}

TEST_F(ModelSimulation, WindsResetTypesAndFlags) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&SetSelfWind, {I(m_objects), I(0), D(2)}), 0);
    EXPECT_EQ(m.selfWind[0], 1.0e20f) << "three values: the default pair";
    ASSERT_EQ(h.Call(&SetSelfWind, {I(m_objects), I(0), D(2), D(3)}), 0);
    EXPECT_EQ(m.selfWind[1], 3.0f);
    ASSERT_EQ(h.Call(&SetClothResetType, {I(m_objects), I(0), D(2.7f)}), 0);
    EXPECT_EQ(m.resetType, 2);
    EXPECT_EQ(m.controllerResetType, 2);
    ASSERT_EQ(h.Call(&SetClothResetType, {I(m_objects), I(0), D(-1)}), 0);
    EXPECT_EQ(m.resetType, 2);
    ASSERT_EQ(h.Call(&SetWindPowerScaler, {I(m_objects), I(0), D(-1)}), 0);
    EXPECT_EQ(m.scaler, 9.0f);
    ASSERT_EQ(h.Call(&SetSimpleWind, {I(m_objects), I(0), D(1), D(2), D(3), I(4)}), 0);
    EXPECT_EQ(m.simpleWind, 7.0f);
    ASSERT_EQ(h.Call(&EnableVelocity, {I(m_objects), I(0), base::test::B(true)}), 0);
    EXPECT_EQ(m.word, 2u);
}

TEST_F(ModelSimulation, PhysicsBodyAndDestructionValues) {
    CTestModel& m = m_services.model;
    // Exactly seven values: zeros for values 8 to 10 and zero vectors.
    ASSERT_EQ(h.Call(&RegisterCollision, {I(m_objects), I(0), I(5), I(4), I(0), I(0), I(3)}), 0);
    EXPECT_EQ(m.body, (std::vector<float>{1, 3, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(h.Call(&RegisterCollision, {I(m_objects), I(0), I(1), I(4), I(0), I(0), I(3), I(8), I(1), I(10),
                                          D(11), D(12), D(13), I(1), D(15), D(16), D(17)}),
              0);
    EXPECT_EQ(m.body, (std::vector<float>{0, 3, 8, 1, 1, 10, 11, 12, 17}));

    ASSERT_EQ(h.Call(&RegisterDestruction, {I(m_objects), I(0), I(3), I(1), I(10), I(20), I(0)}), 0);
    EXPECT_TRUE(m.registered);
    EXPECT_EQ(m.destruction, (std::vector<std::int32_t>{3, 9, 10, 1, 20}));
    ASSERT_EQ(h.Call(&RegisterDestruction, {I(m_objects), I(0), I(2), I(1), I(10), I(20), I(0)}), 0);
    EXPECT_FALSE(m.registered) << "a == b + 1 unregisters";
}

TEST_F(ModelSimulation, BoundingCollisionGoesIntoTheSceneWorldOnce) {
    const std::uint16_t before = m_boxes[0]->m_callbackBits;
    ASSERT_EQ(h.Call(&EnableBoundingCollision, {I(m_objects), I(0), base::test::B(true)}), 0);
    ASSERT_EQ(h.Call(&EnableBoundingCollision, {I(m_objects), I(0), base::test::B(true)}), 0);
    for (qhgl::CCollisionObject* b : m_boxes) {
        EXPECT_EQ(b->m_world, m_services.world) << "sub-models too";
        EXPECT_EQ(b->GetReferenceCount(), 2) << "added once";
    }
    EXPECT_EQ(m_boxes[0]->m_callbackBits, before | 2) << "group 33 sets bit 1";
    EXPECT_EQ(m_services.lock, 0u) << "the lock word is released";
    ASSERT_EQ(h.Call(&EnableBoundingCollision, {I(m_objects), I(0), base::test::B(false)}), 0);
    for (qhgl::CCollisionObject* b : m_boxes) {
        EXPECT_EQ(b->m_world, nullptr);
        EXPECT_EQ(b->GetReferenceCount(), 1);
    }
    // Without a collision scene (group 0xFFFF) no group bit changes.
    m_services.group = 0xFFFF;
    const std::uint16_t bits = m_boxes[1]->m_callbackBits;
    ASSERT_EQ(h.Call(&EnableBoundingCollision, {I(m_objects), I(0), base::test::B(true)}), 0);
    EXPECT_EQ(m_boxes[1]->m_callbackBits, bits);
}

TEST_F(ModelSimulation, CharacterSimulationAndRefits) {
    CTestModel& m = m_services.model;
    ASSERT_EQ(h.Call(&InitCharactorSimulationCollision, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m.simulationScene, m_services.scene);
    EXPECT_EQ(m.simulationGroups, -1);
    EXPECT_EQ(m.log, "posereset ");
    ASSERT_EQ(h.Call(&UpdateCharactorSimulationCollision, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m_services.steps, 0) << "only a camera permits the step";
    ASSERT_EQ(h.Call(&UpdateCharactorSimulationCollision, {I(m_objects), I(1)}), 0);
    EXPECT_EQ(m_services.steps, 1);
    ASSERT_EQ(h.Call(&TermCharactorSimulationCollision, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m.simulationScene, nullptr);
    ASSERT_EQ(h.Call(&UpdateBoundingCollision, {I(m_objects), I(0)}), 0);
    EXPECT_EQ(m.refits, (std::vector<std::uint32_t>{0, 1, 2}));
}

} // namespace
} // namespace wexo::placeable::model
