// Physics kinds created from properties, built, stepped and released through the framework.
#include "engine/physics/physics_kinds/phys_kind_type_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision_kinds/collision_kind_type_info.h"
#include "engine/physics/physics_kinds/phys_impulse.h"
#include "engine/physics/physics_kinds/phys_joint_object.h"
#include "engine/physics/physics_kinds/phys_kind_test_support.h"
#include "engine/physics/physics_kinds/phys_rigid_body_object.h"
#include "engine/physics/physics_kinds/phys_scene_object.h"
#include "engine/physics/physics_kinds/phys_scene_param.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_joint.h"
#include "engine/physics/rigid/phys_scene.h"

namespace wexo::impl_qhgl {
namespace {

using testsupport::CParams;
using testsupport::PhysKindsFixture;

constexpr float kPi = 3.14159274f;
constexpr std::uint32_t kSceneName = 0x5CE0E001u;

class PhysKindTypeInfoTest : public PhysKindsFixture {
protected:
    // A named scene with a gravity record; answers the scene payload.
    CPhysSceneObject* MakeScene() {
        CParams none;
        m_sceneObject = Make(kPhysSceneTypeHash, none);
        if (m_sceneObject == nullptr || !Name(m_sceneObject, kSceneName)) {
            return nullptr;
        }
        CParams param;
        param.F3("UpVector", 0, 1, 0).F32("TimeStep", 1.0f / 60.0f).F32("UnitLengthValue", 1.0f);
        param.F32("GravityAcceleration", -9.8f);
        m_param = Make(kPhysSceneParamTypeHash, param);
        m_named.push_back(m_param);
        return Impl<CPhysSceneObject>(m_sceneObject);
    }
    CObject* MakeBody(std::uint32_t hash, std::uint32_t name, float x, float y, float z,
                      std::uint32_t flags = 0) {
        CParams params;
        params.F3("WorldPosition", x, y, z).U32("flag", flags);
        CObject* object = Make(hash, params);
        EXPECT_NE(object, nullptr);
        EXPECT_TRUE(Name(object, name));
        auto* body = Impl<CPhysRigidBodyObject>(object);
        body->EnsureBody(Impl<CPhysSceneObject>(m_sceneObject), &m_engine, object, m_sceneObject);
        return object;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            Impl<CPhysSceneObject>(m_sceneObject)->RunFrame(&m_engine, Impl<CPhysSceneParamObject>(m_param));
        }
    }
    CObject* m_sceneObject = nullptr;
    CObject* m_param = nullptr;
};

TEST_F(PhysKindTypeInfoTest, KindsReportTheirNamesParentsAndTables) {
    struct S_ROW {
        std::uint32_t hash;
        const char* name;
        std::uint32_t parentCount;
        std::uint32_t secondParent;
        std::uint32_t properties;
        std::uint32_t layout;
    };
    const S_ROW rows[] = {
        {kPhysSceneTypeHash, "Scene", 1, 0, 4, 0},
        {kPhysSceneParamTypeHash, "SceneParam", 1, 0, 9, 9},
        {kPhysDataTypeHash, "PhysData", 1, 0, 20, 0},
        {kPhysBoxTypeHash, "Box", 2, kPlaceableTypeHash, 13, 4},
        {kPhysSphereTypeHash, "Sphere", 2, kPlaceableTypeHash, 13, 4},
        {kPhysRagdollBallJointTypeHash, "RagdollBallJoint", 2, kPlaceableTypeHash, 10, 0},
        {kPhysRagdollHingeJointTypeHash, "RagdollHingeJoint", 2, kPlaceableTypeHash, 7, 0},
        {kPhysSimpleImpulseTypeHash, "SimpleImpulse", 1, 0, 2, 2},
        {kPhysPlaceableImpulseTypeHash, "PlaceableImpulse", 2, kPlaceableTypeHash, 3, 4},
    };
    S_PROPERTY_DESCRIPTOR out[32];
    for (const S_ROW& row : rows) {
        SCOPED_TRACE(row.name);
        IObjectTypeInfo* info = Info(row.hash);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->GetKindName(), row.name);
        EXPECT_EQ(info->GetParentCount(), row.parentCount);
        EXPECT_EQ(info->GetParentTypeHash(1), row.secondParent);
        EXPECT_EQ(info->GetParentTypeHash(2), 0u);
        EXPECT_EQ(info->EnumerateProperties(out, 32, 0), row.properties);
        EXPECT_EQ(info->EnumerateProperties(out, 4, row.properties), 0u);
        EXPECT_EQ(info->EnumerateParameterBlockLayout(out, 32, 0), row.layout);
        EXPECT_TRUE(static_cast<CPhysKindTypeInfoBase*>(info)->IsKindOf(&m_engine, kPhysicsCategoryHash));
    }
    // The hinge joint's type info exists but is never registered.
    EXPECT_EQ(m_engine.FindTypeInfo(kPhysHingeJointTypeHash), nullptr);
    EXPECT_EQ(GetPhysHingeJointObjectTypeInfo().GetTypeHash(), kPhysHingeJointTypeHash);

