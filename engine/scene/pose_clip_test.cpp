// Pose clips: "PAC0" loading and its refusals, key stepping forward and back, the one- and two-key blends,
// the joint remapping and the words the two pose layouts carry over, and the matrix output.
#include "engine/scene/pose_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/io/memory_input_stream.h"
#include "testing/core/test_allocator.h"
#include "testing/scene/pose_clip_writer.h"

namespace qhgl {
namespace {

using test::S_POSE_CLIP_DESC;
using test::WritePoseClip;

CPoseClip* LoadBytes(const std::vector<u8>& bytes, IMemoryAllocator* allocator,
                     E_POSE_CLIP_LOAD* reason = nullptr) {
    static const u8 kEmpty = 0;
    CMemoryInputStream stream;
    stream.Open(bytes.empty() ? &kEmpty : bytes.data(), 0, bytes.size());
    return CPoseClip::Load(&stream, allocator, reason);
}

// Unscaled pose: every joint has identity rotation and translation (x, 0, 0); joint j has id j.
struct CUnscaledPose {
    explicit CUnscaledPose(std::vector<float> xs, u16 word = 0) {
        for (size_t j = 0; j < xs.size(); ++j) {
            u8 record[32] = {};
            const float t[3] = {xs[j], 0, 0};
            std::memcpy(record, t, 12);
            const u16 id = u16(j);
            std::memcpy(record + 12, &id, 2);
            std::memcpy(record + 14, &word, 2);
            const float q[4] = {0, 0, 0, 1};
            std::memcpy(record + 16, q, 16);
            bytes.insert(bytes.end(), record, record + 32);
        }
        pose = S_POSE{kPoseKindUnscaled, u32(xs.size()), bytes.data()};
    }
    std::vector<u8> bytes;
    S_POSE pose;
};

// An identity remap of n joints.
std::vector<s16> Remap(std::vector<s16> indexes) {
    std::vector<s16> table(6, 0);
    table[3] = s16(indexes.size());
    table.insert(table.end(), indexes.begin(), indexes.end());
    return table;
}

class PoseClipTest : public ::testing::Test {
protected:
    test::CTestAllocator m_allocator;
};

TEST_F(PoseClipTest, LoadsHeaderFieldsAndClearsFirstDurations) {
    S_POSE_CLIP_DESC desc;
    desc.lengthFrames = 90;
    desc.tracks[0] = {{1, 127, 9}, {2, 64, 10}};
    desc.tracks[2] = {{3, 10, 7}};
    struct {
        u16 field;
        float rate;
    } const rates[] = {{60, 60.0f}, {30, 30.0f}, {25, 30.0f}};
    for (const auto& r : rates) {
        desc.frameRateField = r.field;
        E_POSE_CLIP_LOAD reason = E_POSE_CLIP_LOAD::BadTag;
        CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator, &reason);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(reason, E_POSE_CLIP_LOAD::Ok);
        EXPECT_EQ(clip->GetReferenceCount(), 1);
        EXPECT_FLOAT_EQ(clip->GetFrameRate(), r.rate);
        EXPECT_FLOAT_EQ(clip->GetLength(), 90.0f / r.rate);
        EXPECT_EQ(clip->GetKeyCount(0), 2u);
        EXPECT_EQ(clip->GetKeyCount(1), 0u);
        EXPECT_EQ(clip->GetKeyCount(2), 1u);
        clip->Release();
    }
    EXPECT_EQ(m_allocator.GetUsedBlockCount(), 0u);
}

TEST_F(PoseClipTest, RefusesBadHeadersAndEveryTruncation) {
    S_POSE_CLIP_DESC desc;
    desc.tracks[0] = {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}};
    const std::vector<u8> good = WritePoseClip(desc);
    for (size_t size = 0; size < good.size(); ++size) {
        const std::vector<u8> prefix(good.begin(), good.begin() + long(size));
        E_POSE_CLIP_LOAD reason = E_POSE_CLIP_LOAD::Ok;
        EXPECT_EQ(LoadBytes(prefix, &m_allocator, &reason), nullptr) << size;
        EXPECT_EQ(reason, size < 32 ? E_POSE_CLIP_LOAD::ShortHeader : E_POSE_CLIP_LOAD::ShortKeys) << size;
    }
    std::vector<u8> tag = good;
    tag[3] = '1';
    std::vector<u8> version = good;
    version[5] = '1';
    E_POSE_CLIP_LOAD reason = E_POSE_CLIP_LOAD::Ok;
    EXPECT_EQ(LoadBytes(tag, &m_allocator, &reason), nullptr);
    EXPECT_EQ(reason, E_POSE_CLIP_LOAD::BadTag);
    EXPECT_EQ(LoadBytes(version, &m_allocator, &reason), nullptr);
    EXPECT_EQ(reason, E_POSE_CLIP_LOAD::BadVersion);
    EXPECT_EQ(CPoseClip::Load(nullptr, &m_allocator, &reason), nullptr);
    EXPECT_EQ(reason, E_POSE_CLIP_LOAD::ShortHeader);
    m_allocator.FailAfter(0);
    EXPECT_EQ(LoadBytes(good, &m_allocator, &reason), nullptr);
    EXPECT_EQ(reason, E_POSE_CLIP_LOAD::NoMemory);
    EXPECT_EQ(m_allocator.GetUsedBlockCount(), 0u);
}

