// Tests of a destruction payload's live physics: the fragment set built in a world and its failure path,
// breaking single connections, connecting fragments automatically and the scaled shape copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "engine/gfx/renderobject/fragment_physics.h"
#include "engine/gfx/renderobject/model_resource_views.h"
#include "engine/physics/collision/collision_object.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

using qhgl::CCollisionObject;

// Fragment i rests at x = 2i on a unit box of its own; shape groups can be set per fragment.
class CBoxFragments final : public IFragmentSourceView {
public:
    CBoxFragments(qhgl::CCollisionObjectManager* manager, std::uint32_t n)
        : records(n * 144), sides(n * 64), groups(n, 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::int32_t shape = std::int32_t(i);
            std::memcpy(&records[i * 144 + 128], &shape, 4);
            qhgl::S_BOX_DESC box{};
            box.centre = {float(2 * i), 0, 0, 1};
            box.axis[0] = {1, 0, 0, 0};
            box.axis[1] = {0, 1, 0, 0};
            box.axis[2] = {0, 0, 1, 0};
            box.halfExtents = {1, 1, 1, 0};
            shapes.push_back(manager->CreateBox(&box));
        }
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            S_FRAGMENT_CONNECTION c{};
            c.fragmentA = i;
            c.fragmentB = i + 1;
            c.enabled = 1;
            c.group = std::int8_t(i);
            connections.push_back(c);
        }
    }
    ~CBoxFragments() override {
        for (CCollisionObject* shape : shapes) {
            shape->Release();
        }
    }
    std::uint32_t GetFragmentCount() const override { return std::uint32_t(groups.size()); }
    std::uint8_t* GetFragmentRecord(std::uint32_t i) override { return &records[i * 144]; }
    std::uint8_t* GetFragmentSideRecord(std::uint32_t i) override { return &sides[i * 64]; }
    std::uint32_t GetFragmentNumber(std::uint32_t, std::uint32_t) const override { return 0; }
    std::uint8_t GetFragmentFlags(std::uint32_t) const override { return 0; }
    std::uint32_t GetConnectionCount() const override { return std::uint32_t(connections.size()); }
    S_FRAGMENT_CONNECTION* GetConnections() override { return connections.data(); }
    bool GetRestPlacement(std::int32_t shape, float position[4], float orientation[4]) const override {
        const float p[4] = {float(shape) * 2.0f, 0, 0, 1};
        const float q[4] = {0, 0, 0, 1};
        std::copy_n(p, 4, position);
        std::copy_n(q, 4, orientation);
        return true;
    }
    CCollisionObject* GetRestShape(std::int32_t shape) const override {
        return shape >= 0 && std::size_t(shape) < shapes.size() && !missing ? shapes[std::size_t(shape)]
                                                                            : nullptr;
    }
    std::uint8_t GetShapeGroup(std::int32_t shape) const override { return groups[std::size_t(shape)]; }
    // Fragment i's box runs from its rest place to (1, 2, 3) beyond it.
    bool GetShapeCorners(std::int32_t, float first[4], float second[4]) const override {
        const float lo[4] = {0, 0, 0, 1}, hi[4] = {1, 2, 3, 1};
        std::copy_n(lo, 4, first);
        std::copy_n(hi, 4, second);
        return true;
    }

    std::vector<std::uint8_t> records, sides, groups;
    std::vector<CCollisionObject*> shapes;
    std::vector<S_FRAGMENT_CONNECTION> connections;
    bool missing = false;
};

