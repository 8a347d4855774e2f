// Entity trees: node records of both tree types, group words, the array checks and the block layout.
#include "engine/physics/physics_kinds/phys_entity_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/physics/physics_kinds/phys_kind_test_support.h"

namespace wexo::impl_qhgl {
namespace {

using testsupport::CParams;
using testsupport::PhysKindsFixture;

class PhysEntityTreeTest : public PhysKindsFixture {
protected:
    // The arrays every tree reads and those of a cluster tree, for `n` nodes.
    static void ClusterArrays(CParams& p, std::uint32_t n, const std::vector<std::int32_t>& jointTypes,
                              std::uint32_t groupEntries, std::uint32_t groupValue, std::uint32_t type = 0) {
        p.U32("EntityTreeType", type);
        p.U32Array("ObjectIDArray", std::vector<std::uint32_t>(n, 3));
        p.U32Array("PolyVertexNumArray", std::vector<std::uint32_t>(groupEntries, groupValue));
        p.FloatArray("PolyAllVertexArray", {0.0f});
        p.U32Array("PolyAllIndexArray", {0});
        p.U32Array("ShapeTypeArray", std::vector<std::uint32_t>(n, 2));
        p.Raw("PolyhedronIDArray", 0x04000000u | n, std::vector<std::int32_t>(n, -1).data(), 4 * n);
        std::vector<float> sizes;
        for (std::uint32_t i = 0; i < n; ++i) {
            sizes.insert(sizes.end(), {0.5f, 2.0f, 0.0f, 0.0f});
        }
        p.FloatArray("SizeParamArray", sizes);
        p.FloatArray("EntityOffsetArray", std::vector<float>(3 * n, 0.25f));
        p.FloatArray("ColOrientationArray", std::vector<float>(4 * n, 0.5f));
        p.FloatArray("MassArray", std::vector<float>(n, 2.0f));
        p.FloatArray("FrictionArray", std::vector<float>(n, 0.3f));
        p.FloatArray("RestitutionArray", std::vector<float>(n, 0.1f));
        p.FloatArray("InertiaTensorArray", std::vector<float>(3 * n, 4.0f));
        p.Raw("JointTypeArray", 0x04000000u | static_cast<std::uint32_t>(jointTypes.size()),
              jointTypes.data(), 4 * jointTypes.size());
    }
};

TEST_F(PhysEntityTreeTest, ClusterTreeNodeRecords) {
    CParams p;
    ClusterArrays(p, 3, {-1, 0, 0}, 1, 7);
    CObject* object = Make(kPhysEntityTreeTypeHash, p);
    ASSERT_NE(object, nullptr);
    auto* tree = Impl<CPhysEntityTreeObject>(object);
    ASSERT_EQ(tree->nodeCount, 3);
    EXPECT_EQ(tree->groupCount, 1);
    EXPECT_EQ(tree->groupWords[0], 0u);
    EXPECT_EQ(tree->articulationNodes, nullptr);
    EXPECT_EQ(tree->GetScene(), nullptr);
    const std::uint8_t expected[3] = {0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        const PhysClusterNode& node = tree->clusterNodes[i];
        EXPECT_EQ(node.hasJoint, expected[i]);
        // A capsule keeps the second size entry first.
        EXPECT_FLOAT_EQ(node.size[0], 2.0f);
        EXPECT_FLOAT_EQ(node.size[1], 0.5f);
        EXPECT_FLOAT_EQ(node.offset.x, 0.25f);
        EXPECT_FLOAT_EQ(node.offset.w, 0.0f);
        EXPECT_FLOAT_EQ(node.inertia.w, 1.0f);
        EXPECT_FLOAT_EQ(node.mass, 2.0f);
        EXPECT_EQ(tree->nodeIds[i], 3);
        EXPECT_EQ(tree->nodeAux[i], -1);
    }
    Drop(object);
}

TEST_F(PhysEntityTreeTest, GroupWordsFollowTheVertexCounts) {
    struct S_CASE {
        std::uint32_t entries;
        std::uint32_t value;
        std::int32_t groups;
    };
    for (const S_CASE& c : {S_CASE{1, 0, 0}, S_CASE{1, 7, 1}, S_CASE{3, 1, 3}}) {
        CParams p;
        ClusterArrays(p, 1, {-1}, c.entries, c.value);
        CObject* object = Make(kPhysEntityTreeTypeHash, p);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Impl<CPhysEntityTreeObject>(object)->groupCount, c.groups);
        EXPECT_EQ(Impl<CPhysEntityTreeObject>(object)->groupWords == nullptr, c.groups == 0);
        Drop(object);
    }
}

TEST_F(PhysEntityTreeTest, ArticulationTreeJointWords) {
    CParams p;
    ClusterArrays(p, 2, {-1, 2}, 1, 0, 1);
    p.Raw("SkeletonParentIDArray", 0x04000002u, std::vector<std::int32_t>{-1, 0}.data(), 8);
    p.Raw("EntityTreeParentIDArray", 0x04000002u, std::vector<std::int32_t>{-1, 0}.data(), 8);
    p.FloatArray("RootJointParamArray", {1, 2, 3, 4});
    p.U32Array("LocalCollNeglectGroupIdArray", {5, 6});
    p.FloatArray("JointOrientationArray", std::vector<float>(8, 0.5f));
    p.FloatArray("LimitMinArray", {0, 0, -1, -2});
    p.FloatArray("LimitMaxArray", {0, 0, 1, 2});
    p.FloatArray("TwistMinArray", {0, 0, 0, 0, 0, -1, -2, -3, -4, -5});
    p.FloatArray("TwistMaxArray", {0, 0, 0, 0, 0, 1, 2, 3, 4, 5});
    p.U32Array("IsTwistVariableArray", {0, 1});
    p.FloatArray("JointFrictionArray", {0, 0, 0.5f, 0.6f});
    p.FloatArray("ErrorArray", std::vector<float>(6, 0.8f));
    p.FloatArray("SpringArray", {0, 10});
    p.FloatArray("DampingArray", {0, 20});
    CObject* object = Make(kPhysEntityTreeTypeHash, p);
    ASSERT_NE(object, nullptr);
    auto* tree = Impl<CPhysEntityTreeObject>(object);
    ASSERT_NE(tree->articulationNodes, nullptr);
    EXPECT_FLOAT_EQ(tree->rootJoint[3], 4.0f);
    EXPECT_EQ(tree->treeParents[1], 0);
    const PhysArticulationNode& node = tree->articulationNodes[1];
    EXPECT_EQ(node.jointType[0], 2);
    EXPECT_EQ(node.neglectGroupId[0], 6u);
    float w[22];
    std::memcpy(w, node.jointParams, sizeof(w));
    EXPECT_FLOAT_EQ(w[2], -2.0f);
    EXPECT_FLOAT_EQ(w[4], -1.0f);
    EXPECT_FLOAT_EQ(w[8], -5.0f);
    EXPECT_FLOAT_EQ(w[13], 5.0f);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&node.jointParams[kTwistVariableWord])[0], 1);
    EXPECT_FLOAT_EQ(w[16], 0.6f);
    EXPECT_FLOAT_EQ(w[21], 20.0f);
    Drop(object);
}

