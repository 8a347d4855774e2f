// Object stacks, the scene-database stack, frame control and random numbers from scripts: stack balance,
// refused stacks and objects, database pushes that wait for their build, the next task graph, the render
// hand-over, staged builds, and the reproducible random sequence.
#include "engine/script/hostfunctions/base/object_stack_functions.h"

#include "engine/script/hostfunctions/base/object_engine_fixture.h"
#include "engine/script/hostfunctions/base/task_graph_slots.h"
#include "testing/script/host_call_harness.h"

#include <gtest/gtest.h>

namespace wexo::base {
namespace {

using namespace wexo::base::test;

class ObjectStackTest : public CObjectEngineFixture {
protected:
    CObject* Find(uint32_t name) {
        CObjectReference* reference = m_engine.FindObjectByNameHash(nullptr, name);
        CObject* object = CObjectReference::Get(reference);
        CObjectReference::Release(reference, nullptr, &m_engine);
        return object;
    }
    // Pops the stack at (array, 0) and gives the popped object, or null when the call pushed 0.
    CObject* Pop(int32_t array) {
        EXPECT_EQ(h.Call(&PopObjectFromStack, {I(array), I(0)}), 1);
        EXPECT_FALSE(h.IsBoolean(0)) << "an array offset";
        const int32_t offset = h.Integer(0);
        if (offset == 0) {
            return nullptr;
        }
        const std::vector<CObject*> entries = h.Entries(offset);
        EXPECT_EQ(entries.size(), 1u);
        return entries.empty() ? nullptr : entries[0];
    }
    bool Push(int32_t array, int32_t object) {
        EXPECT_EQ(h.Call(&PushObjectToStack, {I(array), I(0), I(array), I(object)}), 1);
        return h.Boolean(0);
    }