    // Property records carry the empty text; layout records their offsets with bit 31 set.
    ASSERT_EQ(static_cast<CPhysKindTypeInfoBase*>(Info(kPhysSimpleImpulseTypeHash))
                  ->EnumerateParameterLayout(out, 2, 0),
              2u);
    EXPECT_EQ(out[0].nameHash, qhgl::ComputeNameHash("Impulse"));
    EXPECT_EQ(out[1].nameHash, qhgl::ComputeNameHash("ActionPoint"));
    EXPECT_EQ(out[0].typeCode, 0x88000003u);
    ASSERT_EQ(Info(kPhysBoxTypeHash)->EnumerateProperties(out, 5, 11), 2u);
    EXPECT_EQ(out[1].typeCode, 0x04000001u);
    EXPECT_STREQ(out[1].name, "");
}

TEST_F(PhysKindTypeInfoTest, RigidBodiesFromEmptyListsTakeTheirDefaults) {
    CParams none;
    CObject* box = Make(kPhysBoxTypeHash, none);
    ASSERT_NE(box, nullptr);
    auto* b = Impl<CPhysBoxObject>(box);
    const qhgl::S_VECTOR4 p = b->GetWorldPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    EXPECT_FLOAT_EQ(b->halfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(b->mass, 1.0f);
    EXPECT_FLOAT_EQ(b->friction, 0.2f);
    EXPECT_FLOAT_EQ(b->restitution, 0.2f);
    EXPECT_FLOAT_EQ(b->inertiaTensor[2], 1.0f);
    ASSERT_NE(b->bodyDescription, nullptr);
    EXPECT_EQ(b->bodyDescription->attachId, -1);
    EXPECT_EQ(b->body, nullptr);
    // The debug box is white with alpha 100 unless the caller gives a colour.
    testsupport::CRecordingDrawer drawer;
    EXPECT_TRUE(b->SubmitDraw(&m_engine, &drawer));
    EXPECT_TRUE(b->SubmitDraw(&m_engine, &drawer, 0xFF00FF00u));
    ASSERT_EQ(drawer.Count("box"), 2u);
    EXPECT_EQ(drawer.m_calls[0].colour, 0x64FFFFFFu);
    EXPECT_FLOAT_EQ(drawer.m_calls[0].a, 0.5f);
    EXPECT_EQ(drawer.m_calls[1].colour, 0xFF00FF00u);
    Drop(box);

    // "AttachOID" given unsigned does not match its signed property.
    CParams unsignedId;
    unsignedId.U32("AttachOID", 7).F32("Radius", 2.5f);
    CObject* sphere = Make(kPhysSphereTypeHash, unsignedId);
    ASSERT_NE(sphere, nullptr);
    auto* s = Impl<CPhysSphereObject>(sphere);
    EXPECT_EQ(s->bodyDescription->attachId, -1);
    EXPECT_FLOAT_EQ(s->radius, 2.5f);
    EXPECT_FLOAT_EQ(s->GetWorldPosition().x, 0.0f);
    Drop(sphere);
}

TEST_F(PhysKindTypeInfoTest, LocalOffsetComposesWithThePlacement) {
    CParams params;
    const float h = std::sqrt(0.5f);
    // Placement turned a quarter about y; the local offset one unit along x is turned with it.
    params.F3("WorldPosition", 5, 0, 0).F4("WorldQuaternion", 0, h, 0, h).F3("LocalPosition", 1, 0, 0);
    CObject* box = Make(kPhysBoxTypeHash, params);
    ASSERT_NE(box, nullptr);
    auto* b = Impl<CPhysBoxObject>(box);
    const qhgl::S_VECTOR4 p = b->GetWorldPosition();
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5f);
    b->SetWorldPosition(qhgl::S_VECTOR4{2, 3, 4, 1});
    const qhgl::S_VECTOR4 q = b->GetWorldPosition();
    EXPECT_NEAR(q.x, 2.0f, 1e-5f);
    EXPECT_NEAR(q.y, 3.0f, 1e-5f);
    EXPECT_NEAR(q.z, 4.0f, 1e-5f);
    b->SetWorldOrientation(qhgl::S_QUATERNION{0, 0, 0, 1});
    const qhgl::S_QUATERNION r = b->GetWorldOrientation();
    EXPECT_NEAR(std::fabs(r.w), 1.0f, 1e-5f);
    EXPECT_NEAR(b->GetWorldPosition().z, 4.0f, 1e-5f);
    Drop(box);
}

