// The story mode's step machine and the choice of the next story.
#include "app/game/story_mode.h"

#include <new>

#include "app/application/zevra_application.h"
#include "app/game/bonus_modes.h"
#include "app/game/game_progress.h"
#include "app/game/main_game.h"
#include "app/game/main_game_module.h"
#include "app/game/mode_services.h"
#include "game/data/privileges.h"

namespace {

int32_t g_currentStory = -1;
int32_t g_target = -1;

constexpr int32_t kStoryLimit = 500;
constexpr int32_t kAreaLimit = 200;
constexpr int32_t kLastLoadedChapter = 9;
// Steps of the machine.
constexpr int32_t kStepStart = 0;
constexpr int32_t kStepProgress = 1;
constexpr int32_t kStepChoose = 2;
constexpr int32_t kStepPlay = 3;
constexpr int32_t kStepContinue = 5;
constexpr int32_t kStepPush = 6;
constexpr int32_t kStepAfter = 8;
constexpr int32_t kStepSettle = 9;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

bool IsStory(int32_t story) {
    return story >= 0 && story < kStoryLimit;
}

bool IsArea(int32_t area) {
    return area >= 0 && area < kAreaLimit;
}

} // namespace

int32_t GetCurrentStoryId() {
    return g_currentStory;
}
void SetCurrentStoryId(int32_t story) {
    g_currentStory = story;
}
int32_t GetStoryTarget() {
    return g_target;
}
void SetStoryTarget(int32_t target) {
    g_target = target;
}

void CGMStoryMode::Enter(uint64_t argument) {
    CStoryServices& story = GetStoryServices();
    m_argument = static_cast<int32_t>(argument);
    story.PrepareStorySound();
    story.CreateScenarioRuntime();
    g_currentStory = -1;
    g_target = -1;
    story.SetEnvStartArea(-1);
    m_step = kStepStart;
    CGameProgress::CreateInstance();
    story.AllocateStoryWork();
    story.ClearEnvStoryByte();
}

void CGMStoryMode::Exit() {
    CStoryServices& story = GetStoryServices();
    m_step = -1;
    story.FreeStoryWork();
    CGameProgress::DestroyInstance();
    story.DestroyScenarioRuntime();
    story.EndStorySound();
}

void CGMStoryMode::Update(void*) {
    if (UpdateModeFocusPause(&m_focusPaused)) {
        return;
    }
    while (RunStep()) {
    }
}

bool CGMStoryMode::RunStep() {
    switch (m_step) {
    case kStepStart:
        return StartStep();
    case kStepProgress:
        ProgressStep();
        return true;
    case kStepChoose:
        ChooseNextStory();
        m_step = kStepPlay;
        return true;
    case kStepPlay:
        PlayStep();
        return true;
    case kStepContinue:
        ContinueStep();
        return true;
    case kStepPush:
        PushMainModule();
        return false;
    case kStepAfter:
        AfterMainModule();
        return m_step != kStepSettle;
    case kStepSettle:
        if (!CZevraApplication::GetInstance().IsSettled()) {
            return false;
        }
        m_step = kStepProgress;
        return true;
    default:
        Finish(3);
        return false;
    }
}

bool CGMStoryMode::StartStep() {
    CStoryServices& story = GetStoryServices();
    g_currentStory = -1;
    if (story.EnvFirstStart()) {
        story.StartSaveChapter(story.EnvChapterValue());
        story.SetEnvLoaded(false);
        story.EnvStartNewGame();
        AddPartyMember(0);
    } else if (story.EnvSecondStart()) {
        story.SetEnvContinue();
    } else if (story.EnvChapterValue() > kLastLoadedChapter) {
        story.ResetLineup0();
        AddPartyMember(0);
        story.SetEnvFirstEntry();
    } else {
        story.LoadSaveChapter(story.EnvChapterValue());
        story.SetEnvLoaded(true);
    }
    if (CGameProgress* progress = CGameProgress::GetInstance(); progress != nullptr) {
        progress->Reset();
    }
    GetMainModuleServices().SetCategoryVolume(7, 0.0f, 0.0f);
    const int32_t area = story.EnvStartArea();
    const int32_t value = IsArea(area) ? story.GetAreaValue(area) : -1;
    if (value >= 0) {
        g_target = value;
    } else {
        story.SetEnvStartArea(-1);
    }
    m_step = kStepProgress;
    if (story.EnvLoaded()) {
        RequestPushVoiceLangChange();
        return false;
    }
    if (CountPendingPrivileges() > 0) {
        RequestPushPrivilegeGive();
        return false;
    }
    return true;
}

