// Tests of the "ViewParam" kind: defaults, exact type-code matching, layout and the sort-key helpers.
#include "engine/gfx/view/view_param.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

TEST(ViewParam, DefaultsAndSuppliedValues) {
    test::S_ViewEngine k;
    CObject* plain = k.Make(kViewParamTypeHash, {});
    ASSERT_NE(plain, nullptr);
    const auto& p = *static_cast<const S_VIEW_PARAM*>(plain->m_instance);
    EXPECT_EQ(p.MaxLightNum, 1024u);
    EXPECT_EQ(p.ParallelSortLightUnitNum, 128u);
    EXPECT_EQ(p.ParallelSortPrimitiveUnitNum, 128u);
    EXPECT_EQ(p.OpaquePrimitiveSortMethod[0], 14);
    EXPECT_EQ(p.OpaquePrimitiveSortMethod[1], 3);
    EXPECT_EQ(p.OpaquePrimitiveSortMethod[2], 15);
    EXPECT_EQ(p.AlphaPrimitiveSortMethod[1], 15);
    EXPECT_TRUE(plain->IsBuildComplete());

    const std::uint32_t maxLights = 7;
    const float detail = 2.5f;
    std::uint8_t tenBytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::uint8_t fifteen[15] = {2, 15, 200, 1, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    CObject* given =
        k.Make(kViewParamTypeHash, {Record("MaxLightNum", 0x5000001u, &maxLights),
                                    Record("DetailCullingRef", 0x8000001u, &detail),
                                    // Not fifteen bytes: the type code does not match and the default stays.
                                    Record("OpaquePrimitiveSortMethod", 0x100000Au, tenBytes),
                                    Record("ShadowPrimitiveSortMethod", 0x100000Fu, fifteen)});
    ASSERT_NE(given, nullptr);
    const auto& q = *static_cast<const S_VIEW_PARAM*>(given->m_instance);
    EXPECT_EQ(q.MaxLightNum, 7u);
    EXPECT_EQ(q.DetailCullingRef, 2.5f);
    EXPECT_EQ(q.OpaquePrimitiveSortMethod[0], 14);
    std::uint8_t keys[15];
    ASSERT_EQ(GetSortKeyChain(q.ShadowPrimitiveSortMethod, keys), 2u) << "15 and above are empty anywhere";
    EXPECT_EQ(keys[0], 2);
    EXPECT_EQ(keys[1], 1);
    plain->Release(nullptr, &k.engine);
    given->Release(nullptr, &k.engine);
}

TEST(ViewParam, SortHelpersAndLayout) {
    S_VIEW_PARAM p = MakeDefaultViewParam();
    std::uint8_t keys[15];
    std::memset(p.AlphaPrimitiveSortMethod, 15, 15);
    EXPECT_EQ(GetSortKeyChain(p.AlphaPrimitiveSortMethod, keys), 0u);
    for (std::uint32_t units : {0u, 1u, 2u, 300u}) {
        p.ParallelSortPrimitiveUnitNum = units;
        EXPECT_EQ(GetPrimitiveSortUnit(p), units < 2 ? 2u : units);
    }
    CViewParamObjectTypeInfo info;
    S_PROPERTY_DESCRIPTOR layout[8];
    ASSERT_EQ(info.EnumerateParameterBlockLayout(layout, 8, 0), 7u);
    EXPECT_EQ(layout[2].nameHash, qhgl::ComputeNameHash("ParallelSortPrimitiveUnitNum"));
    EXPECT_EQ(layout[2].typeCode, 0x85000001u);
    EXPECT_EQ(layout[2].offsetOrType, offsetof(S_VIEW_PARAM, ParallelSortPrimitiveUnitNum));
    EXPECT_EQ(layout[6].typeCode, 0x8100000Fu);
}

} // namespace
} // namespace wexo::impl_qhgl
