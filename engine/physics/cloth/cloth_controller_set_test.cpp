// The controller set: building from a model's tables (and refusing bad ones whole), part registration and
// the per-part update, the broadcasts, the collider groups and releasing with empty slots.
#include "engine/physics/cloth/cloth_controller_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/math/math.h"
#include "engine/physics/cloth/chain_cloth.h"
#include "engine/physics/cloth/cloth_work_buffer.h"
#include "engine/physics/cloth/node_cloth.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

class CStillModel final : public IModelAttachment {
public:
    void GetJointMatrix(u32, S_MATRIX* out) const override { *out = matrix; }
    void GetJointBindMatrix(u32, S_MATRIX* out) const override { *out = MatrixIdentity(); }
    const S_MATRIX* GetJointMatrixPointer(u32) const override { return &matrix; }
    S_MATRIX matrix = MatrixIdentity();
};

// A model with two node cloths (a chain of 6 nodes each, hung along +x), two parts and three collider
// groups; its second group (id 1) is one every cloth collides with from the start.
struct Model {
    std::vector<S_VECTOR4> rest;
    std::vector<S_CLOTH_NODE_LINK> links;
    s32 start = 0;
    s32 groupIndexes[1] = {1};
    S_CLOTH_NODE_PARAM cloths[2]{};
    S_CLOTH_SHAPE_RECORD shapes[4]{};
    S_CLOTH_COLLISION_GROUP groups[3]{};
    s16 slots0[2] = {0, 1};
    s16 slots1[2] = {0, -1}; // part 1 lacks joint 1
    S_CLOTH_PART_REF refs0[1] = {{kClothPartRefNodeCloth, 0}};
    S_CLOTH_PART_REF refs1[2] = {{kClothPartRefNodeCloth, 1}, {2, 0}};
    S_CLOTH_MODEL_PART parts[2]{};
    S_CLOTH_MODEL_DATA data{};
    S_CLOTH_MODEL_SOURCE source{};

    Model() {
        constexpr int kNodes = 6;
        rest.resize(kNodes);
        links.assign(kNodes, S_CLOTH_NODE_LINK{-1, -1, -1, -1, 0.0f, 0.0f});
        for (int i = 0; i < kNodes; ++i) {
            rest[i] = S_VECTOR4{4.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            links[i].parent = i > 0 ? i - 1 : -1;
            links[i].child = i + 1 < kNodes ? i + 1 : -1;
            links[i].columnRest = 4.0f;
        }
        for (u32 c = 0; c < 2; ++c) {
            S_CLOTH_NODE_PARAM& p = cloths[c];
            p.rootJoint = 0;
            p.nodeCount = kNodes;
            p.fixedCount = 1;
            p.columnChainCount = 1;
            p.gravityScale = 1.0f;
            p.maxStretch = 1.3f;
            p.rateBase = 60.0f;
            p.rateSteps = 1;
            p.settleStep = 1.0f / 60.0f;
            p.chainStiffness = 1.0f;
            p.restPositions = rest.data();
            p.links = links.data();
            p.chainStarts = &start;
            p.groupCount = 1;
            p.groups = groupIndexes;
        }
        for (u32 s = 0; s < 4; ++s) {
            shapes[s].kind = 5;
            shapes[s].joint = s == 1 ? 1 : 0;
            shapes[s].dimensions = S_VECTOR4{1.0f, 1.0f, 0.0f, 0.0f};
            shapes[s].local = MatrixIdentity();
        }
        groups[0] = {7, 1, &shapes[0]};
        groups[1] = {1, 2, &shapes[1]}; // joint 1 and joint 0
        groups[2] = {7, 1, &shapes[3]};
        parts[0] = {2, slots0, 0, nullptr, 1, refs0};
        parts[1] = {2, slots1, 0, nullptr, 2, refs1};
        data.parts = {2, parts, 3, groups};
        data.nodeClothCount = 2;
        data.nodeCloths = cloths;
        source.modelData = &data;
    }
};

class ClothControllerSetTest : public ::testing::Test {
protected:
    void TearDown() override { CClothWorkBuffer::Shared().SetAllocator(nullptr, 0); }