    CHostCallHarness h{&m_engine};
};

TEST_F(ObjectStackTest, PushPopAndReplaceKeepTheStackBalanced) {
    CObject* stack = Named(&m_stack, 0x10);
    CObject* a = Named(&m_empty, 0x11);
    CObject* b = Named(&m_empty, 0x12);
    CObject* c = Named(&m_empty, 0x13);
    const int32_t array = h.Objects({stack, a, b, c, nullptr});

    EXPECT_EQ(Pop(array), nullptr) << "empty";
    EXPECT_TRUE(Push(array, 1));
    EXPECT_EQ(a->GetStrongCount(), 2u) << "the stack holds a strong reference";
    EXPECT_TRUE(Push(array, 2));
    EXPECT_TRUE(Push(array, 1));
    EXPECT_FALSE(Push(array, 4)) << "a null object";
    EXPECT_FALSE(Push(array, 9)) << "outside the array";
    EXPECT_EQ(static_cast<CObjectStack*>(stack->m_instance)->GetCount(), 3u);

    // a is on the stack twice: only the upper one is replaced.
    ASSERT_EQ(h.Call(&ReplaceObjectInStack, {I(array), I(0), I(array), I(3), I(array), I(1)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    ASSERT_EQ(h.Call(&ReplaceObjectInStack, {I(array), I(0), I(array), I(3), I(array), I(4)}), 1);
    EXPECT_FALSE(h.Boolean(0)) << "null old object";
    ASSERT_EQ(h.Call(&ReplaceObjectInStack, {I(array), I(0), I(array), I(1), I(array), I(0)}), 1);
    EXPECT_FALSE(h.Boolean(0)) << "not on the stack";
    EXPECT_EQ(a->GetStrongCount(), 2u);
    EXPECT_EQ(c->GetStrongCount(), 2u);

    EXPECT_EQ(Pop(array), c);
    EXPECT_EQ(Pop(array), b);
    EXPECT_EQ(Pop(array), a);
    EXPECT_EQ(Pop(array), nullptr);
    for (CObject* object : {a, b, c}) {
        EXPECT_EQ(object->GetStrongCount(), 1u) << "every stack reference dropped";
    }
}

TEST_F(ObjectStackTest, OnlyStacksServeAsStacks) {
    CObject* list = Named(&m_array, 0x20);
    CObject* a = Named(&m_empty, 0x21);
    CObject* emptyStack = m_engine.CreateObject(nullptr, &m_stack, nullptr);
    emptyStack->AddWeakRef();
    emptyStack->Release(nullptr, &m_engine); // contents gone: it no longer qualifies
    const int32_t array = h.Objects({list, a, nullptr, emptyStack});
    for (int32_t index : {0, 2, 3, 5, -1}) {
        ASSERT_EQ(h.Call(&PushObjectToStack, {I(array), I(index), I(array), I(1)}), 1);
        EXPECT_FALSE(h.Boolean(0)) << index;
        ASSERT_EQ(h.Call(&PopObjectFromStack, {I(array), I(index)}), 1);
        EXPECT_EQ(h.Integer(0), 0) << index;
        ASSERT_EQ(h.Call(&ReplaceObjectInStack, {I(array), I(index), I(array), I(1), I(array), I(1)}), 1);
        EXPECT_FALSE(h.Boolean(0)) << index;
    }
    ASSERT_EQ(h.Call(&PushObjectToStack, {I(array + 8), I(0), I(array), I(1)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    emptyStack->ReleaseWeak(nullptr, &m_engine);
}

TEST_F(ObjectStackTest, RandomSequenceIsReproducible) {
    struct S_CASE {
        int32_t seed;
        int32_t n;
        float expected;
    };
    for (const S_CASE& k : {S_CASE{0, 1, 0.0f}, S_CASE{0, 0, 0.0f}, S_CASE{0, -5, 0.0f},
                            S_CASE{0, 2, static_cast<float>(1.0 / 65535.0)}}) {
        ASSERT_EQ(h.Call(&RandomF, {I(k.seed), I(k.n)}), 1);
        EXPECT_EQ(h.Decimal(0), k.expected) << k.seed << " " << k.n;
    }
    // The same as stepping one by one, also far into the sequence and from negative seeds.
    for (int32_t seed : {0, 12345, -7}) {
        uint32_t s = static_cast<uint32_t>(seed);
        for (int32_t n = 1; n <= 70000; ++n) {
            s = s * 69069u + 1u;
            if (n <= 3 || n == 65536 || n == 70000) {
                EXPECT_EQ(RandomValue(seed, n), static_cast<float>((s >> 16) / 65535.0)) << seed << " " << n;
            }
        }
    }
    for (int32_t n : {1, 100, 1 << 30}) {
        const float value = RandomValue(99, n);
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
}

TEST_F(ObjectStackTest, SceneDatabasesPushWaitAndPop) {
    LoadDatabases();
    for (bool withWorker : {false, true}) {
        CTaskScheduler scheduler(&m_engine);
        CWorkerContext worker{&scheduler, &m_engine, 0};
        h.SetWorker(withWorker ? &worker : nullptr);
        ASSERT_EQ(h.Call(&PushSceneDatabase, {I(kStage)}), 1);
        EXPECT_TRUE(h.Boolean(0));
        EXPECT_EQ(m_engine.GetDatabaseDepth(), 1u);
        // The wait returns only once the database is built.
        EXPECT_EQ(h.Call(&SyncPushSceneDatabase, {}), 0);
        EXPECT_EQ(m_engine.GetState() & kEnginePushPendingBit, 0u);
        EXPECT_NE(Find(kStageObject), nullptr);
        ASSERT_EQ(h.Call(&PushSceneDatabase, {I(kDefinitions)}), 1);
        EXPECT_EQ(h.Call(&SyncPushSceneDatabase, {}), 0);
        EXPECT_EQ(m_engine.GetDatabaseDepth(), 2u);

        for (int32_t n : {0, -2}) {
            ASSERT_EQ(h.Call(&PopSceneDatabase, {I(n)}), 1);
            EXPECT_EQ(h.Integer(0), 0);
        }
        ASSERT_EQ(h.Call(&PopSceneDatabase, {I(3)}), 1);
        EXPECT_EQ(h.Integer(0), 2) << "stops at depth 0";
        EXPECT_EQ(m_engine.GetDatabaseDepth(), 0u);
        EXPECT_EQ(Find(kStageObject), nullptr);
    }
    // Nothing pending: the wait returns at once; stray arguments are dropped.
    EXPECT_EQ(h.Call(&SyncPushSceneDatabase, {}), 0);
    EXPECT_EQ(h.Call(&SyncPushSceneDatabase, {I(1)}), 0);
}

TEST_F(ObjectStackTest, NextTaskGraphNeedsAWorker) {
    CObject* graph = Named(&m_empty, 0x40);
    S_TASK_GRAPH_SLOTS slots;
    ASSERT_TRUE(AttachTaskGraphSlots(&m_engine, &slots));
    ASSERT_EQ(h.Call(&SetNextTaskGraph, {I(0x40)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    EXPECT_EQ(slots.m_next.load(), nullptr);

    CTaskScheduler scheduler(&m_engine);
    CWorkerContext worker{&scheduler, &m_engine, 0};
    h.SetWorker(&worker);
    ASSERT_EQ(h.Call(&SetNextTaskGraph, {I(0x40)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_EQ(slots.m_next.load(), graph);
    EXPECT_EQ(graph->GetStrongCount(), 2u) << "the slot holds a reference";
    // A name without an object still answers true and leaves the slot.
    ASSERT_EQ(h.Call(&SetNextTaskGraph, {I(0x41)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_EQ(slots.m_next.load(), graph);
    // A graph replaced before the frame loop took it gets its reference back.
    CObject* other = Named(&m_empty, 0x42);
    ASSERT_EQ(h.Call(&SetNextTaskGraph, {I(0x42)}), 1);
    EXPECT_EQ(slots.m_next.load(), other);
    EXPECT_EQ(graph->GetStrongCount(), 1u);
    EXPECT_EQ(other->GetStrongCount(), 2u);
    slots.m_next.exchange(nullptr)->Release(nullptr, &m_engine);
    AttachTaskGraphSlots(&m_engine, nullptr);
    // An engine whose frame loop keeps no slots takes no graph.
    ASSERT_EQ(h.Call(&SetNextTaskGraph, {I(0x40)}), 1);
    EXPECT_FALSE(h.Boolean(0));
}

TEST_F(ObjectStackTest, RenderHandOverAndStagedBuilds) {
    CObject* gated = Named(&m_gated, 0x50);
    CTaskScheduler scheduler(&m_engine);
    CWorkerContext worker{&scheduler, &m_engine, 0};
    h.SetWorker(&worker);

    // One build step per call until the object is complete.
    m_gated.m_open.store(false);
    for (uint32_t hash : {0u, 0x51u}) {
        ASSERT_EQ(h.Call(&TrySyncOfInitialization, {I(static_cast<int32_t>(hash))}), 1);
        EXPECT_TRUE(h.Boolean(0)) << hash;
    }
    EXPECT_EQ(m_gated.m_steps.load(), 0);
    ASSERT_EQ(h.Call(&TrySyncOfInitialization, {I(0x50)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    EXPECT_EQ(m_gated.m_steps.load(), 1);

    ASSERT_EQ(h.Call(&CommitToNextRender, {I(0x51)}), 1);
    EXPECT_FALSE(h.Boolean(0));
    // The hand-over waits for the build, running the worker's ready tasks meanwhile.
    scheduler.PushReadyTask(
        scheduler.AllocateTask<COpenGateTask>(S_TASK_DESCRIPTION{}, &scheduler, &m_gated));
    ASSERT_EQ(h.Call(&CommitToNextRender, {I(0x50)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_TRUE(gated->IsBuildComplete());
    CObject* root = m_engine.AcquireRenderRoot(nullptr);
    EXPECT_EQ(root, gated);
    root->Release(nullptr, &m_engine);
    ASSERT_EQ(h.Call(&TrySyncOfInitialization, {I(0x50)}), 1);
    EXPECT_TRUE(h.Boolean(0));
}

} // namespace
} // namespace wexo::base
