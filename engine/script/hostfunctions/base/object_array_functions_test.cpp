// Object arrays from scripts: new, found and created arrays, sizes and kinds, existence tests, names in
// the engine, list-container views and transfers, and calls that name arrays or indexes that do not exist.
#include "engine/script/hostfunctions/base/object_array_functions.h"

#include "engine/script/hostfunctions/base/object_engine_fixture.h"
#include "engine/script/hostfunctions/base/task_graph_slots.h"
#include "testing/script/host_call_harness.h"

#include <gtest/gtest.h>

namespace wexo::base {
namespace {

using namespace wexo::base::test;

class ObjectArrayTest : public CObjectEngineFixture {
protected:
    CObject* Find(uint32_t name) {
        CObjectReference* reference = m_engine.FindObjectByNameHash(nullptr, name);
        CObject* object = CObjectReference::Get(reference);
        CObjectReference::Release(reference, nullptr, &m_engine);
        return object;
    }
    CListContainer* List(CObject* object) { return static_cast<CListContainer*>(object->m_instance); }

    CHostCallHarness h{&m_engine};
};

TEST_F(ObjectArrayTest, NewArraysReportTheirSizeAndKind) {
    ASSERT_EQ(h.Call(&ObjectArrayZero, {I(3)}), 1);
    const int32_t zero = h.Integer(0);
    ASSERT_NE(zero, 0);
    EXPECT_EQ(h.Entries(zero), (std::vector<CObject*>{nullptr, nullptr, nullptr}));
    ASSERT_EQ(h.Call(&GetObjectArraySize, {I(zero)}), 1);
    EXPECT_EQ(h.Integer(0), 3);
    ASSERT_EQ(h.Call(&GetHandleTypeInfo, {I(zero)}), 2);
    EXPECT_EQ(h.Integer(0), enum_::Record8);
    EXPECT_EQ(h.Integer(1), 3);
    // Its arguments go to the call record's slots: more than they hold fails the call.
    EXPECT_EQ(h.Call(&GetHandleTypeInfo, std::vector<zop::S_CELL>(17, I(zero))), CHostCallHarness::kFailed);

    // Other kinds answer the same way; bit 31 of the type code is not part of the kind.
    float decimals[5] = {};
    const int32_t flagged = h.External(decimals, 0x80000000u | MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 5));
    ASSERT_EQ(h.Call(&GetVectorArraySize, {I(flagged)}), 1);
    EXPECT_EQ(h.Integer(0), 5);
    ASSERT_EQ(h.Call(&GetHandleTypeInfo, {I(flagged)}), 2);
    EXPECT_EQ(h.Integer(0), enum_::Decimal);

    // Counts that do not fit 24 bits; offsets that name no array: the arena's start, unaligned, inside an
    // array's storage, outside the arena.
    for (int32_t n : {-1, 0x1000000}) {
        ASSERT_EQ(h.Call(&ObjectArrayZero, {I(n)}), 1);
        EXPECT_EQ(h.Integer(0), 0) << n;
    }
    for (int32_t offset : {0, zero + 4, zero + 24, 1 << 30}) {
        ASSERT_EQ(h.Call(&GetObjectArraySize, {I(offset)}), 1);
        EXPECT_EQ(h.Integer(0), 0);
        ASSERT_EQ(h.Call(&GetHandleTypeInfo, {I(offset)}), 2);
        EXPECT_EQ(h.Integer(0), 0);
    }
}

TEST_F(ObjectArrayTest, FindFillsEntriesByName) {
    CObject* a = Named(&m_empty, 0xA1);
    CObject* b = Named(&m_empty, 0xB1);
    ASSERT_EQ(h.Call(&ObjectArrayWithFind, {}), 1);
    EXPECT_EQ(h.Integer(0), 0);
    ASSERT_EQ(h.Call(&ObjectArrayWithFind, {I(0xA1), I(0x999), D(161.0f), I(0xB1)}), 1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{a, nullptr, nullptr, b}));
    EXPECT_EQ(a->GetStrongCount(), 1u) << "the lookup's reference is not kept";

