// Collision objects of every kind: creation, moves, turns, sizes, bounds and rays; the manager's pool,
// callback ids, clones and worlds.
#include "engine/physics/collision/collision_object.h"

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/math/quaternion.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/collision/collision_world.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class CollisionObjectTest : public CollisionFixture {};

void ExpectVec(const S_VECTOR4& v, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST_F(CollisionObjectTest, EveryKindMovesTurnsScalesAndAnswersRays) {
    CCollisionObject* objects[8] = {
        Box(V4(0, 0, 0), V4(1, 1, 1)),
        Sphere(V4(0, 0, 0), 1.0f),
        Cylinder(V4(0, 0, 0), V4(0, 1, 0), 1.0f, 1.0f),
        Capsule(V4(0, 0, 0), V4(0, 1, 0), 1.0f, 1.0f),
        Triangle(V4(-1, 0, -1, 1), V4(-1, 0, 2, 1), V4(2, 0, -1, 1)),
        Hull(V4(0, 0, 0), 1.0f),
        Mesh(V4(0, 0, 0), 1.0f),
        Heightfield(5, 1.0f, 0.0f),
    };
    {
        const S_VECTOR4 below = V4(2, -0.1f, 2, 1);
        const S_VECTOR4 above = V4(2, 0.1f, 2, 1);
        EXPECT_TRUE(objects[kShapeHeightfield]->ContainsPoint(&below));
        EXPECT_FALSE(objects[kShapeHeightfield]->ContainsPoint(&above));
    }
    for (u32 kind = 0; kind < kShapeKindCount; ++kind) {
        SCOPED_TRACE(kind);
        CCollisionObject* object = objects[kind];
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetShapeKind(), kind);
        EXPECT_EQ(object->GetReferenceCount(), 1);
        EXPECT_EQ(object->m_changed, 1);
        EXPECT_EQ(object->m_worldIndex, -1);

        // Move the shape's centre and read it back.
        const S_VECTOR4 target = V4(10, 2, -3, 1);
        EXPECT_TRUE(object->SetPosition(&target));
        S_VECTOR4 centre;
        object->GetCenter(&centre);
        ExpectVec(centre, 10, 2, -3, 2e-3f);
        EXPECT_EQ(centre.w, 1.0f);

        // A ray from high above straight down meets the shape.
        S_COLLISION_RAY ray{V4(10, 50, -3, 1), V4(0, -1, 0, 0)};
        S_VECTOR4 point;
        S_VECTOR4 normal;
        EXPECT_TRUE(object->Raycast(&point, &normal, &ray)) << "kind " << kind;
        EXPECT_GT(normal.y, 0.5f);

        // The world box contains the centre, and the centre lies in the shape (the heightfield counts
        // points at or below its surface).
        S_AABB box;
        object->CalcAabb(&box);
        EXPECT_LE(box.min.x, centre.x);
        EXPECT_GE(box.max.x, centre.x);
        // The heightfield's point test reads heights in the grid's own vertical frame (see the figure
        // library), so it is checked where the grid is not lifted, below.
        if (kind != kShapeTriangle && kind != kShapeHeightfield) {
            const S_VECTOR4 inside = V4(centre.x, centre.y - 0.1f, centre.z, 1);
            EXPECT_TRUE(object->ContainsPoint(&inside));
        }

        // Scale by 1 changes nothing.
        S_AABB before;
        S_AABB after;
        object->CalcAabb(&before);
        EXPECT_TRUE(object->Scale(1.0f));
        object->CalcAabb(&after);
        ExpectVec(after.max, before.max.x, before.max.y, before.max.z);
        ExpectVec(after.min, before.min.x, before.min.y, before.min.z);

        // A quarter turn about Z is stored in the orientation.
        S_QUATERNION q{0.0f, 0.0f, std::sin(0.7853982f), std::cos(0.7853982f)};
        EXPECT_TRUE(object->SetOrientation(&q));
        EXPECT_FLOAT_EQ(object->GetOrientation()->z, q.z);
        S_MATRIX m;
        object->GetWorldMatrix(&m);
        EXPECT_NEAR(m.r[3].x, 10.0f, 2e-3f);
    }
    // Turning the box about Z by 90 degrees moves its X axis onto Y.
    ExpectVec(objects[0]->Shape().box.axis[0], 0, 1, 0);
    // The capsule's axis (local +Y) turns onto -X.
    ExpectVec(objects[3]->Shape().capsule.axis, -1, 0, 0);
    for (CCollisionObject* object : objects) {
        object->Release();
    }
}

