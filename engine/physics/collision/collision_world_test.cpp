// Collision worlds: structure, pair handlers and decisions, update and dispatch, the grid and the
// hierarchy against each other and against a brute-force search, and the pair-test queues.
#include "engine/physics/collision/collision_world.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collision/collision_bp_grid.h"
#include "engine/physics/collision/collision_bvh.h"
#include "engine/physics/collision/collision_test_support.h"

namespace qhgl {
namespace {

using coll::V4;
using testsupport::CollisionFixture;
using testsupport::CTestTaskGroup;
using PairSet = std::set<std::pair<u64, u64>>;

// Row-0 handler answering a fixed result after setting a test kind.
class CDecider final : public ICollisionPairHandler {
public:
    CDecider(u64 result, s64 kind) : m_result(result), m_kind(kind) {}
    u64 Invoke(void* input, void*) override {
        ++m_calls;
        static_cast<CCollisionBpPair*>(input)->testKind = m_kind;
        return m_result;
    }
    u64 m_result;
    s64 m_kind;
    std::atomic<int> m_calls{0};
};

// Row-1 handler recording what it is given.
class CRecorder final : public ICollisionPairHandler {
public:
    u64 Invoke(void* input, void* output) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto* in = static_cast<const S_CE_BNP_INPUT*>(input);
        m_inputs.push_back(*in);
        if (in->testKind == 1 || in->testKind == 0) {
            m_outputs.push_back(*static_cast<const S_CE_BNP_OUTPUT*>(output));
        }
        return 1;
    }
    std::mutex m_mutex;
    std::vector<S_CE_BNP_INPUT> m_inputs;
    std::vector<S_CE_BNP_OUTPUT> m_outputs;
};

class CollisionWorldTest : public CollisionFixture {
protected:
    CCollisionWorld* NewWorld(bool hierarchy, u64 capacity = 8) {
        S_COLLISION_WORLD_DESC desc;
        desc.useHierarchy = hierarchy ? 1 : 0;
        CCollisionWorld* world = m_manager->CreateWorld(capacity, &desc);
        EXPECT_NE(world, nullptr);
        return world;
    }
    bool Step(CCollisionWorld* world) { return world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0); }
};

PairSet PairsOf(const CCollisionWorld* world) {
    std::vector<u32> words(world->GetPairCount() + 1);
    const u64 n = world->CopyPairs(words.data(), words.size());
    PairSet set;
    for (u64 i = 0; i < n; ++i) {
        const u64 a = words[i] & 0xFFFF;
        const u64 b = words[i] >> 16;
        EXPECT_TRUE(set.insert({std::min(a, b), std::max(a, b)}).second) << "pair reported twice";
    }
    return set;
}

TEST_F(CollisionWorldTest, StructureAddRemoveAndEmptyUpdate) {
    for (bool hierarchy : {false, true}) {
        CCollisionWorld* world = NewWorld(hierarchy, 2);
        EXPECT_TRUE(Step(world));
        EXPECT_EQ(world->GetPairCount(), 0u);
        CCollisionObject* o[3] = {Sphere(V4(0, 0, 0), 1), Sphere(V4(5, 0, 0), 1), Sphere(V4(10, 0, 0), 1)};
        for (CCollisionObject* object : o) {
            EXPECT_TRUE(world->AddObject(object));
        }
        EXPECT_FALSE(world->AddObject(o[0]));
        EXPECT_FALSE(world->AddObject(nullptr));
        EXPECT_EQ(o[0]->GetReferenceCount(), 2);
        EXPECT_EQ(world->GetObjectCount(), 3u); // grew past its capacity of 2
        world->RemoveObject(o[0]);
        EXPECT_EQ(world->GetObjectCount(), 2u);
        EXPECT_EQ(world->GetObject(0), o[2]);
        EXPECT_EQ(o[2]->m_worldIndex, 0);
        EXPECT_EQ(o[0]->m_worldIndex, -1);
        EXPECT_EQ(o[0]->m_world, nullptr);
        EXPECT_EQ(o[0]->GetReferenceCount(), 1);
        world->RemoveObject(o[0]); // not in the world: nothing happens
        EXPECT_TRUE(Step(world));
        world->RemoveAllObjects();
        EXPECT_EQ(o[1]->m_world, nullptr);
        for (CCollisionObject* object : o) {
            EXPECT_EQ(object->GetReferenceCount(), 1);
            object->Release();
        }
        world->Release();
    }
}