    // SetObjectArrayWithFind: one or two arguments fail the call, none does nothing.
    const int32_t array = h.Objects({b, b, b});
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {I(array)}), CHostCallHarness::kFailed);
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {I(array), I(0)}), CHostCallHarness::kFailed);
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {}), 0);
    // Elements from the start on; names past the array's end are not written.
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {I(array), I(1), I(0xA1), B(true), I(0xA1), I(0xA1)}), 0);
    EXPECT_EQ(h.Entries(array), (std::vector<CObject*>{b, a, nullptr}));
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {I(array), I(-1), I(0xB1)}), 0);
    EXPECT_EQ(h.Call(&SetObjectArrayWithFind, {I(array + 8), I(0), I(0xB1)}), 0);
    EXPECT_EQ(h.Entries(array), (std::vector<CObject*>{b, a, nullptr}));
}

TEST_F(ObjectArrayTest, ExistenceAndNamesStopAtTheFirstBadIndex) {
    CObject* a = Named(&m_empty, 0xA1);
    CObject* loose = m_engine.CreateObject(nullptr, &m_empty, nullptr);
    const int32_t array = h.Objects({a, nullptr, loose});

    ASSERT_EQ(h.Call(&IsObjectArrayExist, {I(array), I(0), I(1), I(7), I(2)}), 2);
    EXPECT_TRUE(h.Boolean(0));
    EXPECT_FALSE(h.Boolean(1));
    EXPECT_EQ(h.Call(&IsObjectArrayExist, {I(array), D(0.0f)}), 0);
    float decimals[2] = {};
    EXPECT_EQ(h.Call(&IsObjectArrayExist,
                     {I(h.External(decimals, MakeScriptArrayType(SCRIPT_ARRAY_DECIMAL, 2))), I(0)}),
              0)
        << "only object arrays hold objects";

    // The second pair's index is out of range: one boolean.
    ASSERT_EQ(h.Call(&AddObjectArrayToEngineAs, {I(array), I(2), I(0xC1), I(3), I(0xC2)}), 1);
    EXPECT_TRUE(h.Boolean(0));
    m_names.push_back(0xC1);
    EXPECT_EQ(Find(0xC1), loose);
    ASSERT_EQ(h.Call(&AddObjectArrayToEngineAs, {I(array), I(1), I(0xC3), I(2), I(0xC1), I(0)}), 2);
    EXPECT_FALSE(h.Boolean(0)) << "a null entry";
    EXPECT_FALSE(h.Boolean(1)) << "the name is held already";
    EXPECT_EQ(h.Call(&AddObjectArrayToEngineAs, {I(-8), I(0), I(0xC4)}), 0);
    loose->Release(nullptr, &m_engine);
}

