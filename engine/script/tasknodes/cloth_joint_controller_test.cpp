// Cloth joint controllers: creation and its failures, linking down a chain, the update forms over pose
// matrices, matrix arrays and records, and the preserved axis lengths.
#include "engine/script/tasknodes/cloth_joint_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

// Joints 0 -> 1 -> 2 -> 3, then 4 under 0; definition index i maps to joint i + 1, index 4 is unmapped.
const std::int32_t kParents[5] = {-1, 0, 1, 2, 0};
const std::int16_t kMap[5] = {1, 2, 3, 4, -1};
const S_CLOTH_SKELETON kSkeleton{5, kParents, 5, kMap};

bool EnableAll(CClothJointController* c, const S_CLOTH_JOINT_DEFINITION*, const S_CLOTH_SKELETON*,
               std::int32_t index, void* data) {
    c->m_joint = index;
    c->m_enabled = 1;
    auto* calls = static_cast<int*>(data);
    ++*calls;
    return *calls != 99;
}

bool FailThird(CClothJointController* c, const S_CLOTH_JOINT_DEFINITION* d, const S_CLOTH_SKELETON* s,
               std::int32_t index, void* data) {
    return index != 2 && EnableAll(c, d, s, index, data);
}

// The test step: moves the joint one unit along x and halves its first axis row.
void TestStep(S_CLOTH_JOINT_SIMULATION*, float, S_MATRIX* joint, const S_MATRIX*, float weight,
              std::uint8_t) {
    joint->r[3].x += weight;
    joint->r[0] = S_VECTOR4{joint->r[0].x * 0.5f, joint->r[0].y * 0.5f, joint->r[0].z * 0.5f, joint->r[0].w};
}

void CollapseStep(S_CLOTH_JOINT_SIMULATION*, float, S_MATRIX* joint, const S_MATRIX*, float, std::uint8_t) {
    joint->r[1] = S_VECTOR4{0, 0, 0, 0};
}

class ClothJoints : public ::testing::Test {
protected:
    void SetUp() override {
        S_CLOTH_JOINT_DEFINITION definition;
        definition.count = 5;
        definition.header[0] = 7;
        int calls = 0;
        m_set.m_controllers =
            CreateClothJointControllers(&definition, &kSkeleton, &m_set.m_count, &m_heap, &EnableAll, &calls);
        ASSERT_NE(m_set.m_controllers, nullptr);
        m_set.m_relink = 1;
        SetClothJointStep(&TestStep);
    }
    void TearDown() override {
        SetClothJointStep(nullptr);
        DestroyClothJointControllers(m_set.m_controllers, m_set.m_count, &m_heap);
        EXPECT_EQ(m_heap.LiveBlocks(), 0);
    }
    test::CTestAllocator m_heap;
    CClothControllerSet m_set;
};

