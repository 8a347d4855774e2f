// Objects: creation, reference and build words, staged build, destruction and named references.
#include "engine/framework/object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/framework/engine.h"
#include "testing/core/test_allocator.h"
#include "testing/resource/naming_layer_test_support.h"

namespace wexo {
namespace {

constexpr std::uint32_t kStagedHash = TypeHash("TypeInfo::Object::Test::Staged");

// A kind whose build runs `steps` stages one call at a time and records the order.
class CStagedTypeInfo final : public IObjectTypeInfo {
public:
    std::uint32_t steps = 3;
    bool refuseCreate = false;
    bool abandonAtStep2 = false;
    bool waitOnce = false;
    std::vector<std::uint32_t> order;
    int created = 0;
    int released = 0;

    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        if (count == 0 || first != 0) {
            return 0;
        }
        *out = S_PROPERTY_DESCRIPTOR{MakePropertyTypeCode(E_PROPERTY_U32, 1, kPropertyOffsetBit), 0x100,
                                     "Value", 0};
        return 1;
    }
    const char* GetKindName() const override { return "Staged"; }
    std::uint32_t GetTypeHash() const override { return kStagedHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject* object, const CParameterList*) override {
        if (refuseCreate) {
            return MakeResult(false);
        }
        ++created;
        object->m_instance = &instance;
        // Steps this kind does not use are complete from the start.
        object->PresetBuildSteps(0xFFu & ~((1u << steps) - 1u));
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject* object) override {
        ++released;
        object->ClearInstance();
    }
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t* step, bool* failed) override {
        if (waitOnce) {
            waitOnce = false;
            return MakeResult(false);
        }
        order.push_back(*step);
        if (abandonAtStep2 && *step == 2) {
            *failed = true;
            return MakeResult(false);
        }
        *step += 1;
        return MakeResult(*step >= steps);
    }
    int instance = 0;
};

struct S_Fixture {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CStagedTypeInfo info;
};