TEST_F(ObjectArrayTest, ListContainersTakeViewAndGiveBack) {
    CObject* list = Named(&m_array, 0x11);
    CObject* plain = Named(&m_plainList, 0x12);
    CObject* stack = Named(&m_stack, 0x13);
    std::vector<CObject*> items;
    for (uint32_t name = 0x21; name <= 0x25; ++name) {
        items.push_back(Named(&m_empty, name));
    }
    const int32_t lists = h.Objects({list, plain, stack, nullptr});
    const int32_t source = h.Objects(items);

    // n = 0 means the rest of the source from the start.
    ASSERT_EQ(h.Call(&AddObjectArrayToListContainer, {I(lists), I(0), I(source), I(0), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 5);
    EXPECT_EQ(List(list)->GetCount(), 5u);
    ASSERT_EQ(h.Call(&AddObjectArrayToListContainer, {I(lists), I(1), I(source), I(1), I(0)}), 1);
    EXPECT_EQ(h.Integer(0), 4);
    // Runs outside the source, containers of other kinds, missing containers.
    const std::vector<std::vector<int32_t>> refused = {{0, 4, 2}, {0, 6, 0}, {0, -1, 1},
                                                       {2, 0, 1}, {3, 0, 1}, {9, 0, 1}};
    for (const auto& r : refused) {
        ASSERT_EQ(h.Call(&AddObjectArrayToListContainer, {I(lists), I(r[0]), I(source), I(r[1]), I(r[2])}),
                  1);
        EXPECT_EQ(h.Integer(0), 0) << r[0] << " " << r[1] << " " << r[2];
    }
    EXPECT_EQ(List(list)->GetCount(), 5u);

    // Views: all from 2, past the end, nothing asked, a stack.
    ASSERT_EQ(h.Call(&ObjectArrayWithListContainer, {I(-1), I(lists), I(0), I(2)}), 1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{items[2], items[3], items[4]}));
    ASSERT_EQ(h.Call(&ObjectArrayWithListContainer, {I(-1), I(lists), I(0), I(9)}), 1);
    ASSERT_NE(h.Integer(0), 0);
    EXPECT_TRUE(h.Entries(h.Integer(0)).empty());
    ASSERT_EQ(h.Call(&ObjectArrayWithListContainer, {I(2), I(lists), I(1), I(0)}), 1);
    const int32_t view = h.Integer(0);
    EXPECT_EQ(h.Entries(view), (std::vector<CObject*>{items[1], items[2]}));
    for (const auto& args : std::vector<std::vector<int32_t>>{{0, 0, 0}, {-1, 2, 0}, {-1, 3, 0}}) {
        ASSERT_EQ(h.Call(&ObjectArrayWithListContainer, {I(args[0]), I(lists), I(args[1]), I(args[2])}), 1);
        EXPECT_EQ(h.Integer(0), 0);
    }

    // A view shows the container's own entries.
    ASSERT_EQ(h.Call(&RemoveObjectArrayFromListContainer, {I(lists), I(0), I(source), I(1), I(2)}), 0);
    EXPECT_EQ(List(list)->GetCount(), 3u);
    EXPECT_EQ(List(list)->GetEntry(1), items[3]);
    // A plain list is not an array kind: nothing is removed.
    ASSERT_EQ(h.Call(&RemoveObjectArrayFromListContainer, {I(lists), I(1), I(source), I(0), I(0)}), 0);
    EXPECT_EQ(List(plain)->GetCount(), 4u);
    EXPECT_EQ(h.Entries(view), (std::vector<CObject*>{items[1], items[2]}));
    // Negative n removes nothing; a count past the source stops at its end.
    ASSERT_EQ(h.Call(&RemoveObjectArrayFromListContainer, {I(lists), I(0), I(source), I(0), I(-1)}), 0);
    EXPECT_EQ(List(list)->GetCount(), 3u);
    ASSERT_EQ(h.Call(&RemoveObjectArrayFromListContainer, {I(lists), I(0), I(source), I(3), I(50)}), 0);
    EXPECT_EQ(List(list)->GetCount(), 1u);

    // Clearing is registered with a result but pushes none.
    EXPECT_EQ(h.Call(&ClearListContainer, {I(lists), I(1)}), 0);
    EXPECT_EQ(List(plain)->GetCount(), 0u);
    EXPECT_EQ(h.Call(&ClearListContainer, {I(lists), I(2)}), 0);
    EXPECT_EQ(h.Call(&ClearListContainer, {I(lists), I(7)}), 0);
    for (CObject* item : items) {
        EXPECT_NE(item->m_instance, nullptr) << "containers hold no strong reference";
    }
}

TEST_F(ObjectArrayTest, CreatedObjectsGoToTheTopDatabase) {
    LoadDatabases();
    ASSERT_TRUE(PinReady(kDefinitions));
    ASSERT_TRUE(IsSuccess(m_engine.PushSceneDatabase(nullptr, kStage, false, false)));
    while (!m_engine.CompletePendingSceneDatabasePush(nullptr)) {
        plat::Sleep(1);
    }
    ASSERT_EQ(h.Call(&ObjectArrayWithCreateAs, {}), 1);
    EXPECT_EQ(h.Integer(0), 0);

    // Two pairs make two named objects; a third, incomplete pair is ignored.
    ASSERT_EQ(h.Call(&ObjectArrayWithCreateAs, {I(kDefinitions), I(kEmptyDefinition), I(0xE1),
                                                I(kEmptyDefinition), I(0xE2), I(kEmptyDefinition)}),
              1);
    const std::vector<CObject*> made = h.Entries(h.Integer(0));
    ASSERT_EQ(made.size(), 2u);
    m_names.insert(m_names.end(), {0xE1, 0xE2});
    EXPECT_NE(made[0], nullptr);
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(Find(0xE1), made[0]);
    EXPECT_EQ(Find(0xE2), made[1]);
    EXPECT_EQ(made[0]->GetStrongCount(), 1u) << "held by its name only";

    // Unknown definitions, non-integer pairs, names held already, unknown or zero databases: null entries.
    ASSERT_EQ(h.Call(&ObjectArrayWithCreateAs,
                     {I(kDefinitions), I(0x7777), I(0xE3), D(1.0f), I(0xE4), I(kEmptyDefinition), I(0xE1)}),
              1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>(3, nullptr)));
    for (int32_t database : {0, 0x4242}) {
        ASSERT_EQ(h.Call(&ObjectArrayWithCreateAs, {I(database), I(kEmptyDefinition), I(0xE5)}), 1);
        EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{nullptr}));
    }
    EXPECT_EQ(Find(0xE5), nullptr);
    // The names belong to the scene database on top: they go with it.
    ASSERT_TRUE(m_engine.PopSceneDatabase(nullptr));
    EXPECT_EQ(Find(0xE1), nullptr);
    EXPECT_EQ(Find(0xE2), nullptr);
}

