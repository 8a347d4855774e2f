// Game progress over a scripted story table and save: which steps apply, how the value rises, the event
// gate, the conditions and the game flags.
#include "app/game/game_progress.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_helpers.h"

namespace {

class CScriptedStory final : public CStoryServices {
public:
    std::vector<SStoryStep> steps;
    int32_t progress = 0;
    bool eventGate = true;
    std::set<int32_t> seen;
    std::set<int32_t> flags;
    std::vector<int32_t> nextStories;
    std::vector<int32_t> joined;
    std::vector<int32_t> partyBytes;
    int32_t refreshes = 0;

    int32_t GetStoryStepCount() override { return static_cast<int32_t>(steps.size()); }
    bool GetStoryStep(int32_t index, SStoryStep* step) override {
        if (index < 0 || index >= static_cast<int32_t>(steps.size())) {
            return false;
        }
        *step = steps[index];
        return true;
    }
    bool GetPlayableCharaRow(int32_t character, SPlayableCharaRow* row) override {
        row->row = character;
        row->umbrane = -1;
        row->nameWord = character == 3 ? 7 : -1;
        return character < 16;
    }
    std::string GetNameWord(int32_t word) override { return word == 7 ? "Ruth" : ""; }
    int32_t GetGameParameterInt(int32_t table, int32_t entry) override {
        return table == 5 ? 0x100 + entry : 0;
    }
    bool HasSaveData() override { return true; }
    int32_t GetSavedProgressValue() override { return progress; }
    void StoreProgressValue(int32_t value) override { progress = value; }
    bool IsStorySeen(int32_t story) override { return seen.count(story) != 0; }
    bool GetGameFlag(int32_t flag) override { return flags.count(flag) != 0; }
    void SetGameFlagBit(int32_t flag, bool on) override {
        if (on) {
            flags.insert(flag);
        } else {
            flags.erase(flag);
        }
    }
    bool GetEventGate() override { return eventGate; }
    void SetNextStoryRecord(int32_t story) override { nextStories.push_back(story); }
    void JoinCharacter(int32_t row) override { joined.push_back(row); }
    void SetWorkPartyByte47(int32_t value) override { partyBytes.push_back(value); }
    void RefreshStageProgress() override { ++refreshes; }
};

SStoryStep Step(int32_t progress, int32_t kind, int32_t value, int32_t conditionKind = 2,
                int32_t conditionValue = 0, bool always = true) {
    SStoryStep step;
    step.progress = progress;
    step.eventKind = kind;
    step.eventValue = value;
    step.eventValue2 = 1;
    step.conditionKind = conditionKind;
    step.conditionValue = conditionValue;
    step.always = always;
    return step;
}

class GameProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStoryServices(&story);
        CGameProgress::CreateInstance();
    }
    void TearDown() override {
        CGameProgress::DestroyInstance();
        SetStoryServices(nullptr);
    }
    CScriptedStory story;
};

TEST_F(GameProgressTest, AppliesReachedStepsAndRaisesTheValue) {
    story.steps = {Step(10, 0, 100),  Step(20, 3, 2),   Step(500, 2, 40, -1), // condition -1: at once
                   Step(30, 0, 101), // below the raised value: applied in the same call
                   Step(900, 0, 102), Step(950, 0, 103)};
    story.progress = 25;
    CGameProgress* progress = CGameProgress::GetInstance();
    progress->Reset();
    EXPECT_EQ(story.nextStories, std::vector<int32_t>({100, 101}));
    EXPECT_EQ(story.joined, std::vector<int32_t>({2}));
    EXPECT_EQ(story.flags.count(40), 1u);
    EXPECT_EQ(story.progress, 500);
    EXPECT_EQ(progress->GetNextIndex(), 4);
    EXPECT_FALSE(progress->IsComplete());

    // A lower value changes nothing; a higher one applies the steps it reaches.
    SetProgressValue(100, true);
    EXPECT_EQ(story.progress, 500);
    SetProgressValue(990, true);
    EXPECT_EQ(story.progress, 990);
    EXPECT_TRUE(progress->IsComplete());
    EXPECT_GE(story.refreshes, 2);
}

TEST_F(GameProgressTest, EventGatePassesOverStepsButAdvances) {
    story.eventGate = false;
    story.steps = {Step(0, 0, 100, 2, 0, false), Step(0, 0, 101, 2, 0, true)};
    CGameProgress::GetInstance()->Reset();
    EXPECT_EQ(story.nextStories, std::vector<int32_t>({101}));
    EXPECT_TRUE(CGameProgress::GetInstance()->IsComplete());
}

