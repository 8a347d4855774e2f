// The main game module's phases of loading and play (0 to 15), the restart and final tear-down phases (30,
// 31, 53), the play-space set-up with its background jobs and the time-budgeted tear-down machine.
#include <chrono>

#include "app/application/frame_interval.h"
#include "app/game/main_game_module.h"
#include "app/platform/pad_manager.h"
#include "game/data/back_read.h"
#include "platform/kernel/clock.h"

namespace {

constexpr uint32_t kJobPriority = 32;
constexpr int32_t kJobFinished = 3;
// Per frame, the tear-down spends about this long on its steps.
constexpr int64_t kTeardownBudgetUs = 600;
// Area ids, story-event ids and start points are valid below these.
constexpr int32_t kAreaLimit = 200;
constexpr int32_t kOpeningEventLimit = 999;
constexpr int32_t kOpeningChapterLimit = 15;

CMainModuleServices& Services() {
    return GetMainModuleServices();
}

bool EnvBit(int32_t bit) {
    const SGameEnvWords* words = Services().GetGameEnvWords();
    return words != nullptr && bit >= 0 && bit < 64 && (words->state >> bit & 1u) != 0;
}

void SetEnvBit(int32_t bit) {
    if (SGameEnvWords* words = Services().GetGameEnvWords(); words != nullptr && bit >= 0 && bit < 64) {
        words->state |= uint64_t{1} << bit;
    }
}

void Mute7(float seconds) {
    Services().SetCategoryVolume(7, 0.0f, seconds);
}

void Restore7(float seconds) {
    Services().SetCategoryVolume(7, Services().GetCategoryOptionVolume(7), seconds);
}

void FadeOut() {
    if (!Services().IsWipeOrBlackScreenActive()) {
        Services().StartScreenFade(0.25f, 0, 750);
    }
}

void SetPadFlagsABC(bool on) {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetInputFlag(on);
        pads->SetAllActionsFlag(on);
        pads->SetAnalogFlag(on);
        if (!on) {
            pads->Update();
            pads->PostUpdate();
        }
    }
}

void SetPadSecondInputFlag(bool on) {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetHoldAction4(on);
    }
}

void ResetPadRepeat() {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->ClearDpadAll();
    }
}

void ApplyStoryMusicWhenAsked() {
    if (Services().WantsStoryMusic()) {
        Services().ApplyStoryMusic();
    }
}

// ---- background jobs: each registered under its own callback; the work runs at event 0 ----

uint32_t PlaySpaceJobA(int32_t event, uint32_t value) {
    if (event == 0) {
        Services().MainFlowLoadStep(event, value);
    }
    return 0;
}

uint32_t PlaySpaceJobB(int32_t event, uint32_t) {
    if (event != 0) {
        return 0;
    }
    // The loading-thread set-up. Bit 12 (reuse loaded data) keeps the long-lived data of a restart.
    CMainModuleServices& services = Services();
    const bool reuse = EnvBit(12);
    const int32_t stage = services.GameEnvStageId();
    services.PrepareAppLoad();
    services.ClearCameraSplitView();
    services.LightingCreate(reuse);
    services.LightingLoadSteps();
    if (!reuse) {
        services.EffectsCreateAndSort();
    }
    services.ActorLoaderCreate(reuse);
    if (!reuse) {
        services.MainFlowCreateStep();
    }
    services.AiManagerLoadUnits();
    if (!reuse) {
        services.ActorLoaderStart();
    }
    services.StageLoad(stage);
    services.EffectsLoadStep();
    services.EffectsFinishAndSort();
    services.GimmickLoad();
    services.StageEnter(stage, 1);
    services.ChooseStageMusic(!EnvBit(24));
    SetEnvBit(2);
    return 0;
}

uint32_t PlaySpaceJobC(int32_t event, uint32_t) {
    if (event == 0) {
        CMainModuleServices& services = Services();
        services.MainFlowPostLoadSteps();
        services.GameEnvClearTargetArea();
        services.SetFlowChangePending(true);
        services.ActorLoaderFinish();
        services.EffectsFinishAndSort();
        services.Reset2DPartyValues();
    }
    return 0;
}

