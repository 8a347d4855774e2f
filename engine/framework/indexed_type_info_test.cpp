// Indexed property lookup, the sorted key index with values, and stored parameter lists.
#include "engine/framework/indexed_type_info.h"

#include <gtest/gtest.h>

#include "engine/framework/engine.h"
#include "engine/framework/stored_values.h"
#include "testing/core/test_allocator.h"

namespace wexo {
namespace {

// An odd factor maps every index to a distinct made-up key spread over the whole word.
constexpr std::uint32_t kKeySpread = 0x01000193u;

class CManyProperties final : public CIndexedObjectTypeInfo {
public:
    static constexpr std::uint32_t kCount = 40;
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override {
        std::uint32_t n = 0;
        for (; n < count && first + n < kCount; ++n) {
            const std::uint32_t i = first + n;
            out[n] =
                S_PROPERTY_DESCRIPTOR{MakePropertyTypeCode(E_PROPERTY_F32, 1, i % 2 ? kPropertyOffsetBit : 0),
                                      kKeySpread * (i + 1), "P", 0x100u + i};
        }
        return n;
    }
    const char* GetKindName() const override { return "Many"; }
    std::uint32_t GetTypeHash() const override { return 0x4D414E59; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t i) const override {
        return i == 0 ? kObjectCategoryHash : 0;
    }
    ResultWord Create(CWorkerContext*, CEngine*, CObject*, const CParameterList*) override {
        return MakeResult(true);
    }
    void ReleaseContents(CWorkerContext*, CEngine*, CObject*) override {}
};

TEST(IndexedTypeInfo, FindsEveryPropertyThroughTheIndex) {
    qhgl::test::CTestAllocator heap;
    CManyProperties info;
    {
        CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
        ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(4)));
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(info.GetTypeHash(), &info)));
        engine.EndTypeRegistration();
        for (std::uint32_t i = 0; i < CManyProperties::kCount; ++i) {
            S_PROPERTY_DESCRIPTOR d{};
            ASSERT_TRUE(info.FindProperty(kKeySpread * (i + 1), &d)) << i;
            EXPECT_EQ(d.offsetOrType, 0x100u + i);
        }
        S_PROPERTY_DESCRIPTOR untouched{1, 2, nullptr, 3};
        EXPECT_FALSE(info.FindProperty(0x12345, &untouched));
        EXPECT_EQ(untouched.typeCode, 1u) << "left as it was";

        // Stored lists take names from the kind and annotations only from non-offset descriptors.
        const float a = 1.0f;
        const S_STORED_PROPERTY stored[] = {{E_PROPERTY_F32, 1, kKeySpread * 1, &a},
                                            {E_PROPERTY_F32, 1, kKeySpread * 2, &a},
                                            {E_PROPERTY_U32, 1, 0x777, &a}};
        S_PARAMETER_RECORD records[3];
        const CParameterList list = BuildStoredParameterList(&engine, info.GetTypeHash(), stored, 3, records);
        EXPECT_EQ(list.m_count, 3u);
        EXPECT_STREQ(records[0].name, "P");
        EXPECT_EQ(records[0].annotation, 0x100u) << "type-descriptor field kept";
        EXPECT_EQ(records[1].annotation, 0u) << "byte offsets are not annotations";
        EXPECT_EQ(records[2].name, nullptr);
        EXPECT_EQ(records[2].typeCode, MakePropertyTypeCode(E_PROPERTY_U32, 1));
        engine.Shutdown();
    }
    S_PROPERTY_DESCRIPTOR d{};
    EXPECT_FALSE(info.FindProperty(kKeySpread, &d)) << "index freed at unregistration";
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(IndexedTypeInfo, RegistrationFailsWithoutMemory) {
    qhgl::test::CTestAllocator heap;
    CManyProperties info;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(4)));
    heap.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_FALSE(IsSuccess(engine.RegisterTypeInfo(info.GetTypeHash(), &info)));
    heap.FailAfter(-1);
    EXPECT_EQ(engine.FindTypeInfo(info.GetTypeHash()), nullptr);
}

TEST(SortedKeyIndex, CapacityAndLookups) {
    CSortedKeyIndex index;
    EXPECT_EQ(GetCacheLineSize(), 64u);
    std::vector<std::uint8_t> block(index.GetRequiredSize(3));
    EXPECT_FALSE(index.Initialize(3, block.data(), block.size() - 1));
    ASSERT_TRUE(index.Initialize(3, block.data(), block.size()));
    EXPECT_TRUE(index.Append(30));
    EXPECT_TRUE(index.Append(10));
    EXPECT_TRUE(index.Append(20));
    EXPECT_FALSE(index.Append(40)) << "capacity";
    qhgl::test::CTestAllocator heap;
    index.Build(&heap);
    EXPECT_EQ(index.Find(10), 0u);
    EXPECT_EQ(index.Find(30), 2u);
    EXPECT_EQ(index.Find(15), 0xFFFFFFFFu);
}

} // namespace
} // namespace wexo
