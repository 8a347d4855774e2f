// Tests of the fragment physics instance: the scale flag, the snapshot of a destruction payload's entries,
// the blast over an ellipsoid with its drawn impulse points, the deferred queue's growth and the principal
// axes of a diagonal tensor.
#include "engine/gfx/renderobject/fragment_physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/gfx/renderobject/destruction_model.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

struct S_BODY {
    float centre[4];
    float halfExtents[3];
};

class CTestPhysics final : public IFragmentPhysics {
public:
    void RemoveBody(void*, void* body) override { removed.push_back(body); }
    void ClearWorldFlags(void*, std::uint32_t bits) override { cleared |= bits; }
    void GetBodyShape(const void* body, float centre[4], float halfExtents[3]) override {
        const auto* b = static_cast<const S_BODY*>(body);
        std::copy_n(b->centre, 4, centre);
        std::copy_n(b->halfExtents, 3, halfExtents);
    }
    void GetBodyOrientation(const void*, float orientation[4]) override {
        const float q[4] = {0, 0, 0, 1};
        std::copy_n(q, 4, orientation);
    }
    void ApplyImpulse(void* body, const float impulse[4], const float point[4]) override {
        pushes.push_back({body, {impulse[0], impulse[1], impulse[2]}, {point[0], point[1], point[2]}});
    }
    void NotifyBody(void* body, std::uint32_t value) override { notified.push_back({body, value}); }

    struct S_PUSH {
        void* body;
        std::vector<float> impulse, point;
    };
    std::vector<void*> removed;
    std::vector<S_PUSH> pushes;
    std::vector<std::pair<void*, std::uint32_t>> notified;
    std::uint32_t cleared = 0;
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CTestPhysics physics;
    S_Fixture() { SetFragmentPhysics(&physics); }
    ~S_Fixture() {
        SetFragmentPhysics(nullptr);
        engine.Shutdown();
    }
};