TEST(Object, StagedBuildRunsStepsInOrder) {
    S_Fixture f;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetStrongCount(), 1u);
    f.info.waitOnce = true;
    EXPECT_FALSE(IsSuccess(object->Build(nullptr, &f.engine))) << "kind asked to wait";
    EXPECT_FALSE(IsSuccess(object->Build(nullptr, &f.engine)));
    EXPECT_FALSE(IsSuccess(object->Build(nullptr, &f.engine)));
    EXPECT_TRUE(IsSuccess(object->Build(nullptr, &f.engine)));
    EXPECT_TRUE(object->IsBuildComplete());
    EXPECT_EQ(f.info.order, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(IsSuccess(object->Build(nullptr, &f.engine))) << "complete builds answer at once";
    EXPECT_EQ(f.info.order.size(), 3u);
    EXPECT_EQ(object->Release(nullptr, &f.engine), 0u);
    EXPECT_EQ(f.info.released, 1);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, AbandonedBuildCompletesWithoutInstance) {
    S_Fixture f;
    f.info.abandonAtStep2 = true;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    while (!IsSuccess(object->Build(nullptr, &f.engine))) {
    }
    EXPECT_TRUE(object->IsBuildComplete());
    EXPECT_EQ(object->m_instance, nullptr) << "complete with no instance = failed";
    EXPECT_EQ(f.info.released, 1);
    object->Release(nullptr, &f.engine);
    EXPECT_EQ(f.info.released, 1) << "contents are released once";
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, RefusedOrUnallocatableCreationLeavesNothing) {
    S_Fixture f;
    f.info.refuseCreate = true;
    EXPECT_EQ(f.engine.CreateObject(nullptr, &f.info, nullptr), nullptr);
    EXPECT_EQ(f.info.released, 0) << "no ReleaseContents for a refused object";
    f.info.refuseCreate = false;
    f.heap.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_EQ(f.engine.CreateObject(nullptr, &f.info, nullptr), nullptr);
    f.heap.FailAfter(-1);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, ParameterIndexIncludesUndeclaredValues) {
    S_Fixture f;
    const std::uint32_t declared = 5;
    const float extra[2] = {1.0f, 2.0f};
    const S_PARAMETER_RECORD records[] = {
        {MakePropertyTypeCode(E_PROPERTY_F32, 2), 0x050, "Extra", 0, extra},
        {MakePropertyTypeCode(E_PROPERTY_U32, 1), 0x100, "Value", 0, &declared},
    };
    const CParameterList list{2, records};
    CObject* object = f.engine.CreateObject(nullptr, &f.info, &list);
    ASSERT_NE(object, nullptr);
    const S_PARAMETER_INDEX* index = object->m_parameterIndex;
    ASSERT_EQ(index->count, 2u);
    EXPECT_EQ(index->hashes[0], 0x050u);
    EXPECT_EQ(index->hashes[1], 0x100u);
    const S_PROPERTY_DESCRIPTOR* stored = index->descriptors[0];
    EXPECT_EQ(stored->typeCode & (kPropertyInObjectBit | kPropertyOffsetBit),
              kPropertyInObjectBit | kPropertyOffsetBit);
    const auto* value =
        reinterpret_cast<const float*>(reinterpret_cast<const std::uint8_t*>(object) + stored->offsetOrType);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[1], 2.0f);
    object->Release(nullptr, &f.engine);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, WeakReferenceKeepsMemoryAfterContentsGo) {
    S_Fixture f;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    object->AddWeakRef();
    EXPECT_EQ(object->Release(nullptr, &f.engine), 0u);
    EXPECT_EQ(f.info.released, 1) << "strong 0 releases the contents";
    EXPECT_EQ(object->GetTotalCount(), 1u);
    EXPECT_EQ(object->ReleaseWeak(nullptr, &f.engine), 0u);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, ConcurrentAddRefAndReleaseBalance) {
    S_Fixture f;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                object->AddRef();
                object->AddWeakRef();
                object->ReleaseWeak(nullptr, &f.engine);
                object->Release(nullptr, &f.engine);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(object->GetStrongCount(), 1u);
    EXPECT_EQ(object->GetTotalCount(), 1u);
    EXPECT_EQ(f.info.released, 0);
    object->Release(nullptr, &f.engine);
    EXPECT_EQ(f.info.released, 1);
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

TEST(Object, ConcurrentBuildersRunEachStepOnce) {
    S_Fixture f;
    f.info.steps = 8;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!IsSuccess(object->Build(nullptr, &f.engine))) {
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(f.info.order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    object->Release(nullptr, &f.engine);
}

TEST(Object, BeginAndEndBuildStep) {
    S_Fixture f;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    std::uint32_t step = 99;
    ASSERT_TRUE(IsSuccess(object->BeginBuildStep(nullptr, &step)));
    EXPECT_EQ(step, 0u);
    EXPECT_NE(object->m_buildWord.load() & kBuildLockBit, 0u);
    object->EndBuildStep(0, 3);
    EXPECT_EQ(object->m_buildWord.load() & kBuildLockBit, 0u);
    EXPECT_TRUE(object->IsBuildComplete());
    EXPECT_FALSE(IsSuccess(object->BeginBuildStep(nullptr, &step)));
    object->Release(nullptr, &f.engine);
}

TEST(NameIndex, LookupsTakeAndDropReferences) {
    test_support::CNamingLayer layer;
    S_Fixture f;
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0x1234), nullptr)
        << "no scene database";
    EXPECT_EQ(f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0), nullptr);
    EXPECT_EQ(object->GetStrongCount(), 1u);
    ASSERT_TRUE(layer.Open(f.engine));
    EXPECT_EQ(f.engine.FindObjectByNameHash(nullptr, 0x1234), nullptr);
    CObjectReference* bound = f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0x1234);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0x1234), nullptr) << "name taken";
    EXPECT_EQ(object->GetStrongCount(), 2u);
    EXPECT_EQ(f.engine.FindObjectByNameHash(nullptr, 0), nullptr);
    CObjectReference* found = f.engine.FindObjectByNameHash(nullptr, 0x1234);
    ASSERT_EQ(found, bound);
    EXPECT_EQ(CObjectReference::Get(found), object);
    EXPECT_EQ(object->GetStrongCount(), 3u);
    CObjectReference::Release(found, nullptr, &f.engine);
    EXPECT_EQ(object->GetStrongCount(), 2u);
    object->Release(nullptr, &f.engine); // the creator's reference
    EXPECT_EQ(f.info.released, 0) << "the name still holds it";
    EXPECT_TRUE(f.engine.UnbindObjectName(nullptr, 0x1234));
    EXPECT_EQ(f.info.released, 1);
    EXPECT_TRUE(f.engine.PopSceneDatabase(nullptr));
    f.engine.Shutdown(); // frees the type table
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

// Unnamed records hold their object like named ones, are found by no lookup and go with their layer.
TEST(NameIndex, UnnamedRecordsGoWithTheirLayer) {
    test_support::CNamingLayer layer;
    S_Fixture f;
    ASSERT_TRUE(layer.Open(f.engine));
    CObject* object = f.engine.CreateObject(nullptr, &f.info, nullptr);
    ASSERT_NE(object, nullptr);
    CObjectReference* first = f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0);
    CObjectReference* second = f.engine.AcquireObjectFromRoot(nullptr, object, nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr) << "no name, nothing to refuse";
    EXPECT_NE(first, second);
    EXPECT_EQ(CObjectReference::Get(first), object);
    EXPECT_EQ(object->GetStrongCount(), 3u);
    EXPECT_EQ(f.engine.FindObjectByNameHash(nullptr, 0), nullptr);
    EXPECT_FALSE(f.engine.UnbindObjectName(nullptr, 0));
    object->Release(nullptr, &f.engine);
    EXPECT_EQ(f.info.released, 0);
    EXPECT_TRUE(f.engine.PopSceneDatabase(nullptr));
    EXPECT_EQ(f.info.released, 1);
    f.engine.Shutdown(); // frees the type table
    EXPECT_EQ(f.heap.LiveBlocks(), 0);
}

} // namespace
} // namespace wexo