// A world that records what it is asked; bodies are numbered from 1 and placed at the description's
// position, joints likewise.
class CRecordingWorld final : public IFragmentPhysics {
public:
    struct S_BODY {
        float position[4];
        float halfExtent;
    };
    void RemoveBody(void*, void* body) override { removed.push_back(Id(body)); }
    void ClearWorldFlags(void*, std::uint32_t bits) override { flags &= ~bits; }
    void GetBodyShape(const void* body, float centre[4], float halfExtents[3]) override {
        std::copy_n(bodies[Id(body) - 1].position, 4, centre);
        std::fill_n(halfExtents, 3, bodies[Id(body) - 1].halfExtent);
    }
    void GetBodyOrientation(const void*, float orientation[4]) override {
        const float q[4] = {0, 0, 0, 1};
        std::copy_n(q, 4, orientation);
    }
    void ApplyImpulse(void*, const float[4], const float[4]) override {}
    void NotifyBody(void*, std::uint32_t) override {}
    bool LockWorld(void*) override {
        ++locks;
        return lockable;
    }
    void UnlockWorld(void*) override { ++unlocks; }
    void* CreateBody(void*, const std::uint8_t* description, CCollisionObject* shape) override {
        if (bodies.size() == failAt) {
            return nullptr;
        }
        S_BODY body{};
        std::memcpy(body.position, description + 64, 16);
        qhgl::S_VECTOR4 half{};
        shape->GetLocalHalfExtents(&half);
        body.halfExtent = half.x;
        bodies.push_back(body);
        return reinterpret_cast<void*>(bodies.size());
    }
    void SetBodyIdentity(void*, std::uint32_t identity) override { identities.push_back(identity); }
    void* CreateJoint(void*, void* a, void* b, std::uint8_t flag, const float[4], const float[4]) override {
        joints.push_back({Id(a), Id(b), flag});
        return reinterpret_cast<void*>(joints.size());
    }
    void RemoveJoint(void*, void* joint) override { removedJoints.push_back(Id(joint)); }
    void AddLinearVelocity(void* body, const float v[4]) override {
        pushes.push_back({float(Id(body)), v[0], v[1], v[2]});
    }
    void SetWorldFlags(void*, std::uint32_t bits) override { flags |= bits; }
    void MarkSetUpChanged(void*) override { ++setUps; }
    bool TestContact(const CCollisionObject*, const float a[4], const float[4], const CCollisionObject*,
                     const float b[4], const float[4], float margin) override {
        // Unit boxes: they touch when their centres are at most 2 + margin apart along x.
        return std::fabs(a[0] - b[0]) <= 2.0f + margin;
    }

    static std::size_t Id(const void* p) { return reinterpret_cast<std::size_t>(p); }

    std::vector<S_BODY> bodies;
    std::size_t failAt = ~std::size_t(0);
    std::vector<std::size_t> removed, removedJoints;
    std::vector<std::uint32_t> identities;
    std::vector<std::vector<std::size_t>> joints;
    std::vector<std::vector<float>> pushes;
    std::uint32_t flags = 0;
    int locks = 0, unlocks = 0, setUps = 0;
    bool lockable = true;
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    // The global manager, released after the fragments' shapes.
    struct S_Manager {
        qhgl::CCollisionObjectManager* manager =
            qhgl::CreateCollisionObjectManager(nullptr, 1, nullptr, 64, false, nullptr);
        ~S_Manager() { manager->Release(); }
    } holder;
    qhgl::CCollisionObjectManager* manager = holder.manager;
    CBoxFragments fragments{manager, 4};
    CRecordingWorld world;
    int worldToken = 0;
    CObject worldObject;
    CDestructionModelDisplayset payload;
    const float origin[4] = {0, 0, 0, 1};
    const float identity[4] = {0, 0, 0, 1};

