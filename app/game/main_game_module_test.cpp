// The main game module driven through scripted world services: the phase queue, phase changes at the start
// of the next frame, the system pause's silence and exact restore, the world update's order and its
// once-per-frame guard, the end-of-frame state words and the two concrete modes.
#include "app/game/main_game_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application/frame_interval.h"

namespace {

class CScriptedWorld final : public CMainModuleServices {
public:
    SGameEnvWords words;
    bool hasEnv = true;
    bool systemPause = false;
    bool wipe1 = false;
    bool sequencePlaying = false;
    bool returnToTitle = false;
    int32_t progress = 0;
    int32_t storedProgress = 0;
    float volumes[10] = {0, 0, 0, 0, 0, 0, 0, 0.7f, 0.3f, 0.9f};
    std::vector<std::string> calls;
    std::vector<bool> cameraCopies;
    SCharacterGauge gauges[kCharacterCount][3];
    uint8_t flags[kCharacterCount] = {};
    bool gaugeRestoredBeforeEnv = false;
    int32_t playKindAtReset = -1;

    bool quitting = false;
    bool runtime = false;
    std::vector<SStoryRequest> requests;
    bool acceptEvents = true;
    bool musicStays = true;
    int32_t eventArea = -1;
    int32_t currentArea = 5;
    std::vector<int32_t> tutorials;
    bool dropped = false;
    int32_t battleResult = 0;
    int32_t resultFrames = 0;
    int32_t gameOverChoice = -1;
    int32_t gameOversCounted = 0;
    bool covering = false;
    bool transitionRunning = false;
    bool splitView = false;
    bool partyEmpty = false;
    std::vector<int32_t> cameraViews;
    int32_t stateStores = 0;
    bool CameraSplitView() override { return splitView; }
    bool IsPartyListEmpty() override { return partyEmpty; }
    void CopyCameraToExchange(int32_t view, int32_t) override { cameraViews.push_back(view); }
    void StoreStateInExchange(int32_t, uint64_t) override { ++stateStores; }
    bool unitGone = false;
    bool tutorialPending = false;
    int32_t backgroundsOpened = 0;
    int32_t backgroundsClosed = 0;
    bool IsControlledUnitGone() override { return unitGone; }
    bool IsTutorialPending() override { return tutorialPending; }
    void OpenPauseBackground(bool, bool, int32_t) override { ++backgroundsOpened; }
    void ClosePauseBackground() override { ++backgroundsClosed; }
    int32_t BattleResult() override { return battleResult; }
    int32_t TunableResultFrames() override { return resultFrames; }
    int32_t GameOverMenuChoice() override { return gameOverChoice; }
    void CountGameOver() override { ++gameOversCounted; }
    bool IsScreenTransitionCovering() override { return covering; }
    bool IsTransitionRunning() override { return transitionRunning; }
    bool IsQuitting() override { return quitting; }
    bool HasScenarioRuntime() override { return runtime; }
    bool TakeStoryRequest(SStoryRequest* request) override {
        if (requests.empty()) {
            return false;
        }
        *request = requests.front();
        requests.erase(requests.begin());
        return true;
    }
    void DropStoryRequests() override {
        requests.clear();
        dropped = true;
    }
    bool StartEvent(int32_t) override { return acceptEvents; }
    bool EventMusicMatchesCurrent(int32_t) override { return musicStays; }
    int32_t EventArea(int32_t) override { return eventArea; }
    int32_t CurrentArea() override { return currentArea; }
    void ShowTutorialOnce(int32_t tutorial) override { tutorials.push_back(tutorial); }
    bool IsSystemPauseReported() override { return systemPause; }
    bool IsWesternLanguage() override { return true; }
    SGameEnvWords* GetGameEnvWords() override { return hasEnv ? &words : nullptr; }
    void GameEnvResetForRun(const SMainModuleStart*) override {
        calls.push_back("reset");
        playKindAtReset = GetMainModulePlayKind();
        gaugeRestoredBeforeEnv = (flags[0] & 0x08) != 0;
    }
    bool GameEnvReturnToTitle() override { return returnToTitle; }
    bool IsWipeOpen(int32_t type) override { return type == 1 && wipe1; }
    void StartScreenFade(float, int32_t, int32_t) override { calls.push_back("fade"); }
    void CreateCollisionSlots() override { calls.push_back("setup"); }
    void SetFieldScreenFlag(bool on) override { calls.push_back(on ? "field+" : "field-"); }
    float GetCategoryVolume(int32_t category) override { return volumes[category]; }
    void SetCategoryVolume(int32_t category, float volume, float) override { volumes[category] = volume; }
    void PauseMusic(bool paused) override { calls.push_back(paused ? "music-pause" : "music-resume"); }
    void PauseActors(bool paused) override { calls.push_back(paused ? "actors-pause" : "actors-resume"); }
    void ScreensPauseFrame() override { calls.push_back("pause-frame"); }
    bool IsSequenceEventPlaying() override { return sequencePlaying; }
    void SequenceFrameBegin() override { calls.push_back("seq-begin"); }
    void SequenceFrameEnd() override { calls.push_back("seq-end"); }
    void ActorLightStep(char step) override { calls.push_back(std::string("light-") + step); }
    void ActorFrameStep(char step) override { calls.push_back(std::string("actor-") + step); }
    void LightingLightStep() override { calls.push_back("lighting-light"); }
    void LightingFrameUpdate() override { calls.push_back("lighting"); }
    void BattleSoundLightUpdate() override { calls.push_back("sound-light"); }
    void BattleSoundUpdate() override { calls.push_back("sound"); }
    void EngagementFrameBegin() override { calls.push_back("engage-begin"); }
    void EngagementKickSort() override { calls.push_back("engage-sort"); }
    void EngagementWaitSortAndEnd() override { calls.push_back("engage-end"); }
    void UnitAiStep() override { calls.push_back("ai"); }
    void CameraFirstStep() override { calls.push_back("camera-1"); }
    void CameraSecondStep() override { calls.push_back("camera-2"); }
    void MainFlowFrameUpdate() override { calls.push_back("flow"); }
    void StageUpdate(float) override { calls.push_back("stage"); }
    void KickMiniMapJob() override { calls.push_back("minimap-kick"); }
    void WaitMiniMapJob() override { calls.push_back("minimap-wait"); }
    void ClearKeyGuideRequest() override { calls.push_back("menu-check"); }
    int32_t GetProgressValue() override { return progress; }
    int32_t GetStoredProgressValue() override { return storedProgress; }
    void SetStoredProgressValue(int32_t value) override { storedProgress = value; }
    void CameraCopyToRenderSlots(bool second) override { cameraCopies.push_back(second); }
    bool GetCharacterGauges(int32_t character, SCharacterGauge* out, uint8_t* outFlags) override {
        for (int32_t i = 0; i < 3; ++i) {
            out[i] = gauges[character][i];
        }
        *outFlags = flags[character];
        return true;
    }
    void SetCharacterGauges(int32_t character, const SCharacterGauge* in, uint8_t inFlags) override {
        for (int32_t i = 0; i < 3; ++i) {
            gauges[character][i] = in[i];
        }
        flags[character] = inFlags;
    }
    bool storyWaiting = false;
    int32_t settleChecks = 0;
    std::vector<int32_t> backups;
    bool IsStoryRequestWaiting() override { return storyWaiting; }
    void SetAppStateBit27() override { calls.push_back("settle"); }
    bool IsAppStateBit27Confirmed() override { return ++settleChecks >= 3; }
    void TakeSaveBackup(int32_t backup, int32_t) override { backups.push_back(backup); }
    bool HasOptionRecord() override { return true; }
    uint8_t OptionRecordByte(int32_t index) override { return index == 7 ? 1 : 0; }
    int32_t SaveOptionByte() override { return 0; }