void StartJob(BackReadFunction job) {
    BackReadAddRequest(job, job, kJobPriority, 0);
}

} // namespace

// The job pattern: a job no longer registered ends the module with 4; a finished job is removed. With
// testQuit, a quitting game ends with 4 once the job has finished. True when the phase may go on.
bool CMainGameModuleBase::PollJob(uint32_t (*job)(int32_t, uint32_t), bool testQuit) {
    if (!BackReadHasRequest(job)) {
        EndWith(4);
        return false;
    }
    if (BackReadGetRequestState(job) != kJobFinished) {
        return false;
    }
    BackReadCancelRequest(job);
    if (testQuit && Services().IsQuitting()) {
        EndWith(4);
        return false;
    }
    return true;
}

void CMainGameModuleBase::SetUpPlaySpace() {
    CMainModuleServices& services = Services();
    const bool reuse = TestState(12);
    services.CreateCollisionSlots();
    services.SetUpStageSystems();
    if (!reuse) {
        services.CreateActorManager();
    }
    services.CreateGameViewManager();
    if (!services.HasBattleSoundManager()) {
        m_ownsBattleSound = true;
        services.CreateBattleSoundManager();
    }
    if (reuse) {
        services.MainFlowRestart();
    } else {
        services.SelectMainFlow(IsCamp());
    }
    services.CreateEngagementSystem();
}

// ---- tear-down ----

bool CMainGameModuleBase::FourStepUnload() {
    CMainModuleServices& services = Services();
    switch (m_loadStep) {
    case 0:
        services.Drop2DQuery();
        ++m_loadStep;
        return false;
    case 1:
        if (!services.ActorLoaderUnload(m_teardownForRestart)) {
            return false;
        }
        ++m_loadStep;
        return false;
    case 2:
        services.MainFlowUnload(m_teardownForRestart);
        ++m_loadStep;
        return false;
    default:
        services.StopScreenAnimation();
        services.Reset2DWipeValues();
        return true;
    }
}

bool CMainGameModuleBase::StageMustReload() {
    CMainModuleServices& services = Services();
    const int32_t stage = services.GameEnvStageId();
    return !(services.IsPreviousStartPointKnown() && TestState(12) && stage < kAreaLimit &&
             services.SaveStageId() < kAreaLimit && stage == services.SaveStageId());
}

bool CMainGameModuleBase::TwentyStepUnload() {
    CMainModuleServices& services = Services();
    const bool reuse = TestState(12);
    switch (m_setupStep) {
    case 0:
        services.ReleaseCurrentMusic();
        break;
    case 1:
        if (!services.IsStageAreaReleased()) {
            return false;
        }
        break;
    case 2:
        services.CloseBattlePartyState();
        services.ActorPerUnitRelease();
        break;
    case 3:
        services.EffectsReleaseStep(1);
        break;
    case 4:
        services.EffectsReleaseStep(2);
        break;
    case 5:
        if (StageMustReload() && !services.ReleaseStageObjects()) {
            return false;
        }
        break;
    case 6:
        services.ActorLoaderRelease(reuse);
        break;
    case 7:
        if (!reuse && !services.ActorLoaderReleaseStep()) {
            return false;
        }
        break;
    case 8:
        if (!reuse) {
            services.ReleaseActorResources();
        }
        break;
    case 9:
        if (!reuse) {
            services.EffectsReleaseStep(3);
        }
        break;
    case 10:
        services.LightingRelease(reuse);
        break;
    case 11:
        break;
    case 12:
        services.EngagementStop();
        services.MainFlowRelease(reuse);
        break;
    case 13:
        services.CloseMiniMap();
        if (!reuse) {
            services.CloseBattleScreens(!IsCamp());
        }
        break;
    case 14:
        if (m_ownsBattleSound) {
            m_ownsBattleSound = false;
            services.DestroyBattleSoundManager();
        }
        break;
    case 15:
        services.DestroyGameViewManager();
        break;
    case 16:
        if (!reuse) {
            services.DestroyActorManager();
        }
        break;
    case 17:
        if (StageMustReload()) {
            services.TearDownStageSystems();
        } else {
            services.ResetGimmicks();
        }
        break;
    case 18:
        services.CreateCollisionSlots();
        break;
    default:
        SetPadSecondInputFlag(true);
        return true;
    }
    ++m_setupStep;
    return false;
}