    S_Fixture() {
        worldObject.m_instance = &worldToken;
        payload.m_fragments = &fragments;
        payload.m_identity = 77;
        SetFragmentPhysics(&world);
    }
    ~S_Fixture() {
        SetFragmentPhysics(nullptr);
        payload.ClearOwnConnections(&engine);
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CFragmentPhysicsInstance* Instantiate(float scaleX, bool joinAll = false) {
        const float scale[4] = {scaleX, 1, 1, 1};
        return payload.InstantiatePhysics(&engine, &worldObject, origin, identity, scale, true, nullptr,
                                          joinAll);
    }
};

TEST(DestructionPhysics, InstantiateBuildsABodyPerFragmentAndAJointPerConnection) {
    S_Fixture f;
    const float position[4] = {10, 0, 0, 1};
    const float quarterY[4] = {0, 0.70710678f, 0, 0.70710678f};
    const float scale[4] = {1, 1, 1, 1};
    CFragmentPhysicsInstance* instance = f.payload.InstantiatePhysics(&f.engine, &f.worldObject, position,
                                                                      quarterY, scale, true, nullptr, false);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(f.world.bodies.size(), 4u);
    // Fragment 1 rests at x 2: turned a quarter about y it lies at z -2, moved by the position.
    EXPECT_NEAR(f.world.bodies[1].position[0], 10.0f, 1e-5f);
    EXPECT_NEAR(f.world.bodies[1].position[2], -2.0f, 1e-5f);
    EXPECT_EQ(f.world.identities, (std::vector<std::uint32_t>(4, 77u)));
    ASSERT_EQ(f.world.joints.size(), 3u);
    EXPECT_EQ(f.world.joints[2], (std::vector<std::size_t>{3, 4, 1}));
    EXPECT_EQ(instance->m_extraCount, 3u);
    EXPECT_EQ(instance->m_extraValues[2], 2u); // the connection's group
    EXPECT_EQ(f.world.flags, 0x3u);
    EXPECT_EQ(f.world.setUps, 1);
    ReleaseFragmentPhysicsInstance(nullptr, &f.engine, instance);
}

TEST(DestructionPhysics, ShapesAreScaledOnlyBeyondTheTolerance) {
    for (const auto& [scale, halfExtent] : {std::pair{1.00001f, 1.0f}, std::pair{1.001f, 1.001f}}) {
        S_Fixture f;
        CFragmentPhysicsInstance* instance = f.Instantiate(scale, true);
        ASSERT_NE(instance, nullptr);
        EXPECT_FLOAT_EQ(f.world.bodies[0].halfExtent, halfExtent);
        EXPECT_EQ(f.world.joints[0][2], 0u); // joinAll joins rigidly whatever the record says
        ReleaseFragmentPhysicsInstance(nullptr, &f.engine, instance);
    }
}

TEST(DestructionPhysics, AFailedBodyLeavesNoBodyInTheWorld) {
    {
        S_Fixture f;
        f.world.failAt = 2;
        EXPECT_EQ(f.Instantiate(1.0f), nullptr);
        EXPECT_EQ(f.world.removed, (std::vector<std::size_t>{1, 2}));
    }
    S_Fixture g;
    g.fragments.missing = true;
    EXPECT_EQ(g.Instantiate(1.0f), nullptr);
    EXPECT_TRUE(g.world.bodies.empty());
}

TEST(DestructionPhysics, BreakConnectionMatchesTheGroupAndPushesTheBodiesApart) {
    S_Fixture f;
    CFragmentPhysicsInstance* instance = f.Instantiate(1.0f);
    ASSERT_NE(instance, nullptr);
    f.payload.BreakConnection(*instance, 2, false, 1); // its group is 2
    EXPECT_TRUE(f.world.removedJoints.empty());
    f.payload.BreakConnection(*instance, 2, false, 2);
    EXPECT_EQ(f.world.removedJoints, (std::vector<std::size_t>{3}));
    EXPECT_EQ(instance->m_extras[2], nullptr);
    EXPECT_TRUE(f.world.pushes.empty());
    // Bodies at x 0 and 2: the push follows the sum of the centres, (1, 0, 0) once normalised.
    f.payload.BreakConnection(*instance, 0, true, -1);
    ASSERT_EQ(f.world.pushes.size(), 2u);
    EXPECT_EQ(f.world.pushes[0], (std::vector<float>{1, 100, 0, 0}));
    EXPECT_EQ(f.world.pushes[1], (std::vector<float>{2, -100, 0, 0}));
    // Centres adding to zero push along z.
    f.world.bodies[0].position[0] = -2.0f;
    f.world.pushes.clear();
    f.payload.BreakConnection(*instance, 0, true, -1);
    EXPECT_EQ(f.world.pushes[0], (std::vector<float>{1, 0, 0, 100}));
    EXPECT_EQ(f.world.pushes[1], (std::vector<float>{2, 0, 0, -100}));
    // A world that cannot be locked is left alone.
    f.world.lockable = false;
    f.world.pushes.clear();
    f.payload.BreakConnection(*instance, 1, true, -1);
    EXPECT_TRUE(f.world.pushes.empty());
    EXPECT_EQ(f.world.locks, f.world.unlocks + 1);
    ReleaseFragmentPhysicsInstance(nullptr, &f.engine, instance);
}

TEST(DestructionPhysics, AutoConnectJoinsTouchingFragmentsOfJoinableGroups) {
    S_Fixture f;
    f.fragments.groups[2] = 3; // never joined by a contact
    f.payload.AutoConnect(&f.engine, 0.5f);
    ASSERT_EQ(f.payload.GetConnectionCount(), 1u);
    EXPECT_EQ(f.payload.GetConnections()[0].fragmentA, 0u);
    EXPECT_EQ(f.payload.GetConnections()[0].fragmentB, 1u);
    f.fragments.groups[2] = 5;
    f.payload.AutoConnect(&f.engine, 0.5f);
    EXPECT_EQ(f.payload.GetConnectionCount(), 3u);
    f.payload.AutoConnect(&f.engine, -1.0f); // a negative margin changes nothing
    EXPECT_EQ(f.payload.GetConnectionCount(), 3u);
}

TEST(DestructionPhysics, RebuildReplacesTheSetFromTheModelData) {
    S_Fixture f;
    CFragmentPhysicsInstance* instance = f.Instantiate(1.0f);
    ASSERT_NE(instance, nullptr);
    f.payload.RemoveConnection(&f.engine, 0);
    instance->m_flags |= 0x2u;
    f.world.joints.clear();
    CFragmentPhysicsInstance* rebuilt =
        f.payload.RebuildPhysics(nullptr, instance, &f.engine, f.origin, f.identity);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(f.world.removed.size(), 4u); // the old bodies
    EXPECT_EQ(f.world.joints.size(), 3u);  // the model data's connections again
    EXPECT_EQ(rebuilt->m_flags & 0x2u, 0x2u);
    EXPECT_EQ(f.payload.RebuildPhysics(nullptr, nullptr, &f.engine, f.origin, f.identity), nullptr);
    ReleaseFragmentPhysicsInstance(nullptr, &f.engine, rebuilt);
}

TEST(DestructionPhysics, VolumeMappingSpansTheFragmentsWithTheReferenceBox) {
    S_Fixture f;
    // Two fragments: at x 0 and, offset by (-1, 2, 3), at x 2: together they span (0, 0, 0) to (2, 4, 6).
    f.fragments.groups.resize(2);
    const float stored[4] = {-1, 2, 3, 0};
    std::memcpy(f.fragments.GetFragmentSideRecord(1), stored, 16);
    float offset[3], scale[3], extra[3];
    f.payload.ComputeVolumeMapping(offset, scale, extra);
    const float expectedScale[3] = {2.02f, 4.04f, 6.06f};
    const float expectedOffset[3] = {-0.03f, -0.06f, -0.09f};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(scale[a], expectedScale[a], 1e-5f) << a;
        EXPECT_NEAR(offset[a], expectedOffset[a], 1e-5f) << a;
        EXPECT_EQ(extra[a], 0.0f);
    }
}