TEST(ClothJointCreation, FailuresLeaveNothingAllocated) {
    test::CTestAllocator heap;
    S_CLOTH_JOINT_DEFINITION definition;
    definition.count = 4;
    int calls = 0;
    std::int32_t count = -1;
    EXPECT_EQ(CreateClothJointControllers(&definition, &kSkeleton, &count, &heap, &FailThird, &calls),
              nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(calls, 2);
    // No initialiser and no definition reader installed.
    EXPECT_EQ(CreateClothJointControllers(&definition, &kSkeleton, &count, &heap, nullptr, nullptr), nullptr);
    heap.FailAfter(0);
    EXPECT_EQ(CreateClothJointControllers(&definition, &kSkeleton, &count, &heap, &EnableAll, &calls),
              nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST_F(ClothJoints, ControllersStartWithTheirDefaults) {
    const CClothJointController& c = m_set.m_controllers[0];
    EXPECT_EQ(c.m_parent, -1);
    EXPECT_EQ(c.m_firstUpdate, 1);
    EXPECT_EQ(c.m_part.firstValue, 1.0f);
    EXPECT_EQ(c.m_part.secondValue, 100.0f);
    EXPECT_EQ(FindControllerByJoint(&m_set, &kSkeleton, 3), 2);
    EXPECT_EQ(FindParentController(&m_set, &kSkeleton, 3), 1);
    EXPECT_EQ(FindParentController(&m_set, &kSkeleton, 1), -1) << "joint 0 has no controller";
}

TEST_F(ClothJoints, LinkingSpreadsDownEachChain) {
    m_set.m_controllers[0].m_part.linked = 1; // joint 1, the top of the chain
    LinkClothJointControllers(&m_set, &kSkeleton);
    EXPECT_EQ(m_set.m_controllers[0].m_linked, 0) << "no parent controller";
    EXPECT_EQ(m_set.m_controllers[1].m_linked, 1);
    EXPECT_EQ(m_set.m_controllers[2].m_linked, 1);
    EXPECT_EQ(m_set.m_controllers[3].m_linked, 0) << "joint 4 hangs under joint 0";
    EXPECT_EQ(m_set.m_controllers[2].m_parent, 1);
    m_set.m_controllers[0].m_part.linked = 0;
    LinkClothJointControllers(&m_set, &kSkeleton);
    EXPECT_EQ(m_set.m_controllers[2].m_linked, 0) << "linking starts from clear";
}

TEST_F(ClothJoints, MatrixArrayAndRecordFormsStepEveryMappedJoint) {
    std::vector<S_MATRIX> matrices(5, MatrixIdentity());
    m_set.UpdateMatrices(0.1f, MatrixIdentity(), matrices.data(), &kSkeleton, 1.0f, 0);
    for (int joint = 1; joint <= 4; ++joint) {
        EXPECT_EQ(matrices[joint].r[3].x, 1.0f) << joint;
    }
    EXPECT_EQ(matrices[0].r[3].x, 0.0f) << "no controller";
    EXPECT_EQ(m_set.m_controllers[4].m_firstUpdate, 1) << "the unmapped controller never updates";
    EXPECT_EQ(m_set.m_controllers[0].m_firstUpdate, 0);
    EXPECT_EQ(m_set.m_controllers[0].m_lastTranslation.x, 1.0f);
    EXPECT_EQ(m_set.m_skeleton, &kSkeleton) << "relinked against the new skeleton";
    EXPECT_EQ(m_set.m_controllers[1].m_parent, 0);

    // Records: the step runs on the built matrix and the result is taken apart again.
    SetClothJointStep(nullptr);
    std::vector<S_CLOTH_SRT> records(5);
    records[2].scale = S_VECTOR4{2, 1, 1, 0};
    const S_VECTOR4 angles{0.3f, 0.2f, 0.1f, 0};
    QuaternionFromEulerXYZ(&records[2].rotation, &angles);
    records[2].translation = S_VECTOR4{1, 2, 3, 1};
    const S_CLOTH_SRT before = records[2];
    m_set.m_controllers[1].m_part.type = 4; // keeps no last translation
    m_set.m_controllers[1].m_lastTranslation = S_VECTOR4{9, 9, 9, 1};
    m_set.UpdateRecords(0.1f, S_CLOTH_SRT{}, records.data(), &kSkeleton, 0);
    EXPECT_NEAR(records[2].scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(
        std::fabs(records[2].rotation.x * before.rotation.x + records[2].rotation.y * before.rotation.y +
                  records[2].rotation.z * before.rotation.z + records[2].rotation.w * before.rotation.w),
        1.0f, 1e-5f);
    EXPECT_EQ(records[2].translation.z, 3.0f);
    EXPECT_EQ(m_set.m_controllers[1].m_lastTranslation.x, 9.0f);
}

TEST_F(ClothJoints, InPlaceFormsUseThePoseOrTheOwnersMatrices) {
    std::vector<S_MATRIX> pose(5, MatrixIdentity());
    m_set.m_poseSkeleton = &kSkeleton;
    m_set.m_poseMatrices = pose.data();
    S_MATRIX base = MatrixIdentity();
    base.r[3].y = 5.0f;
    m_set.m_baseSource = &base;
    m_set.UpdateInPlace(0.1f, 0.5f, 0);
    EXPECT_EQ(pose[3].r[3].x, 0.5f) << "the weight reaches the step";
    EXPECT_EQ(m_set.m_previousBase.r[3].y, 5.0f);

    class COwner final : public IClothJointMatrixOwner {
    public:
        bool GetJointWorldMatrix(std::int32_t, S_MATRIX* out) override {
            *out = MatrixIdentity();
            return true;
        }
        void SetPoseMatrix(std::int32_t joint, const S_MATRIX& m) override {
            written = joint;
            x = m.r[3].x;
        }
        std::int32_t written = -1;
        float x = 0;
    } owner;
    m_set.m_matrixOwner = &owner;
    for (std::int32_t i = 0; i < m_set.m_count; ++i) {
        m_set.m_controllers[i].m_enabled = i == 2 ? 1 : 0;
    }
    m_set.m_controllers[2].m_matricesFromOwner = 1;
    m_set.UpdateInPlace(0.1f, 0);
    EXPECT_EQ(owner.written, 3);
    EXPECT_EQ(owner.x, 1.0f);
}

TEST_F(ClothJoints, PreservedScaleRestoresEachAxisLength) {
    std::vector<S_MATRIX> matrices(5, MatrixIdentity());
    matrices[1].r[0] = S_VECTOR4{3, 0, 0, 0};
    m_set.m_controllers[0].m_preserveScale = 1;
    m_set.UpdateMatrices(0.1f, MatrixIdentity(), matrices.data(), &kSkeleton, 1.0f, 0);
    EXPECT_FLOAT_EQ(matrices[1].r[0].x, 3.0f) << "halved by the step, restored";
    EXPECT_FLOAT_EQ(matrices[2].r[0].x, 0.5f) << "not preserved";
    // A row collapsed to nothing is scaled by old length / 0.0011920929 and stays finite.
    SetClothJointStep(&CollapseStep);
    m_set.UpdateMatrices(0.1f, MatrixIdentity(), matrices.data(), &kSkeleton, 1.0f, 0);
    EXPECT_EQ(matrices[1].r[1].y, 0.0f);
    EXPECT_TRUE(std::isfinite(matrices[1].r[1].w));
}

TEST_F(ClothJoints, RootMatrixIsCachedUntilTheNextUpdate) {
    m_set.m_rootValues.translation = S_VECTOR4{1, 0, 0, 1};
    std::vector<S_MATRIX> matrices(5, MatrixIdentity());
    S_MATRIX base = MatrixIdentity();
    base.r[3].z = 4.0f;
    m_set.UpdateMatrices(0.1f, base, matrices.data(), &kSkeleton, 1.0f, 0);
    const S_MATRIX& root = m_set.GetRootMatrix();
    EXPECT_EQ(root.r[3].x, 1.0f);
    EXPECT_EQ(root.r[3].z, 4.0f);
    m_set.m_rootValues.translation.x = 7.0f;
    EXPECT_EQ(m_set.GetRootMatrix().r[3].x, 1.0f) << "cached";
    m_set.UpdateMatrices(0.1f, base, matrices.data(), &kSkeleton, 1.0f, 0);
    EXPECT_EQ(m_set.GetRootMatrix().r[3].x, 7.0f);
}

} // namespace
} // namespace qhgl