// One tear-down step; true when it finished (the machine goes on), false when it waits.
bool CMainGameModuleBase::TeardownStep() {
    CMainModuleServices& services = Services();
    switch (m_teardownStep) {
    case 0:
        services.StageStopArea();
        ResetPadRepeat();
        return true;
    case 1:
        if (IsBackReadBusy() || BackReadHasPending()) {
            BackReadCancelAll();
            while (!BackReadIsIdle(false)) {
                plat::Sleep(1);
            }
        }
        return true;
    case 2:
        if (!m_teardownForRestart) {
            BackReadCancelRequest(&PlaySpaceJobA);
            BackReadCancelRequest(&PlaySpaceJobB);
            BackReadCancelRequest(&PlaySpaceJobC);
            BackReadCancelRequest(&ReturnToHideoutJob);
        }
        return true;
    case 3:
        services.AiManagerRelease();
        return true;
    case 4:
    case 9:
        return true;
    case 5:
        return FourStepUnload();
    case 6:
        return TwentyStepUnload();
    case 7:
        services.ResetActorArena();
        return true;
    case 8:
        if (services.SaveHasBackup()) {
            services.RestoreLiveFromBackup();
        }
        if (!m_teardownForRestart) {
            services.GameEnvReset();
        }
        return true;
    case 10:
        if (m_teardownForRestart) {
            RequestDeferredClear(11);
            services.SetAppStateBit27();
        }
        return true;
    case 11:
        return !m_teardownForRestart || services.IsAppStateBit27Confirmed();
    default:
        return false;
    }
}

void CMainGameModuleBase::RunTeardown() {
    const auto start = std::chrono::steady_clock::now();
    while (m_teardownStep >= 0 && m_teardownStep < kTeardownDone) {
        if (!TeardownStep()) {
            return;
        }
        ++m_teardownStep;
        const auto spent =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        if (spent.count() >= kTeardownBudgetUs) {
            return;
        }
    }
}

// ---- phases ----

void CMainGameModuleBase::PhaseEntry(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 0:
        SetUpPlaySpace();
        if (!services.IsQuitting()) {
            SetPadSecondInputFlag(true);
            FadeOut();
        }
        break;
    case 1:
        StartJob(&PlaySpaceJobA);
        break;
    case 2:
        StartJob(&PlaySpaceJobB);
        SetState(1);
        if (!services.IsFieldScreenOpen() && !m_frameWinWatch) {
            services.SetFieldScreenFlag(true);
        }
        services.ReleaseHeldSoundHandle();
        break;
    case 3:
        services.ResetCollisionSlots();
        StartJob(&PlaySpaceJobC);
        break;
    case 4:
        services.Reset2DFieldState();
        ClearState(0);
        services.MainFlowStart();
        if (TestState(42) && services.IsFlowChangePending()) {
            SetState(4);
            services.ResetStageTime();
            services.MainFlowChange();
            services.SetFlowChangePending(false);
        }
        services.Refresh2DPartyValues();
        break;
    case 5:
        services.ScenarioResetEventRecords();
        break;
    case 6:
        PlayStartEntry();
        break;
    case 7:
        OnPlayStart();
        break;
    case 8:
        PauseMenuEntry();
        break;
    case 9:
        AreaMoveEntry();
        break;
    case 10:
    case 13:
    case 12:
    case 14:
    case 15:
        Mute7(1.0f);
        if (phase == 12) {
            services.FlowChangeTakePlayer();
            services.SetActorLoaderLoadFlag(true);
            services.FlowChangeStart();
        } else if (phase == 13) {
            m_captionState = 0;
        } else if (phase == 14) {
            FadeOut();
        } else if (phase == 15) {
            m_menuBlockedByFlow = true;
            services.Set2DMenuBlock(true);
        }
        break;
    case 11:
        if (services.IsWipeOrBlackScreenActive()) {
            services.EndScreenTransition(0.25f);
        }
        break;
    case 30:
        if (!services.IsWipeOrBlackScreenActive()) {
            services.StartWipeOut(IsCamp() ? 0 : 1, -2);
        }
        m_teardownStep = 0;
        m_setupStep = 0;
        m_teardownForRestart = true;
        break;
    case kPhaseEnd:
        m_teardownStep = 0;
        m_loadStep = 0;
        m_setupStep = 0;
        m_teardownForRestart = false;
        break;
    default:
        if (!EventPhaseEntry(phase)) {
            RunEndPhaseEntry(phase);
        }
        break;
    }
}