TEST(DestructionPhysics, ScaledCopiesByShapeKind) {
    qhgl::CCollisionObjectManager* manager =
        qhgl::CreateCollisionObjectManager(nullptr, 1, nullptr, 64, false, nullptr);
    ASSERT_NE(manager, nullptr);
    qhgl::S_SPHERE_DESC sphereDesc{{0, 0, 0, 1}, {0.5f, 0, 0, 0}};
    qhgl::S_AXIS_SHAPE_DESC capsuleDesc{{0, 0, 0, 1}, {0, 1, 0, 0}, {2.0f, 0.25f, 0, 0}};
    qhgl::S_TRIANGLE_DESC triangleDesc{};
    CCollisionObject* sphere = manager->CreateSphere(&sphereDesc);
    CCollisionObject* capsule = manager->CreateCapsule(&capsuleDesc);
    CCollisionObject* triangle = manager->CreateTriangle(&triangleDesc);
    CCollisionObject* bigSphere = CloneCollisionObjectScaled(manager, sphere, 2.0f);
    CCollisionObject* bigCapsule = CloneCollisionObjectScaled(manager, capsule, 2.0f);
    ASSERT_NE(bigSphere, nullptr);
    ASSERT_NE(bigCapsule, nullptr);
    EXPECT_EQ(bigSphere->Shape().sphere.radius, 1.0f);
    EXPECT_EQ(sphere->Shape().sphere.radius, 0.5f);
    EXPECT_EQ(bigCapsule->Shape().capsule.halfLength, 4.0f);
    EXPECT_EQ(bigCapsule->Shape().capsule.radius, 0.5f);
    EXPECT_EQ(CloneCollisionObjectScaled(manager, triangle, 2.0f), nullptr);
    EXPECT_EQ(CloneCollisionObjectScaled(manager, nullptr, 2.0f), nullptr);
    for (CCollisionObject* object : {sphere, capsule, triangle, bigSphere, bigCapsule}) {
        object->Release();
    }
    manager->Release();
}

} // namespace
} // namespace wexo::impl_qhgl
