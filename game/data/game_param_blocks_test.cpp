// Parameter blocks read from an archive: entries at the bounds of each block, missing and short files,
// the dead-zone radius, the parameter query's fallback to the blocks and the action motion tuning file.
#include "game/data/game_param_blocks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/data/file_threads.h"
#include "game/data/party_block.h"
#include "platform/fs/temp_folder_test_support.h"
#include "testing/gamedata/link_archive_writer.h"
#include "testing/gamedata/param_block_writer.h"

namespace {

// Entry n of block k holds k * 1000 + n.
std::vector<int32_t> Block(int32_t k, int32_t count) {
    std::vector<int32_t> values;
    for (int32_t n = 0; n < count; ++n) {
        values.push_back(k * 1000 + n);
    }
    return values;
}

class GameParamBlocksTest : public ::testing::Test {
protected:
    void TearDown() override {
        DestroyGameParamBlocks();
        StopFileThreads();
    }
    void Start(const qhgl::test::CLinkArchiveWriter& archive) {
        ASSERT_TRUE(archive.WriteTo(m_temp / "LINKDATA.BIN"));
        ASSERT_TRUE(StartFileThreadsAt(m_temp / "LINKDATA.BIN"));
    }
    plat::testing_support::CTempFolder m_temp;
};

TEST_F(GameParamBlocksTest, EntriesAtTheBoundsOfEachBlock) {
    qhgl::test::CLinkArchiveWriter archive(CGameParamBlocks::kFirstFileId + CGameParamBlocks::kBlockCount);
    for (int32_t k = 0; k < CGameParamBlocks::kBlockCount; ++k) {
        if (k == 7) {
            continue; // missing: stays zero
        }
        std::vector<int32_t> values = Block(k, CGameParamBlocks::kCounts[k]);
        if (k == 8) {
            values.pop_back(); // one integer short: left as it was
        }
        if (k == 14) {
            values.push_back(-5); // longer than the block: the rest is ignored
        }
        archive.AddFile(CGameParamBlocks::kFirstFileId + k, qhgl::test::BuildParamBlock(values), k % 2 == 0);
    }
    Start(archive);
    EXPECT_EQ(GetGameParam(2, 0), 0); // before creation
    EXPECT_EQ(GetStickDeadZoneRadius(), 1);

    CGameParamBlocks* blocks = CreateGameParamBlocks();
    ASSERT_EQ(GetGameParamBlocks(), blocks);
    struct S_CASE {
        int32_t block, entry, value;
    };
    const S_CASE cases[] = {
        {0, 0, 0},       {0, 144, 144}, {0, 145, 0}, {2, 498, 2498}, {2, 499, 0}, {3, 122, 3122},
        {5, 73, 5073},   {7, 0, 0},     {7, 2, 0},   {8, 0, 0},      {8, 11, 0},  {13, 2, 13002},
        {14, 82, 14082}, {14, 83, 0},   {15, 0, 0},  {-1, 0, 0},     {1, -1, 0},
    };
    for (const S_CASE& c : cases) {
        EXPECT_EQ(GetGameParam(c.block, c.entry), c.value) << c.block << ", " << c.entry;
    }
    EXPECT_EQ(QueryGameParameter(3, 124), 3124);
    EXPECT_EQ(GetStickDeadZoneRadius(), 255); // 1000 brought into 0..255

    DestroyGameParamBlocks();
    EXPECT_EQ(GetGameParamBlocks(), nullptr);
    EXPECT_EQ(GetGameParam(2, 0), 0);
}

TEST_F(GameParamBlocksTest, WithoutFilesTheBlocksReadZero) {
    qhgl::test::CLinkArchiveWriter archive(4);
    archive.AddFile(0, qhgl::test::BuildParamBlock({1}), false);
    Start(archive);
    CGameParamBlocks* blocks = CreateGameParamBlocks();
    for (int32_t k = 0; k < CGameParamBlocks::kBlockCount; ++k) {
        ASSERT_NE(blocks->GetBlock(k), nullptr);
        EXPECT_EQ(blocks->Get(k, CGameParamBlocks::kCounts[k] - 1), 0);
    }
    EXPECT_EQ(GetStickDeadZoneRadius(), 0);
}

TEST_F(GameParamBlocksTest, ActionMotionTuningReadWithTheBlocks) {
    S_ACTION_MOTION_TUNING values;
    values.orbitTime[0] = 12.0f;
    values.orbitTime[1] = 30.5f;
    values.kind59Time = 90.0f;
    values.launchSpeed[0] = -4.25f;
    values.launchSpeed[1] = 7.0f;
    qhgl::test::CLinkArchiveWriter archive(ActionMotionTuning::kFileId + 1);
    archive.AddFile(ActionMotionTuning::kFileId, qhgl::test::BuildActionMotionTuning(values), true);
    Start(archive);
    EXPECT_EQ(ActionMotionTuning::GetOrbitTime(0), 0.0f); // before start-up reads it
    CreateGameParamBlocks();
    EXPECT_EQ(ActionMotionTuning::GetOrbitTime(0), 12.0f);
    EXPECT_EQ(ActionMotionTuning::GetOrbitTime(1), 30.5f);
    EXPECT_EQ(ActionMotionTuning::GetKind59Time(), 90.0f);
    EXPECT_EQ(ActionMotionTuning::GetLaunchSpeed(0), -4.25f);
    EXPECT_EQ(ActionMotionTuning::GetLaunchSpeed(1), 7.0f);
    for (const int32_t index : {-1, 2}) {
        EXPECT_EQ(ActionMotionTuning::GetOrbitTime(index), 0.0f);
        EXPECT_EQ(ActionMotionTuning::GetLaunchSpeed(index), 0.0f);
    }
    DestroyGameParamBlocks();
    EXPECT_EQ(ActionMotionTuning::GetKind59Time(), 0.0f);
}

TEST_F(GameParamBlocksTest, ActionMotionTuningRefusesShortFilesAndNonFiniteValues) {
    S_ACTION_MOTION_TUNING values;
    values.kind59Time = 5.0f;
    values.launchSpeed[1] = std::numeric_limits<float>::quiet_NaN();
    values.orbitTime[0] = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> bytes = qhgl::test::BuildActionMotionTuning(values);

    S_ACTION_MOTION_TUNING out;
    out.kind59Time = 3.0f;
    EXPECT_FALSE(ActionMotionTuning::Decode(bytes.data(), bytes.size() - 1, &out));
    EXPECT_EQ(out.kind59Time, 3.0f); // unchanged
    EXPECT_FALSE(ActionMotionTuning::Decode(nullptr, bytes.size(), &out));
    ASSERT_TRUE(ActionMotionTuning::Decode(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.kind59Time, 5.0f);
    EXPECT_EQ(out.launchSpeed[1], 0.0f);
    EXPECT_EQ(out.orbitTime[0], 0.0f);

    // A file one byte short is not read at all.
    qhgl::test::CLinkArchiveWriter archive(ActionMotionTuning::kFileId + 1);
    archive.AddFile(ActionMotionTuning::kFileId, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), false);
    Start(archive);
    EXPECT_FALSE(ActionMotionTuning::Load());
    EXPECT_EQ(ActionMotionTuning::GetKind59Time(), 0.0f);
}

} // namespace