TEST_F(PoseClipTest, ClipsOfOneKeyOrNoneLoad) {
    // 35 and 32 bytes: shorter than the fixed header plus one key's worth of a 36-byte first read.
    for (size_t keys : {size_t(1), size_t(0)}) {
        S_POSE_CLIP_DESC desc;
        desc.tracks[1].assign(keys, {0, 127, 5});
        CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator);
        ASSERT_NE(clip, nullptr) << keys;
        EXPECT_EQ(clip->GetKeyCount(1), keys);
        clip->Release();
    }
}

// Base pose 0 at x = 0; poses 1, 2 and 3 at x = 10, 20 and 30 for both joints.
struct CPoses {
    CUnscaledPose base{{0, 0}, 0x1111};
    CUnscaledPose p1{{10, 10}};
    CUnscaledPose p2{{20, 20}};
    CUnscaledPose p3{{30, 30}};
    S_POSE list[4] = {base.pose, p1.pose, p2.pose, p3.pose};
    S_POSE_SET Set() const { return S_POSE_SET{list, 4}; }
};

TEST_F(PoseClipTest, StepsKeysAndBlendsForwardAndBack) {
    // Track 0: key 0 (pose 1, full weight), key 1 (pose 2, full) lasting 10 frames, key 2 (pose 3, full)
    // lasting 10 frames. At 30 frames per second one frame is 1/30 s.
    S_POSE_CLIP_DESC desc;
    desc.lengthFrames = 20;
    desc.tracks[0] = {{1, 127, 99}, {2, 127, 10}, {3, 127, 10}};
    CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator);
    ASSERT_NE(clip, nullptr);
    const CPoses poses;
    const std::vector<s16> remap = Remap({0, 1});
    const S_POSE_CLIP_OUTPUT output{remap.data(), 2};
    S_POSE_CLIP_TRACK tracks[3];
    CPoseClip::ResetTracks(tracks);
    S_POSE_CLIP_JOINT joints[2] = {};

    struct {
        float frame;
        u16 key;
        u32 end;
        float x;
    } const steps[] = {
        {0.0f, 0, 0, 10.0f},   // key 0 alone: the base blended fully toward pose 1
        {5.0f, 1, 10, 15.0f},  // half-way from pose 1 to pose 2
        {15.0f, 2, 20, 25.0f}, // half-way from pose 2 to pose 3
        {25.0f, 2, 20, 30.0f}, // past the last key: pose 3 alone
        {2.5f, 1, 10, 12.5f},  // backwards: key 2 steps back to key 1
        {0.0f, 0, 0, 10.0f},   // and back to the start
    };
    for (const auto& s : steps) {
        clip->Sample(tracks, joints, output, poses.Set(), s.frame / 30.0f);
        EXPECT_EQ(tracks[0].key, s.key) << s.frame;
        EXPECT_EQ(tracks[0].endFrame, s.end) << s.frame;
        EXPECT_NEAR(joints[0].translation[0], s.x, 1e-4f) << s.frame;
        EXPECT_NEAR(joints[1].translation[0], s.x, 1e-4f) << s.frame;
        EXPECT_EQ(joints[0].translationWord, 0x11110000u) << "the base pose's id word";
    }
    clip->Release();
}