TEST_F(CollisionObjectTest, SizeLanesOfOneMeanNoValue) {
    struct Case {
        S_VECTOR4 size;
        float radius;
        float halfLength;
    };
    const Case sphereCases[] = {
        {V4(1, 1, 1), 3.0f, 0}, {V4(2, 1, 1), 2.0f, 0}, {V4(1, 2, 1), 2.0f, 0}, {V4(1, 1, 2), 2.0f, 0}};
    for (const Case& c : sphereCases) {
        CCollisionObject* s = Sphere(V4(0, 0, 0), 3.0f);
        s->SetSize(&c.size);
        EXPECT_FLOAT_EQ(s->Shape().sphere.radius, c.radius);
        s->Release();
    }
    const Case capsuleCases[] = {{V4(1, 3, 5), 5.0f, 3.0f}, {V4(4, 3, 5), 4.0f, 3.0f}};
    for (const Case& c : capsuleCases) {
        CCollisionObject* s = Capsule(V4(0, 0, 0), V4(0, 1, 0), 1.0f, 1.0f);
        s->SetSize(&c.size);
        EXPECT_FLOAT_EQ(s->Shape().capsule.radius, c.radius);
        EXPECT_FLOAT_EQ(s->Shape().capsule.halfLength, c.halfLength);
        S_VECTOR4 half;
        s->GetLocalHalfExtents(&half);
        ExpectVec(half, c.radius, c.halfLength, c.radius);
        s->Release();
    }
}

TEST_F(CollisionObjectTest, BoundsOfDegenerateAndTiltedShapes) {
    CCollisionObject* point = Sphere(V4(0, 0, 0), 0.0f);
    S_AABB local;
    point->CalcLocalAabb(&local);
    ExpectVec(local.max, 0, 0, 0, 0);
    ExpectVec(local.min, -0.0011920929f, -0.0011920929f, -0.0011920929f, 1e-9f);
    point->Release();

    CCollisionObject* cylinder = Cylinder(V4(0, 0, 0), V4(0.6f, 0.8f, 0), 2.0f, 0.5f);
    S_ORIENTED_BOX box;
    cylinder->CalcOrientedBox(&box);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Vector3Dot(box.axis[i], box.axis[i]), 1.0f, 1e-5f);
        for (int j = i + 1; j < 3; ++j) {
            EXPECT_NEAR(Vector3Dot(box.axis[i], box.axis[j]), 0.0f, 1e-5f);
        }
    }
    ExpectVec(box.halfExtents, 0.5f, 2.0f, 0.5f);
    cylinder->Release();

    CCollisionObject* triangle = Triangle(V4(0, 0, 0, 1), V4(3, 0, 0, 1), V4(0, 3, 0, 1));
    S_VECTOR4 centre;
    triangle->GetCenter(&centre);
    ExpectVec(centre, 1, 1, 0);
    EXPECT_EQ(centre.w, 1.0f);
    triangle->Release();
}

TEST_F(CollisionObjectTest, ChangedFlagNotifiesTheWorldOnceperEdge) {
    CCollisionWorld* world = m_manager->CreateWorld(8, nullptr);
    ASSERT_NE(world, nullptr);
    CCollisionObject* a = Sphere(V4(0, 0, 0), 1.0f);
    CCollisionObject* b = Sphere(V4(0.5f, 0, 0), 1.0f);
    ASSERT_TRUE(world->AddObject(a));
    ASSERT_TRUE(world->AddObject(b));
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(world->GetPairCount(), 1u);
    EXPECT_EQ(a->m_changed, 0);

    // Nothing changed: no pair.
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(world->GetPairCount(), 0u);

    // Two moves before the update note the object once; the pair is found again.
    const S_VECTOR4 p1 = V4(0.1f, 0, 0);
    const S_VECTOR4 p2 = V4(0.2f, 0, 0);
    a->SetPosition(&p1);
    a->SetPosition(&p2);
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(world->GetPairCount(), 1u);

    // An object in no world just keeps its flag.
    CCollisionObject* loose = Sphere(V4(0, 0, 0), 1.0f);
    loose->SetChanged(0);
    loose->SetPosition(&p1);
    EXPECT_EQ(loose->m_changed, 1);
    loose->Release();

    a->Release();
    b->Release();
    world->Release();
}