void CGMStoryMode::ProgressStep() {
    CStoryServices& story = GetStoryServices();
    CGameProgress* progress = CGameProgress::GetInstance();
    if (progress != nullptr) {
        progress->Advance();
    }
    if (story.EnvLoaded() && IsStory(story.GetStoryRecord())) {
        m_step = kStepContinue;
    } else if (progress == nullptr || progress->IsComplete()) {
        m_step = kStepEnd;
    } else if (IsStory(g_currentStory) && !story.IsStorySeen(g_currentStory)) {
        m_step = kStepPlay;
    } else {
        m_step = kStepChoose;
    }
}

void CGMStoryMode::PlayStep() {
    CStoryServices& story = GetStoryServices();
    const int32_t stage = IsStory(g_currentStory) ? story.GetStoryStage(g_currentStory) : -2;
    if (stage == -2) {
        m_step = kStepEnd;
        return;
    }
    const int32_t envStage = story.EnvStage();
    g_target = envStage != -1 ? envStage : stage;
    const int32_t area = story.EnvStartArea();
    float position[3] = {};
    float direction = 0.0f;
    if (IsArea(area) && story.GetAreaValue(area) >= 0 && story.GetAreaEntry(area, position, &direction)) {
        story.SetEnvStartPoint(story.GetAreaValue(area), position, direction);
    }
    m_step = kStepPush;
}

void CGMStoryMode::ContinueStep() {
    CStoryServices& story = GetStoryServices();
    const int32_t stage = story.EnvStartStage();
    if (stage >= 0 && stage < kAreaLimit) {
        if (story.IsStorySlot0Valid()) {
            g_currentStory = story.GetStoryRecord();
        }
        g_target = stage;
        float position[3] = {};
        int32_t direction = 0;
        if (story.EnvStartPosition(stage, position, &direction)) {
            story.SetEnvStartArea(stage);
            story.SetEnvStartPoint(stage, position,
                                   static_cast<float>(direction) * 45.0f * kDegreesToRadians);
        }
        story.ClearEnvStartStage();
        story.ClearEnvStartPosition();
        if (story.GetNextStoryRecord() == g_currentStory) {
            story.SetNextStoryRecord(-1);
        }
        m_storyChanged = true;
    }
    m_step = kStepPush;
}

void CGMStoryMode::PushMainModule() {
    CStoryServices& story = GetStoryServices();
    if (m_storyChanged) {
        story.ScenarioResetStoryRecords();
        story.ScenarioRestartStory();
        m_storyChanged = false;
    }
    m_handOver = SMainModuleStart{};
    const bool camp = story.BuildHandOverRecord(g_currentStory, g_target, &m_handOver);
    const auto argument = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&m_handOver));
    if (camp) {
        RequestPushCamp(argument);
    } else {
        RequestPushBattle(argument);
    }
    m_step = kStepAfter;
}

void CGMStoryMode::AfterMainModule() {
    CStoryServices& story = GetStoryServices();
    if (story.TakeEnvReturnToTitleRequest()) {
        m_step = kStepEnd;
        return;
    }
    if (story.TakeEnvRestartRequest()) {
        m_step = kStepStart;
        return;
    }
    const int32_t next = story.GetNextStoryRecord();
    if (!story.EnvHasStageRestriction() || (IsStory(next) && story.GetStoryStage(next) == story.EnvStage())) {
        if (IsStory(g_currentStory)) {
            story.SetStorySeen(g_currentStory);
        }
    }
    m_step = kStepSettle;
    CZevraApplication::GetInstance().SetStateBits(kAppStateSettleRequest);
}

void CGMStoryMode::ChooseNextStory() {
    CStoryServices& story = GetStoryServices();
    int32_t next = story.GetNextStoryRecord();
    if (!IsStory(next)) {
        if (story.GetChainPosition() < kStoryLimit) {
            g_currentStory = story.GetStoryRecord();
            return;
        }
        next = story.GetStoryRecord();
    }
    if (next == g_currentStory) {
        return;
    }
    g_currentStory = next;
    m_storyChanged = true;
    story.SetStoryRecord(next);
    story.SetNextStoryRecord(-1);
    if (!story.TakeStoryRestartByte()) {
        story.SetEnvStartArea(-1);
        story.ClearEnvStoryFlag();
        const int32_t area = story.GetStoryStageArea(next);
        if (IsArea(area)) {
            story.SetEnvStartArea(area);
        }
    }
    story.ClearMainFlowRequest();
    story.ResetStorySaveSections();
}