TEST_F(PoseClipTest, WeightsScaleEachKeysPullAwayFromTheBase) {
    // Key 1 at weight 127/2 toward pose 2, key 0 at weight 0 (stays at the base).
    S_POSE_CLIP_DESC desc;
    desc.tracks[0] = {{1, 0, 0}, {2, 127, 4}};
    CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator);
    ASSERT_NE(clip, nullptr);
    const CPoses poses;
    const std::vector<s16> remap = Remap({0, 1});
    S_POSE_CLIP_TRACK tracks[3];
    CPoseClip::ResetTracks(tracks);
    S_POSE_CLIP_JOINT joints[2] = {};
    clip->Sample(tracks, joints, S_POSE_CLIP_OUTPUT{remap.data(), 2}, poses.Set(), 0.0f);
    EXPECT_NEAR(joints[0].translation[0], 0.0f, 1e-5f); // key 0's weight 0
    clip->Sample(tracks, joints, S_POSE_CLIP_OUTPUT{remap.data(), 2}, poses.Set(), 1.0f / 30.0f);
    EXPECT_NEAR(joints[0].translation[0], 5.0f, 1e-4f); // a quarter of the way from 0 to 20
    clip->Release();
}

TEST_F(PoseClipTest, RemapSkipsAbsentJointsAndOutputsOutOfRange) {
    S_POSE_CLIP_DESC desc;
    desc.tracks[0] = {{1, 127, 0}};
    CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator);
    ASSERT_NE(clip, nullptr);
    CUnscaledPose base({0, 0, 0});
    CUnscaledPose target({7, 8, 9});
    const S_POSE list[2] = {base.pose, target.pose};
    struct {
        std::vector<s16> indexes;
        float expected[3];
    } const cases[] = {
        {{0, -1, 1}, {7, 9, -1}}, // joint 1 not in the output
        {{2, 1}, {-1, 8, 7}},     // joint 2's id is beyond the table's count
        {{0, 5, 1}, {7, 9, -1}},  // output index 5 is past the three output joints... and 2 maps to 1
    };
    for (const auto& c : cases) {
        S_POSE_CLIP_TRACK tracks[3];
        CPoseClip::ResetTracks(tracks);
        S_POSE_CLIP_JOINT joints[3];
        for (auto& j : joints) {
            j.translation[0] = -1.0f;
        }
        const std::vector<s16> remap = Remap(c.indexes);
        clip->Sample(tracks, joints, S_POSE_CLIP_OUTPUT{remap.data(), 3}, S_POSE_SET{list, 2}, 0.0f);
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(joints[j].translation[0], c.expected[j]) << j;
        }
    }
    clip->Release();
}