TEST_F(CollisionObjectTest, HullDataOutlivesOneOfItsObjects) {
    CCollisionObject* a = Hull(V4(0, 0, 0), 1.0f);
    ASSERT_NE(a, nullptr);
    CCollisionHullData* data = a->Shape().hull.data;
    EXPECT_EQ(data->GetReferenceCount(), 1);
    CCollisionObject* b = m_manager->Clone(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(data->GetReferenceCount(), 2);
    a->Release();
    EXPECT_EQ(data->GetReferenceCount(), 1);
    S_COLLISION_RAY ray{V4(0, 10, 0, 1), V4(0, -1, 0, 0)};
    S_VECTOR4 point;
    S_VECTOR4 normal;
    EXPECT_TRUE(b->Raycast(&point, &normal, &ray));
    b->Release();
}

class CollisionManagerTest : public CollisionFixture {
protected:
    void SetUp() override {}
};

TEST_F(CollisionManagerTest, PoolReusesFreedItemsAndMovesTheirBlockToTheHead) {
    CreateManager(2, false);
    CCollisionObject* a = Sphere(V4(0, 0, 0), 1.0f);
    CCollisionObject* b = Sphere(V4(0, 0, 0), 1.0f);
    EXPECT_EQ(m_manager->GetPoolBlockCount(), 1u);
    CCollisionObject* c = Sphere(V4(0, 0, 0), 1.0f);
    EXPECT_EQ(m_manager->GetPoolBlockCount(), 2u);
    CCollisionObject* e = Sphere(V4(0, 0, 0), 1.0f);
    EXPECT_EQ(m_manager->GetPoolBlockCount(), 2u);
    // Both blocks are full: the freed item of the first block is the one handed out next.
    void* freed = a;
    a->Release();
    CCollisionObject* d = Sphere(V4(0, 0, 0), 1.0f);
    EXPECT_EQ(static_cast<void*>(d), freed);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % 16, 0u);
    EXPECT_EQ(m_manager->GetPoolBlockCount(), 2u);
    // Freeing and allocating in the same block gives the same address back.
    void* again = c;
    c->Release();
    CCollisionObject* f = Sphere(V4(0, 0, 0), 1.0f);
    EXPECT_EQ(static_cast<void*>(f), again);
    b->Release();
    d->Release();
    e->Release();
    f->Release();
}

TEST_F(CollisionManagerTest, SecondManagerIsRefusedAndIdsRunOut) {
    CreateManager(16, false);
    EXPECT_EQ(CreateCollisionObjectManager(nullptr, 1, nullptr, 16, false, nullptr), nullptr);
    EXPECT_EQ(GetCollisionObjectManager(), m_manager);
    EXPECT_EQ(m_manager->AllocateCallbackId(), 4);
    for (int i = 0; i < 11; ++i) {
        EXPECT_NE(m_manager->AllocateCallbackId(), 0xFFFF);
    }
    EXPECT_EQ(m_manager->AllocateCallbackId(), 0xFFFF);
}

TEST_F(CollisionManagerTest, CloneDropsOwnerWordsAndKeepsShape) {
    CreateManager(16, false);
    CCollisionObject* s = Sphere(V4(1, 2, 3), 2.5f);
    s->m_userData = 77;
    s->m_groupBits = 0x30;
    CCollisionObject* c = m_manager->Clone(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_userData, 0u);
    EXPECT_EQ(c->m_groupBits, 0x30u);
    EXPECT_FLOAT_EQ(c->Shape().sphere.radius, 2.5f);
    ExpectVec(c->Shape().sphere.centre, 1, 2, 3);
    EXPECT_EQ(c->m_changed, 1);
    EXPECT_EQ(c->m_callbackBits, 1);
    s->Release();
    c->Release();
}

TEST_F(CollisionManagerTest, WorldListGrowsAndDestroyEndsListedWorlds) {
    EXPECT_EQ(GetMemoryUsage(), 0u);
    CreateManager(16, false);
    EXPECT_GT(GetMemoryUsage(), 0u); // the manager and its first pool block (tag 17)
    CCollisionWorld* worlds[5];
    for (auto& w : worlds) {
        w = m_manager->CreateWorld(4, nullptr);
        ASSERT_NE(w, nullptr);
    }
    EXPECT_EQ(m_manager->GetWorldCount(), 5u);
    // Give up our own references to four of them; one is still held elsewhere when the manager ends.
    for (int i = 0; i < 4; ++i) {
        worlds[i]->Release();
    }
    EXPECT_EQ(m_manager->GetWorldCount(), 5u);
    m_manager->Release();
    m_manager = nullptr;
    EXPECT_FALSE(HasCollisionObjectManager());
}

TEST_F(CollisionManagerTest, PoolLockingLetsThreadsCreateAndReleaseTogether) {
    CreateManager(8, false);
    m_manager->SetPoolLocking(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this]() {
            for (int i = 0; i < 200; ++i) {
                CCollisionObject* s = Sphere(V4(static_cast<float>(i), 0, 0), 1.0f);
                ASSERT_NE(s, nullptr);
                // Setters of different objects may run on different threads.
                const S_VECTOR4 p = V4(0, static_cast<float>(i), 0);
                s->SetPosition(&p);
                s->Release();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_GE(m_manager->GetPoolBlockCount(), 1u);
}

} // namespace
} // namespace qhgl
