// Tracked contact spheres: the 31 entries, spheres following their subjects (from the placeable or from a
// pose node), contacts reported only on request and only for targets of the entry's body groups.
#include "engine/physics/physics_kinds/phys_tracked_spheres.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/rigid/phys_entity.h"
#include "engine/physics/rigid/phys_scene.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::S_VECTOR4;

class CContactLog final : public ITrackedContactHandler {
public:
    void OnTrackedSphereContact(qhgl::CCollisionObject* other) override { contacts.push_back(other); }
    std::vector<qhgl::CCollisionObject*> contacts;
};

class CFixedPlaceable final : public ITrackedPlaceable {
public:
    S_VECTOR4 GetWorldPosition() const override { return position; }
    qhgl::S_QUATERNION GetWorldOrientation() const override { return qhgl::S_QUATERNION{0, 0, 0, 1}; }
    S_VECTOR4 GetWorldScale() const override { return S_VECTOR4{1, 1, 1, 0}; }
    S_VECTOR4 position{0, 0, 0, 1};
};

class TrackedSpheresTest : public qhgl::testsupport::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        m_world = m_manager->CreateWorld(64, nullptr);
        ASSERT_NE(m_world, nullptr);
        ASSERT_TRUE(m_set.InitTrackedSpheres(m_world, &m_heap));
        m_subject.skeletonJointCount = 1;
        m_subject.statusFlags = &m_status;
        m_subject.contactHandler = &m_log;
    }
    void TearDown() override {
        m_set.Clear();
        m_world->Release();
        CollisionFixture::TearDown();
    }
    float SphereX(u32 entry) const {
        S_VECTOR4 c{};
        m_set.GetSphere(entry)->GetCenter(&c);
        return c.x;
    }

    qhgl::test::CTestAllocator m_heap;
    qhgl::CCollisionWorld* m_world = nullptr;
    CPhysTrackedSphereSet m_set;
    TrackedSubject m_subject;
    u32 m_status = 0;
    CContactLog m_log;
};

TEST_F(TrackedSpheresTest, ThirtyOneEntriesHandedOutInIndexOrder) {
    TrackedSubject jointless;
    EXPECT_EQ(m_set.RegisterSubject(&jointless, 1.0f, ~0u), -1);
    std::vector<TrackedSubject> subjects(31);
    for (u32 i = 0; i < 31; ++i) {
        subjects[i].skeletonJointCount = 1;
        EXPECT_EQ(m_set.RegisterSubject(&subjects[i], 1.0f, ~0u), static_cast<s32>(i));
    }
    EXPECT_EQ(m_set.RegisterSubject(&m_subject, 1.0f, ~0u), -1);
    m_set.UnregisterSubject(&subjects[5]);
    EXPECT_EQ(m_set.GetSubject(5), nullptr);
    EXPECT_EQ(m_set.RegisterSubject(&m_subject, 1.0f, ~0u), 5);
    m_set.Clear();

    // A subject registered twice takes two entries, and leaves both at once.
    ASSERT_TRUE(m_set.InitTrackedSpheres(m_world, &m_heap));
    EXPECT_EQ(m_set.RegisterSubject(&m_subject, 1.0f, ~0u), 0);
    EXPECT_EQ(m_set.RegisterSubject(&m_subject, 1.0f, ~0u), 1);
    EXPECT_EQ(m_world->GetObjectCount(), 2u);
    m_set.UnregisterSubject(&m_subject);
    EXPECT_EQ(m_set.GetSubject(1), nullptr);
    EXPECT_EQ(m_world->GetObjectCount(), 0u);
}

TEST_F(TrackedSpheresTest, ContactsAreReportedWhenAskedForAndForTheEntrysGroups) {
    CFixedPlaceable placeable;
    placeable.position = S_VECTOR4{2, 0, 0, 1};
    m_subject.placeable = &placeable;
    m_subject.jointNode.position = S_VECTOR4{1, 0, 0, 1};
    ASSERT_EQ(m_set.RegisterSubject(&m_subject, 2.0f, 0x4), 0);
    qhgl::CCollisionObject* target = Sphere(S_VECTOR4{4.5f, 0, 0, 1}, 1.0f);
    m_set.AddTarget(target);

    m_set.UpdateTrackedSpheres(false); // no request: the sphere moves, nothing is reported
    EXPECT_FLOAT_EQ(SphereX(0), 3.0f);
    EXPECT_TRUE(m_log.contacts.empty());

    m_status = kTrackedContactRequest;
    m_set.UpdateTrackedSpheres(false);
    EXPECT_EQ(m_log.contacts, (std::vector<qhgl::CCollisionObject*>{target}));
    EXPECT_EQ(m_status, 0u); // the request is consumed

    // A target of a body outside the entry's groups is not reported; one inside is.
    qhgl::CPhysScene scene(&m_heap);
    qhgl::S_PHYS_ENTITY_DESC desc{};
    desc.position = S_VECTOR4{0, 0, 0, 1};
    desc.orientation = qhgl::S_QUATERNION{0, 0, 0, 1};
    desc.massOrientation = qhgl::S_QUATERNION{0, 0, 0, 1};
    desc.massPosition = S_VECTOR4{0, 0, 0, 1};
    desc.mass = 1.0f;
    desc.inertia[0] = desc.inertia[1] = desc.inertia[2] = 1.0f;
    desc.massFrameIsLocal = 1;
    desc.massIsGiven = 1;
    qhgl::CPhysEntity* body = scene.CreateEntity(desc);
    ASSERT_NE(body, nullptr);
    body->m_userGroup = 0x1;
    target->m_ownerBody = body;
    m_log.contacts.clear();
    m_status = kTrackedContactRequest;
    m_set.UpdateTrackedSpheres(false);
    EXPECT_TRUE(m_log.contacts.empty());
    body->m_userGroup = 0x4;
    m_status = kTrackedContactRequest;
    m_set.UpdateTrackedSpheres(false);
    EXPECT_EQ(m_log.contacts.size(), 1u);

    target->m_ownerBody = nullptr;
    m_set.RemoveTarget(target);
    target->Release();
    scene.DestroyEntity(body);
}

TEST_F(TrackedSpheresTest, PosePassesTakeTheSelectedPoseNode) {
    m_subject.poseNodes[0].position = S_VECTOR4{10, 0, 0, 1};
    m_subject.poseNodes[1].position = S_VECTOR4{20, 0, 0, 1};
    ASSERT_EQ(m_set.RegisterSubject(&m_subject, 1.0f, ~0u), 0);
    m_subject.selector = 1;
    m_set.UpdateTrackedSpheres(true);
    EXPECT_FLOAT_EQ(SphereX(0), 10.0f);
    m_subject.selector = 0;
    m_set.UpdateTrackedSpheres(true);
    EXPECT_FLOAT_EQ(SphereX(0), 20.0f);
}

} // namespace
} // namespace wexo::impl_qhgl