TEST_F(CollisionWorldTest, DefaultHandlerQueuesContactTestsAndDispatchDeliversThem) {
    CCollisionWorld* world = NewWorld(false);
    CRecorder recorder;
    ASSERT_TRUE(world->RegisterPairHandler(0, 1, 1, &recorder));
    CCollisionObject* a = Sphere(V4(0, 0, 0), 1);
    CCollisionObject* b = Sphere(V4(1.5f, 0, 0), 1);
    CCollisionObject* c = Sphere(V4(20, 0, 0), 1);
    world->AddObject(a);
    world->AddObject(b);
    world->AddObject(c);
    ASSERT_TRUE(Step(world));
    EXPECT_EQ(world->GetQueueCount(0), 1u);
    EXPECT_TRUE(world->IsQueueExecuted(0));
    ASSERT_TRUE(world->Dispatch(0, nullptr));
    ASSERT_EQ(recorder.m_inputs.size(), 1u);
    EXPECT_EQ(recorder.m_inputs[0].testKind, 1);
    const S_CE_BNP_OUTPUT& out = recorder.m_outputs[0];
    EXPECT_NE(out.hit, 0u);
    // The normal runs from A toward B, whichever of the two A is.
    const float direction = recorder.m_inputs[0].objectA == a ? 1.0f : -1.0f;
    EXPECT_NEAR(out.normal[0], direction, 1e-4f);
    a->Release();
    b->Release();
    c->Release();
    world->Release();
}

TEST_F(CollisionWorldTest, RowZeroDecisionsQueueDropOrFail) {
    struct Case {
        u64 result;
        s64 kind;
        u64 queued;
        bool updateResult;
    };
    const Case cases[] = {
        {1, -1, 1, true}, // accepted, undecided: contact test
        {0, -1, 0, true}, // rejected without a kind: dropped
        {0, 0, 1, true},  // rejected with kind 0: overlap test
        {0, 2, 0, false}, // kind 2 cannot be queued
    };
    for (const Case& c : cases) {
        CCollisionWorld* world = NewWorld(false);
        CDecider decider(c.result, c.kind);
        // Registered under the default handler's id it replaces it.
        ASSERT_TRUE(world->RegisterPairHandler(0, 0, 1, &decider));
        CCollisionObject* a = Sphere(V4(0, 0, 0), 1);
        CCollisionObject* b = Sphere(V4(1, 0, 0), 1);
        world->AddObject(a);
        world->AddObject(b);
        EXPECT_EQ(Step(world), c.updateResult);
        EXPECT_EQ(decider.m_calls.load(), 1);
        EXPECT_EQ(world->GetQueueCount(0), c.queued);
        if (c.queued == 1) {
            S_CE_BNP_INPUT* in = nullptr;
            S_CE_BNP_OUTPUT* out = nullptr;
            ASSERT_TRUE(world->TakeNextPairResult(&in, &out));
            EXPECT_EQ(in->testKind, c.kind == 0 ? 0 : 1);
            EXPECT_EQ(out->hit, 1u);
        }
        a->Release();
        b->Release();
        world->Release();
    }
}

