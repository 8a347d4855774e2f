// Tests of the SignedDistanceField, GBufferMaterialIDTable, OccluderUnit and OcclusionCullingManager kinds.
#include "engine/gfx/view/culling_objects.h"

#include <gtest/gtest.h>

#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"
#include "engine/scene/occluder_set.h"

namespace wexo::impl_qhgl {
namespace {

using test::Record;

TEST(CullingObjects, SignedDistanceFieldNeedsItsShaders) {
    test::S_ViewEngine k;
    for (std::uint32_t name : {0x11u, 0x12u, 0x13u, 0x14u}) {
        ASSERT_NE(k.MakeNamed(kViewParamTypeHash, name), nullptr);
    }
    const std::uint32_t utility = 0x11;
    const std::uint32_t occlusion = 0x12;
    const std::uint32_t cluster = 0x13;
    const std::uint32_t object = 0x14;
    const std::uint32_t missing = 0x99;
    CObject* withoutObject = k.Make(kSignedDistanceFieldTypeHash,
                                    {Record("SDFUtilityShaderObjectNameHash", 0x5000001u, &utility),
                                     Record("SDFOcclusionShaderObjectNameHash", 0x5000001u, &occlusion),
                                     Record("ClusterBoxCullingShaderObjectNameHash", 0x5000001u, &cluster)});
    ASSERT_NE(withoutObject, nullptr);
    ASSERT_NE(withoutObject->m_instance, nullptr);
    EXPECT_TRUE(withoutObject->IsBuildComplete());
    const auto* sdf = static_cast<const CSignedDistanceFieldObject*>(withoutObject->m_instance);
    EXPECT_EQ(sdf->m_objectOcclusion, nullptr);
    EXPECT_EQ(sdf->m_utility->GetStrongCount(), 2u);
    CObject* utilityObject = sdf->m_utility;

    // A given fourth hash that names nothing fails the creation and gives back what it took.
    CObject* failed = k.Make(kSignedDistanceFieldTypeHash,
                             {Record("SDFUtilityShaderObjectNameHash", 0x5000001u, &utility),
                              Record("SDFOcclusionShaderObjectNameHash", 0x5000001u, &occlusion),
                              Record("ClusterBoxCullingShaderObjectNameHash", 0x5000001u, &cluster),
                              Record("ObjectOcclusionShaderObjectNameHash", 0x5000001u, &missing)});
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(utilityObject->GetStrongCount(), 2u);
    CObject* withObject = k.Make(kSignedDistanceFieldTypeHash,
                                 {Record("SDFUtilityShaderObjectNameHash", 0x5000001u, &utility),
                                  Record("SDFOcclusionShaderObjectNameHash", 0x5000001u, &occlusion),
                                  Record("ClusterBoxCullingShaderObjectNameHash", 0x5000001u, &cluster),
                                  Record("ObjectOcclusionShaderObjectNameHash", 0x5000001u, &object)});
    ASSERT_NE(withObject, nullptr);
    EXPECT_NE(static_cast<const CSignedDistanceFieldObject*>(withObject->m_instance)->m_objectOcclusion,
              nullptr);
    withoutObject->Release(nullptr, &k.engine);
    withObject->Release(nullptr, &k.engine);
    EXPECT_EQ(utilityObject->GetStrongCount(), 1u);
}

TEST(CullingObjects, MaterialTableWithoutResourceIsCompleteAtOnce) {
    test::S_ViewEngine k;
    CParameterList empty;
    CObject* table = k.engine.CreateObject(nullptr, k.Kind(kGBufferMaterialIDTableTypeHash), &empty);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->IsBuildComplete());
    EXPECT_EQ(static_cast<const CGBufferMaterialIDTableObject*>(table->m_instance)->m_table, nullptr);
    table->Release(nullptr, &k.engine);
}

TEST(CullingObjects, OccluderUnitEntries) {
    test::S_ViewEngine k;
    ASSERT_NE(k.MakeNamed(kViewParamTypeHash, 0x21), nullptr);
    ASSERT_NE(k.MakeNamed(kViewParamTypeHash, 0x22), nullptr);
    const std::uint32_t names[3] = {0x21, 0x22, 0x77};
    CObject* unit = k.Make(kOccluderUnitTypeHash, {Record("NameHashArray", 0x5000003u, names)});
    ASSERT_NE(unit, nullptr);
    const auto* u = static_cast<const COccluderUnitObject*>(unit->m_instance);
    ASSERT_EQ(u->m_entryCount, 3u);
    ASSERT_NE(u->m_occluders, nullptr);
    EXPECT_EQ(u->m_entries[0].nameHash, 0x21u);
    EXPECT_EQ(u->m_entries[1].nameHash, 0x22u);
    EXPECT_NE(u->m_entries[0].occluderIndex, u->m_entries[1].occluderIndex);
    EXPECT_EQ(u->m_entries[2].nameHash, 0u) << "a name nobody has leaves its entry zero";
    EXPECT_EQ(u->m_entries[2].occluderIndex, 0u);
    unit->Release(nullptr, &k.engine);

    CObject* none = k.Make(kOccluderUnitTypeHash, {});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(static_cast<const COccluderUnitObject*>(none->m_instance)->m_occluders, nullptr);
    none->Release(nullptr, &k.engine);
}

TEST(CullingObjects, ManagerGrowsByWholeSteps) {
    test::S_ViewEngine k;
    for (std::uint32_t name : {0x31u, 0x32u, 0x33u}) {
        ASSERT_NE(k.MakeNamed(kViewParamTypeHash, name), nullptr);
    }
    const std::uint32_t names[3] = {0x31, 0x32, 0x33};
    const std::uint32_t target = 5;
    CObject* manager =
        k.Make(kOcclusionCullingManagerTypeHash,
               {Record("NameHashArray", 0x5000003u, names), Record("TargetOccluderId", 0x5000001u, &target)});
    ASSERT_NE(manager, nullptr);
    auto* m = static_cast<COcclusionCullingManagerObject*>(manager->m_instance);
    EXPECT_EQ(m->m_count, 3u);
    EXPECT_EQ(m->m_capacity, 3u);
    EXPECT_EQ(m->m_targetOccluderId, 5u);
    CObject* extra = k.Make(kViewParamTypeHash, {});
    const std::uint32_t total = extra->GetTotalCount();
    EXPECT_TRUE(m->AddOccluderUnit(extra));
    EXPECT_EQ(m->m_capacity, 19u);
    EXPECT_EQ(extra->GetTotalCount(), total + 1) << "a weak reference";
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(m->AddOccluderUnit(nullptr));
    }
    EXPECT_EQ(m->m_capacity, 19u);
    m->ClearOccluderUnits(nullptr, &k.engine);
    EXPECT_EQ(m->m_count, 0u);
    EXPECT_EQ(extra->GetTotalCount(), total);
    extra->Release(nullptr, &k.engine);
    manager->Release(nullptr, &k.engine);
}

} // namespace
} // namespace wexo::impl_qhgl