void CMainGameModuleBase::PhaseUpdate(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 0:
        if (!services.IsWesternLanguage() && services.GameEnvFirstEntry()) {
            services.GameEnvClearFirstEntry();
            services.OpenEventFrameWindow(8);
            m_frameWinWatch = true;
        }
        if (!services.IsFieldScreenOpen() && !m_frameWinWatch && !services.IsWipeOpen(2) &&
            !services.IsWipeOpen(6) && !services.IsWipeOpen(7)) {
            services.SetFieldScreenFlag(true);
        }
        m_nextPhase = 1;
        break;
    case 1:
        if (PollJob(&PlaySpaceJobA, false)) {
            ResumeCheck();
        }
        break;
    case 2:
        if (PollJob(&PlaySpaceJobB, false)) {
            m_nextPhase = 3;
        }
        break;
    case 3:
        if (PollJob(&PlaySpaceJobC, true)) {
            m_nextPhase = 4;
        }
        break;
    case 4:
        if (m_frameWinWatch && !services.IsQuitting()) {
            break;
        }
        if (TestState(24)) {
            InsertPhase(19, 0);
            if (TestState(42)) {
                services.CameraModeRequest(0, 19);
            }
        } else {
            PushPhase(5);
            PushPhase(6);
        }
        AdvancePhase();
        break;
    case 5:
        services.SetEventRestoreFlag(false);
        services.ScenarioRunStep(2);
        if (services.SaveHideoutBackupFlagged()) {
            services.RestoreHideoutBackup();
        }
        RestoreEventStateBlock(true);
        if (services.IsStoryRequestWaiting()) {
            m_resumeFromEvent = true;
            InsertPhase(18, 0);
            InsertPhase(17, 0);
            InsertPhase(16, 0);
        }
        AdvancePhase();
        break;
    case 6:
        if (services.IsScreenTransitionCovering() && m_playFadeIn) {
            services.EndScreenTransition(1.0f);
        }
        AdvancePhase();
        break;
    case 7:
        FreePlayUpdate();
        break;
    case 8:
        PauseMenuUpdate();
        break;
    case 9:
        if (TestState(42)) {
            WorldUpdate(kWorldUpdateFull);
        } else {
            services.CameraSecondStep();
            services.GimmickUpdate();
            services.StageObjectUpdate();
        }
        if (!services.IsStoryRequestWaiting()) {
            if (services.IsEntranceSelectOpen()) {
                break;
            }
            ClearState(41);
        }
        AdvancePhase();
        break;
    case 10:
        services.BattleSoundUpdate();
        if (services.IsScreenTransitionCovering()) {
            if (services.IsTransitionWipeOpen()) {
                services.EndScreenTransition(0.25f);
            } else {
                AdvancePhase();
            }
        }
        break;
    case 11:
        if (services.IsTutorialPending()) {
            if (!TestState(38)) {
                PauseMenuCheck();
            } else {
                InterruptPhase(8);
                AdvancePhase();
            }
        } else if (services.ScenarioEventNeedsFade()) {
            FadeOut();
            if (services.IsScreenTransitionCovering()) {
                AdvancePhase();
            }
        } else {
            AdvancePhase();
        }
        break;
    case 12:
        services.FlowUnitListUpdate();
        services.ActorLoaderStep();
        if (!services.IsFlowChangeDone()) {
            if (!services.IsFieldScreenOpen()) {
                services.SetFieldScreenFlag(true);
            }
            break;
        }
        AdvancePhase();
        break;
    case 13:
        TimedCaptionUpdate();
        break;
    case 14:
        services.Update2DFieldState();
        WorldUpdate(kWorldUpdateLight);
        services.OpenPendingTutorial();
        if (!TestState(25)) {
            AdvancePhase();
        }
        break;
    case 15:
        if (!TestState(38)) {
            PauseMenuCheck();
        } else {
            InsertPhase(8, 0);
            AdvancePhase();
        }
        break;
    case 30:
        if (services.IsTransitionStarting()) {
            break;
        }
        RunTeardown();
        if (m_teardownStep >= kTeardownDone) {
            InsertPhase(31, 0);
            AdvancePhase();
        }
        break;
    case 31:
        Restart(m_frameContext);
        if (!services.IsWipeOpen(1) && (services.IsWipeOpen(6) || services.IsWipeOpen(7))) {
            services.RequestTutorialUnitAction(364);
            services.SelectCameraEntry(6);
            services.EndWipe(services.IsWipeOpen(6) ? 6 : 7);
        }
        break;
    case kPhaseEnd:
        RunTeardown();
        if (m_teardownStep >= kTeardownDone) {
            HandOverResult();
        }
        break;
    default:
        if (!EventPhaseUpdate(phase)) {
            RunEndPhaseUpdate(phase);
        }
        break;
    }
}

