// Model objects with secondary motion: the set is built with the model data, kept for the same data,
// rebuilt for new data and dropped before the model's resources go.
#include "engine/physics/cloth/cloth_model_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/node_cloth.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// Counts its own deletion.
class CCountedResource final : public CResource {
public:
    explicit CCountedResource(int* deleted) : m_deleted(deleted) {}
    void DeleteThis() override {
        ++*m_deleted;
        delete this;
    }

private:
    int* m_deleted;
};

class CCountedModelData final : public CClothModelData {
public:
    explicit CCountedModelData(int* deleted) : m_deleted(deleted) {}
    void DeleteThis() override {
        ++*m_deleted;
        delete this;
    }

private:
    int* m_deleted;
};

// One node cloth of four nodes hung along +x from joint 0; `cloths` 0 gives a model without secondary motion.
struct Tables {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    s32 start = 0;
    S_CLOTH_NODE_PARAM cloth{};
    s16 slots[1] = {0};
    S_CLOTH_MODEL_PART part{};

    void Fill(S_CLOTH_MODEL_DATA* data, u32 cloths) {
        constexpr int kNodes = 4;
        rest.resize(kNodes);
        links.assign(kNodes, S_CLOTH_NODE_LINK{-1, -1, -1, -1, 0.0f, 0.0f});
        for (int i = 0; i < kNodes; ++i) {
            rest[i] = S_VECTOR4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            links[i].parent = i > 0 ? i - 1 : -1;
            links[i].child = i + 1 < kNodes ? i + 1 : -1;
            links[i].columnRest = 1.0f;
        }
        cloth.rootJoint = 0;
        cloth.nodeCount = kNodes;
        cloth.fixedCount = 1;
        cloth.columnChainCount = 1;
        cloth.gravityScale = 1.0f;
        cloth.maxStretch = 1.3f;
        cloth.rateBase = 60.0f;
        cloth.rateSteps = 1;
        cloth.settleStep = 1.0f / 60.0f;
        cloth.chainStiffness = 1.0f;
        cloth.restPositions = rest.data();
        cloth.links = links.data();
        cloth.chainStarts = &start;
        part = {1, slots, 0, nullptr, 0, nullptr};
        data->parts = {1, &part, 0, nullptr};
        data->nodeClothCount = cloths;
        data->nodeCloths = &cloth;
    }
};

class ClothModelObjectTest : public ::testing::Test {
protected:
    void TearDown() override { CClothWorkBuffer::Shared().SetAllocator(nullptr, 0); }
    CCountedModelData* NewData(u32 cloths, Tables* tables) {
        auto* data = new CCountedModelData(&m_deletedData);
        data->SetReferenceCount(1);
        tables->Fill(&data->tables, cloths);
        return data;
    }
    test::CTestAllocator m_allocator;
    int m_deletedData = 0;
    int m_deletedOther = 0;
    S_MATRIX m_joints[1] = {MatrixIdentity()};
};

TEST_F(ClothModelObjectTest, SetFollowsTheModelData) {
    Tables tablesA;
    Tables tablesB;
    CCountedModelData* a = NewData(1, &tablesA);
    CCountedModelData* b = NewData(1, &tablesB);
    auto* extra = new CCountedResource(&m_deletedOther);
    extra->SetReferenceCount(1);
    {
        CClothModelObject model;
        EXPECT_EQ(model.m_indexWord, -1);
        EXPECT_EQ(model.clothSet, nullptr);
        model.SetJointMatrices(m_joints, 1);
        ASSERT_TRUE(model.SetModelData(a, &m_allocator, extra, nullptr, nullptr, 0, true, true));
        CClothControllerSet* first = model.clothSet;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(a->GetReferenceCount(), 2);
        // The same data keeps the set.
        EXPECT_TRUE(model.SetModelData(a, &m_allocator, extra, nullptr, nullptr, 0, true, true));
        EXPECT_EQ(model.clothSet, first);
        EXPECT_EQ(a->GetReferenceCount(), 2);
        // New data releases the old and builds anew.
        EXPECT_TRUE(model.SetModelData(b, &m_allocator, nullptr, nullptr, nullptr, 0, true, true));
        EXPECT_NE(model.clothSet, nullptr);
        EXPECT_EQ(a->GetReferenceCount(), 1);
        EXPECT_EQ(extra->GetReferenceCount(), 1);
        model.ReleaseModel();
        EXPECT_EQ(model.clothSet, nullptr);
        EXPECT_EQ(b->GetReferenceCount(), 1);
    }
    a->Release();
    b->Release();
    extra->Release();
    EXPECT_EQ(m_deletedData, 2);
    EXPECT_EQ(m_deletedOther, 1);
}

TEST_F(ClothModelObjectTest, ModelWithoutSecondaryMotionIsReleased) {
    Tables tables;
    CCountedModelData* still = NewData(0, &tables);
    CClothModelObject model;
    EXPECT_FALSE(model.SetModelData(still, &m_allocator, nullptr, nullptr, nullptr, 0, false, false));
    EXPECT_EQ(model.clothSet, nullptr);
    EXPECT_EQ(model.GetModelData(), nullptr);
    EXPECT_EQ(still->GetReferenceCount(), 1);
    // The form without a result keeps the model.
    model.SetModelData(&m_allocator, still, nullptr, nullptr, nullptr, 0, false, false);
    EXPECT_EQ(model.GetModelData(), still);
    model.ReleaseModel();
    still->Release();
    EXPECT_EQ(m_deletedData, 1);
}

TEST_F(ClothModelObjectTest, ExtendedModelReleasesItsExtraResourcesToo) {
    Tables tables;
    CCountedModelData* data = NewData(1, &tables);
    auto* r4 = new CCountedResource(&m_deletedOther);
    r4->SetReferenceCount(1);
    {
        CClothModelObjectEx model;
        model.SetJointMatrices(m_joints, 1);
        model.SetModelData(&m_allocator, data, nullptr, nullptr, nullptr, r4, 0, true, false);
        EXPECT_NE(model.clothSet, nullptr);
        EXPECT_EQ(r4->GetReferenceCount(), 2);
    }
    EXPECT_EQ(r4->GetReferenceCount(), 1);
    EXPECT_EQ(data->GetReferenceCount(), 1);
    r4->Release();
    data->Release();
}

TEST_F(ClothModelObjectTest, JointOperationsOfTheAttachment) {
    CClothModelObject model;
    S_MATRIX joints[2] = {MatrixIdentity(), MatrixIdentity()};
    joints[1].r[3] = S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f};
    model.SetJointMatrices(joints, 2);
    S_MATRIX inverse;
    model.GetJointInverseMatrix(1, &inverse);
    EXPECT_FLOAT_EQ(inverse.r[3].y, -2.0f);
    S_MATRIX local = MatrixIdentity();
    local.r[3] = S_VECTOR4{1.0f, 0.0f, 0.0f, 1.0f};
    S_MATRIX world;
    model.MultiplyByJointMatrix(1, &local, &world);
    EXPECT_FLOAT_EQ(world.r[3].x, 2.0f);
    EXPECT_EQ(model.GetJointMatrixPointer(2), nullptr);
    EXPECT_EQ(model.GetJointMatrixPointer(kSecondModelJointBit), nullptr);
}

} // namespace
} // namespace qhgl