    test::CTestAllocator m_allocator;
    CStillModel m_object;
    Model m_model;
};

TEST_F(ClothControllerSetTest, BuildsOneControllerPerDescriptor) {
    CClothControllerSet* set =
        CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 4, true, false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetNodeControllerCount(), 2u);
    EXPECT_EQ(set->GetRegisteredCount(), 2);
    EXPECT_EQ(set->GetWorkBuffer(), &CClothWorkBuffer::Shared());
    EXPECT_EQ(CClothWorkBuffer::Shared().GetUseCount(), 2);
    for (u32 i = 0; i < 2; ++i) {
        const CClothNodeController* c = set->GetNodeController(i);
        ASSERT_NE(c, nullptr);
        // The id-1 group's two shapes with the model object, room for four more, and part 1 lacks the
        // joint of one of them.
        EXPECT_EQ(c->GetColliderCount(), 2u);
        EXPECT_GE(c->GetColliderCapacity(), 6u);
        EXPECT_EQ(c->partMask, 0x2u);
    }
    CClothControllerSet::Destroy(set);
    EXPECT_EQ(CClothWorkBuffer::Shared().GetUseCount(), 1);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(ClothControllerSetTest, NothingToBuildGivesNoSet) {
    // Only tables of kinds this build does not make, or none at all.
    m_model.data.nodeClothCount = 0;
    m_model.data.strandCount = 3;
    EXPECT_EQ(CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, false, false),
              nullptr);
    m_model.data.strandCount = 0;
    EXPECT_EQ(CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, false, false),
              nullptr);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(ClothControllerSetTest, AnyFailureLeavesNothingBehind) {
    // A bad second descriptor refuses the whole set.
    m_model.cloths[1].fixedCount = 99;
    EXPECT_EQ(CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, true, true), nullptr);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
    m_model.cloths[1].fixedCount = 1;

    // Every allocation in turn refused.
    for (int granted = 0;; ++granted) {
        m_allocator.FailAfter(granted);
        CClothControllerSet* set =
            CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 2, true, true);
        const bool failed = m_allocator.Failed();
        m_allocator.FailAfter(-1);
        if (!failed) {
            ASSERT_NE(set, nullptr);
            CClothControllerSet::Destroy(set);
            break;
        }
        EXPECT_EQ(set, nullptr) << granted;
        EXPECT_EQ(m_allocator.LiveBlocks(), 0) << granted;
        EXPECT_EQ(CClothWorkBuffer::Shared().GetUseCount(), 1) << granted;
    }
}

TEST_F(ClothControllerSetTest, RegisteredControllersSitOutPartsThatDoNotNameThem) {
    m_model.slots1[1] = 1; // both parts have every joint: only the registration masks
    CClothControllerSet* set =
        CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, false, true);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetNodeController(0)->partMask, 0x2u); // named by part 0 only
    EXPECT_EQ(set->GetNodeController(1)->partMask, 0x1u); // named by part 1 only

    // Part 0 moves cloth 0 only; parts 32 and 33 are parts 0 and 1 again.
    const auto firstFree = [&](u32 i) { return set->GetNodeController(i)->GetPositions()[5].y; };
    set->UpdatePart(1.0f / 60.0f); // both reset: only cloth 0 takes part 0
    for (int f = 0; f < 10; ++f) {
        set->UpdatePart(1.0f / 60.0f);
    }
    EXPECT_LT(firstFree(0), -1.0f);
    EXPECT_EQ(set->GetNodeController(1)->GetFlags() & kClothResetPending, kClothResetPending);
    m_model.source.partIndex = 33;
    for (int f = 0; f < 11; ++f) {
        set->PublishFrameInput(33);
        set->StepPart(33, 1.0f / 60.0f);
    }
    EXPECT_LT(firstFree(1), -1.0f);
    CClothControllerSet::Destroy(set);
}

TEST_F(ClothControllerSetTest, BroadcastsReachEveryController) {
    CClothControllerSet* set =
        CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, true, false);
    ASSERT_NE(set, nullptr);
    set->SetFailLimits(3.0f, 4.0f);
    set->SetSoftLimits(5.0f, 6.0f);
    set->SetNodeSpeedLimit(2.0f);
    set->SetWind(S_VECTOR4{1.0f, 2.0f, 3.0f, 9.0f});
    set->SetTeleportTestEnabled(false);
    set->SetNodeSpeedLimitEnabled(true);
    set->Reanchor(0.5f);
    const auto callback = [](const S_VECTOR4& p, u64) { return p; };
    set->SetForceCallback(callback, 77);
    set->SetActive(false);
    for (u32 i = 0; i < 2; ++i) {
        const CClothNodeController& c = *set->GetNodeController(i);
        EXPECT_EQ(c.linearAccelFail, 9.0f);
        EXPECT_EQ(c.angularAccelFail, 16.0f);
        EXPECT_EQ(c.linearAccelSoft, 25.0f);
        EXPECT_EQ(c.angularAccelSoft, 36.0f);
        EXPECT_EQ(c.nodeSpeedLimit, 2000.0f);
        EXPECT_EQ(c.wind.y, 2.0f);
        EXPECT_EQ(c.wind.w, 0.0f);
        EXPECT_EQ(c.settleScale, 0.5f);
        EXPECT_EQ(c.forceUserData, 77u);
        EXPECT_EQ(c.GetFlags() & (kClothTeleportTest | kClothNodeSpeedLimit | kClothReanchor |
                                  kClothForceCallback | kClothSuspended),
                  kClothNodeSpeedLimit | kClothReanchor | kClothForceCallback | kClothSuspended);
    }
    set->SetForceCallback(nullptr, 0);
    EXPECT_EQ(set->GetNodeController(0)->GetFlags() & kClothForceCallback, 0u);
    CClothControllerSet::Destroy(set);
}