void CMainGameModuleBase::PhaseExit(int32_t phase) {
    CMainModuleServices& services = Services();
    m_wipeCovering = false;
    switch (phase) {
    case 2:
        ClearState(1);
        break;
    case 4:
        services.StartActorResourceLoad();
        services.RaiseActorLoaderRequest(1);
        services.StageSwitchToLoaded();
        Mute7(0.0f);
        RequestDeferredClear(12);
        break;
    case 6:
        SetState(5);
        ClearState(3);
        break;
    case 7:
        services.ClearPlayStateFirstBit();
        if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
            pads->SetInputFlag(false);
            if (m_nextPhase == 8 && services.PlayerActorAction() == 81 && m_menuKind == 0) {
                pads->SetStickAsDpad(true);
            }
        }
        RequestDeferredClear(6);
        services.ReleaseHeldSoundHandle();
        break;
    case 8:
        PauseMenuExit();
        break;
    case 9:
        AreaMoveExit();
        break;
    case 10:
    case 14:
    case 15:
        Restore7(1.0f);
        break;
    case 12:
        services.SetActorLoaderLoadFlag(false);
        Restore7(1.0f);
        if (services.SaveFlagsCharacterChange()) {
            services.ApplyCharacterChange();
        }
        break;
    case 13:
        Restore7(1.0f);
        m_captionState = -1;
        break;
    case 30:
        m_teardownForRestart = false;
        m_teardownStep = -1;
        break;
    case kPhaseEnd:
        m_resultCode = -1;
        m_teardownForRestart = false;
        m_teardownStep = -1;
        break;
    default:
        if (!EventPhaseExit(phase)) {
            RunEndPhaseExit(phase);
        }
        break;
    }
}

// Reads the save's event-state block into the scenario runtime when it is present and its final flag
// matches; otherwise the block is cleared. True when it was read.
bool CMainGameModuleBase::RestoreEventStateBlock(bool final) {
    CMainModuleServices& services = Services();
    if (services.SaveEventStateBlockPresent(final)) {
        services.ReadEventStateBlock();
        ApplyStoryMusicWhenAsked();
        return true;
    }
    services.ClearEventStateBlock();
    return false;
}

void CMainGameModuleBase::ResumeCheck() {
    CMainModuleServices& services = Services();
    if (TestState(24)) {
        InsertPhase(2, 0);
        AdvancePhase();
        return;
    }
    services.SetEventRestoreFlag(true);
    services.ScenarioRunStep(1);
    if (!RestoreEventStateBlock(false)) {
        const int32_t progress = services.GetStoredProgressValue();
        const int32_t storyByte = services.SaveStoryByte();
        if ((progress == 4023 || progress == 4024) && IsCamp() && storyByte == 52) {
            services.QueueArmedTrigger(27);
            services.QueueArmedTrigger(28);
            services.QueueArmedTrigger(29);
        }
        if (services.WantsStoryMusic()) {
            if (progress == 6100 && storyByte == 49) {
                services.ApplyStoryMusic();
                services.QueueStoryRequest(235);
            } else if (progress == 7500 && storyByte == 52) {
                services.ApplyStoryMusic();
                services.QueueStoryRequest(278);
                services.QueueTimedStoryRequest(50, 150);
                services.QueueStoryRequest(725);
            }
        }
    }
    if (!services.IsStoryRequestWaiting() && IsCamp()) {
        QueueChapterOpeningEvent();
    }
    if (!services.IsStoryRequestWaiting()) {
        InsertPhase(2, 0);
    } else {
        m_resumeFromEvent = true;
        PushPhase(16);
        PushPhase(17);
        PushPhase(18);
        PushPhase(5);
        PushPhase(6);
        services.GameEnvClearFirstByte();
    }
    AdvancePhase();
}