TEST_F(CollisionWorldTest, HandlerModesFollowCallbackBits) {
    const u16 id = m_manager->AllocateCallbackId();
    ASSERT_EQ(id, 4);
    struct Case {
        s32 mode;
        u16 bitsA;
        u16 bitsB;
        int calls;
    };
    const u16 bit = 1u << 4;
    const Case cases[] = {{0, bit, bit, 1}, {0, bit, 1, 0},   {1, 1, bit, 1},  {1, 1, 1, 0},
                          {2, bit, 1, 1},   {2, bit, bit, 0}, {7, bit, bit, 0}};
    for (const Case& c : cases) {
        CCollisionWorld* world = NewWorld(false);
        CDecider decider(1, -1);
        ASSERT_TRUE(world->RegisterPairHandler(id, 0, c.mode, &decider));
        CCollisionObject* a = Sphere(V4(0, 0, 0), 1);
        CCollisionObject* b = Sphere(V4(1, 0, 0), 1);
        a->m_callbackBits = c.bitsA;
        b->m_callbackBits = c.bitsB;
        world->AddObject(a);
        world->AddObject(b);
        Step(world);
        EXPECT_EQ(decider.m_calls.load(), c.calls) << "mode " << c.mode;
        a->Release();
        b->Release();
        world->Release();
    }
}

// Random boxes and spheres in a 40 x 10 x 40 region, fixed seed.
std::vector<CCollisionObject*> RandomScene(testsupport::CollisionFixture* self, u32 seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 40.0f);
    std::uniform_real_distribution<float> height(0.0f, 10.0f);
    std::uniform_real_distribution<float> size(0.3f, 2.5f);
    std::vector<CCollisionObject*> objects;
    for (int i = 0; i < count; ++i) {
        const S_VECTOR4 c = V4(pos(rng), height(rng), pos(rng));
        CCollisionObject* object =
            (i % 2 == 0) ? self->Box(c, V4(size(rng), size(rng), size(rng))) : self->Sphere(c, size(rng));
        if (i % 7 == 3) {
            object->m_groupBits = 2;
        }
        if (i % 11 == 5) {
            object->m_ignoreMask = 2;
        }
        objects.push_back(object);
    }
    return objects;
}

class CollisionBroadPhaseTest : public CollisionFixture {
protected:
    void SetUp() override { CreateManager(512, true); }
};

PairSet BruteForce(CCollisionWorld* world, bool strict, const std::set<const CCollisionObject*>& changed) {
    PairSet set;
    for (u64 i = 0; i < world->GetObjectCount(); ++i) {
        for (u64 j = i + 1; j < world->GetObjectCount(); ++j) {
            const CCollisionObject* a = world->GetObject(i);
            const CCollisionObject* b = world->GetObject(j);
            if (changed.count(a) == 0 && changed.count(b) == 0) {
                continue;
            }
            if ((a->m_groupBits & b->m_ignoreMask) != 0 || (b->m_groupBits & a->m_ignoreMask) != 0) {
                continue;
            }
            S_AABB ba;
            S_AABB bb;
            a->CalcAabb(&ba);
            b->CalcAabb(&bb);
            if (strict ? coll::AabbOverlapStrict(ba, bb) : coll::AabbOverlap(ba, bb)) {
                set.insert({i, j});
            }
        }
    }
    return set;
}