TEST_F(ObjectArrayTest, UnnamedCreationWaitsForTheBuildRunningReadyTasks) {
    LoadDatabases();
    ASSERT_TRUE(PinReady(kDefinitions));
    CTaskScheduler scheduler(&m_engine);
    CWorkerContext worker{&scheduler, &m_engine, 0};
    h.SetWorker(&worker);
    m_gated.m_open.store(false);
    // The only thing that opens the gate is a ready task of the caller's worker.
    scheduler.PushReadyTask(
        scheduler.AllocateTask<COpenGateTask>(S_TASK_DESCRIPTION{}, &scheduler, &m_gated));
    ASSERT_TRUE(test_support::PushNamingLayer(m_engine));
    ASSERT_EQ(h.Call(&ObjectArrayWithCreateAsNoName, {I(kDefinitions), I(kGatedDefinition)}), 1);
    EXPECT_TRUE(m_gated.m_open.load());
    EXPECT_GE(m_gated.m_steps.load(), 2);
    const std::vector<CObject*> made = h.Entries(h.Integer(0));
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0], nullptr) << "unnamed objects are held by a record of the top database";
    EXPECT_TRUE(made[0]->IsBuildComplete());
    EXPECT_EQ(made[0]->GetStrongCount(), 1u);
    // Without a scene database nothing can hold the object: a null entry.
    ASSERT_TRUE(m_engine.PopSceneDatabase(nullptr));
    ASSERT_EQ(h.Call(&ObjectArrayWithCreateAsNoName, {I(kDefinitions), I(kEmptyDefinition)}), 1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{nullptr}));
}

TEST_F(ObjectArrayTest, SystemArrayHoldsTaskGraphAndRenderRoot) {
    CObject* root = Named(&m_empty, 0x31);
    CObject* graph = Named(&m_empty, 0x32);
    m_engine.CommitToNextRender(nullptr, root);

    // Without a worker the task graph is not reachable.
    ASSERT_EQ(h.Call(&ObjectArrayWithSystemAs, {I(0x41), I(0x42)}), 1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{nullptr, root}));
    m_names.push_back(0x42);
    EXPECT_EQ(Find(0x42), root);
    EXPECT_EQ(root->GetStrongCount(), 3u) << "its name, the render root and the new name";

    CTaskScheduler scheduler(&m_engine);
    CWorkerContext worker{&scheduler, &m_engine, 0};
    S_TASK_GRAPH_SLOTS slots;
    slots.m_current.store(graph);
    ASSERT_TRUE(AttachTaskGraphSlots(&m_engine, &slots));
    h.SetWorker(&worker);
    ASSERT_EQ(h.Call(&ObjectArrayWithSystemAs, {I(0x43), I(0)}), 1);
    EXPECT_EQ(h.Entries(h.Integer(0)), (std::vector<CObject*>{graph, root}));
    m_names.push_back(0x43);
    EXPECT_EQ(Find(0x43), graph);
    EXPECT_EQ(root->GetStrongCount(), 4u)
        << "the render root's extra reference is dropped; name 0 files an unnamed record holding one";
    AttachTaskGraphSlots(&m_engine, nullptr);
}

} // namespace
} // namespace wexo::base
