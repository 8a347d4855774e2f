// List and stack contents: references taken and dropped, growth, ranges, unique insertion and removal.
#include "engine/framework/list_container.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo {
namespace {

class CPlainTypeInfo final : public IObjectTypeInfo {
public:
    const char* GetKindName() const override { return "Plain"; }
    std::uint32_t GetTypeHash() const override { return 0x504C4149; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        object->m_instance = this;
        object->PresetBuildSteps(0xFF);
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override { ++released; }
    int released = 0;
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CPlainTypeInfo info;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CObject* Make() { return engine.CreateObject(nullptr, &info, nullptr); }
};

TEST(ListContainer, WeakReferencesFollowTheEntries) {
    S_Fixture f;
    CObject* a = f.Make();
    CObject* b = f.Make();
    {
        CListContainer list(&f.heap, 2);
        CObject* batch[] = {a, nullptr, b, a};
        ASSERT_TRUE(list.Add(batch, 4));
        EXPECT_EQ(list.GetCount(), 4u) << "nulls and duplicates kept";
        EXPECT_EQ(a->GetTotalCount(), 3u);
        EXPECT_EQ(a->GetStrongCount(), 1u) << "lists hold weak references";
        EXPECT_EQ(list.GetEntryLocked(2), b);
        EXPECT_EQ(list.GetEntryLocked(4), nullptr);

        S_LIST_RANGE range{};
        list.GetRange(&range, 1, 10, true);
        EXPECT_EQ(range.data[0], nullptr);
        EXPECT_EQ(range.typeCode, 3u | 0x1000000u | 0x80000000u);
        list.GetRange(&range, 9, 1, false);
        EXPECT_EQ(range.data, nullptr);
        EXPECT_EQ(range.typeCode, 0x1000000u);

        list.RemoveAt(nullptr, &f.engine, 0);
        EXPECT_EQ(list.GetEntry(0), nullptr);
        EXPECT_EQ(a->GetTotalCount(), 2u);
        list.ReleaseAt(nullptr, &f.engine, 2);
        EXPECT_EQ(list.GetCount(), 3u) << "release leaves a null slot";
        EXPECT_EQ(a->GetTotalCount(), 1u);
        list.RemoveAt(nullptr, &f.engine, 99);
        list.Clear(nullptr, &f.engine);
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(b->GetTotalCount(), 1u);
    }
    a->Release(nullptr, &f.engine);
    b->Release(nullptr, &f.engine);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(ListContainer, AddUniqueReusesDeadSlotsAndRemoveAndRelease) {
    S_Fixture f;
    CObject* a = f.Make();
    CObject* dead = f.Make();
    CObject* c = f.Make();
    CListContainer list(&f.heap);
    ASSERT_TRUE(CObjectArray::AddUnique(&list, nullptr, &f.engine, a));
    ASSERT_TRUE(CObjectList::AddUnique(&list, nullptr, &f.engine, a));
    EXPECT_EQ(list.GetCount(), 1u);
    ASSERT_TRUE(list.AddUnique(nullptr, &f.engine, dead));
    dead->Release(nullptr, &f.engine); // contents gone; the list's weak reference keeps the memory
    EXPECT_EQ(dead->m_instance, nullptr);
    ASSERT_TRUE(list.AddUnique(nullptr, &f.engine, c));
    EXPECT_EQ(list.GetCount(), 2u) << "c took the dead object's slot";
    EXPECT_EQ(list.GetEntry(1), c);
    CObjectList::RemoveAndRelease(&list, nullptr, &f.engine, a);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetEntry(0), c);
    list.RemoveAndRelease(nullptr, &f.engine, a); // absent: nothing
    ASSERT_TRUE(list.AddUnique(nullptr, &f.engine, a));
    a->Release(nullptr, &f.engine);
    list.RemoveDead(nullptr, &f.engine);
    EXPECT_EQ(list.GetCount(), 1u) << "a lost its contents";
    list.Clear(nullptr, &f.engine);
    c->Release(nullptr, &f.engine);
    EXPECT_EQ(f.heap.LiveBlocks(), 1) << "only the list's array";
}

TEST(ListContainer, FailedGrowthChangesNothing) {
    S_Fixture f;
    CObject* a = f.Make();
    CListContainer list(&f.heap, 1);
    ASSERT_TRUE(list.AddOne(a));
    f.heap.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_FALSE(list.AddOne(a));
    EXPECT_FALSE(list.AddUnique(nullptr, &f.engine, nullptr));
    f.heap.FailAfter(-1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(a->GetTotalCount(), 2u);
    list.Clear(nullptr, &f.engine);
    a->Release(nullptr, &f.engine);
}

TEST(ListContainer, ConcurrentAddsKeepEveryEntry) {
    S_Fixture f;
    CObject* a = f.Make();
    CListContainer list(&f.heap);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                list.AddOne(a);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(list.GetCount(), 2000u);
    EXPECT_EQ(a->GetTotalCount(), 2001u);
    list.Clear(nullptr, &f.engine);
    a->Release(nullptr, &f.engine);
}

TEST(ObjectStack, StrongReferencesPushPopReplace) {
    test_support::CNamingLayer layer;
    S_Fixture f;
    CObject* a = f.Make();
    CObject* b = f.Make();
    CObject* c = f.Make();
    CObjectStack stack(&f.heap, 1);
    ASSERT_TRUE(stack.Push(&f.engine, a));
    ASSERT_TRUE(stack.Push(&f.engine, b));
    ASSERT_TRUE(stack.Push(&f.engine, a));
    EXPECT_EQ(a->GetStrongCount(), 3u);
    ASSERT_TRUE(stack.Replace(nullptr, &f.engine, a, c)) << "the topmost a";
    EXPECT_EQ(stack.GetTop(), c);
    EXPECT_EQ(a->GetStrongCount(), 2u);
    EXPECT_FALSE(stack.Replace(nullptr, &f.engine, nullptr, c));
    EXPECT_EQ(stack.Pop(nullptr, &f.engine), c);
    EXPECT_EQ(stack.Pop(nullptr, &f.engine), b);
    EXPECT_EQ(stack.Pop(nullptr, &f.engine), a);
    EXPECT_EQ(stack.Pop(nullptr, &f.engine), nullptr);
    EXPECT_EQ(stack.GetCount(), 0u);
    // A popped object held through a name record is dropped through that record.
    ASSERT_TRUE(layer.Open(f.engine));
    ASSERT_NE(f.engine.AcquireObjectFromRoot(nullptr, b, nullptr, 0xB), nullptr);
    ASSERT_TRUE(stack.Push(&f.engine, b));
    EXPECT_EQ(b->GetStrongCount(), 3u);
    stack.Pop(nullptr, &f.engine);
    EXPECT_EQ(b->GetStrongCount(), 2u);
    for (CObject* o : {a, b, c}) {
        o->Release(nullptr, &f.engine);
    }
    EXPECT_EQ(f.info.released, 2);
    f.engine.UnbindObjectName(nullptr, 0xB);
    EXPECT_EQ(f.info.released, 3);
}

} // namespace
} // namespace wexo