TEST_F(CollisionBroadPhaseTest, GridAndHierarchyAgreeWithBruteForceSeriallyAndInParallel) {
    CTestTaskGroup group(4);
    for (u32 seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        std::vector<CCollisionObject*> scene = RandomScene(this, seed, 300);
        // Four worlds over the same objects: grid serial, grid in tasks, grid on the thread team, hierarchy
        // in tasks. The pair sets of each update must be equal.
        struct Variant {
            bool hierarchy;
            u8 parallel;
            ITaskGroup* group;
        };
        const Variant variants[] = {{false, 0, nullptr},
                                    {false, 1, &group},
                                    {false, 1, nullptr},
                                    {true, 1, &group},
                                    {true, 0, nullptr}};
        std::vector<CCollisionWorld*> worlds;
        for (const Variant& v : variants) {
            S_COLLISION_WORLD_DESC desc;
            desc.useHierarchy = v.hierarchy ? 1 : 0;
            worlds.push_back(m_manager->CreateWorld(64, &desc));
        }
        // Objects may sit in one world at a time, so each world gets clones.
        std::vector<std::vector<CCollisionObject*>> copies(worlds.size());
        for (size_t w = 0; w < worlds.size(); ++w) {
            for (CCollisionObject* o : scene) {
                CCollisionObject* copy = m_manager->Clone(o);
                copies[w].push_back(copy);
                ASSERT_TRUE(worlds[w]->AddObject(copy));
            }
        }
        std::mt19937 rng(seed + 100);
        std::uniform_real_distribution<float> pos(0.0f, 40.0f);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            std::set<u64> moved;
            if (frame > 0) {
                for (int k = 0; k < 30; ++k) {
                    moved.insert(static_cast<u64>(rng()) % scene.size());
                }
                for (u64 index : moved) {
                    const S_VECTOR4 p = V4(pos(rng), 5.0f, pos(rng));
                    for (size_t w = 0; w < worlds.size(); ++w) {
                        copies[w][index]->SetPosition(&p);
                    }
                }
            }
            std::vector<PairSet> found;
            for (size_t w = 0; w < worlds.size(); ++w) {
                std::set<const CCollisionObject*> changed;
                for (u64 i = 0; i < scene.size(); ++i) {
                    if (frame == 0 || moved.count(i) != 0) {
                        changed.insert(copies[w][i]);
                    }
                }
                const PairSet expected = BruteForce(worlds[w], !variants[w].hierarchy, changed);
                ASSERT_TRUE(
                    worlds[w]->Update(0, 0, variants[w].parallel, 1, 0, variants[w].group, nullptr, 0, 0));
                found.push_back(PairsOf(worlds[w]));
                EXPECT_EQ(found.back(), expected) << "variant " << w;
                EXPECT_GT(expected.size(), 0u);
            }
        }
        for (size_t w = 0; w < worlds.size(); ++w) {
            for (CCollisionObject* o : copies[w]) {
                o->Release();
            }
            worlds[w]->Release();
        }
        for (CCollisionObject* o : scene) {
            o->Release();
        }
    }
}

