// Tests of the shared light records and the light kind tests.
#include "engine/gfx/renderresource/light_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/framework/engine.h"
#include "engine/framework/type_info.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

TEST(LightRecords, RangeRecordsAndStateBlocks) {
    SLightRangeRecord range;
    std::memset(&range, 0xAB, sizeof(range));
    InitLightRangeRecord(&range);
    EXPECT_EQ(range.farDistance[0], 32000.0f);
    EXPECT_EQ(range.farDistance[1], 32000.0f);
    EXPECT_EQ(range.zero[0] | range.zero[1] | range.wide, 0u);
    EXPECT_EQ(range.word | range.tail, 0u);

    auto block = std::make_unique<SLightStateBlock>();
    BuildLightStateBlock(block.get(), nullptr);
    SLightRangeRecord inside;
    std::memcpy(&inside, block->rows[kLightStateRangeRow], sizeof(inside));
    EXPECT_EQ(inside.farDistance[1], 32000.0f);
    EXPECT_EQ(block->rows[0][0], 0);

    // A block built from a source carries the source's rows, its range record with them.
    auto source = std::make_unique<SLightStateBlock>();
    std::memset(source.get(), 0, sizeof(*source));
    source->rows[0][0] = 7;
    BuildLightStateBlock(block.get(), source.get());
    EXPECT_EQ(block->rows[0][0], 7);
    std::memcpy(&inside, block->rows[kLightStateRangeRow], sizeof(inside));
    EXPECT_EQ(inside.farDistance[0], 0.0f);
}

TEST(LightRecords, KindTestsWalkTheBases) {
    qhgl::test::CTestAllocator heap;
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kIESLutTypeHash, kTypeInfoRootHash, 0> lut{"IESLut", ""};
    CNullTypeInfo<TypeHash("TypeInfo::IESLut::Derived"), kIESLutTypeHash, 0> derived{"Derived", ""};
    CNullTypeInfo<TypeHash("TypeInfo::IESLut::Derived::Deeper"), TypeHash("TypeInfo::IESLut::Derived"), 0>
        deeper{"Deeper", ""};
    CNullTypeInfo<TypeHash("TypeInfo::Other"), kTypeInfoRootHash, 0> other{"Other", ""};
    ASSERT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
    for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &lut, &derived, &deeper, &other}) {
        ASSERT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
    }
    engine.EndTypeRegistration();
    EXPECT_TRUE(IsIESLutKind(&lut));
    EXPECT_FALSE(IsDerivedFromIESLut(&lut, &engine));
    EXPECT_TRUE(IsIESLutOrDerived(&lut, &engine));
    EXPECT_TRUE(IsDerivedFromIESLut(&deeper, &engine));
    EXPECT_FALSE(IsIESLutOrDerived(&other, &engine));
    EXPECT_FALSE(IsLightProbeManagerOrDerived(&deeper, &engine));
    engine.Shutdown();
}

} // namespace
} // namespace wexo::impl_qhgl
