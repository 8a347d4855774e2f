// Joint creation: refusals, one joint per pair, the joint list and its pool, graph edges, drive records.
#include "engine/physics/rigid/phys_joint.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/rigid/phys_constraint_graph.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

S_PHYS_ENTITY_DESC Body(std::int32_t kind, float x) {
    S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{x, 0, 0, 1};
    desc.orientation = S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1;
    desc.mass = 1;
    desc.kind = kind;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    return desc;
}

S_PHYS_JOINT_DESC Join(CPhysEntity* a, CPhysEntity* b, std::uint8_t breakable = 0) {
    S_PHYS_JOINT_DESC desc{};
    desc.entity0 = a;
    desc.entity1 = b;
    desc.breakable = breakable;
    desc.vectors[0] = S_VECTOR4{0.5f, 1, 0, 1};
    desc.values[0] = desc.values[1] = desc.values[2] = -1.0f;
    return desc;
}

class Joints : public ::testing::Test {
protected:
    void TearDown() override {
        m_scene.reset();
        EXPECT_EQ(m_heap.LiveBlocks(), 0) << "the scene frees every entity, joint, edge and link";
    }
    CPhysEntity* Make(std::int32_t kind, float x) { return m_scene->CreateEntity(Body(kind, x)); }

    test::CTestAllocator m_heap;
    std::unique_ptr<CPhysScene> m_scene = std::make_unique<CPhysScene>(&m_heap);
};

TEST_F(Joints, RefusesImmovablePairsStatelessEntitiesAndSecondJoints) {
    CPhysEntity* dynamic = Make(PHYS_ENTITY_DYNAMIC, 0);
    CPhysEntity* other = Make(PHYS_ENTITY_DYNAMIC, 1);
    CPhysEntity* kinematic = Make(PHYS_ENTITY_KINEMATIC, 2);
    CPhysEntity* kinematic2 = Make(PHYS_ENTITY_KINEMATIC, 3);
    CPhysEntity* stateless = Make(PHYS_ENTITY_STATELESS, 4);
    CPhysEntity* pinned = Make(PHYS_ENTITY_DYNAMIC, 5);
    ASSERT_TRUE(pinned->SetPinned(true));

    EXPECT_NE(CreateJointT2(m_scene.get(), Join(dynamic, kinematic)), nullptr);
    EXPECT_EQ(CreateJointT2(m_scene.get(), Join(kinematic, kinematic2)), nullptr);
    EXPECT_EQ(CreateJointT2(m_scene.get(), Join(kinematic2, pinned)), nullptr);
    EXPECT_EQ(CreateJointT2(m_scene.get(), Join(dynamic, stateless)), nullptr);
    EXPECT_EQ(CreateJointT3(m_scene.get(), Join(kinematic, dynamic)), nullptr)
        << "one joint per pair, any type";
    // A contact between a pair does not count as a joint.
    ASSERT_NE(m_scene->m_graph.AddEdge(kPhysEdgeContact, nullptr, dynamic, other), nullptr);
    EXPECT_NE(CreateJointT5(m_scene.get(), Join(dynamic, other)), nullptr);
    EXPECT_EQ(m_scene->m_jointCount, 2u);
    // Pinning an entity jointed to a kinematic one is refused.
    EXPECT_FALSE(dynamic->SetPinned(true));
    EXPECT_EQ(dynamic->m_pinned, 0);
}

