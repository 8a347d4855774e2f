// Pose conversions between local bone records and global matrices, driven the way scripts call them.
#include "engine/script/hostfunctions/pose/pose_conversion.h"

#include "engine/script/hostfunctions/pose/bone_srt.h"
#include "engine/script/hostfunctions/pose/pose_test_support.h"

#include <cstring>

namespace wexo::pose::test {
namespace {

// A pose array as the vector elements scripts hold: three per bone.
std::vector<S_VECTOR4> Pose(const std::vector<S_BONE_SRT>& bones) {
    std::vector<S_VECTOR4> vectors(bones.size() * 3);
    std::memcpy(static_cast<void*>(vectors.data()), bones.data(), bones.size() * sizeof(S_BONE_SRT));
    return vectors;
}

S_BONE_SRT Bone(int32_t parent, const S_VECTOR4& scale, const S_QUATERNION& rotation,
                const S_VECTOR4& translation) {
    return S_BONE_SRT{{scale.x, scale.y, scale.z}, parent, rotation, translation};
}

S_QUATERNION Turn(const S_VECTOR4& axis, float angle) {
    S_QUATERNION q;
    const S_VECTOR4 unit = qhgl::Vector3Normalize(axis);
    qhgl::QuaternionFromAxisAngle(&q, &unit, angle);
    return q;
}

const S_BONE_SRT* Bones(CMathHarness& h, int32_t array) {
    return reinterpret_cast<const S_BONE_SRT*>(h.V(array));
}

void ExpectSameBone(const S_BONE_SRT& actual, const S_BONE_SRT& expected, float tolerance) {
    EXPECT_TRUE(Near(S_VECTOR4{actual.m_scale[0], actual.m_scale[1], actual.m_scale[2], 0},
                     S_VECTOR4{expected.m_scale[0], expected.m_scale[1], expected.m_scale[2], 0}, tolerance));
    EXPECT_EQ(actual.m_parent, expected.m_parent);
    EXPECT_TRUE(SameRotation(actual.m_rotation, expected.m_rotation, tolerance));
    EXPECT_TRUE(Near(actual.m_translation, expected.m_translation, tolerance));
}

const S_QUATERNION kIdentity{0, 0, 0, 1};

TEST(PoseConversion, RootAndScaledParent) {
    CMathHarness h;
    const S_QUATERNION quarterZ{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const int32_t pose = h.Vectors(Pose({Bone(-1, {2, 2, 2, 0}, kIdentity, {10, 0, 0, 7}),
                                         Bone(0, {1, 3, 1, 0}, kIdentity, {1, 0, 0, 8}),
                                         Bone(-1, {1, 2, 3, 0}, quarterZ, {4, 5, 6, 9})}));
    const int32_t matrices = h.Vectors(std::vector<S_VECTOR4>(12, S_VECTOR4{9, 9, 9, 9}));
    ASSERT_TRUE(h.Call(LocalSRTToGlobalMatrix, {I(3), I(matrices), I(0), I(pose), I(0)}));
    const S_MATRIX* m = h.M(matrices);
    EXPECT_TRUE(Near(m[0], S_MATRIX{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}}}));
    // The parent's scale stretches the child's offset and multiplies its scale.
    EXPECT_TRUE(Near(m[1], S_MATRIX{{{2, 0, 0, 0}, {0, 6, 0, 0}, {0, 0, 2, 0}, {12, 0, 0, 1}}}));
    // A root's own record: rotation rows scaled, row 3 its translation.
    EXPECT_TRUE(Near(m[2], S_MATRIX{{{0, 1, 0, 0}, {-2, 0, 0, 0}, {0, 0, 3, 0}, {4, 5, 6, 1}}}, 1e-5f));