    bool Called(const std::string& name) const {
        for (const std::string& call : calls) {
            if (call == name) {
                return true;
            }
        }
        return false;
    }
};

// A battle whose phases are scripted by the test: phase 5's update asks for the world update twice, and
// the pre-update hook records the phase it sees.
class CTestBattle final : public CMainGameModuleBase {
public:
    std::vector<int32_t> phaseAtPreUpdate;
    std::vector<int32_t> entries;
    std::vector<int32_t> exits;

    bool IsCamp() const override { return false; }
    bool QueryPlayOption() override { return true; }
    void PreUpdate() override { phaseAtPreUpdate.push_back(GetCurPhase()); }

protected:
    void PhaseEntry(int32_t phase) override {
        entries.push_back(phase);
        CMainGameModuleBase::PhaseEntry(phase);
    }
    void PhaseExit(int32_t phase) override {
        exits.push_back(phase);
        CMainGameModuleBase::PhaseExit(phase);
    }
    void PhaseUpdate(int32_t phase) override {
        if (phase == 5) {
            WorldUpdate(kWorldUpdateFull);
            WorldUpdate(kWorldUpdateFull);
            return;
        }
        CMainGameModuleBase::PhaseUpdate(phase);
    }
};

class MainGameModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBaseFrameInterval(1);
        SetMainGameModuleServices();
        SetMainModulePlayKind(0);
    }
    void TearDown() override { SetMainModuleServices(nullptr); }
    void SetMainGameModuleServices() { SetMainModuleServices(&world); }

    CScriptedWorld world;
};