TEST_F(ClothControllerSetTest, ColliderGroupsComeAndGoById) {
    CClothControllerSet* set =
        CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, false, false);
    ASSERT_NE(set, nullptr);
    CStillModel other;
    // Another model's id-7 groups (two of them) join every cloth; a repeat adds nothing.
    set->AddColliderGroup(&m_model.data.parts, &other, 7);
    set->AddColliderGroup(&m_model.data.parts, &other, 7);
    const CClothNodeController& c = *set->GetNodeController(1);
    ASSERT_EQ(c.GetColliderCount(), 4u);
    EXPECT_EQ(c.GetColliders()[2].shape, &m_model.shapes[0]);
    EXPECT_EQ(c.GetColliders()[3].shape, &m_model.shapes[3]);

    set->SetGroupCollidersEnabled(1, false);
    EXPECT_EQ(c.GetColliders()[0].enabled, 0);
    EXPECT_EQ(c.GetColliders()[2].enabled, 1);

    // Removing the id-1 group keeps the others in order.
    set->RemoveColliderGroup(1);
    ASSERT_EQ(c.GetColliderCount(), 2u);
    EXPECT_EQ(c.GetColliders()[0].shape, &m_model.shapes[0]);
    EXPECT_EQ(c.GetColliders()[1].shape, &m_model.shapes[3]);
    set->RemoveCollidersOfModel(&other);
    EXPECT_EQ(c.GetColliderCount(), 0u);
    CClothControllerSet::Destroy(set);
}

// A model with one joint chain of two joints (model joints 1 and 2): the set steps it and writes its joints
// into the model's palette; a part that lacks joint 2 is sat out.
TEST_F(ClothControllerSetTest, JointChainsAreSteppedAndWrittenBack) {
    S_CLOTH_CHAIN_JOINT_RECORD records[2] = {{1, 5.0f, 1.0f, 1.0f}, {2, 5.0f, 1.0f, 1.0f}};
    S_MATRIX locals[2] = {MatrixIdentity(), MatrixIdentity()};
    locals[1].r[3].x = 5.0f;
    S_CLOTH_CHAIN_PARAM chain{};
    chain.anchorJoint = -1;
    chain.jointCount = 2;
    chain.gravityScale = 1.0f;
    chain.drag = 1.0f;
    chain.maxStretch = 1.2f;
    chain.rateBase = 60.0f;
    chain.rateSteps = 1;
    chain.jointRecords = records;
    chain.jointLocals = locals;
    const s16 fullSlots[3] = {2, 0, 1}; // joint 0, the root, has slot 2
    const s16 partialSlots[3] = {2, 0, -1};
    const S_CLOTH_MODEL_PART parts[2] = {{3, fullSlots, 0, nullptr, 0, nullptr},
                                         {3, partialSlots, 0, nullptr, 0, nullptr}};
    S_CLOTH_MODEL_DATA data{};
    data.parts = {2, parts, 0, nullptr};
    data.chainCount = 1;
    data.chains = &chain;
    S_MATRIX palette[3] = {MatrixIdentity(), MatrixIdentity(), MatrixIdentity()};
    S_CLOTH_MODEL_SOURCE source{0, &data, palette, nullptr};

    CClothControllerSet* set = CClothControllerSet::Create(&source, &m_object, &m_allocator, 0, false, false);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetChainControllerCount(), 1u);
    const CClothChainController& c = *set->GetChainController(0);
    EXPECT_EQ(c.partMask, 0x2u);
    for (int f = 0; f < 30; ++f) {
        set->UpdatePart(1.0f / 60.0f);
    }
    EXPECT_LT(palette[1].r[3].y, -0.5f); // the second joint swung down
    EXPECT_EQ(palette[1].r[3].y, c.GetJoints()[1].frame.r[3].y);
    EXPECT_EQ(palette[0].r[0].x, c.GetJoints()[0].frame.r[0].x);
    CClothControllerSet::Destroy(set);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

TEST_F(ClothControllerSetTest, EmptySlotsAreSkippedOnRelease) {
    m_model.data.nodeClothCount = 2;
    CClothControllerSet* set =
        CClothControllerSet::Create(&m_model.source, &m_object, &m_allocator, 0, false, false);
    ASSERT_NE(set, nullptr);
    CClothNodeController* kept = set->GetNodeController(0);
    kept->AddReference();
    ASSERT_TRUE(set->SetNodeController(0, nullptr));
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_FALSE(set->SetNodeController(2, kept));
    set->ReleaseControllers();
    EXPECT_EQ(set->GetNodeControllerCount(), 0u);
    set->UpdatePart(1.0f / 60.0f); // nothing left to update
    kept->Release();
    CClothControllerSet::Destroy(set);
    EXPECT_EQ(m_allocator.LiveBlocks(), 0);
}

} // namespace
} // namespace qhgl