TEST(FragmentPhysics, RecordScaleFlagAndRelease) {
    S_Fixture f;
    S_BODY a{}, b{};
    void* bodies[3] = {&a, nullptr, &b};
    for (const auto& [scale, scaled] : {std::pair{1.00001f, false}, std::pair{1.0001f, true}}) {
        CFragmentPhysicsInstance* record = CreateFragmentPhysicsInstance(&f.engine, nullptr, bodies, nullptr,
                                                                         nullptr, 3, 0, true, nullptr, scale);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ((record->m_flags & kFragmentScaled) != 0, scaled);
        EXPECT_EQ(record->m_flags & 1u, 1u);
        EXPECT_EQ(record->m_bodyParams[2].values[3], scale);
        EXPECT_EQ(record->m_snapshot, nullptr); // no source object
        ReleaseFragmentPhysicsInstance(nullptr, &f.engine, record);
    }
    EXPECT_TRUE(f.physics.removed.empty()); // no world to remove them from
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(FragmentPhysics, SnapshotOfADestructionPayload) {
    S_Fixture f;
    CDestructionModelDisplayset payload;
    SDrawItem entries[4] = {};
    std::uint32_t bodies[4] = {0, 1, 1, 2};
    for (std::uintptr_t i = 0; i < 4; ++i) {
        entries[i].parts[0] = reinterpret_cast<const void*>(i + 1);
    }
    payload.m_drawEntries = entries;
    payload.m_entryBody = bodies;
    payload.m_groupCount0 = 2;
    payload.m_groupCount1 = 1;
    payload.m_groupCount2 = 1;
    CObject source;
    source.m_instance = static_cast<CDisplayset*>(&payload);
    CDrawEntrySnapshot* snapshot = MakeDrawEntrySnapshot(&f.engine, &source);
    ASSERT_NE(snapshot, nullptr);
    const SDrawItem* out = nullptr;
    std::uint32_t count = 0;
    snapshot->GetDrawEntries(2, 0.0f, &out, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(out->parts[0], reinterpret_cast<const void*>(4));
    EXPECT_EQ(snapshot->m_groupNumbers[2], 1u);
    entries[3].parts[0] = nullptr; // the snapshot keeps its own copy
    EXPECT_EQ(out->parts[0], reinterpret_cast<const void*>(4));
    FreeDrawEntrySnapshot(&f.engine, snapshot);
    source.m_instance = nullptr;
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(FragmentPhysics, BlastPushesBodiesInsideTheEllipsoid) {
    S_Fixture f;
    S_BODY centre{{0, 0, 0, 0}, {0, 0, 0}};
    S_BODY inside{{1, 0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    S_BODY outside{{0, 3, 0, 0}, {1, 1, 1}};
    void* bodies[3] = {&centre, &inside, &outside};
    CFragmentPhysicsInstance* record = CreateFragmentPhysicsInstance(&f.engine, nullptr, bodies, nullptr,
                                                                     nullptr, 3, 0, false, nullptr, 1.0f);
    const S_BLAST blast{{0, 0, 0}, {2, 2, 2}, 1.0f, 10.0f, 7, 0x1000};
    const float offset[4] = {};
    ApplyBlast(blast, *record, offset);
    ASSERT_EQ(f.physics.pushes.size(), 2u);
    // A body at the centre goes along +z, at its centre (zero extents).
    EXPECT_EQ(f.physics.pushes[0].impulse, (std::vector<float>{0, 0, 10}));
    EXPECT_EQ(f.physics.pushes[0].point, (std::vector<float>{0, 0, 0}));
    // The second body starts from the first's third draw; every axis moves by a full half-extent.
    EXPECT_EQ(f.physics.pushes[1].impulse, (std::vector<float>{10, 0, 0}));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(std::fabs(f.physics.pushes[1].point[std::size_t(axis)] - inside.centre[axis]), 0.5f);
    }
    std::uint32_t s = 0;
    s = 69069u * s + 1u; // x1
    s = 69069u * s + 1u; // x2
    s = 69069u * s + 1u; // x3: the seed of the second body
    const std::uint32_t x1 = 69069u * s + 1u, x2 = 69069u * x1 + 1u, x3 = 69069u * x2 + 1u;
    const float expectX = (float(x3 >> 16) / 65535.0f - 0.5f) < 0 ? 0.5f : 1.5f;
    const float expectZ = (float(x1 >> 16) / 65535.0f - 0.5f) < 0 ? -0.5f : 0.5f;
    EXPECT_EQ(f.physics.pushes[1].point[0], expectX);
    EXPECT_EQ(f.physics.pushes[1].point[2], expectZ);
    EXPECT_EQ(f.physics.notified.size(), 2u);
    ReleaseFragmentPhysicsInstance(nullptr, &f.engine, record);
}

TEST(FragmentPhysics, DeferredQueueGrowsBy64) {
    S_Fixture f;
    S_DEFERRED_QUEUE queue;
    int items[130] = {};
    for (int& item : items) {
        ASSERT_TRUE(DeferRelease(&queue, &item, &f.engine));
    }
    EXPECT_EQ(queue.count, 130u);
    EXPECT_EQ(queue.capacity, 192u);
    EXPECT_EQ(queue.entries[64].kind, 2u);
    EXPECT_EQ(queue.entries[129].pointer, &items[129]);
    f.engine.GetObjectAllocator()->Free(queue.entries);
}

TEST(FragmentPhysics, PrincipalAxes) {
    const float diagonal[3][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    float rotation[4], moments[4];
    PrincipalAxes(rotation, moments, diagonal, 3, 0.0011920929f);
    EXPECT_EQ(std::vector<float>(moments, moments + 4), (std::vector<float>{2, 3, 4, 1}));
    EXPECT_EQ(std::vector<float>(rotation, rotation + 4), (std::vector<float>{0, 0, 0, 1}));
    // A tensor coupled in x and y: the moments become the eigenvalues 1 and 3.
    const float coupled[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    PrincipalAxes(rotation, moments, coupled, 3, 0.0011920929f);
    std::vector<float> sorted(moments, moments + 3);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 1.0f, 1e-5f);
    EXPECT_NEAR(sorted[1], 3.0f, 1e-5f);
    EXPECT_NEAR(sorted[2], 5.0f, 1e-5f);
    EXPECT_NEAR(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2] +
                    rotation[3] * rotation[3],
                1.0f, 1e-5f);
}

} // namespace
} // namespace wexo::impl_qhgl