// Queues the hideout chapter's opening event when one is due; true when queued.
bool CMainGameModuleBase::QueueChapterOpeningEvent() {
    CMainModuleServices& services = Services();
    const int32_t chapter = services.HideoutChapter();
    if (chapter < 0 || chapter > kOpeningChapterLimit) {
        return false;
    }
    const int32_t event = services.ChapterOpeningEvent(chapter);
    if (event < 0 || event > kOpeningEventLimit) {
        return false;
    }
    services.QueueStoryRequest(event);
    ApplyStoryMusicWhenAsked();
    return true;
}

void CMainGameModuleBase::PlayStartEntry() {
    CMainModuleServices& services = Services();
    services.GameEnvClearAreaMoveEntry();
    if (!m_saveBackedUp) {
        services.TakeSaveBackup(0, 0);
        m_saveBackedUp = true;
    }
    if (IsCamp()) {
        services.SetHideoutReturnFlags();
    } else if (services.HideoutReturnFlag(0)) {
        services.TakeSaveBackup(2, 0);
        services.ClearHideoutReturnFlags();
    } else if (services.HideoutReturnFlag(1)) {
        services.TakeSaveBackup(2, 2);
        services.ClearHideoutReturnFlags();
    }
    m_playFadeIn = true;
    bool eventQueued = false;
    if (!IsCamp() && services.GameEnvAreaMoveTarget() < kAreaLimit) {
        PushPhase(9);
        m_playFadeIn = false;
    } else if (IsCamp() && services.HideoutChapter() <= kOpeningChapterLimit) {
        if (services.SaveHideoutChapterState() == 3) {
            services.EndPendingFlowChange();
        }
        eventQueued = QueueChapterOpeningEvent();
    } else if (!services.WantsStoryMusic()) {
        if (services.GameEnvReturnToTitle()) {
            m_playFadeIn = false;
        }
    } else {
        services.ApplyStoryMusic();
        eventQueued = true;
    }
    if (eventQueued) {
        m_resumeFromEvent = false;
        PushPhase(16);
        PushPhase(17);
        PushPhase(18);
        m_playFadeIn = false;
    }
    PushPhase(7);
    if (services.IsFlowChangePending()) {
        SetState(4);
        services.ResetStageTime();
        services.MainFlowChange();
        services.SetFlowChangePending(false);
    }
    SetState(3);
    SetState(4);
    SetPadFlagsABC(false);
    services.CameraModeRequest(0, 19);
    services.RefreshMusicScreen();
    if (!eventQueued) {
        services.ScenarioPlaceParty();
    }
    services.RefreshRequestList();
}