TEST_F(PhysKindTypeInfoTest, BodiesAreBuiltByTheCommandPassFallAndAreReleased) {
    CPhysSceneObject* scene = MakeScene();
    ASSERT_NE(scene, nullptr);
    CObject* box = MakeBody(kPhysBoxTypeHash, 0xB0001u, 0, 10, 0);
    CObject* ground = MakeBody(kPhysBoxTypeHash, 0xB0002u, 0, -10, 0, kRigidKinematic);
    auto* b = Impl<CPhysRigidBodyObject>(box);
    EXPECT_EQ(b->body, nullptr);
    EXPECT_EQ(scene->GetCommandCount(), 2u);
    Step(1);
    ASSERT_NE(b->body, nullptr);
    EXPECT_EQ(b->bodyDescription, nullptr);
    EXPECT_EQ(scene->GetCommandCount(), 0u);
    EXPECT_TRUE(b->EnsureBody(scene, &m_engine, box, m_sceneObject));
    EXPECT_EQ(scene->GetPhysScene()->m_entityCount, 2u);
    EXPECT_FALSE(Impl<CPhysRigidBodyObject>(ground)->body->IsDynamic());

    Step(30);
    EXPECT_LT(b->GetWorldPosition().y, 9.0f);
    EXPECT_FLOAT_EQ(Impl<CPhysRigidBodyObject>(ground)->GetWorldPosition().y, -10.0f);

    // The placeable reads its transform back from the dynamic body.
    qhgl::S_VECTOR4 position{};
    qhgl::S_QUATERNION orientation{0, 0, 0, 1};
    b->SyncTransform(&position, &orientation);
    EXPECT_FLOAT_EQ(position.y, b->GetWorldPosition().y);

    // A ray from above finds the falling body.
    qhgl::CPhysEntity* hit = nullptr;
    EXPECT_TRUE(scene->FindBodyByRay(qhgl::S_VECTOR4{0, 100, 0, 1}, qhgl::S_VECTOR4{0, -1, 0, 0}, &hit));
    EXPECT_EQ(hit, b->body);
}

TEST_F(PhysKindTypeInfoTest, CreationAroundABodyMovesTheBody) {
    CPhysSceneObject* scene = MakeScene();
    ASSERT_NE(scene, nullptr);
    CObject* source = MakeBody(kPhysSphereTypeHash, 0x5001u, 0, 0, 0, kRigidKinematic);
    Step(1);
    qhgl::CPhysEntity* body = Impl<CPhysSphereObject>(source)->body;
    ASSERT_NE(body, nullptr);
    CParams none;
    CObject* moved = Make(kPhysSphereTypeHash, none, reinterpret_cast<std::uintptr_t>(source));
    ASSERT_NE(moved, nullptr);
    auto* m = Impl<CPhysSphereObject>(moved);
    EXPECT_EQ(m->body, body);
    EXPECT_EQ(Impl<CPhysSphereObject>(source)->body, nullptr);
    // A kinematic body reports the immovable mass.
    EXPECT_FLOAT_EQ(m->mass, qhgl::kImmovableMass);
    Drop(moved);
    // The release queued the body's destruction on the scene.
    EXPECT_EQ(scene->GetCommandCount(), 1u);
    Step(1);
    EXPECT_EQ(scene->GetPhysScene()->m_entityCount, 0u);

    // An option without a body is refused.
    EXPECT_EQ(Make(kPhysSphereTypeHash, none, reinterpret_cast<std::uintptr_t>(source)), nullptr);
}

