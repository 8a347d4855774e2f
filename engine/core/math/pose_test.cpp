// Tests of the skeleton pose: creation and its failures, block layout, global updates through the
// parent chain, copying and bounds checks.
#include "engine/core/math/pose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar.h"
#include "engine/core/math/srt.h"
#include "testing/core/math_compare.h"
#include "testing/core/test_allocator.h"

namespace qhgl {
namespace {

using test::VectorNear;

// Every test ends with no block left: a pose gives back everything it took.
class PoseTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(allocator.LiveBlocks(), 0) << "blocks leaked"; }
    test::CTestAllocator allocator;
};

S_SRT MakeSrt(float px, float py, float pz, float angleAboutY, float scale) {
    S_SRT s = SRTIdentity();
    s.position = S_VECTOR4{px, py, pz, 0.0f};
    const S_VECTOR4 yAxis{0.0f, 1.0f, 0.0f, 0.0f};
    QuaternionFromAxisAngle(&s.rotation, &yAxis, angleAboutY);
    QuaternionNormalize(&s.rotation, &s.rotation);
    s.scale = S_VECTOR4{scale, scale, scale, 1.0f};
    return s;
}

TEST_F(PoseTest, CreateLaysOutOneBlockAndStartsAsIdentityRoots) {
    CPose* pose = CPose::Create(5, &allocator);
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetReferenceCount(), 1);
    EXPECT_EQ(pose->GetJointCount(), 5);
    ASSERT_EQ(allocator.Blocks().size(), 2u); // the object and its joint block
    bool sawJointBlock = false;
    for (const auto& block : allocator.Blocks()) {
        EXPECT_EQ(block.tag, kTagPose);
        if (block.address == static_cast<void*>(pose->GetLocalTransforms())) {
            sawJointBlock = true;
            EXPECT_EQ(block.size, 544u); // 5 * 108 = 540 rounded up to 16
            EXPECT_EQ(block.alignment, 16u);
        }
    }
    EXPECT_TRUE(sawJointBlock);
    // Storage order: locals, globals, global-dirty, local-dirty, parents.
    auto* base = reinterpret_cast<unsigned char*>(pose->GetLocalTransforms());
    EXPECT_EQ(reinterpret_cast<unsigned char*>(pose->GetGlobalTransforms()), base + 5 * 48);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(pose->GetGlobalDirtyFlags()), base + 10 * 48);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(pose->GetLocalDirtyFlags()), base + 10 * 48 + 20);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(pose->GetParentIndices()), base + 10 * 48 + 40);

    for (s32 i = 0; i < 5; ++i) {
        EXPECT_EQ(pose->GetParentIndices()[i], -1);
        EXPECT_EQ(pose->GetGlobalDirtyFlags()[i], 0);
        EXPECT_TRUE(VectorNear(pose->GetLocalTransforms()[i].rotation, QuaternionIdentity(), 0.0f));
        EXPECT_TRUE(VectorNear(pose->GetGlobalTransforms()[i].scale, S_VECTOR4{1, 1, 1, 1}, 0.0f));
    }
    EXPECT_EQ(pose->Release(), 0); // frees both blocks; the allocator checks for leaks
}

TEST_F(PoseTest, CreateFailures) {
    EXPECT_EQ(CPose::Create(-1, &allocator), nullptr);
    allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn); // the object itself
    EXPECT_EQ(CPose::Create(4, &allocator), nullptr);
    allocator.FailAfter(1,
                        test::CTestAllocator::EFail::FromThenOn); // the joint block: the object is returned
    EXPECT_EQ(CPose::Create(4, &allocator), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0);

    allocator.FailAfter(-1);
    CPose* empty = CPose::Create(0, &allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CPose::GetTransform(empty, 0), nullptr);
    empty->Release();
}

TEST_F(PoseTest, ReallocationFailureKeepsTheOldBlock) {
    CPose* pose = CPose::Create(3, &allocator);
    ASSERT_NE(pose, nullptr);
    pose->GetParentIndices()[2] = 1;
    S_SRT* before = pose->GetLocalTransforms();
    allocator.FailAfter(0, test::CTestAllocator::EFail::FromThenOn);
    EXPECT_FALSE(pose->Allocate(10));
    EXPECT_EQ(pose->GetJointCount(), 3);
    EXPECT_EQ(pose->GetLocalTransforms(), before);
    EXPECT_EQ(pose->GetParentIndices()[2], 1);
    allocator.FailAfter(-1);
    EXPECT_TRUE(pose->Allocate(10));
    EXPECT_EQ(pose->GetJointCount(), 10);
    EXPECT_EQ(allocator.Blocks().size(), 2u); // the old block went back
    pose->Release();
}