TEST_F(CollisionBroadPhaseTest, HandlersInTasksDecideLikeTheSequentialPass) {
    CTestTaskGroup group(4);
    std::vector<CCollisionObject*> scene = RandomScene(this, 5, 200);
    u64 counts[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        CCollisionWorld* world = m_manager->CreateWorld(64, nullptr);
        CRecorder recorder;
        world->RegisterPairHandler(0, 1, 1, &recorder);
        std::vector<CCollisionObject*> copies;
        for (CCollisionObject* o : scene) {
            copies.push_back(m_manager->Clone(o));
            world->AddObject(copies.back());
        }
        ASSERT_TRUE(
            world->Update(1, 1, 1, 1, pass == 1 ? 1 : 0, pass == 1 ? &group : nullptr, nullptr, 0, 0));
        ASSERT_TRUE(world->Dispatch(pass == 1 ? 1 : 0, pass == 1 ? &group : nullptr));
        counts[pass] = recorder.m_inputs.size();
        for (CCollisionObject* o : copies) {
            o->Release();
        }
        world->Release();
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_GT(counts[0], 0u);
    for (CCollisionObject* o : scene) {
        o->Release();
    }
}

// Accepts every pair; each parallel task works on its own copy.
class CCopyingHandler final : public ICollisionPairHandler {
public:
    CCopyingHandler(std::atomic<int>* copies, std::atomic<int>* calls) : m_copies(copies), m_calls(calls) {}
    u64 Invoke(void*, void*) override {
        ++m_local; // unshared state: safe only because every task has its own copy
        m_calls->fetch_add(1);
        return 1;
    }
    ICollisionPairHandler* CopyInto(void* buffer, u64 size) const override {
        if (size < sizeof(CCopyingHandler)) {
            return nullptr;
        }
        m_copies->fetch_add(1);
        return new (buffer) CCopyingHandler(m_copies, m_calls);
    }
    std::atomic<int>* m_copies;
    std::atomic<int>* m_calls;
    int m_local = 0;
};

TEST_F(CollisionBroadPhaseTest, ParallelDecisionsRunOnHandlerCopies) {
    CTestTaskGroup group(4);
    std::vector<CCollisionObject*> scene = RandomScene(this, 9, 200);
    CCollisionWorld* world = m_manager->CreateWorld(64, nullptr);
    std::atomic<int> copies{0};
    std::atomic<int> calls{0};
    CCopyingHandler handler(&copies, &calls);
    ASSERT_TRUE(world->RegisterPairHandler(0, 0, 1, &handler));
    for (CCollisionObject* o : scene) {
        world->AddObject(o);
    }
    ASSERT_TRUE(world->Update(1, 1, 1, 1, 1, &group, nullptr, 0, 0));
    const u64 pairs = world->GetPairCount();
    ASSERT_GT(pairs, 12u);
    EXPECT_EQ(copies.load(), 12);
    EXPECT_EQ(static_cast<u64>(calls.load()), pairs);
    EXPECT_EQ(handler.m_local, 0);
    EXPECT_EQ(world->GetQueueCount(0), pairs);
    for (CCollisionObject* o : scene) {
        o->Release();
    }
    world->Release();
}

TEST_F(CollisionWorldTest, GridEdgeCases) {
    CCollisionWorld* world = NewWorld(false);
    // Boxes that only touch on a face are not a grid pair; the hierarchy counts touching.
    CCollisionObject* a = Box(V4(0, 0, 0), V4(1, 1, 1));
    CCollisionObject* b = Box(V4(2, 0, 0), V4(1, 1, 1));
    CCollisionObject* c = Box(V4(0.5f, 0, 0.5f), V4(1, 1, 1));
    world->AddObject(a);
    world->AddObject(b);
    world->AddObject(c);
    c->m_groupBits = 4;
    a->m_ignoreMask = 4;
    ASSERT_TRUE(Step(world));
    // a-b touch only; a-c ignored by mask; b-c overlap.
    EXPECT_EQ(PairsOf(world), (PairSet{{1, 2}}));
    // Unchanged overlapping objects are not reported again; moving one reports its pairs only.
    ASSERT_TRUE(Step(world));
    EXPECT_EQ(world->GetPairCount(), 0u);
    const S_VECTOR4 p = V4(2.5f, 0, 0.2f);
    c->SetPosition(&p);
    ASSERT_TRUE(Step(world));
    EXPECT_EQ(PairsOf(world), (PairSet{{1, 2}}));
    // Removing an object at the edge of the bounds makes the next update rebuild them.
    world->RemoveObject(a);
    ASSERT_TRUE(Step(world));
    EXPECT_TRUE(world->GetGrid()->GetRebuild());
    a->Release();
    b->Release();
    c->Release();
    world->Release();
}

TEST_F(CollisionWorldTest, HierarchyBuildsOneLeafNodeForEightAndCompactsRegions) {
    CCollisionWorld* world = NewWorld(true);
    std::vector<CCollisionObject*> objects;
    for (int i = 0; i < 9; ++i) {
        objects.push_back(Sphere(V4(static_cast<float>(i) * 0.1f, 0, 0), 1));
        world->AddObject(objects.back());
    }
    ASSERT_TRUE(Step(world));
    EXPECT_EQ(world->GetPairCount(), 36u);
    const CCollisionBvh* bvh = world->GetHierarchy();
    EXPECT_EQ(bvh->GetNodes()[0].parent, -1);
    EXPECT_NE(bvh->GetNodes()[0].left, 0);
    // With one region far away and compaction on, the tree is empty but every leaf is kept.
    for (CCollisionObject* o : objects) {
        o->SetChanged(1);
    }
    S_AABB region{V4(101, 101, 101), V4(100, 100, 100)};
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, &region, 1, 1));
    EXPECT_EQ(world->GetPairCount(), 0u);
    EXPECT_EQ(bvh->GetNodes()[0].parent, 0);
    EXPECT_EQ(bvh->GetLeafCount(), 9u);
    S_COLLISION_RAY ray{V4(0, 10, 0, 1), V4(0, -1, 0, 0)};
    S_VECTOR4 point;
    S_VECTOR4 normal;
    EXPECT_EQ(world->CastRay(&point, &normal, &ray, 100.0f), nullptr);
    for (CCollisionObject* o : objects) {
        o->Release();
    }
    world->Release();
}