TEST_F(PhysKindTypeInfoTest, BallJointWaitsForBothBodiesThenHolds) {
    CPhysSceneObject* scene = MakeScene();
    ASSERT_NE(scene, nullptr);
    CObject* anchor = MakeBody(kPhysBoxTypeHash, 0xA001u, 0, 5, 0, kRigidKinematic);
    CParams params;
    params.U32("Side0EntityObjectNameHash", 0xA001u).U32("Side1EntityObjectNameHash", 0xA002u);
    params.U32("PhysSceneNameHash", kSceneName).F32("SwingMaxY", 0.5f).F32("SwingMaxZ", 0.5f);
    // The hanging body does not exist yet: the joint finds no side 1 and waits for good.
    CObject* waiting = Make(kPhysRagdollBallJointTypeHash, params);
    ASSERT_NE(waiting, nullptr);
    Step(2);
    EXPECT_EQ(Impl<CPhysJointObject>(waiting)->joint, nullptr);
    Drop(waiting);

    // Side 1 hangs one unit below the anchor; its placement origin is the joint's anchor.
    CObject* hanging = MakeBody(kPhysBoxTypeHash, 0xA002u, 0, 4, 0);
    CObject* joint = Make(kPhysRagdollBallJointTypeHash, params);
    ASSERT_NE(joint, nullptr);
    ASSERT_TRUE(Name(joint, 0xA003u));
    auto* j = Impl<CPhysJointObject>(joint);
    EXPECT_EQ(j->joint, nullptr);
    EXPECT_NEAR(j->GetWorldPosition().y, 4.0f, 1e-5f);
    Step(1);
    ASSERT_NE(j->joint, nullptr);
    EXPECT_EQ(j->jointDescription, nullptr);
    EXPECT_EQ(j->jointParameters, nullptr);
    EXPECT_EQ(j->joint->m_type, qhgl::PHYS_JOINT_T5);

    // Under gravity the joint keeps the hanging body at the anchor.
    Step(60);
    qhgl::S_VECTOR4 a;
    qhgl::S_VECTOR4 c;
    j->joint->GetWorldAnchors(&a, &c);
    EXPECT_NEAR(a.y, c.y, 0.05f);
    EXPECT_NEAR(Impl<CPhysRigidBodyObject>(hanging)->GetWorldPosition().y, 4.0f, 0.1f);
    (void)anchor;

    // The debug figure: a sphere strip and a rod, drawn through the figure object found by its name.
    testsupport::CRecordingDrawer drawer;
    EXPECT_FALSE(j->SubmitDraw(&m_engine, &drawer)); // no figure object yet
    CParams none;
    CObject* figure = m_engine.CreateObject(nullptr, &m_plain, none.List(), 0);
    ASSERT_NE(figure, nullptr);
    ASSERT_TRUE(Name(figure, CPhysJointObject::kFigureShaderNameHash));
    EXPECT_TRUE(j->SubmitDraw(&m_engine, &drawer));
    ASSERT_EQ(drawer.Count("vertices"), 2u);
    EXPECT_EQ(drawer.m_calls[0].count, 312u);
    EXPECT_EQ(drawer.m_calls[1].count, 26u);
    drawer.m_entries = 0; // no view takes it
    EXPECT_FALSE(j->SubmitDraw(&m_engine, &drawer));
}

TEST_F(PhysKindTypeInfoTest, JointWithoutItsSceneIsNotCreated) {
    CParams params;
    params.U32("PhysSceneNameHash", 0xDEADu)
        .Raw("TwistMin", 0x08000003u, std::vector<float>(3, 0.0f).data(), 12);
    const std::int64_t before = m_heap.LiveBlocks();
    EXPECT_EQ(Make(kPhysRagdollBallJointTypeHash, params), nullptr);
    EXPECT_EQ(m_heap.LiveBlocks(), before);
}

