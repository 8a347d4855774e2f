// World queries through both broad phases: overlaps, nearest ray hits, ray hit lists, sphere casts and
// downward casts, with masks, visitors and capacities.
#include "engine/physics/collision/collision_query.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_test_support.h"
#include "engine/physics/collision/collision_world.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;

class CRejectAll final : public ICollisionObjectVisitor {
public:
    u64 Visit(CCollisionObject*) override { return 0; }
};

class CAcceptUserData final : public ICollisionObjectVisitor {
public:
    explicit CAcceptUserData(u64 value) : m_value(value) {}
    u64 Visit(CCollisionObject* object) override { return object->m_userData == m_value ? 1 : 0; }
    u64 m_value;
};

class CollisionQueryTest : public CollisionFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        S_COLLISION_WORLD_DESC desc;
        desc.useHierarchy = GetParam() ? 1 : 0;
        m_world = m_manager->CreateWorld(64, &desc);
        ASSERT_NE(m_world, nullptr);
    }
    void TearDown() override {
        for (CCollisionObject* o : m_objects) {
            o->Release();
        }
        m_world->Release();
        CollisionFixture::TearDown();
    }
    CCollisionObject* Vector4Add(CCollisionObject* object) {
        m_objects.push_back(object);
        EXPECT_TRUE(m_world->AddObject(object));
        return object;
    }
    void Frame() { ASSERT_TRUE(m_world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0)); }
    std::vector<u8> Scratch() { return std::vector<u8>(m_world->GetQueryScratchSize() + 16); }

    CCollisionWorld* m_world = nullptr;
    std::vector<CCollisionObject*> m_objects;
};

TEST_P(CollisionQueryTest, OverlapsMatchBruteForceWithFiltersAndCapacity) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.0f, 30.0f);
    for (int i = 0; i < 150; ++i) {
        CCollisionObject* o =
            Vector4Add(i % 2 == 0 ? Sphere(V4(pos(rng), pos(rng) * 0.2f, pos(rng)), 1.0f)
                                  : Box(V4(pos(rng), pos(rng) * 0.2f, pos(rng)), V4(1, 0.8f, 1.2f)));
        o->m_groupBits = (i % 3 == 0) ? 8 : 1;
        o->m_userData = static_cast<u64>(i % 5);
    }
    Frame();
    CCollisionObject* probe = Sphere(V4(15, 3, 15), 6.0f);
    auto brute = [&](u64 mask, u8 mode, ICollisionObjectVisitor* visitor) {
        std::set<CCollisionObject*> set;
        for (CCollisionObject* o : m_objects) {
            if (PassesCollisionFilter(o, mask, mode, visitor) && TestObjectOverlap(o, probe)) {
                set.insert(o);
            }
        }
        return set;
    };
    CAcceptUserData visitor(2);
    struct Case {
        u64 mask;
        u8 mode;
        ICollisionObjectVisitor* visitor;
    };
    const Case cases[] = {{0, 1, nullptr}, {8, 0, nullptr}, {8, 1, nullptr}, {0, 1, &visitor}};
    std::vector<u8> scratch = Scratch();
    for (const Case& c : cases) {
        std::vector<CCollisionObject*> results(200);
        S_COLLISION_OVERLAP_QUERY query;
        query.object = probe;
        query.capacity = results.size();
        query.results = results.data();
        query.mask = c.mask;
        query.maskMode = c.mode;
        query.visitor = c.visitor;
        query.scratchBits = scratch.data();
        const u64 n = m_world->QueryOverlaps(&query);
        const std::set<CCollisionObject*> expected = brute(c.mask, c.mode, c.visitor);
        EXPECT_EQ(std::set<CCollisionObject*>(results.begin(), results.begin() + static_cast<long>(n)),
                  expected);
        EXPECT_GT(expected.size(), 0u);
        query.capacity = 1;
        EXPECT_EQ(m_world->QueryOverlaps(&query), 1u);
    }
    CRejectAll none;
    std::vector<CCollisionObject*> results(8);
    S_COLLISION_OVERLAP_QUERY query;
    query.object = probe;
    query.capacity = results.size();
    query.results = results.data();
    query.visitor = &none;
    EXPECT_EQ(m_world->QueryOverlaps(&query), 0u);
    // An object of the world finds itself.
    EXPECT_GE(m_world->QueryOverlapsOf(m_objects[0], 8, results.data()), 1u);
    bool self = false;
    for (CCollisionObject* r : results) {
        self = self || r == m_objects[0];
    }
    EXPECT_TRUE(self);
    probe->Release();
}