    const int32_t global = h.Vectors(std::vector<S_VECTOR4>(6, S_VECTOR4{0, 0, 0, 0}));
    ASSERT_TRUE(h.Call(LocalSRTToGlobalSRT, {I(2), I(global), I(0), I(pose), I(0)}));
    ExpectSameBone(Bones(h, global)[0], Bone(-1, {2, 2, 2, 0}, kIdentity, {10, 0, 0, 7}), 1e-6f);
    // Output records keep their own parent index and fourth translation word.
    ExpectSameBone(Bones(h, global)[1], Bone(0, {2, 6, 2, 0}, kIdentity, {12, 0, 0, 8}), 1e-6f);
}

TEST(PoseConversion, RoundTripReproducesTheLocalRecords) {
    CMathHarness h;
    const std::vector<S_BONE_SRT> bones = {
        Bone(-1, {1, 1, 1, 0}, Turn({0, 1, 0, 0}, 0.4f), {0, 1, 0, 0}),
        Bone(0, {1.5f, 1.5f, 1.5f, 0}, Turn({1, 0, 0, 0}, -0.7f), {0, 2, 0, 0}),
        Bone(1, {1, 2, 0.5f, 0}, Turn({1, 1, 0, 0}, 1.1f), {0.5f, 1, -1, 0}),
        Bone(1, {1, 1, 1, 0}, Turn({0, 0, 1, 0}, 2.5f), {-1, 0, 0.25f, 0}),
        Bone(3, {0.8f, 0.8f, 0.8f, 0}, Turn({1, -2, 3, 0}, -1.9f), {0, 0, 3, 0}),
    };
    const int32_t pose = h.Vectors(Pose(bones));
    const int32_t matrices = h.Vectors(std::vector<S_VECTOR4>(20, S_VECTOR4{0, 0, 0, 0}));
    ASSERT_TRUE(h.Call(LocalSRTToGlobalMatrix, {I(5), I(matrices), I(0), I(pose), I(0)}));
    // Scramble the non-root records, then take them back from the matrices.
    S_BONE_SRT* records = reinterpret_cast<S_BONE_SRT*>(h.V(pose));
    for (int b = 1; b < 5; ++b) {
        records[b].m_rotation = kIdentity;
        records[b].m_translation = S_VECTOR4{0, 0, 0, 0};
        records[b].m_scale[0] = records[b].m_scale[1] = records[b].m_scale[2] = 1.0f;
    }
    ASSERT_TRUE(h.Call(GlobalMatrixToLocalSRT, {I(5), I(pose), I(0), I(matrices), I(0)}));
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        ExpectSameBone(Bones(h, pose)[b], bones[b], 2e-5f);
    }
}

TEST(PoseConversion, RootMatrixScaleAndTurnAndAMovedRoot) {
    CMathHarness h;
    // Scale 2 and a quarter turn about Z: the rows are normalised before the rotation is taken.
    const int32_t pose = h.Vectors(Pose(
        {Bone(-1, {1, 1, 1, 0}, kIdentity, {0, 0, 0, 3}), Bone(0, {1, 1, 1, 0}, kIdentity, {1, 0, 0, 4})}));
    const int32_t matrices =
        h.Matrices({S_MATRIX{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {5, 0, 0, 1}}},
                    S_MATRIX{{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {5, 2, 0, 1}}}});
    ASSERT_TRUE(h.Call(GlobalMatrixToLocalSRT, {I(2), I(pose), I(0), I(matrices), I(0)}));
    const S_BONE_SRT root = Bones(h, pose)[0];
    ExpectSameBone(root, Bone(-1, {2, 2, 2, 0}, Turn({0, 0, 1, 0}, kPi / 2), {5, 0, 0, 3}), 1e-5f);
    // The child is placed relative to the root's new record, not the one it had before the call.
    ExpectSameBone(Bones(h, pose)[1], Bone(0, {1, 1, 1, 0}, kIdentity, {1, 0, 0, 4}), 1e-5f);
}

TEST(PoseConversion, BoneMasksSelectBones) {
    CMathHarness h;
    std::vector<S_BONE_SRT> bones;
    for (int b = 0; b < 70; ++b) {
        bones.push_back(Bone(b == 0 ? -1 : b - 1, {1, 1, 1, 0}, kIdentity, {1, 0, 0, 0}));
    }
    const int32_t pose = h.Vectors(Pose(bones));
    const uint16_t every = h.IntegerArray({0}, 0);
    const uint16_t first = h.IntegerArray({5});
    const uint16_t far = h.IntegerArray({0, 0x2, 0x1});
    const int32_t matrices = h.Vectors(std::vector<S_VECTOR4>(4 * 70, S_VECTOR4{9, 9, 9, 9}));
    const S_VECTOR4 untouched{9, 9, 9, 9};

    ASSERT_TRUE(
        h.Call(LocalSRTToGlobalMatrixWithBoneMask, {I(3), I(matrices), I(0), I(pose), I(0), R(every)}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Near(h.M(matrices)[k].r[3], {static_cast<float>(k + 1), 0, 0, 1}));
    }

    std::fill(h.V(matrices), h.V(matrices) + 4 * 70, untouched);
    ASSERT_TRUE(
        h.Call(LocalSRTToGlobalMatrixWithBoneMask, {I(3), I(matrices), I(0), I(pose), I(0), R(first)}));
    EXPECT_TRUE(Near(h.M(matrices)[0].r[3], {1, 0, 0, 1}));
    EXPECT_TRUE(Near(h.M(matrices)[1].r[3], untouched));
    EXPECT_TRUE(Near(h.M(matrices)[2].r[3], {3, 0, 0, 1}));

    // From bone 33 the first word read is element 1 (bit 1: bone 33); the next is read at bone 64.
    std::fill(h.V(matrices), h.V(matrices) + 4 * 70, untouched);
    ASSERT_TRUE(
        h.Call(LocalSRTToGlobalMatrixWithBoneMask, {I(34), I(matrices), I(0), I(pose), I(33), R(far)}));
    for (int k = 0; k < 34; ++k) {
        const int32_t bone = 33 + k;
        const bool selected = bone == 33 || bone == 64;
        EXPECT_TRUE(Near(h.M(matrices)[k].r[3], selected ? S_VECTOR4{bone + 1.0f, 0, 0, 1} : untouched))
            << bone;
    }

    // The masked decomposition leaves unselected records alone.
    std::vector<S_BONE_SRT> twoBones = {bones[0], bones[1], bones[2]};
    const int32_t small = h.Vectors(Pose(twoBones));
    const int32_t moved = h.Matrices({S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 0, 0, 1}}},
                                      S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {9, 0, 0, 1}}},
                                      S_MATRIX{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {9, 9, 0, 1}}}});
    ASSERT_TRUE(h.Call(GlobalMatrixToLocalSRTWithBoneMask, {I(3), I(small), I(0), I(moved), I(0), R(first)}));
    EXPECT_TRUE(Near(Bones(h, small)[0].m_translation, {4, 0, 0, 0}));
    EXPECT_TRUE(Near(Bones(h, small)[1].m_translation, {1, 0, 0, 0}));
    // Bone 2 lies under the kept bone 1, which now hangs from the moved root: (4 + 1, 0, 0).
    EXPECT_TRUE(Near(Bones(h, small)[2].m_translation, {4, 9, 0, 0}));
}