// Row-0 handler that sends every pair to the manifold queue instead of the pair queue.
class CManifoldRouter final : public ICollisionPairHandler {
public:
    explicit CManifoldRouter(CCollisionWorld* world) : m_world(world) {}
    u64 Invoke(void* input, void*) override {
        m_world->QueueManifoldTest(static_cast<CCollisionBpPair*>(input));
        return 0; // not tested by the pair queue
    }
    CCollisionWorld* m_world;
};

class CManifoldRecorder final : public ICollisionPairHandler {
public:
    u64 Invoke(void*, void* output) override {
        m_counts.push_back(static_cast<const S_COLLISION_MANIFOLD*>(output)->count);
        return 1;
    }
    std::vector<s32> m_counts;
};

TEST_F(CollisionWorldTest, ManifoldQueueReachesResultHandlers) {
    CCollisionWorld* world = NewWorld(false);
    CManifoldRouter router(world);
    CManifoldRecorder recorder;
    ASSERT_TRUE(world->RegisterPairHandler(0, 0, 1, &router));
    ASSERT_TRUE(world->RegisterPairHandler(0, 1, 1, &recorder));
    CCollisionObject* floor = Box(V4(0, -1, 0), V4(5, 1, 5));
    CCollisionObject* crate = Box(V4(0, 0.45f, 0), V4(0.5f, 0.5f, 0.5f));
    world->AddObject(floor);
    world->AddObject(crate);
    ASSERT_TRUE(Step(world));
    EXPECT_EQ(world->GetQueueCount(0), 0u);
    EXPECT_EQ(world->GetQueueCount(1), 1u);
    S_CE_BNP_INPUT* in = nullptr;
    S_COLLISION_MANIFOLD* out = nullptr;
    ASSERT_TRUE(world->TakeNextManifoldResult(&in, &out));
    EXPECT_GE(out->count, 1);
    EXPECT_EQ(out->hasContact, 1);
    const s32 contacts = out->count;
    world->ResetQueueRead(1);
    ASSERT_TRUE(world->Dispatch(0, nullptr));
    EXPECT_EQ(recorder.m_counts, (std::vector<s32>{contacts}));
    floor->Release();
    crate->Release();
    world->Release();
}

TEST(CollisionTestQueue, GrowthReadingAndTaskShares) {
    CCollisionObjectManager* manager = CreateCollisionObjectManager(nullptr, 1, nullptr, 16, true, nullptr);
    ASSERT_NE(manager, nullptr);
    CCollisionTestQueue queue;
    queue.SetRecordSize(80);
    queue.Init(manager->GetAllocator(), manager->GetAllocator());
    u8 record[80] = {};
    auto count = [](void* r) { ++static_cast<u8*>(r)[0]; };
    for (int i = 0; i < 32; ++i) {
        record[1] = static_cast<u8>(i);
        const S_COLLISION_TEST_PUSH push{record, count, 32, 32};
        ASSERT_TRUE(queue.Push(&push, 1.0f));
    }
    EXPECT_EQ(queue.GetCapacity(), 32u);
    record[1] = 32;
    const S_COLLISION_TEST_PUSH push{record, count, 32, 32};
    ASSERT_TRUE(queue.Push(&push, 1.0f));
    EXPECT_EQ(queue.GetCapacity(), 64u);
    EXPECT_EQ(queue.TakeNext(), nullptr); // not run yet

    CTestTaskGroup group(3);
    queue.RunInTasks(&group);
    EXPECT_EQ(group.m_lastCount, 12u);
    queue.ResetRead();
    for (int i = 0; i <= 32; ++i) {
        auto* r = static_cast<u8*>(queue.TakeNext());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[1], i);
        EXPECT_EQ(r[0], 1);
    }
    EXPECT_EQ(queue.TakeNext(), nullptr);
    queue.RunInThreadTeam();
    queue.RunInOrder();
    queue.ResetRead();
    EXPECT_EQ(static_cast<u8*>(queue.TakeNext())[0], 3);

    queue.Clear();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(queue.Push(&push, 1.0f));
    }
    queue.RunInTasks(&group);
    EXPECT_EQ(group.m_lastCount, 5u);
    queue.Release();
    manager->Release();
}

} // namespace
} // namespace qhgl