TEST_F(PhysKindTypeInfoTest, BallJointKeepsItsTwistDefaultsForAMismatchedCode) {
    ASSERT_NE(MakeScene(), nullptr);
    CParams params;
    const float three[3] = {0.1f, 0.2f, 0.3f};
    params.U32("PhysSceneNameHash", kSceneName).Raw("TwistMin", 0x08000003u, three, 12);
    CObject* joint = Make(kPhysRagdollBallJointTypeHash, params);
    ASSERT_NE(joint, nullptr);
    const auto* limits =
        static_cast<const S_PHYS_BALL_JOINT_PARAMS*>(Impl<CPhysJointObject>(joint)->jointParameters);
    for (float v : limits->twistMin) {
        EXPECT_FLOAT_EQ(v, -kPi);
    }
    EXPECT_FLOAT_EQ(limits->swingMaxY, 1.57079637f);
    Drop(joint);
}

TEST_F(PhysKindTypeInfoTest, ReadBackThroughLayoutsAndIntoLiveBodies) {
    CParams param;
    param.F3("UpVector", 0, 0, 1).U32("SubStepCount", 3);
    CObject* record = Make(kPhysSceneParamTypeHash, param);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Impl<CPhysSceneParamObject>(record)->collisionOptions, 15u);
    CParams out;
    out.F3("UpVector", 0, 0, 0).U32("SubStepCount", 0).F32("Mass", 0);
    const CParameterList* list = out.List();
    auto* info = static_cast<CPhysKindTypeInfoBase*>(Info(kPhysSceneParamTypeHash));
    EXPECT_TRUE(IsSuccess(
        info->ReadBackValues(record, qhgl::ComputeNameHash("UpVector"), const_cast<CParameterList*>(list))));
    EXPECT_FLOAT_EQ(out.Floats(0)[2], 1.0f);
    EXPECT_TRUE(IsSuccess(info->ReadBackValues(record, qhgl::ComputeNameHash("SubStepCount"),
                                               const_cast<CParameterList*>(list))));
    EXPECT_EQ(*reinterpret_cast<std::uint32_t*>(out.Floats(1)), 3u);
    EXPECT_FALSE(IsSuccess(
        info->ReadBackValues(record, qhgl::ComputeNameHash("Mass"), const_cast<CParameterList*>(list))));
    Drop(record);

    CParams size;
    size.F3("Size", 2, 4, 6).F32("Mass", 3.0f);
    CObject* box = Make(kPhysBoxTypeHash, size);
    ASSERT_NE(box, nullptr);
    CParams placed;
    placed.F3("Size", 0, 0, 0).F3("LocalPosition", 9, 9, 9).F32("Mass", 0);
    const CParameterList* placedList = placed.List();
    auto* boxInfo = static_cast<CPhysKindTypeInfoBase*>(Info(kPhysBoxTypeHash));
    EXPECT_TRUE(
        IsSuccess(boxInfo->ReadBackValues(box, kPlaceableTypeHash, const_cast<CParameterList*>(placedList))));
    EXPECT_FLOAT_EQ(placed.Floats(0)[0], 2.0f);
    EXPECT_FLOAT_EQ(placed.Floats(0)[2], 6.0f);
    EXPECT_FLOAT_EQ(placed.Floats(1)[0], 0.0f);
    EXPECT_TRUE(IsSuccess(boxInfo->ReadBackValues(box, qhgl::ComputeNameHash("Mass"),
                                                  const_cast<CParameterList*>(placedList))));
    EXPECT_FLOAT_EQ(placed.Floats(2)[0], 3.0f);
    // The sphere's placement read-back answers "Radius", which this list lacks.
    Drop(box);
}