TEST_F(GameProgressTest, ConditionsFlagsAndNames) {
    story.seen = {12};
    story.progress = 50;
    struct S_CASE {
        int32_t kind;
        int32_t value;
        bool expected;
    };
    const S_CASE cases[] = {{-1, 0, true}, {0, 12, true},  {0, 13, false}, {0, 500, false},
                            {1, 50, true}, {1, 51, false}, {2, 0, false}};
    for (const S_CASE& c : cases) {
        EXPECT_EQ(CheckStoryCondition(c.kind, c.value), c.expected) << c.kind << " " << c.value;
    }

    // Flag 29 also writes the party byte; setting a flag to the value it has does nothing.
    SetGameFlag(29, true);
    SetGameFlag(29, true);
    SetGameFlag(29, false);
    SetGameFlag(255, true);
    EXPECT_EQ(story.partyBytes, std::vector<int32_t>({73, 72}));
    EXPECT_EQ(story.flags.count(255), 0u);

    EXPECT_EQ(GetPartyMemberName(0), "主人公");
    EXPECT_EQ(GetPartyMemberName(3), "Ruth");
    EXPECT_EQ(GetPartyMemberName(4), "---");
    EXPECT_EQ(GetPartyMemberName(16), "---");

    // Without save data every operation is nothing and the getters answer 0.
    SetStoryServices(nullptr);
    EXPECT_EQ(GetProgressValue(), 0);
    SetProgressValue(10, true);
    EXPECT_EQ(GetPartySlotName(0), "---");
}

// Story fixed data only: every save-data operation is the default one over the live record.
class CFixedStory final : public CStoryServices {
public:
    std::vector<SStoryStep> steps;
    int32_t GetStoryStepCount() override { return static_cast<int32_t>(steps.size()); }
    bool GetStoryStep(int32_t index, SStoryStep* step) override {
        if (index < 0 || index >= static_cast<int32_t>(steps.size())) {
            return false;
        }
        *step = steps[index];
        return true;
    }
};

TEST(GameProgressSaveTest, DefaultServicesKeepTheProgressFieldsInTheLiveRecord) {
    CSaveDataManager::CreateInstance();
    SaveDataRecord* save = CSaveDataManager::GetInstance()->GetSaveData();
    ASSERT_NE(save, nullptr);
    CFixedStory story;
    // Step 0 is not always applied and the record's event gate is clear; steps 1 and 2 wait for value 5,
    // step 3 for story 42 to be seen.
    story.steps = {
        {0, 14, 3, 0, -1, 0, false},
        {5, 15, 7, 0, 1, 5, true},
        {5, 16, 9, 0, 1, 5, true},
        {20, 14, 1, 0, 0, 42, true},
    };
    SetStoryServices(&story);
    CGameProgress::CreateInstance()->Reset();
    EXPECT_EQ(GetStoryProgressValue(save), 0);
    EXPECT_EQ(GetStoryMask(save, 0), 0u);

    SetProgressValue(5, true);
    EXPECT_EQ(GetStoryProgressValue(save), 5);
    EXPECT_EQ(GetStoryCounter(save), 7);
    EXPECT_EQ(GetStoryMask(save, 1), 1u << 9);
    EXPECT_EQ(GetStoryMask(save, 0), 0u);
    // A lower value is not stored.
    SetProgressValue(4, false);
    EXPECT_EQ(GetProgressValue(), 5);

    story.SetStorySeen(42);
    EXPECT_TRUE(IsStorySeen(save, 42));
    EXPECT_TRUE(CheckStoryCondition(0, 42));
    CGameProgress::GetInstance()->Advance();
    EXPECT_EQ(GetStoryProgressValue(save), 20);
    EXPECT_EQ(GetStoryMask(save, 0), 1u << 1);

    // Out-of-range ids, counters and bits change nothing.
    story.SetStorySeen(500);
    story.SetStorySeen(-1);
    story.SetSmallCounter(10);
    story.SetMaskBit(2, 0);
    story.SetMaskBit(0, 10);
    EXPECT_FALSE(story.IsStorySeen(500));
    EXPECT_EQ(GetStoryCounter(save), 7);
    EXPECT_EQ(GetStoryMask(save, 0), 1u << 1);

    // The gate, the restart byte (taken once) and the story work section's chain position.
    EXPECT_FALSE(story.GetEventGate());
    save->Set<uint8_t>(save_field::kEventGate, 1);
    EXPECT_TRUE(story.GetEventGate());
    save->Set<uint8_t>(save_field::kStoryRestart, 1);
    EXPECT_TRUE(story.TakeStoryRestartByte());
    EXPECT_FALSE(story.TakeStoryRestartByte());
    SetStoryChainPosition(save->At(save_offset::kProgressBlock), 12);
    EXPECT_EQ(story.GetChainPosition(), 12);
    ResetStoryWorkSection(save->At(save_offset::kProgressBlock));
    EXPECT_EQ(story.GetChainPosition(), -1);

    // Without the record: nothing seen, no gate, no chain position, writes ignored.
    CGameProgress::DestroyInstance();
    CSaveDataManager::DestroyInstance();
    EXPECT_FALSE(story.IsStorySeen(42));
    EXPECT_FALSE(story.GetEventGate());
    EXPECT_EQ(story.GetChainPosition(), -1);
    EXPECT_FALSE(story.TakeStoryRestartByte());
    EXPECT_EQ(story.GetSavedProgressValue(), 0);
    story.StoreProgressValue(3);
    story.SetMaskBit(0, 0);
    SetStoryServices(nullptr);
}

} // namespace