TEST(PhaseQueueTest, RingOperations) {
    int8_t store[CPhaseQueue::kCapacity];
    CPhaseQueue queue;
    queue.Attach(store);
    // Empty: taking yields the byte at the read position and changes nothing.
    EXPECT_EQ(queue.Take(), 0);
    EXPECT_EQ(queue.GetCount(), 0);

    queue.Push(5);
    queue.Push(6);
    queue.Insert(16, 0);
    queue.Insert(17, 1);
    queue.Insert(9, 3);
    queue.Insert(40, 9); // beyond the count: ignored
    const int32_t expected[] = {16, 17, 5, 9, 6};
    ASSERT_EQ(queue.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(queue.At(i), expected[i]) << i;
    }
    EXPECT_TRUE(queue.Find(9));
    EXPECT_FALSE(queue.Find(40));
    EXPECT_EQ(queue.Take(), 16);
    EXPECT_EQ(queue.Take(), 17);
    // Wrap around the end of the store, then a full queue drops further phases.
    for (int32_t p = 20; p < 30; ++p) {
        queue.Push(p);
    }
    EXPECT_EQ(queue.GetCount(), CPhaseQueue::kCapacity);
    EXPECT_EQ(queue.At(3), 20);
    EXPECT_EQ(queue.At(9), 26);
    queue.Insert(1, 0);
    EXPECT_EQ(queue.At(0), 5);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_FALSE(queue.Find(5));
}

TEST_F(MainGameModuleTest, EntryRunsPhaseZeroAndChangesTakeEffectNextFrame) {
    CTestBattle module;
    SMainModuleStart start;
    start.stage = 12;
    module.Enter(reinterpret_cast<uintptr_t>(&start));
    EXPECT_EQ(module.GetStartRecord().stage, 12);
    EXPECT_EQ(module.GetCurPhase(), 0);
    EXPECT_EQ(module.GetPrevPhase(), -1);
    EXPECT_EQ(module.entries, std::vector<int32_t>({0}));
    EXPECT_TRUE(module.TestState(0));
    EXPECT_TRUE(world.Called("setup"));
    EXPECT_TRUE(world.Called("fade"));
    EXPECT_EQ(module.GetResult(), kModuleResultRunning);

    module.Update(nullptr);
    // Phase 0's update asked for phase 1; it does not change within the frame.
    EXPECT_EQ(module.GetCurPhase(), 0);
    EXPECT_EQ(module.GetNextPhase(), 1);
    EXPECT_TRUE(world.Called("field+"));
    module.Update(nullptr);
    EXPECT_EQ(module.phaseAtPreUpdate, std::vector<int32_t>({0, 0}));
    EXPECT_EQ(module.GetCurPhase(), 1);
    EXPECT_EQ(module.GetPrevPhase(), 0);
    EXPECT_EQ(module.exits, std::vector<int32_t>({0}));
    EXPECT_EQ(module.GetPhaseFrames(), 0);
    // No background reader took job A, so the run ends with 4 through the tear-down phase.
    EXPECT_EQ(module.GetNextPhase(), CMainGameModuleBase::kPhaseEnd);
    EXPECT_EQ(module.GetResultCode(), 4);
    for (int32_t frame = 0; frame < 60 && !module.HasResult(); ++frame) {
        module.Update(nullptr);
    }
    EXPECT_EQ(module.GetCurPhase(), CMainGameModuleBase::kPhaseEnd);
    EXPECT_EQ(module.GetTeardownStep(), CMainGameModuleBase::kTeardownDone);
    EXPECT_EQ(module.GetResult(), 4);
    EXPECT_FALSE(module.OwnsBattleSound()); // created by the set-up, destroyed by the tear-down
}