TEST_F(PoseTest, GlobalUpdateWalksParentsFirst) {
    CPose* pose = CPose::Create(4, &allocator);
    ASSERT_NE(pose, nullptr);
    // Chain 0 -> 1 -> 2, and joint 3 a second root.
    const S_SRT locals[4] = {MakeSrt(1, 0, 0, kHalfPi, 2.0f), MakeSrt(0, 0, 1, 0.0f, 1.0f),
                             MakeSrt(0, 3, 0, -kHalfPi, 0.5f), MakeSrt(7, 8, 9, 0.0f, 1.0f)};
    const s32 parents[4] = {-1, 0, 1, -1};
    for (s32 i = 0; i < 4; ++i) {
        pose->GetLocalTransforms()[i] = locals[i];
        pose->GetParentIndices()[i] = parents[i];
        pose->GetGlobalDirtyFlags()[i] = 1;
    }

    const S_SRT* leaf = CPose::GetTransform(pose, 2);
    ASSERT_NE(leaf, nullptr);
    // Every ancestor was brought up to date and cleared on the way.
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[0], 0);
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[1], 0);
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[2], 0);
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[3], 1);

    S_SRT expected1, expected2;
    TransformPointBySRT(&expected1, &locals[0], &locals[1]);
    TransformPointBySRT(&expected2, &expected1, &locals[2]);
    EXPECT_EQ(std::memcmp(&pose->GetGlobalTransforms()[0], &locals[0], sizeof(S_SRT)), 0); // root copies
    EXPECT_EQ(std::memcmp(&pose->GetGlobalTransforms()[1], &expected1, sizeof(S_SRT)), 0);
    EXPECT_EQ(std::memcmp(leaf, &expected2, sizeof(S_SRT)), 0);
    // Hand check: joint 1 sits 1 unit along the root's local Z, turned a quarter about Y (to +X) and
    // scaled by 2, from (1, 0, 0).
    EXPECT_TRUE(
        VectorNear(pose->GetGlobalTransforms()[1].position, S_VECTOR4{3.0f, 0.0f, 0.0f, 0.0f}, 5e-5f));

    // A clean joint is not recomputed.
    pose->GetLocalTransforms()[1].position.x = 100.0f;
    CPose::UpdateGlobalTransform(pose, 1);
    EXPECT_EQ(std::memcmp(&pose->GetGlobalTransforms()[1], &expected1, sizeof(S_SRT)), 0);

    EXPECT_EQ(CPose::GetTransform(pose, 4), nullptr);
    EXPECT_EQ(CPose::GetTransform(pose, -1), nullptr);
    EXPECT_EQ(CPose::GetTransform(nullptr, 0), nullptr);
    pose->Release();
}

TEST_F(PoseTest, BadParentIndicesNeitherReadOutsideNorLoop) {
    CPose* pose = CPose::Create(3, &allocator);
    ASSERT_NE(pose, nullptr);
    // Joint 0 names a parent outside the pose; joints 1 and 2 are each other's parent.
    const s32 parents[3] = {17, 2, 1};
    for (s32 i = 0; i < 3; ++i) {
        pose->GetLocalTransforms()[i] = MakeSrt(static_cast<float>(i), 0, 0, 0.0f, 1.0f);
        pose->GetParentIndices()[i] = parents[i];
        pose->GetGlobalDirtyFlags()[i] = 1;
    }
    pose->UpdateGlobalTransform(0);
    EXPECT_EQ(std::memcmp(&pose->GetGlobalTransforms()[0], &pose->GetLocalTransforms()[0], sizeof(S_SRT)), 0);
    pose->UpdateGlobalTransform(1); // terminates
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[1], 0);
    EXPECT_EQ(pose->GetGlobalDirtyFlags()[2], 0);
    pose->Release();
}

TEST_F(PoseTest, CopyFromNeedsEqualJointCounts) {
    CPose* a = CPose::Create(3, &allocator);
    CPose* b = CPose::Create(3, &allocator);
    CPose* c = CPose::Create(4, &allocator);
    ASSERT_TRUE(a && b && c);
    a->GetLocalTransforms()[2] = MakeSrt(1, 2, 3, 0.5f, 2.0f);
    a->GetGlobalTransforms()[1] = MakeSrt(4, 5, 6, 0.1f, 1.0f);
    a->GetGlobalDirtyFlags()[0] = 1;
    a->GetLocalDirtyFlags()[1] = 1;
    a->GetParentIndices()[2] = 0;

    EXPECT_TRUE(CPoseBuffer::CopyFrom(b, a));
    EXPECT_EQ(std::memcmp(b->GetLocalTransforms(), a->GetLocalTransforms(), 3 * 108), 0);
    EXPECT_FALSE(CPoseBuffer::CopyFrom(c, a));
    EXPECT_EQ(c->GetParentIndices()[2], -1); // untouched
    EXPECT_FALSE(CPoseBuffer::CopyFrom(nullptr, a));
    EXPECT_FALSE(CPoseBuffer::CopyFrom(b, nullptr));
    EXPECT_TRUE(CPoseBuffer::CopyFrom(a, a));
    a->Release();
    b->Release();
    c->Release();
}

} // namespace
} // namespace qhgl