TEST_F(PoseClipTest, ScaledPosesWriteScaleAndMissingOrMixedPosesWriteNothing) {
    // Scaled joint: scale, id word, translation, word behind it, rotation.
    auto scaled = [](float s, float x, u32 after) {
        std::vector<u8> r(48, 0);
        const float scale[3] = {s, s, s};
        std::memcpy(r.data(), scale, 12);
        const float t[3] = {x, 0, 0};
        std::memcpy(r.data() + 16, t, 12);
        std::memcpy(r.data() + 28, &after, 4);
        const float q[4] = {0, 0, 0, 1};
        std::memcpy(r.data() + 32, q, 16);
        return r;
    };
    const std::vector<u8> baseBytes = scaled(1.0f, 0.0f, 0xABCD);
    const std::vector<u8> keyBytes = scaled(3.0f, 4.0f, 0);
    CUnscaledPose unscaled({100});
    const S_POSE list[3] = {
        {kPoseKindScaled, 1, baseBytes.data()}, {kPoseKindScaled, 1, keyBytes.data()}, unscaled.pose};
    S_POSE_CLIP_DESC desc;
    desc.tracks[0] = {{1, 127, 0}};
    CPoseClip* clip = LoadBytes(WritePoseClip(desc), &m_allocator);
    ASSERT_NE(clip, nullptr);
    const std::vector<s16> remap = Remap({0});
    S_POSE_CLIP_TRACK tracks[3];
    CPoseClip::ResetTracks(tracks);
    S_POSE_CLIP_JOINT joint{};
    joint.scaleWord = 0x5555;
    clip->Sample(tracks, &joint, S_POSE_CLIP_OUTPUT{remap.data(), 1}, S_POSE_SET{list, 3}, 0.0f);
    EXPECT_FLOAT_EQ(joint.scale[1], 3.0f);
    EXPECT_FLOAT_EQ(joint.translation[0], 4.0f);
    EXPECT_EQ(joint.translationWord, 0xABCDu);
    EXPECT_EQ(joint.scaleWord, 0x5555u);

    S_MATRIX matrix{};
    CPoseClip::ResetTracks(tracks);
    clip->SampleToMatrices(tracks, &matrix, S_POSE_CLIP_OUTPUT{remap.data(), 1}, S_POSE_SET{list, 3}, 0.0f);
    EXPECT_FLOAT_EQ(matrix.r[0].x, 3.0f);
    EXPECT_FLOAT_EQ(matrix.r[2].z, 3.0f);
    EXPECT_FLOAT_EQ(matrix.r[3].x, 4.0f);
    EXPECT_FLOAT_EQ(matrix.r[3].w, 1.0f);

    // The key names the unscaled pose 2 over a scaled base; then a pose index past the set.
    for (u8 pose : {u8(2), u8(9)}) {
        desc.tracks[0] = {{pose, 127, 0}};
        CPoseClip* other = LoadBytes(WritePoseClip(desc), &m_allocator);
        ASSERT_NE(other, nullptr);
        S_POSE_CLIP_JOINT untouched{};
        untouched.translation[0] = -5.0f;
        CPoseClip::ResetTracks(tracks);
        other->Sample(tracks, &untouched, S_POSE_CLIP_OUTPUT{remap.data(), 1}, S_POSE_SET{list, 3}, 0.0f);
        EXPECT_FLOAT_EQ(untouched.translation[0], -5.0f) << int(pose);
        other->Release();
    }
    clip->Release();
}

TEST(PoseClipMatrixTest, BlendedMatrixIsAPureRotationForUnnormalisedQuaternions) {
    // A quaternion of length 2 about z by 90 degrees: the factor 2 / |q|^2 keeps the rows unit length.
    const float one[3] = {1, 1, 1};
    const float zero[3] = {0, 0, 0};
    const float two[3] = {2, 4, 6};
    const S_QUATERNION q{0, 0, 1.41421356f, 1.41421356f};
    S_MATRIX m;
    MatrixFromBlendedTransforms(&m, one, one, &q, &q, zero, two, 0.5f);
    EXPECT_NEAR(m.r[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.r[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.r[1].x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.r[2].z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.r[3].x, 1.0f);
    EXPECT_FLOAT_EQ(m.r[3].z, 3.0f);
}

} // namespace
} // namespace qhgl