TEST_F(MainGameModuleTest, WorldUpdateRunsOnceInItsOrder) {
    CTestBattle module;
    module.Enter(0);
    module.SetNextPhase(5);
    world.calls.clear();
    world.progress = 30;
    world.storedProgress = 10;
    world.words.state |= uint64_t{1} << 13;
    module.Update(nullptr);
    const std::vector<std::string> expected = {
        "engage-begin", "ai",         "camera-1", "flow",        "seq-begin",    "actor-A",
        "lighting",     "actor-B",    "stage",    "actor-C",     "minimap-kick", "actor-D",
        "actor-E",      "actor-F",    "seq-end",  "camera-2",    "engage-sort",  "actor-G",
        "engage-end",   "menu-check", "sound",    "minimap-wait"};
    EXPECT_EQ(world.calls, expected);
    EXPECT_TRUE(module.IsWorldUpdatedThisFrame());
    EXPECT_EQ(world.storedProgress, 30);
    EXPECT_FALSE(module.TestState(13));

    // State bit 8 asks for bit 9 at the end of the frame; from then on unit AI is held.
    world.calls.clear();
    world.words.state |= uint64_t{1} << 8;
    module.Update(nullptr);
    EXPECT_TRUE(world.Called("ai"));
    EXPECT_NE(world.words.deferredSet & (uint64_t{1} << 9), 0u);
    EXPECT_FALSE(module.HasResult());
    EXPECT_TRUE(module.TestState(9));
    world.calls.clear();
    module.Update(nullptr);
    EXPECT_FALSE(world.Called("ai"));
}

TEST_F(MainGameModuleTest, CoveringWipeCatchesUpWithTheLightUpdate) {
    CTestBattle module;
    world.wipe1 = true;
    module.Enter(0);
    EXPECT_TRUE(module.IsWipeCovering());
    world.calls.clear();
    module.Update(nullptr); // phase 0: no world update of its own
    const std::vector<std::string> expected = {"field+",  "seq-begin", "light-A", "lighting-light",
                                               "light-B", "light-C",   "light-D", "light-E",
                                               "light-F", "light-G",   "seq-end", "sound-light"};
    EXPECT_EQ(world.calls, expected);

    // A phase that already ran the world update this frame gets no second one.
    module.SetNextPhase(5);
    world.calls.clear();
    module.Update(nullptr);
    EXPECT_FALSE(world.Called("light-A"));
    EXPECT_TRUE(world.Called("engage-begin"));
}

TEST_F(MainGameModuleTest, SystemPauseSilencesAndRestoresExactly) {
    CTestBattle module;
    module.Enter(0);
    module.SetNextPhase(5);
    world.systemPause = true;
    world.calls.clear();
    module.Update(nullptr);
    module.Update(nullptr);
    EXPECT_TRUE(module.IsSystemPauseSaved());
    EXPECT_FALSE(world.Called("engage-begin")); // no phase update
    EXPECT_EQ(world.volumes[7], 0.0f);
    EXPECT_EQ(world.volumes[8], 0.0f);
    EXPECT_EQ(world.volumes[9], 0.0f);
    int32_t pauseFrames = 0;
    int32_t actorPauses = 0;
    for (const std::string& call : world.calls) {
        pauseFrames += call == "pause-frame";
        actorPauses += call == "actors-pause";
    }
    EXPECT_EQ(pauseFrames, 2);
    EXPECT_EQ(actorPauses, 1); // saved once

    // A playing sequence event keeps the phase update going under the pause.
    world.sequencePlaying = true;
    world.calls.clear();
    module.Update(nullptr);
    EXPECT_TRUE(world.Called("engage-begin"));
    world.sequencePlaying = false;

    world.systemPause = false;
    world.calls.clear();
    module.Update(nullptr);
    EXPECT_FALSE(module.IsSystemPauseSaved());
    EXPECT_FLOAT_EQ(world.volumes[7], 0.7f);
    EXPECT_FLOAT_EQ(world.volumes[8], 0.3f);
    EXPECT_FLOAT_EQ(world.volumes[9], 0.9f);
    EXPECT_TRUE(world.Called("music-resume"));
    EXPECT_TRUE(world.Called("actors-resume"));
    EXPECT_TRUE(world.Called("engage-begin"));
}