TEST_F(Joints, WeldsRaiseTheStructureFlagAndJointsEnterTheGraph) {
    CPhysEntity* a = Make(PHYS_ENTITY_DYNAMIC, 0);
    CPhysEntity* b = Make(PHYS_ENTITY_DYNAMIC, 1);
    CPhysEntity* c = Make(PHYS_ENTITY_DYNAMIC, 2);
    m_scene->m_structureFlag = 0;
    m_scene->m_jointFlag = 0;
    CPhysJoint* hinge = CreateJointT4(m_scene.get(), Join(a, b));
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(m_scene->m_structureFlag, 0);
    EXPECT_EQ(m_scene->m_jointFlag, 1);
    CPhysJoint* weld = CreateJointT1(m_scene.get(), Join(a, c, 1));
    ASSERT_NE(weld, nullptr);
    EXPECT_EQ(m_scene->m_structureFlag, 1);
    ASSERT_NE(hinge->m_edge, nullptr);
    EXPECT_EQ(hinge->m_edge->type, PHYS_JOINT_T4);
    EXPECT_EQ(weld->m_edge->type, PHYS_JOINT_WELD);
    EXPECT_TRUE(m_scene->m_graph.AlreadyJoined(a, b));
    EXPECT_TRUE(m_scene->m_graph.AlreadyJoined(b, a));
    EXPECT_FALSE(m_scene->m_graph.AlreadyJoined(b, c));
    EXPECT_EQ(a->GetFirstJoint(), weld) << "the newest edge leads the ring";
    EXPECT_EQ(a->GetNextJoint(weld), hinge);
    EXPECT_EQ(a->GetNextJoint(hinge), hinge) << "no other joint: the same one";
    // The anchors start where the descriptor put them on both bodies.
    S_VECTOR4 anchor0, anchor1;
    hinge->GetWorldAnchors(&anchor0, &anchor1);
    EXPECT_FLOAT_EQ(anchor0.x, 0.5f);
    EXPECT_FLOAT_EQ(anchor1.x, 0.5f);
    EXPECT_FLOAT_EQ(anchor1.y, 1.0f);
    // Only the breakable weld goes.
    a->RemoveFlaggedJoints();
    EXPECT_EQ(weld->m_edge, nullptr);
    EXPECT_NE(hinge->m_edge, nullptr);
    EXPECT_EQ(m_scene->m_graph.GetEdgeCount(), 1u);
    DestroyJoint(m_scene.get(), hinge);
    EXPECT_EQ(m_scene->m_jointCount, 1u);
    EXPECT_EQ(m_scene->m_graph.GetEdgeCount(), 0u);
    // Destroying an entity removes its edges.
    CPhysJoint* again = CreateJointT2(m_scene.get(), Join(b, c));
    ASSERT_NE(again, nullptr);
    m_scene->DestroyEntity(c);
    EXPECT_EQ(again->m_edge, nullptr);
    EXPECT_EQ(m_scene->m_graph.GetNodeCount(), 2u);
}

TEST_F(Joints, APoolThatCannotGrowUndoesTheJoint) {
    CPhysEntity* a = Make(PHYS_ENTITY_DYNAMIC, 0);
    CPhysEntity* b = Make(PHYS_ENTITY_DYNAMIC, 1);
    const std::int64_t live = m_heap.LiveBlocks();
    m_heap.FailAfter(1); // the record is granted, the pool's first block is not
    EXPECT_EQ(CreateJointT3Defaults(m_scene.get(), Join(a, b)), nullptr);
    m_heap.FailAfter(-1);
    EXPECT_EQ(m_heap.LiveBlocks(), live);
    EXPECT_EQ(m_scene->m_jointCount, 0u);
    EXPECT_EQ(m_scene->m_jointLinksUsed, 0u);
    EXPECT_FALSE(m_scene->m_graph.AlreadyJoined(a, b));
    m_heap.FailAfter(2); // record and pool granted, the graph edge is not
    EXPECT_EQ(CreateJointT3Defaults(m_scene.get(), Join(a, b)), nullptr);
    m_heap.FailAfter(-1);
    EXPECT_EQ(m_scene->m_jointCount, 0u);
    EXPECT_EQ(m_scene->m_jointLinksUsed, 0u);
    EXPECT_NE(CreateJointT3Defaults(m_scene.get(), Join(a, b)), nullptr);
}

TEST_F(Joints, DriveRecordsByType) {
    CPhysEntity* hub = Make(PHYS_ENTITY_KINEMATIC, 0);
    CPhysJoint* (*creators[])(CPhysScene*, const S_PHYS_JOINT_DESC&) = {
        &CreateJointT0, &CreateJointT1, &CreateJointT2, &CreateJointT3, &CreateJointT4, &CreateJointT5};
    for (std::int32_t type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        CPhysEntity* body = Make(PHYS_ENTITY_DYNAMIC, static_cast<float>(type + 1));
        CPhysJoint* joint = creators[type](m_scene.get(), Join(hub, body));
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->m_type, type);
        EXPECT_EQ(GetJointDrive(joint) != nullptr, type == 0 || type >= 3);
        EXPECT_EQ(GetJointSecondRecord(joint) != nullptr, type == 0);
        if (type == 0) {
            EXPECT_NE(GetJointDrive(joint), GetJointSecondRecord(joint));
        }
    }
    EXPECT_EQ(GetJointDrive(nullptr), nullptr);
    CPhysEntity* last = Make(PHYS_ENTITY_DYNAMIC, 9);
    S_PHYS_JOINT_DESC desc = Join(hub, last);
    desc.values[1] = 0.25f;
    auto* t5 = static_cast<CPhysDrivenJoint*>(CreateJointT5(m_scene.get(), desc));
    ASSERT_NE(t5, nullptr);
    EXPECT_FLOAT_EQ(t5->m_values[0], 0.8f) << "a negative value becomes 0.8";
    EXPECT_FLOAT_EQ(t5->m_values[1], 0.25f);
}