TEST_F(PhysKindTypeInfoTest, PhysDataChecksItsResourceAndBankObject) {
    const std::int32_t kBone = 5;
    CParams missing;
    missing.U32("G1COCollisionResourceNameHash", 0x12345u);
    EXPECT_EQ(Make(kPhysDataTypeHash, missing), nullptr);

    CParams noBank;
    noBank.U32("BankObjectNameHash", 0x777u)
        .U32("ProgId", 9)
        .U32("IsKinematic", 1)
        .U32("IgnoreForceStabilityMode", 1);
    noBank.F4("InertiaTensor", 1, 2, 3, 4).Raw("MotionBoneId", 0x04000001u, &kBone, 4);
    CObject* data = Make(kPhysDataTypeHash, noBank);
    ASSERT_NE(data, nullptr);
    auto* d = Impl<CPhysDataObject>(data);
    EXPECT_EQ(d->bankObject, nullptr);
    EXPECT_EQ(d->progId, 0u);
    EXPECT_EQ(d->flags, 5u);
    EXPECT_EQ(d->motionBoneId, 5);
    EXPECT_FLOAT_EQ(d->inertia.z, 3.0f);
    EXPECT_FLOAT_EQ(d->inertia.w, 0.0f);
    EXPECT_TRUE(data->IsBuildComplete());
    Drop(data);
}

TEST_F(PhysKindTypeInfoTest, SceneLimitsTakeTheFrameworkSettings) {
    SetPhysSettings(S_PHYS_SETTINGS{0, 0, 0, 4});
    CParams none;
    CObject* scene = Make(kPhysSceneTypeHash, none);
    SetPhysSettings(S_PHYS_SETTINGS{});
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(Impl<CPhysSceneObject>(scene)->GetCollisionWorld(), nullptr);
    EXPECT_NE(Impl<CPhysSceneObject>(scene)->GetPhysScene(), nullptr);
    // The tracked spheres have a world of their own.
    qhgl::CCollisionWorld* sphereWorld = Impl<CPhysSceneObject>(scene)->GetTrackedSpheres()->GetWorld();
    ASSERT_NE(sphereWorld, nullptr);
    EXPECT_NE(sphereWorld, Impl<CPhysSceneObject>(scene)->GetCollisionWorld());
    Drop(scene);

    // Without the fluid system a scene asked to carry a fluid is not made.
    S_PHYS_SETTINGS fluids;
    fluids.fluids = 1;
    SetPhysSettings(fluids);
    EXPECT_EQ(Make(kPhysSceneTypeHash, none), nullptr);
    SetPhysSettings(S_PHYS_SETTINGS{});

    auto& info = *static_cast<CPhysSceneObjectTypeInfo*>(Info(kPhysSceneTypeHash));
    EXPECT_EQ(info.SetWorkerCount(9), 8);
    EXPECT_EQ(info.workerCount, 6u);
    info.SetWorkerProcessor(7, 1);
    EXPECT_EQ(info.workerProcessors[5], 5u);
}

TEST_F(PhysKindTypeInfoTest, ImpulsesFromProperties) {
    CParams simple;
    simple.F3("Impulse", 1, 2, 3).F3("ActionPoint", 4, 5, 6);
    CObject* s = Make(kPhysSimpleImpulseTypeHash, simple);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(Impl<CPhysSimpleImpulseObject>(s)->impulse.z, 3.0f);
    EXPECT_FLOAT_EQ(Impl<CPhysSimpleImpulseObject>(s)->actionPoint.w, 1.0f);
    Drop(s);
    CParams placeable;
    placeable.F32("Impulse", 7);
    CObject* p = Make(kPhysPlaceableImpulseTypeHash, placeable);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(Impl<CPhysPlaceableImpulseObject>(p)->impulseMagnitude, 7.0f);
    EXPECT_FLOAT_EQ(Impl<CPhysPlaceableImpulseObject>(p)->visualMaxScale, 100.0f);
    Drop(p);
}