TEST_F(MainGameModuleTest, EndOfFrameAppliesDeferredWordsAndHandsOverResults) {
    CTestBattle module;
    module.Enter(0);
    module.RequestDeferredSet(6);
    module.SetState(3);
    module.RequestDeferredClear(3);
    EXPECT_FALSE(module.TestState(6));
    EXPECT_TRUE(module.TestState(3));
    EXPECT_FALSE(module.HasResult());
    EXPECT_TRUE(module.TestState(6));
    EXPECT_FALSE(module.TestState(3));
    EXPECT_EQ(world.words.deferredSet, 0u);
    EXPECT_EQ(world.words.deferredClear, 0u);
    EXPECT_TRUE(world.cameraCopies.empty()); // phase 0 copies no camera

    // In free play the cameras are copied and the requested phase is kept.
    module.SetNextPhase(7);
    module.Update(nullptr);
    module.SetNextPhase(9);
    EXPECT_FALSE(module.HasResult());
    EXPECT_EQ(world.cameraCopies.size(), 1u);
    EXPECT_EQ(module.GetNextPhase(), 9);

    // A result outside 0..6 is never handed over; 4 is.
    module.EndWith(7);
    EXPECT_EQ(module.GetNextPhase(), CMainGameModuleBase::kPhaseEnd);
    module.HandOverResult();
    EXPECT_FALSE(module.HasResult());
    module.EndWith(4);
    module.HandOverResult();
    EXPECT_TRUE(module.HasResult());
    EXPECT_EQ(module.GetResult(), 4);

    // Without a game environment the state reads clear and writes go nowhere.
    world.hasEnv = false;
    module.SetState(20);
    EXPECT_FALSE(module.TestState(20));
}

TEST_F(MainGameModuleTest, RestartKeepsTheQueueAndReentersPhaseZero) {
    CTestBattle module;
    module.Enter(0);
    module.PushPhase(16);
    module.InterruptPhase(8);
    module.SetNextPhase(5);
    module.Update(nullptr);
    module.Restart(nullptr);
    EXPECT_EQ(module.GetCurPhase(), 0);
    EXPECT_EQ(module.GetPrevPhase(), -1);
    EXPECT_EQ(module.GetPhaseQueue().GetCount(), 3);
    module.AdvancePhase();
    EXPECT_EQ(module.GetNextPhase(), 8);
    module.AdvancePhase();
    EXPECT_EQ(module.GetNextPhase(), 0); // the phase current when interrupted
}

TEST_F(MainGameModuleTest, ConcreteModes) {
    // Hideout: gauges within bounds after clamping to 0..999, before the environment sees the run.
    world.gauges[0][0] = {1500, 10, 800};
    world.gauges[0][1] = {-4, 20, 100};
    world.gauges[0][2] = {50, 0, 999};
    CGMCamp camp;
    camp.Enter(0);
    EXPECT_TRUE(world.gaugeRestoredBeforeEnv);
    EXPECT_EQ(world.playKindAtReset, 2);
    EXPECT_EQ(world.gauges[0][0].value, 800);
    EXPECT_EQ(world.gauges[0][1].value, 20);
    EXPECT_EQ(world.gauges[0][2].value, 50);
    EXPECT_TRUE(camp.IsCamp());
    EXPECT_TRUE(camp.QueryPlayOption());

    CGMBattle battle;
    battle.Enter(0);
    EXPECT_EQ(GetMainModulePlayKind(), 1);
    EXPECT_FALSE(battle.IsCamp());
    EXPECT_FALSE(battle.QueryPlayOption()); // the save's option byte 0
    world.returnToTitle = true;
    EXPECT_TRUE(battle.QueryPlayOption());
}

// A plain battle with the whole phase machine.
class CPlainBattle final : public CMainGameModuleBase {
public:
    bool IsCamp() const override { return false; }
    bool QueryPlayOption() override { return true; }
};

std::vector<int32_t> RunPhases(CMainGameModuleBase& module, int32_t frames) {
    std::vector<int32_t> phases;
    for (int32_t i = 0; i < frames; ++i) {
        module.Update(nullptr);
        module.HasResult();
        if (phases.empty() || phases.back() != module.GetCurPhase()) {
            phases.push_back(module.GetCurPhase());
        }
    }
    return phases;
}