TEST_F(PhysEntityTreeTest, MalformedArraysAreRefusedWithAReason) {
    auto& info = *static_cast<CPhysEntityTreeObjectTypeInfo*>(Info(kPhysEntityTreeTypeHash));
    CParams noJoints;
    noJoints.U32Array("ObjectIDArray", {1});
    CParams articulationWithoutParents;
    ClusterArrays(articulationWithoutParents, 1, {-1}, 1, 0);
    EXPECT_EQ(CheckEntityTreeArrays(info, noJoints.List(), 0), EEntityTreeError::MissingArray);
    EXPECT_EQ(CheckEntityTreeArrays(info, articulationWithoutParents.List(), 1),
              EEntityTreeError::MissingArray);
    CParams ok;
    ClusterArrays(ok, 2, {-1, 0}, 1, 0);
    EXPECT_EQ(CheckEntityTreeArrays(info, ok.List(), 0), EEntityTreeError::None);
    // Another tree type reads only the arrays every type reads.
    EXPECT_EQ(CheckEntityTreeArrays(info, ok.List(), 5), EEntityTreeError::None);

    const std::int64_t before = m_heap.LiveBlocks();
    CParams shortJoints;
    ClusterArrays(shortJoints, 3, {-1}, 1, 0);
    EXPECT_EQ(CheckEntityTreeArrays(info, shortJoints.List(), 0), EEntityTreeError::ShortArray);
    EXPECT_EQ(Make(kPhysEntityTreeTypeHash, shortJoints), nullptr);
    EXPECT_EQ(m_heap.LiveBlocks(), before);
}

TEST(PhysEntityTreeLayout, BufferSizesAndPointers) {
    EXPECT_EQ(CalcEntityTreeBufferSize(0, 3, 2), 32u + 240u + 16u);
    EXPECT_EQ(CalcEntityTreeBufferSize(1, 2, 0), 16u + 464u + 16u);
    EXPECT_EQ(CalcEntityTreeBufferSize(7, 1, 1), 16u + 8u);
    alignas(16) unsigned char block[512];
    std::memset(block, 0xAB, sizeof(block));
    S_ENTITY_TREE_ARRAYS a;
    a.treeType = 1;
    a.nodeCount = 1;
    a.groupCount = 2;
    LayOutEntityTreeBuffer(block, &a);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(a.articulationNodes), block + 16);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(a.rootJoint), block + 16 + 224);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(a.treeParents), block + 16 + 224 + 16 + 4);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(a.groupWords), block + 16 + 224 + 16 + 8);
    EXPECT_EQ(a.groupWords[1], 0u);
    EXPECT_EQ(a.clusterNodes, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