TEST_P(CollisionQueryTest, NearestRayHitMatchesBruteForce) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0.0f, 50.0f);
    for (int i = 0; i < 120; ++i) {
        Vector4Add(i % 2 == 0 ? Sphere(V4(pos(rng), pos(rng) * 0.1f, pos(rng)), 1.5f)
                              : Box(V4(pos(rng), pos(rng) * 0.1f, pos(rng)), V4(1.2f, 1.0f, 1.5f)));
    }
    Frame();
    std::vector<u8> scratch = Scratch();
    std::uniform_real_distribution<float> angle(0.0f, 6.2831855f);
    int hits = 0;
    for (int r = 0; r < 60; ++r) {
        const float a = angle(rng);
        const S_VECTOR4 origin = V4(25, 2.5f, 25, 0);
        const S_VECTOR4 dir = V4(std::cos(a), 0.0f, std::sin(a), 0);
        float best = 1e30f;
        CCollisionObject* expected = nullptr;
        for (CCollisionObject* o : m_objects) {
            S_COLLISION_RAY ray{origin, dir};
            S_VECTOR4 p;
            S_VECTOR4 n;
            if (o->Raycast(&p, &n, &ray)) {
                const S_VECTOR4 d = Vector4Subtract(p, origin);
                const float d2 = Vector3Dot(d, d);
                if (d2 <= 30.0f * 30.0f && d2 < best) {
                    best = d2;
                    expected = o;
                }
            }
        }
        S_COLLISION_RAY_QUERY query;
        query.origin = origin;
        query.direction = dir;
        query.maxDistance = 30.0f;
        query.maskMode = 1;
        query.scratchBits = scratch.data();
        CCollisionObject* hit = m_world->QueryRayNearest(&query);
        if (expected == nullptr) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ++hits;
        ASSERT_NE(hit, nullptr);
        const S_VECTOR4 d = Vector4Subtract(query.hitPoint, origin);
        EXPECT_NEAR(Vector3Dot(d, d), best, 1e-2f);
        EXPECT_EQ(query.hitPoint.w, 0.0f);
    }
    EXPECT_GT(hits, 10);
}

TEST_P(CollisionQueryTest, RayDistanceLimitHitListsAndRemovedObjects) {
    CCollisionObject* near = Vector4Add(Box(V4(0, 0, 1), V4(0.5f, 0.5f, 0.5f)));   // face at z = 0.5
    CCollisionObject* mid = Vector4Add(Box(V4(0, 0, 2.5f), V4(0.5f, 0.5f, 0.5f))); // face at z = 2
    CCollisionObject* far = Vector4Add(Box(V4(0, 0, 11), V4(0.5f, 0.5f, 0.5f)));   // face at z = 10.5
    Frame();
    S_COLLISION_RAY_QUERY query;
    query.origin = V4(0, 0, 0, 0);
    query.direction = V4(0, 0, 1, 0);
    query.maxDistance = 10.0f;
    query.maskMode = 1;
    EXPECT_EQ(m_world->QueryRayNearest(&query), near);
    EXPECT_NEAR(query.hitPoint.z, 0.5f, 1e-4f);

    // A mask that excludes the near box (mode 0: objects carrying a mask bit are skipped).
    near->m_groupBits = 16;
    query.mask = 16;
    query.maskMode = 0;
    query.hitObject = nullptr;
    EXPECT_EQ(m_world->QueryRayNearest(&query), mid);
    query.mask = 0;

    // From behind the far box: its face is 10.5 away, beyond the limit of 10.
    query.origin = V4(0, 0, 22, 0);
    query.direction = V4(0, 0, -1, 0);
    query.hitObject = nullptr;
    EXPECT_EQ(m_world->QueryRayNearest(&query), nullptr);
    // The hierarchy takes a hit at exactly the maximum distance; the grid's step limit is strict there.
    query.maxDistance = GetParam() ? 10.5f : 10.6f;
    EXPECT_EQ(m_world->QueryRayNearest(&query), far);

    // Hit lists: all three, then capacity 2.
    CCollisionObject* objects[3] = {};
    S_VECTOR4 points[3];
    S_COLLISION_RAY_HITS_QUERY hits;
    hits.origin = V4(0, 0, -1, 0);
    hits.direction = V4(0, 0, 1, 0);
    hits.maxDistance = 30.0f;
    hits.maskMode = 1;
    hits.capacity = 3;
    hits.objects = objects;
    hits.points = points;
    m_world->QueryRayHits(&hits);
    ASSERT_EQ(hits.count, 3);
    EXPECT_EQ(std::set<CCollisionObject*>(objects, objects + 3),
              (std::set<CCollisionObject*>{near, mid, far}));
    if (GetParam()) {
        // The hierarchy keeps the list sorted by distance; with room for two the far hit falls off.
        EXPECT_EQ(objects[0], near);
        EXPECT_EQ(objects[1], mid);
        hits.capacity = 2;
        hits.count = 0;
        m_world->QueryRayHits(&hits);
        EXPECT_EQ(hits.count, 2);
        EXPECT_EQ(objects[0], near);
        EXPECT_EQ(objects[1], mid);
    }

    // A removed object is never reported, even before the next update.
    m_world->RemoveObject(near);
    query.origin = V4(0, 0, 0, 0);
    query.direction = V4(0, 0, 1, 0);
    query.maxDistance = 30.0f;
    query.hitObject = nullptr;
    EXPECT_NE(m_world->QueryRayNearest(&query), near);
}