TEST_F(MainGameModuleTest, LoadEndRunsIntoFreePlayAndStoryRequestsInterrupt) {
    CPlainBattle module;
    module.Enter(0);
    module.SetNextPhase(4);
    EXPECT_EQ(RunPhases(module, 5), std::vector<int32_t>({4, 5, 6, 7}));
    EXPECT_EQ(world.backups, std::vector<int32_t>({0})); // the first play start backs the save up once
    EXPECT_TRUE(module.TestState(4));
    EXPECT_FALSE(module.TestState(3)); // cleared when play starts
    // The first frame of play clears bit 5 (set when play started) at its end.
    EXPECT_FALSE(module.TestState(5));

    // A waiting story request during free play queues the event phases and free play again.
    world.storyWaiting = true;
    module.Update(nullptr);
    EXPECT_EQ(module.GetNextPhase(), 16);
    const CPhaseQueue& queue = module.GetPhaseQueue();
    ASSERT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.At(0), 17);
    EXPECT_EQ(queue.At(1), 18);
    EXPECT_EQ(queue.At(2), 7);
}

TEST_F(MainGameModuleTest, FreePlayEndsTheBattleOrLeavesTheArea) {
    struct S_CASE {
        int32_t bits[2];
        int32_t next;
        int32_t queued; // front of the queue after the change, -1 when empty
    };
    const S_CASE cases[] = {
        {{9, -1}, 48, -1},  // battle end
        {{11, -1}, 28, -1}, // leave requested
        {{11, 59}, 32, 28}, // leave with the retry count-down first
        {{56, -1}, 33, 7},  // retry, then back to free play
        {{38, -1}, 8, 7},   // pause menu, then back to free play
    };
    for (const S_CASE& c : cases) {
        CPlainBattle module;
        module.Enter(0);
        module.SetNextPhase(7);
        module.Update(nullptr);
        module.HasResult();
        module.ClearPhases();
        for (const int32_t bit : c.bits) {
            if (bit >= 0) {
                module.SetState(bit);
            }
        }
        module.Update(nullptr);
        EXPECT_EQ(module.GetNextPhase(), c.next) << c.bits[0];
        EXPECT_EQ(module.GetPhaseQueue().At(0), c.queued) << c.bits[0];
        world.words = SGameEnvWords{};
    }
}

SStoryRequest Request(int64_t kind, int64_t a) {
    SStoryRequest request;
    request.kind = kind;
    request.a = a;
    return request;
}

TEST_F(MainGameModuleTest, StoryRequestsRunOnePerFrame) {
    CPlainBattle module;
    module.Enter(0);
    world.runtime = true;
    world.requests = {Request(5, 7), Request(5, 300), Request(0, 12)};
    module.SetNextPhase(17);
    module.Update(nullptr);
    // The tutorial request interrupts with phase 11, which comes back to 17 afterwards.
    EXPECT_EQ(world.tutorials, std::vector<int32_t>({7}));
    EXPECT_EQ(module.GetNextPhase(), 11);
    EXPECT_EQ(module.GetPhaseQueue().At(0), 17);
    EXPECT_EQ(world.requests.size(), 2u);

    // A tutorial beyond 199 is ignored; the request is still taken.
    module.ClearPhases();
    module.SetNextPhase(17);
    module.Update(nullptr);
    EXPECT_EQ(world.requests.size(), 1u);
    EXPECT_EQ(module.GetNextPhase(), 17);

    // A refused event clears bit 23 and leaves the queue as it was.
    world.acceptEvents = false;
    module.SetState(23);
    module.Update(nullptr);
    EXPECT_FALSE(module.TestState(23));
    EXPECT_EQ(module.GetPhaseQueue().GetCount(), 0);
    EXPECT_EQ(module.GetNextPhase(), 17);

    // An accepted event in the current area loads and plays; a music change runs phase 34 first.
    world.acceptEvents = true;
    world.musicStays = false;
    world.eventArea = 5;
    world.requests = {Request(0, 12)};
    module.Update(nullptr);
    EXPECT_TRUE(module.TestState(24));
    EXPECT_EQ(module.GetNextPhase(), 34);
    EXPECT_EQ(module.GetPhaseQueue().At(0), 19);
    EXPECT_EQ(module.GetPhaseQueue().At(1), 17);

    // With nothing waiting the phase goes on; a quit drops the requests and ends the run with 4.
    module.ClearPhases();
    module.SetNextPhase(17);
    module.Update(nullptr);
    EXPECT_EQ(module.GetNextPhase(), 0); // an empty queue yields the byte at its read position
    module.SetNextPhase(17);
    world.requests = {Request(5, 1)};
    world.quitting = true;
    module.Update(nullptr);
    EXPECT_TRUE(world.dropped);
    EXPECT_EQ(module.GetNextPhase(), CMainGameModuleBase::kPhaseEnd);
    EXPECT_EQ(module.GetResultCode(), 4);
}