TEST(PoseConversion, EmptyCallsAndBrokenHierarchies) {
    CMathHarness h;
    const int32_t pose = h.Vectors(
        Pose({Bone(-1, {1, 1, 1, 0}, kIdentity, {0, 0, 0, 0}), Bone(5, {1, 1, 1, 0}, kIdentity, {0, 0, 0, 0}),
              Bone(2, {1, 1, 1, 0}, kIdentity, {0, 0, 0, 0})}));
    const int32_t matrices = h.Vectors(std::vector<S_VECTOR4>(12, S_VECTOR4{9, 9, 9, 9}));
    const uint64_t used = h.Arena()->m_used;
    ASSERT_TRUE(h.Call(LocalSRTToGlobalMatrix, {I(0), I(matrices), I(0), I(pose), I(0)}));
    EXPECT_EQ(h.Arena()->m_used, used);
    EXPECT_TRUE(Near(h.V(matrices)[0], {9, 9, 9, 9}));
    // A successful call gives its tables back.
    ASSERT_TRUE(h.Call(LocalSRTToGlobalMatrix, {I(1), I(matrices), I(0), I(pose), I(0)}));
    EXPECT_EQ(h.Arena()->m_used, used);

    // A parent beyond the pose array, a bone that is its own parent, and a range past the array fail the
    // call instead of reading outside.
    EXPECT_FALSE(h.Call(LocalSRTToGlobalMatrix, {I(1), I(matrices), I(0), I(pose), I(1)}));
    EXPECT_EQ(h.Status(), 3u);
    EXPECT_FALSE(h.Call(LocalSRTToGlobalMatrix, {I(1), I(matrices), I(0), I(pose), I(2)}));
    EXPECT_FALSE(h.Call(LocalSRTToGlobalMatrix, {I(2), I(matrices), I(0), I(pose), I(2)}));
    EXPECT_FALSE(h.Call(LocalSRTToGlobalMatrix, {I(1), I(matrices), I(0), I(pose), I(-1)}));
    // A mask argument that is not a count with an array.
    const uint16_t notMask = h.Variable({zop::test::IntegerVar(3)});
    EXPECT_FALSE(
        h.Call(LocalSRTToGlobalMatrixWithBoneMask, {I(1), I(matrices), I(0), I(pose), I(0), R(notMask)}));
    // A mask whose array is shorter than the bones need.
    const uint16_t shortMask = h.IntegerArray({-1});
    std::vector<S_BONE_SRT> many(40, Bone(-1, {1, 1, 1, 0}, kIdentity, {0, 0, 0, 0}));
    const int32_t manyPose = h.Vectors(Pose(many));
    const int32_t manyMatrices = h.Vectors(std::vector<S_VECTOR4>(160, S_VECTOR4{0, 0, 0, 0}));
    EXPECT_FALSE(h.Call(LocalSRTToGlobalMatrixWithBoneMask,
                        {I(40), I(manyMatrices), I(0), I(manyPose), I(0), R(shortMask)}));
}

} // namespace
} // namespace wexo::pose::test
