// The story mode's step machine over a scripted story: a new game, the story chosen and pushed, the seen
// bit after the main module, the wait for the application's settle, a restart request, and the neutral
// path that ends at once with nothing to play.
#include "app/game/story_mode.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/application/zevra_application.h"
#include "app/game/game_progress.h"
#include "app/game/main_game.h"
#include "app/game/main_game_module.h"

namespace {

class CScriptedStory final : public CStoryServices {
public:
    bool firstStart = true;
    int32_t chapter = 3;
    int32_t storyRecord = -1;
    int32_t nextStory = 42;
    std::set<int32_t> seen;
    std::vector<int32_t> startedChapters;
    std::vector<int32_t> joined;
    bool restartRequest = false;
    bool camp = false;
    int32_t scenarioRestarts = 0;

    int32_t GetStoryStepCount() override { return 1; }
    bool GetStoryStep(int32_t, SStoryStep* step) override {
        step->progress = 1000000; // never reached: the story goes on
        step->conditionKind = 2;
        return true;
    }
    int32_t GetStoryStage(int32_t story) override { return story == 42 || story == 43 ? 5 : -2; }
    bool GetPlayableCharaRow(int32_t character, SPlayableCharaRow* row) override {
        row->row = character;
        return true;
    }
    bool HasSaveData() override { return true; }
    bool IsStorySeen(int32_t story) override { return seen.count(story) != 0; }
    void SetStorySeen(int32_t story) override { seen.insert(story); }
    int32_t GetStoryRecord() override { return storyRecord; }
    void SetStoryRecord(int32_t story) override { storyRecord = story; }
    int32_t GetNextStoryRecord() override { return nextStory; }
    void SetNextStoryRecord(int32_t story) override { nextStory = story; }
    int32_t GetChainPosition() override { return 500; }
    void JoinCharacter(int32_t row) override { joined.push_back(row); }
    bool EnvFirstStart() override { return firstStart; }
    int32_t EnvChapterValue() override { return chapter; }
    void StartSaveChapter(int32_t value) override { startedChapters.push_back(value); }
    void ScenarioRestartStory() override { ++scenarioRestarts; }
    bool TakeEnvRestartRequest() override {
        const bool request = restartRequest;
        restartRequest = false;
        return request;
    }
    bool BuildHandOverRecord(int32_t story, int32_t target, SMainModuleStart* record) override {
        record->startPoint = story;
        record->stage = target;
        return camp;
    }
};

class StoryModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CZevraApplication::GetInstance().ResetForTest();
        SetStoryServices(&story);
    }
    void TearDown() override {
        CMain::GetInstance().GetModuleStack().Teardown();
        SetStoryServices(nullptr);
    }
    // Drops the main module the story pushed; true when there was one.
    bool TakePushed() {
        CGameModuleStack& stack = CMain::GetInstance().GetModuleStack();
        const bool pushed = stack.HasPendingModule();
        stack.Teardown();
        return pushed;
    }
    void Settle() { CZevraApplication::GetInstance().ClearStateBits(kAppStateSettleRequest); }

    CScriptedStory story;
};

TEST_F(StoryModeTest, NewGamePlaysTheNextStoryAndMarksItSeen) {
    CGMStoryMode mode;
    mode.Enter(0);
    mode.Update(nullptr);
    EXPECT_EQ(story.startedChapters, std::vector<int32_t>({3}));
    EXPECT_EQ(story.joined, std::vector<int32_t>({0}));
    EXPECT_EQ(GetCurrentStoryId(), 42);
    EXPECT_EQ(GetStoryTarget(), 5);
    EXPECT_EQ(story.storyRecord, 42);
    EXPECT_EQ(story.nextStory, -1);
    EXPECT_EQ(story.scenarioRestarts, 1);
    EXPECT_EQ(mode.GetHandOverRecord().startPoint, 42);
    EXPECT_EQ(mode.GetStep(), 8);
    EXPECT_TRUE(TakePushed());

    // Back from the main module: the story is seen, then the mode waits for the application's settle.
    mode.Update(nullptr);
    EXPECT_EQ(story.seen.count(42), 1u);
    EXPECT_EQ(mode.GetStep(), 9);
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetStep(), 9);
    EXPECT_FALSE(TakePushed());

    // Settled: the seen story is not replayed; the next one (43) is chosen and pushed in the hideout.
    Settle();
    story.nextStory = 43;
    story.camp = true;
    mode.Update(nullptr);
    EXPECT_EQ(GetCurrentStoryId(), 43);
    EXPECT_TRUE(TakePushed());
    mode.Exit();
    EXPECT_EQ(CGameProgress::GetInstance(), nullptr);
}

TEST_F(StoryModeTest, RestartRequestStartsAgainWithoutMarkingTheStory) {
    CGMStoryMode mode;
    mode.Enter(0);
    mode.Update(nullptr);
    ASSERT_TRUE(TakePushed());
    story.restartRequest = true;
    story.firstStart = false;
    story.chapter = 12; // above the loaded chapters: a fresh line-up
    story.nextStory = 42;
    mode.Update(nullptr);
    EXPECT_EQ(story.seen.count(42), 0u);
    EXPECT_EQ(story.joined, std::vector<int32_t>({0, 0}));
    EXPECT_TRUE(TakePushed());
    mode.Exit();
}

TEST_F(StoryModeTest, NothingToPlayEndsTheModeAtOnce) {
    SetStoryServices(nullptr);
    CGMStoryMode mode;
    mode.Enter(0);
    mode.Update(nullptr);
    EXPECT_EQ(mode.GetResult(), 3);
    EXPECT_FALSE(TakePushed());
    mode.Exit();
}

} // namespace