TEST_F(MainGameModuleTest, EventEndQueuesSyncJobAndResume) {
    for (const bool camp : {false, true}) {
        CPlainBattle battle;
        CGMCamp hideout;
        CMainGameModuleBase& module = camp ? static_cast<CMainGameModuleBase&>(hideout) : battle;
        module.Enter(0);
        module.SetNextPhase(22);
        module.Update(nullptr);
        std::vector<int32_t> order = {module.GetNextPhase()};
        for (int32_t i = 0; i < module.GetPhaseQueue().GetCount(); ++i) {
            order.push_back(module.GetPhaseQueue().At(i));
        }
        EXPECT_EQ(order, camp ? std::vector<int32_t>({23, 24, 25}) : std::vector<int32_t>({23, 25})) << camp;
    }
}

TEST_F(MainGameModuleTest, BattleEndResultsAndGameOver) {
    struct S_CASE {
        int32_t result;
        int32_t next;
    };
    const S_CASE ends[] = {{1, 38}, {2, 38}, {3, 38}, {5, 38}, {4, 49}, {0, 49}};
    for (const S_CASE& c : ends) {
        CPlainBattle module;
        module.Enter(0);
        world.battleResult = c.result;
        module.SetNextPhase(48);
        module.Update(nullptr);
        EXPECT_EQ(module.GetNextPhase(), c.next) << c.result;
    }

    // The result wait is capped at 600 frames.
    CPlainBattle module;
    module.Enter(0);
    world.resultFrames = 1000;
    module.SetNextPhase(38);
    int32_t frames = 0;
    while (module.GetNextPhase() != 39 && frames < 2000) {
        module.Update(nullptr);
        ++frames;
    }
    EXPECT_EQ(frames, 601);

    // A result of 5 does not count the game over; the menu's choices lead on.
    world.battleResult = 5;
    module.Update(nullptr); // phase 39 entered, no choice yet
    EXPECT_EQ(world.gameOversCounted, 0);
    EXPECT_EQ(module.GetNextPhase(), 39);
    const S_CASE choices[] = {{0, 42}, {1, 42}, {2, 47}, {3, 46}, {5, 46}, {6, 50}};
    for (const S_CASE& c : choices) {
        module.ClearPhases();
        module.SetNextPhase(39);
        world.gameOverChoice = c.result;
        module.Update(nullptr);
        EXPECT_EQ(module.GetNextPhase(), c.next) << c.result;
    }
}

TEST_F(MainGameModuleTest, EndOfRunResultFollowsTheReturnToTitleFlag) {
    for (const bool toTitle : {false, true}) {
        CPlainBattle module;
        module.Enter(0);
        world.returnToTitle = toTitle;
        module.SetNextPhase(50);
        module.Update(nullptr);
        EXPECT_EQ(module.GetNextPhase(), 50); // waits for the cover
        world.covering = true;
        module.Update(nullptr);
        EXPECT_EQ(module.GetNextPhase(), CMainGameModuleBase::kPhaseEnd);
        EXPECT_EQ(module.GetResultCode(), toTitle ? 4 : 1);
        world.covering = false;
    }
}

TEST_F(MainGameModuleTest, RetryRevealsAfterTenFramesUnderTheFinishedWipe) {
    CPlainBattle module;
    module.Enter(0);
    module.SetNextPhase(33);
    module.Update(nullptr); // covers and places the party
    world.transitionRunning = true;
    for (int32_t i = 0; i < 9; ++i) {
        module.Update(nullptr);
    }
    EXPECT_FALSE(module.IsRetryReady());
    module.Update(nullptr);
    EXPECT_TRUE(module.IsRetryReady());
    EXPECT_EQ(module.GetRetryWaitFrames(), 10);
    module.Update(nullptr);
    EXPECT_NE(world.words.deferredClear & (uint64_t{1} << 56), 0u);
}