TEST_F(PhysKindTypeInfoTest, BodiesWithUnusableValuesAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct S_CASE {
        const char* what;
        std::uint32_t kind;
        CParams params;
        EPhysKindValueError reason;
    };
    std::vector<S_CASE> cases;
    cases.push_back({"flat box", kPhysBoxTypeHash, {}, EPhysKindValueError::BadSize});
    cases.back().params.F3("Size", 1, 0, 1);
    cases.push_back({"NaN position", kPhysBoxTypeHash, {}, EPhysKindValueError::BadNumber});
    cases.back().params.F3("WorldPosition", 0, nan, 0);
    cases.push_back({"negative mass", kPhysSphereTypeHash, {}, EPhysKindValueError::BadMaterial});
    cases.back().params.F32("Mass", -1.0f);
    cases.push_back({"zero radius", kPhysSphereTypeHash, {}, EPhysKindValueError::BadSize});
    cases.back().params.F32("Radius", 0.0f);
    const std::int64_t before = m_heap.LiveBlocks();
    for (S_CASE& c : cases) {
        EXPECT_EQ(Make(c.kind, c.params), nullptr) << c.what;
    }
    EXPECT_EQ(m_heap.LiveBlocks(), before);
    const float size[3] = {1, 0, 1};
    const float inertia[3] = {1, 1, 1};
    const float floats[1] = {0.0f};
    EXPECT_EQ(CheckBodyValues(size, false, floats, 1, 1.0f, inertia), EPhysKindValueError::BadSize);
    // A sphere reads only its radius.
    EXPECT_EQ(CheckBodyValues(size, true, floats, 1, 1.0f, inertia), EPhysKindValueError::None);
    EXPECT_STREQ(DescribePhysKindValueError(EPhysKindValueError::BadMaterial), "negative mass or inertia");

    // A joint with a non-finite limit is refused before it looks for its scene.
    ASSERT_NE(MakeScene(), nullptr);
    CParams joint;
    joint.U32("PhysSceneNameHash", kSceneName).F32("HingeAngleLimitMax", nan);
    EXPECT_EQ(Make(kPhysRagdollHingeJointTypeHash, joint), nullptr);
    EXPECT_EQ(Impl<CPhysSceneObject>(m_sceneObject)->GetCommandCount(), 0u);
}

// The scene's notifications mark the collision placeables the world pairs and finds touching.
TEST_F(PhysKindTypeInfoTest, ContactNotificationsMarkCollisionPlaceables) {
    qhgl::CCollisionWorld* world = m_manager->CreateWorld(8, nullptr);
    ASSERT_NE(world, nullptr);
    PhysContactCallbacks callbacks;
    ASSERT_TRUE(callbacks.Register(&m_engine, m_manager, world));
    ASSERT_NE(callbacks.callbackId, 0xFFFF);
    CCollisionObjectTypeInfo collisionKind;
    CCollisionPlaceableObject payloadA(nullptr, nullptr, nullptr, 0, 0);
    CCollisionPlaceableObject payloadB(nullptr, nullptr, nullptr, 0, 0);
    CObject ownerA;
    CObject ownerB;
    ownerA.m_typeInfo = &collisionKind;
    ownerA.m_instance = &payloadA;
    ownerB.m_typeInfo = &collisionKind;
    ownerB.m_instance = &payloadB;
    const auto sphere = [this](float x) {
        qhgl::S_SPHERE_DESC d{};
        d.centre = qhgl::S_VECTOR4{x, 0, 0, 1};
        d.radius = qhgl::S_VECTOR4{1, 1, 1, 0};
        return m_manager->CreateSphere(&d);
    };
    qhgl::CCollisionObject* a = sphere(0.0f);
    qhgl::CCollisionObject* b = sphere(1.0f);
    qhgl::CCollisionObject* far = sphere(50.0f);
    for (qhgl::CCollisionObject* o : {a, b, far}) {
        o->m_callbackBits = static_cast<qhgl::u16>(1u << callbacks.callbackId);
        ASSERT_TRUE(world->AddObject(o));
    }
    a->m_userData = reinterpret_cast<std::uintptr_t>(&ownerA);
    b->m_userData = reinterpret_cast<std::uintptr_t>(&ownerB);
    world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0);
    world->Dispatch(0, nullptr);
    EXPECT_NE(payloadA.m_state & kCollisionStatePaired, 0u);
    EXPECT_NE(payloadB.m_state & kCollisionStatePaired, 0u);
    // An object without a framework owner is passed over.
    callbacks.NotifyObject(far, kCollisionStateTouched);
    callbacks.Reset();
    EXPECT_EQ(callbacks.engine, nullptr);
    for (qhgl::CCollisionObject* o : {a, b, far}) {
        world->RemoveObject(o);
        o->Release();
    }
    ownerA.m_typeInfo = nullptr;
    ownerB.m_typeInfo = nullptr;
    world->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