void CMainGameModuleBase::FreePlayUpdate() {
    CMainModuleServices& services = Services();
    // Bit 5 marks the first frame of play; it is gone at the end of that frame.
    if (TestState(5)) {
        RequestDeferredClear(5);
    }
    if (TestState(38)) {
        InterruptPhase(8);
        AdvancePhase();
        return;
    }
    WorldUpdate(kWorldUpdateFull);
    if (services.MainFlowState() == 6 || services.ControlledActionHasFlag(157)) {
        return;
    }
    if (services.IsStoryRequestWaiting()) {
        m_resumeFromEvent = false;
        PushPhase(16);
        PushPhase(17);
        PushPhase(18);
        PushPhase(7);
        AdvancePhase();
        return;
    }
    if (services.GameEnvHasHideoutChapterMove()) {
        services.GameEnvApplyHideoutChapterMove();
    } else if (services.GameEnvHasPendingArea()) {
        services.GameEnvApplyPendingArea();
    }
    if (const int32_t target = services.GameEnvTargetArea();
        target >= 0 && target == services.SaveStartPointArea()) {
        ClearState(11);
        ClearState(12);
        SetState(9);
    }
    if (TestState(9)) {
        InsertPhase(48, 0);
        AdvancePhase();
        return;
    }
    if (!TestState(11)) {
        if (TestState(56)) {
            m_retryWipePending = false;
            InterruptPhase(33);
            if (TestState(59)) {
                InsertPhase(32, 0);
            }
            AdvancePhase();
        } else if (TestState(40) && !services.IsSystemWindowBusy()) {
            RequestDeferredClear(40);
            if (!TestState(28) && services.IsBattleFieldIdle()) {
                services.SetScenarioFirstFlag(true);
                InterruptPhase(9);
                AdvancePhase();
            }
        }
        return;
    }
    m_retryWipePending = false;
    InsertPhase(28, 0);
    if (TestState(59)) {
        InsertPhase(32, 0);
    }
    services.ResetAlertCounter();
    AdvancePhase();
}

void CMainGameModuleBase::AreaMoveEntry() {
    CMainModuleServices& services = Services();
    if (TestState(41)) {
        return;
    }
    const int32_t target = services.GameEnvAreaMoveTarget();
    const int32_t entries = target < kAreaLimit ? services.AreaTableEntryCount(target) : -1;
    if (entries < 0) {
        AdvancePhase();
        return;
    }
    m_areaMoveHasEntries = entries > 0;
    services.BeginAreaMove(target, m_areaMoveHasEntries);
    InsertPhase(m_curPhase, 0);
    InsertPhase(18, 0);
    InsertPhase(17, 0);
    InsertPhase(16, 0);
    Mute7(0.25f);
    ApplyStoryMusicWhenAsked();
    SetState(41);
    if (m_areaMoveHasEntries) {
        SetState(44);
        RequestDeferredClear(42);
    } else {
        SetState(42);
    }
    ClearState(43);
    SetPadSecondInputFlag(true);
    ResetPadRepeat();
}

void CMainGameModuleBase::AreaMoveExit() {
    CMainModuleServices& services = Services();
    if (TestState(41)) {
        return;
    }
    if (m_areaMoveHasEntries) {
        services.PrepareAreaMove();
        if (!TestState(43) && !TestState(46)) {
            services.MovePartyToArea();
        }
    }
    services.OpenMissionWindowWhenWanted();
    ClearState(44);
    ClearState(42);
    ClearState(46);
    SetPadSecondInputFlag(false);
    m_areaMoveHasEntries = false;
    services.EndAreaMove();
}

void CMainGameModuleBase::TimedCaptionUpdate() {
    CMainModuleServices& services = Services();
    if (services.IsQuitting()) {
        m_captionTimer.registered = 0;
        services.CloseCaption();
        m_timedCaptionId = -1;
        m_captionState = 2;
        AdvancePhase();
        return;
    }
    switch (m_captionState) {
    case 0:
        if (!services.IsScreenTransitionCovering() || services.IsWipeRunning() ||
            services.IsCaptionShowing() ||
            (services.IsTransitionScreenShown() && services.IsFieldScreenOpen())) {
            return;
        }
        if (m_timedCaptionId < 0) {
            services.ShowCaption(-1, m_timedCaptionSeconds);
        } else {
            services.ShowCaption(m_timedCaptionId, 0.25f);
        }
        // The timer's length was set with the caption (frames of 1/60 s); the module advances it itself.
        m_captionTimer.count = 0.0f;
        m_captionState = 1;
        break;
    case 1:
        m_captionTimer.count += static_cast<float>(GetFrameInterval());
        if (m_captionTimer.count >= m_captionTimer.limit) {
            m_captionTimer.registered = 0;
            services.CloseCaption();
            m_timedCaptionId = -1;
            m_captionState = 2;
        }
        break;
    default:
        if (!services.IsCaptionShowing()) {
            AdvancePhase();
        }
        break;
    }
}