TEST_F(MainGameModuleTest, PostUpdateHandsOverByPhase) {
    CPlainBattle module;
    module.Enter(0);
    // Phase 0 is cover-only: without a covering wipe nothing is handed over.
    world.stateStores = 0;
    module.Update(nullptr);
    EXPECT_EQ(world.stateStores, 0);
    EXPECT_TRUE(world.cameraViews.empty());

    // Free play hands everything over; view 1 only while it is active.
    module.SetNextPhase(7);
    module.Update(nullptr);
    EXPECT_EQ(world.cameraViews, std::vector<int32_t>({0}));
    EXPECT_EQ(world.stateStores, 1);
    world.splitView = true;
    world.cameraViews.clear();
    module.Update(nullptr);
    EXPECT_EQ(world.cameraViews, std::vector<int32_t>({0, 1}));

    // Under a covering wipe a cover phase hands over the state word but no camera; with an empty party
    // list nothing at all.
    world.wipe1 = true;
    module.SetNextPhase(5);
    world.cameraViews.clear();
    world.stateStores = 0;
    module.Update(nullptr);
    EXPECT_EQ(world.stateStores, 1);
    EXPECT_TRUE(world.cameraViews.empty());
    world.partyEmpty = true;
    module.Update(nullptr);
    EXPECT_EQ(world.stateStores, 1);
}

// One frame as the module stack runs it: the update, then the end-of-frame work.
void Frame(CMainGameModuleBase& module) {
    module.Update(nullptr);
    module.HasResult();
}

TEST_F(MainGameModuleTest, ForcedMenuOpensFromFreePlayAndReturns) {
    CPlainBattle module;
    module.Enter(0);
    module.SetNextPhase(7);
    Frame(module);
    module.SetForcedMenu(true);
    Frame(module); // the check requests the party menu (bit 37)
    EXPECT_EQ(module.GetMenuKind(), 1);
    EXPECT_TRUE(module.TestState(37));
    Frame(module); // ready: bit 38
    EXPECT_TRUE(module.TestState(38));
    EXPECT_FALSE(module.TestState(37));
    Frame(module); // free play hands over to the menu
    EXPECT_EQ(module.GetNextPhase(), 8);
    Frame(module); // the menu's screens are closed at once: bit 38 cleared at the frame's end
    EXPECT_EQ(module.GetCurPhase(), 8);
    EXPECT_FALSE(module.TestState(38));
    Frame(module);
    EXPECT_EQ(module.GetNextPhase(), 7); // back to the interrupted phase
    Frame(module);
    EXPECT_EQ(module.GetCurPhase(), 7);
    EXPECT_EQ(module.GetMenuKind(), -1);
    EXPECT_GE(world.backgroundsClosed, 1);
}

TEST_F(MainGameModuleTest, MenuRequestIsCancelledWhenTheControlledUnitIsGone) {
    CPlainBattle module;
    module.Enter(0);
    module.SetNextPhase(7);
    Frame(module);
    world.tutorialPending = true; // kind 0 passes the gates without a press
    Frame(module);
    EXPECT_EQ(module.GetMenuKind(), 0);
    EXPECT_TRUE(module.TestState(37));
    world.unitGone = true;
    Frame(module);
    EXPECT_FALSE(module.TestState(37));
    EXPECT_FALSE(module.TestState(38));
    EXPECT_EQ(world.backgroundsClosed, 1);
}

TEST(MainGameModuleScaleTest, TimeScaleOfDifficulty) {
    EXPECT_FLOAT_EQ(CMainGameModuleBase::TimeScaleForDifficulty(0), 1.5f);
    EXPECT_FLOAT_EQ(CMainGameModuleBase::TimeScaleForDifficulty(5), 1.0f);
    EXPECT_FLOAT_EQ(CMainGameModuleBase::TimeScaleForDifficulty(100), 0.1f);
    EXPECT_FLOAT_EQ(CMainGameModuleBase::TimeScaleForDifficulty(-100), 2.0f);
}

TEST_F(MainGameModuleTest, RestartTearsDownThenStartsAgainAtPhaseZero) {
    CPlainBattle module;
    module.Enter(0);
    module.SetNextPhase(30);
    module.Update(nullptr);
    EXPECT_EQ(module.GetCurPhase(), 30);
    int32_t frames = 0;
    while (module.GetCurPhase() == 30 && frames < 60) {
        module.Update(nullptr);
        ++frames;
    }
    // The tear-down waited for the application object to confirm its settle request.
    EXPECT_TRUE(world.Called("settle"));
    EXPECT_GE(world.settleChecks, 3);
    // Phase 31 ran in the frame it became current and restarted the module in place.
    EXPECT_EQ(module.GetCurPhase(), 0);
    EXPECT_EQ(module.GetPrevPhase(), -1);
    EXPECT_TRUE(module.TestState(0));
    EXPECT_NE(world.words.deferredClear & (uint64_t{1} << 11), 0u);
}

} // namespace