TEST_F(Joints, BreakingAWeldChainKeepsTheUnbreakableGroups) {
    // A =b= B == C =b= D =b= E, where =b= is a breakable weld and == an unbreakable one.
    CPhysEntity* e[5];
    for (int i = 0; i < 5; ++i) {
        e[i] = Make(PHYS_ENTITY_DYNAMIC, static_cast<float>(i));
    }
    ASSERT_NE(CreateJointT1(m_scene.get(), Join(e[0], e[1], 1)), nullptr);
    ASSERT_NE(CreateJointT1(m_scene.get(), Join(e[1], e[2], 0)), nullptr);
    ASSERT_NE(CreateJointT1(m_scene.get(), Join(e[2], e[3], 1)), nullptr);
    ASSERT_NE(CreateJointT1(m_scene.get(), Join(e[3], e[4], 1)), nullptr);
    ASSERT_NE(CreateJointT2(m_scene.get(), Join(e[4], e[0], 1)), nullptr) << "not a weld: never broken here";
    // Depth 1 from A reaches B and C (level 1) but not D (level 2).
    ASSERT_TRUE(e[0]->BreakJointChain(1));
    EXPECT_FALSE(m_scene->m_graph.AlreadyJoined(e[0], e[1]));
    EXPECT_TRUE(m_scene->m_graph.AlreadyJoined(e[1], e[2]));
    EXPECT_FALSE(m_scene->m_graph.AlreadyJoined(e[2], e[3]));
    EXPECT_TRUE(m_scene->m_graph.AlreadyJoined(e[3], e[4]));
    EXPECT_TRUE(m_scene->m_graph.AlreadyJoined(e[4], e[0]));
    EXPECT_EQ(m_scene->m_graph.GetScratchCount(), 0u);
}

TEST_F(Joints, ContactPointCounts) {
    CPhysEntity* a = Make(PHYS_ENTITY_DYNAMIC, 0);
    CPhysEntity* b = Make(PHYS_ENTITY_DYNAMIC, 1);
    CPhysEntity* c = Make(PHYS_ENTITY_DYNAMIC, 2);
    EXPECT_EQ(a->CountContactPoints(nullptr), 0);
    S_PHYS_GRAPH_EDGE* contact = m_scene->m_graph.AddEdge(kPhysEdgeContact, nullptr, a, b);
    ASSERT_NE(contact, nullptr);
    contact->pointCount = 3;
    EXPECT_EQ(a->CountContactPoints(b), 3);
    EXPECT_EQ(b->CountContactPoints(nullptr), 3);
    EXPECT_EQ(a->CountContactPoints(c), 0);
    EXPECT_EQ(a->GetFirstJoint(), nullptr) << "a contact is no joint";
}

TEST_F(Joints, ContactPointsAreTheWitnessesOnTheAskingSide) {
    CPhysEntity* a = Make(PHYS_ENTITY_DYNAMIC, 0);
    CPhysEntity* b = Make(PHYS_ENTITY_DYNAMIC, 1);
    CPhysEntity* c = Make(PHYS_ENTITY_DYNAMIC, 2);
    S_PHYS_CONTACT_POINT points[2] = {
        {{S_VECTOR4{1, 2, 3, 1}, S_VECTOR4{4, 5, 6, 1}}, a},
        {{S_VECTOR4{7, 8, 9, 1}, S_VECTOR4{10, 11, 12, 1}}, b}, // this point's first witness lies on b
    };
    S_PHYS_CONTACT_PAIR pair{points, 2};
    S_PHYS_GRAPH_EDGE* contact = m_scene->m_graph.AddEdge(kPhysEdgeContact, &pair, a, b);
    ASSERT_NE(contact, nullptr);
    contact->pointCount = 2;
    S_VECTOR4 out[2] = {};
    ASSERT_EQ(a->GetContactPoints(b, out), 2);
    EXPECT_EQ(out[0].x, 1.0f);
    EXPECT_EQ(out[0].w, 0.0f);
    EXPECT_EQ(out[1].x, 10.0f);
    ASSERT_EQ(b->GetContactPoints(a, out), 2);
    EXPECT_EQ(out[0].x, 4.0f);
    EXPECT_EQ(out[1].z, 9.0f);
    S_VECTOR4 untouched[1] = {S_VECTOR4{-1, -1, -1, -1}};
    EXPECT_EQ(a->GetContactPoints(c, untouched), 0);
    EXPECT_EQ(untouched[0].x, -1.0f);
}

} // namespace
} // namespace qhgl