namespace qhgl {
namespace {

class CollisionCrowdTest : public testsupport::CollisionFixture {
protected:
    void SetUp() override { CreateManager(512, true); }
};

TEST_F(CollisionCrowdTest, CrowdedScenesFlushTaskBuffersAndCapCells) {
    testsupport::CTestTaskGroup group(4);
    S_COLLISION_WORLD_DESC desc;
    desc.useHierarchy = 1;
    CCollisionWorld* tree = m_manager->CreateWorld(16, &desc);
    CCollisionWorld* grid = m_manager->CreateWorld(16, nullptr);
    std::vector<CCollisionObject*> objects;
    for (int i = 0; i < 300; ++i) {
        objects.push_back(Sphere(coll::V4(static_cast<float>(i % 10) * 0.01f, 0, 0), 2.0f));
        ASSERT_TRUE(tree->AddObject(objects.back()));
    }
    // 44850 pairs: every one of the 32 pair tasks fills its 1024-entry buffer at least once.
    ASSERT_TRUE(tree->Update(0, 0, 1, 1, 0, &group, nullptr, 0, 0));
    EXPECT_EQ(PairsOf(tree).size(), 300u * 299u / 2u);
    EXPECT_TRUE(tree->RunTrialBroadPhase(1, 0));

    std::vector<CCollisionObject*> copies;
    for (CCollisionObject* o : objects) {
        copies.push_back(m_manager->Clone(o));
        ASSERT_TRUE(grid->AddObject(copies.back()));
    }
    ASSERT_TRUE(grid->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    // Each cell keeps at most 4096 pairs.
    for (u32 c = 0; c < kGridCellCount; ++c) {
        u64 count = 0;
        grid->GetGrid()->GetCellPairs(c, &count);
        EXPECT_LE(count, kGridCellPairLimit);
    }
    EXPECT_LT(grid->GetPairCount(), 300u * 299u / 2u);
    EXPECT_TRUE(grid->RunTrialBroadPhase(0, 0));
    for (CCollisionObject* o : objects) {
        o->Release();
    }
    for (CCollisionObject* o : copies) {
        o->Release();
    }
    tree->Release();
    grid->Release();
}

TEST_F(CollisionCrowdTest, HierarchyPairIdsAndRemovalOfTheLastObject) {
    S_COLLISION_WORLD_DESC desc;
    desc.useHierarchy = 1;
    desc.objectGrowth = 32;
    CCollisionWorld* world = m_manager->CreateWorld(100, &desc);
    std::vector<CCollisionObject*> objects;
    for (int i = 0; i < 101; ++i) {
        objects.push_back(Sphere(coll::V4(static_cast<float>(i) * 10.0f, 0, 0), 1.0f));
        ASSERT_TRUE(world->AddObject(objects.back()));
    }
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    EXPECT_EQ(world->GetHierarchy()->GetCapacity(), 133u);
    EXPECT_EQ(world->GetPairCount(), 0u);
    // Objects 3 and 7 meet; only 3 changed.
    const S_VECTOR4 p = coll::V4(70.5f, 0, 0);
    objects[3]->SetPosition(&p);
    ASSERT_TRUE(world->Update(0, 0, 0, 1, 0, nullptr, nullptr, 0, 0));
    ASSERT_EQ(world->GetPairCount(), 1u);
    EXPECT_EQ(world->GetHierarchy()->GetPairArray()[0], 0x00030007u);
    // Removing the last object clears its leaf: queries no longer see it.
    CCollisionObject* last = objects.back();
    world->RemoveObject(last);
    S_COLLISION_RAY ray{coll::V4(1000, 10, 0, 1), coll::V4(0, -1, 0, 0)};
    S_VECTOR4 point;
    S_VECTOR4 normal;
    EXPECT_EQ(world->CastRay(&point, &normal, &ray, 100.0f), nullptr);
    for (CCollisionObject* o : objects) {
        o->Release();
    }
    world->Release();
}

} // namespace
} // namespace qhgl