TEST_P(CollisionQueryTest, SphereCastsAndDownwardCasts) {
    CCollisionObject* ground = Vector4Add(Box(V4(10, -1, 10), V4(10, 1, 10)));
    CCollisionObject* ball = Vector4Add(Sphere(V4(10, 1, 16), 1.0f));
    CCollisionObject* mesh = Vector4Add(Mesh(V4(10, 1, 13), 0.5f));
    Frame();
    CCollisionObject* objects[8] = {};
    S_VECTOR4 points[8];
    S_VECTOR4 normals[8];
    S_COLLISION_SPHERE_CAST_QUERY cast;
    cast.centre = V4(10, 1.2f, 5, 0);
    cast.direction = V4(0, 0, 1, 0);
    cast.maxDistance = 20.0f;
    cast.radius = 0.5f;
    cast.capacity = 8;
    cast.objects = objects;
    cast.points = points;
    cast.normals = normals;
    cast.maskMode = 1;
    m_world->QuerySphereCast(&cast);
    std::set<CCollisionObject*> seen;
    bool foundBall = false;
    for (s32 i = 0; i < cast.count; ++i) {
        EXPECT_NE(objects[i], mesh);
        EXPECT_TRUE(seen.insert(objects[i]).second);
        if (objects[i] == ball) {
            foundBall = true;
            EXPECT_NEAR(points[i].z, 15.0f, 0.05f);
            EXPECT_LT(normals[i].z, -0.9f);
        }
    }
    EXPECT_TRUE(foundBall);

    EXPECT_NEAR(m_world->CastDown(3, 3, 0, -10, 10, nullptr), 0.0f, 1e-4f);
    EXPECT_EQ(m_world->CastDown(3, 3, 0, 5, 5, nullptr), 3.4028235e38f);
    ground->m_groupBits = 32;
    EXPECT_EQ(m_world->CastDown(3, 3, 32, -10, 10, nullptr), 3.4028235e38f);
    CCollisionWorld::S_CAST_DOWN record{10, 16, 0, -10, 10, nullptr};
    EXPECT_NEAR(m_world->CastDownRecord(&record), 2.0f, 1e-3f);
}

TEST_P(CollisionQueryTest, SphereCastOverAHeightfield) {
    CCollisionObject* ground = Vector4Add(Heightfield(9, 1.0f, 0.0f));
    Frame();
    CCollisionObject* objects[4] = {};
    S_VECTOR4 points[4];
    S_VECTOR4 normals[4];
    S_COLLISION_SPHERE_CAST_QUERY cast;
    cast.centre = V4(4.5f, 3.0f, 4.5f, 0);
    cast.direction = V4(0, -1, 0, 0);
    cast.maxDistance = 10.0f;
    cast.radius = 0.5f;
    cast.capacity = 4;
    cast.objects = objects;
    cast.points = points;
    cast.normals = normals;
    cast.maskMode = 1;
    m_world->QuerySphereCast(&cast);
    ASSERT_EQ(cast.count, 1); // one hit per heightfield unless multi-hit is asked
    EXPECT_EQ(objects[0], ground);
    EXPECT_NEAR(points[0].y, 0.0f, 0.01f);
    EXPECT_GT(normals[0].y, 0.9f);
    cast.count = 0;
    cast.maxDistance = 2.0f; // the ground is 2.5 away
    m_world->QuerySphereCast(&cast);
    EXPECT_EQ(cast.count, 0);
}

INSTANTIATE_TEST_SUITE_P(BroadPhases, CollisionQueryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Hierarchy" : "Grid";
                         });

TEST(CollisionQueryScratch, SizeRule) {
    EXPECT_EQ(CCollisionWorld::GetQueryScratchSizeFor(0), 0u);
    EXPECT_EQ(CCollisionWorld::GetQueryScratchSizeFor(1), 32u);
    EXPECT_EQ(CCollisionWorld::GetQueryScratchSizeFor(128), 32u);
    EXPECT_EQ(CCollisionWorld::GetQueryScratchSizeFor(129), 64u);
}

} // namespace
} // namespace qhgl
