// The main game module's phases that end a stage or the run: leaving an area for a restart in place, the
// retry of a lost battle, the result wait, the game-over menu and its difficulty offer, the forced menu,
// the return to the hideout, giving up, the battle end, leaving the stage, the end of the run and the
// entry and exit of the reload and save dialogs.
#include <algorithm>

#include "app/game/main_game_module.h"
#include "app/platform/pad_manager.h"
#include "game/data/back_read.h"

namespace {

constexpr uint32_t kJobPriority = 32;
constexpr int32_t kJobFinished = 3;
constexpr int32_t kResultWaitCap = 600;
constexpr int32_t kRetryRevealFrames = 10;
constexpr int32_t kDifficultyTutorial = 156;

CMainModuleServices& Services() {
    return GetMainModuleServices();
}

void Mute7(float seconds) {
    Services().SetCategoryVolume(7, 0.0f, seconds);
}

void Restore7(float seconds) {
    Services().SetCategoryVolume(7, Services().GetCategoryOptionVolume(7), seconds);
}

void FadeOut(float seconds) {
    if (!Services().IsWipeOrBlackScreenActive()) {
        Services().StartScreenFade(seconds, 0, 750);
    }
}

void ReapplyPads(bool flagsOn) {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetInputFlag(flagsOn);
        pads->SetAllActionsFlag(flagsOn);
        pads->SetAnalogFlag(flagsOn);
        pads->Update();
        pads->PostUpdate();
    }
}

void ResetPadRepeat() {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->ClearDpadAll();
    }
}

bool IsCountedResult(int32_t result) {
    return (result >= 1 && result <= 3) || result == 5;
}

} // namespace

uint32_t CMainGameModuleBase::ReturnToHideoutJob(int32_t, uint32_t) {
    return 0;
}

// The game time scale of a difficulty: (5 - d) x 0.1 + 1, held within 0.1 to 2.0.
float CMainGameModuleBase::TimeScaleForDifficulty(int32_t difficulty) {
    return std::clamp(static_cast<float>(5 - difficulty) * 0.1f + 1.0f, 0.1f, 2.0f);
}

bool CMainGameModuleBase::DifficultyOfferApplies() {
    CMainModuleServices& services = Services();
    const int32_t difficulty = services.SaveDifficulty();
    return !services.SaveHasBackup() && difficulty != 0 && difficulty != 3 &&
           services.ControlledUnitTypeField8() != 55 &&
           (services.GameOverCounter(0) >= services.TunableGameOverThreshold(0) ||
            services.GameOverCounter(1) >= services.TunableGameOverThreshold(1));
}

void CMainGameModuleBase::EndRunWithBackup(int32_t backup) {
    CMainModuleServices& services = Services();
    services.RestoreSaveBackup(backup);
    services.ReapplyMasterVolume();
    services.SetGameTimeScale(TimeScaleForDifficulty(services.SaveDifficulty()));
    services.StoreMainClock();
    services.CalendarUpdateEnvironment();
    services.SetEnvReloadFlag(true);
    services.SetEnvFirstFlag();
}

bool CMainGameModuleBase::RunEndPhaseEntry(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 28:
        services.StopScreenAnimation();
        services.ResetTransitionController();
        services.UpdateSaveProgressRecords();
        services.StoreSavePartyEntries();
        services.FinishRunningBattle(5, -1);
        services.StageLeaveArea();
        Mute7(1.0f);
        services.PlayerManagerDropUnitState();
        InsertPhase(29, 0);
        return true;
    case 29:
        if (!services.IsActorLoaderIdle()) {
            services.StopActorLoader();
        }
        return true;
    case 32:
        ReapplyPads(false);
        if (const int32_t state = services.StageRetryState(); state == 2 || state == 3) {
            FadeOut(0.25f);
            m_retryWipePending = true;
        }
        return true;
    case 33:
        services.StopScreenAnimation();
        services.CloseKeyGuide();
        ReapplyPads(false);
        m_retryReady = false;
        m_retryWaitFrames = 0;
        services.HideFrameWindow();
        return true;
    case 38:
        if (const int32_t result = services.BattleResult(); result == 1 || result == 2) {
            services.CameraSetRowMode(0, 12, 19);
        }
        services.StopScreenAnimation();
        services.OpenBattleEndScreen();
        services.BattleSoundEnd(static_cast<float>(services.TunableResultFrames()) / 60.0f);
        services.SetScenarioFirstFlag(false);
        return true;
    case 39:
        if (services.BattleResult() != 5) {
            services.CountGameOver();
        }
        services.ResetBattleResultRecord();
        services.OpenGameOverMenu();
        services.StartScreenFade(0.0f, 0, 750);
        Mute7(1.0f);
        return true;
    case 40:
        services.OpenDifficultyOffer();
        services.ResetGameOverCounters();
        return true;
    case 41:
        services.OpenTempWinText(services.SaveDifficulty() == 1 ? 1199 : 1200, 1);
        return true;
    case 42:
        services.RetryRestore();
        return true;
    case 43:
        services.OpenTempWinText(449, 2);
        return true;
    case 44:
        m_forcedMenu = true;
        services.Set2DForcedMenu(true);
        return true;
    case 45:
        ReturnToHideoutEntry();
        return true;
    case 46:
    case 47:
        services.SetEnvGiveUp();
        services.FinishRunningBattle(2, 1);
        EndRunWithBackup(phase == 46 ? 2 : 1);
        return true;
    case 48:
        BattleEndEntry();
        return true;
    case 49:
        if (!m_progressChecked) {
            m_progressChecked = true;
            services.FlagStartPointInSave();
        }
        services.StageLeaveArea();
        services.StoreSavePartyEntries();
        FadeOut(1.0f);
        return true;
    case 50:
        if (services.IsActorLoaderLoading()) {
            services.StopActorLoader();
            services.RaiseActorLoaderRequest(2);
            LatchPendingFlagLocked();
        }
        FadeOut(1.0f);
        services.DropCurrentStoryRequest();
        return true;
    case 51:
        Mute7(1.0f);
        services.SetFieldScreenFlag(false);
        m_reloadDialogState = 0;
        services.SetEventStateHold(true);
        return true;
    case 52:
        Mute7(1.0f);
        services.TakeSaveBackup(3, 0);
        m_saveDialogState = 0;
        services.SetEnvSavingFlag(true);
        return true;
    default:
        return false;
    }
}

bool CMainGameModuleBase::RunEndPhaseUpdate(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 28:
        AdvancePhase();
        return true;
    case 29:
        if (services.IsActorLoaderIdle() && !services.IsScreenResourceSetBusy(12)) {
            InsertPhase(30, 0);
            AdvancePhase();
        }
        return true;
    case 32:
        WorldUpdate(kWorldUpdateFull);
        if (!services.StageRetryCountdownRunning(m_phaseFrames)) {
            RequestDeferredClear(59);
            AdvancePhase();
        }
        return true;
    case 33:
        RetryUpdate();
        return true;
    case 38:
        WorldUpdate(kWorldUpdateFull);
        if (m_phaseFrames >= std::min(services.TunableResultFrames(), kResultWaitCap)) {
            m_nextPhase = 39;
        }
        return true;
    case 39:
        GameOverMenuUpdate();
        return true;
    case 40:
    case 41:
        if (services.IsTempWinOpen()) {
            return true;
        }
        if (const int32_t choice = services.TempWinChoice(); choice == 1 && phase == 40) {
            m_nextPhase = 41;
        } else if (choice != 1 && phase == 41) {
            m_nextPhase = 40;
        } else {
            services.ShowTutorialOnce(kDifficultyTutorial);
            if (services.IsTutorialPending()) {
                services.OpenPendingTutorial();
            } else {
                if (phase == 41) {
                    services.LowerDifficulty();
                }
                AdvancePhase();
            }
        }
        return true;
    case 42:
        if (services.SaveRetryNoticeFlag() && !services.SaveHasBackup()) {
            PushPhase(43);
        }
        PushPhase(6);
        AdvancePhase();
        return true;
    case 43:
        if (services.IsTempWinOpen()) {
            return true;
        }
        if (services.TempWinChoice() == 1) {
            m_nextPhase = 44;
        } else {
            AdvancePhase();
        }
        services.Set2DMenuBlock(false);
        return true;
    case 44:
        if (!TestState(38)) {
            PauseMenuCheck();
        } else {
            InsertPhase(8, 0);
            AdvancePhase();
        }
        return true;
    case 45:
        if (!BackReadHasRequest(&ReturnToHideoutJob)) {
            EndWith(4);
        } else if (BackReadGetRequestState(&ReturnToHideoutJob) == kJobFinished &&
                   services.IsScreenTransitionCovering()) {
            BackReadCancelRequest(&ReturnToHideoutJob);
            m_nextPhase = 6;
        }
        return true;
    case 46:
        m_nextPhase = 50;
        return true;
    case 47:
        PushPhase(50);
        AdvancePhase();
        return true;
    case 48:
        if (!services.IsFlowChangePending()) {
            WorldUpdate(kWorldUpdateFull);
        }
        PushPhase(IsCountedResult(services.BattleResult()) ? 38 : 49);
        AdvancePhase();
        return true;
    case 49:
        if (!services.IsFlowChangePending()) {
            WorldUpdate(kWorldUpdateFull);
        }
        if (!services.IsQuitting()) {
            if (!services.IsScreenTransitionCovering()) {
                return true;
            }
            if (services.IsTransitionKindShown(8)) {
                services.EndScreenTransition(0.25f);
            }
        }
        m_nextPhase = 50;
        return true;
    case 50:
        if ((services.IsScreenTransitionCovering() || services.IsQuitting()) &&
            services.IsActorLoaderIdle() && services.IsAutoSaveIdle() && !services.IsMissionScreenClosing()) {
            BackReadClearLatch();
            EndWith(services.GameEnvReturnToTitle() ? 4 : 1);
        }
        return true;
    case 51:
    case 52:
        DialogUpdate(phase);
        return true;
    default:
        return false;
    }
}

bool CMainGameModuleBase::RunEndPhaseExit(int32_t phase) {
    CMainModuleServices& services = Services();
    switch (phase) {
    case 32:
        if (const int32_t state = services.StageRetryState(); state == 2 || state == 3) {
            services.StartWipeIn(1, 0.25f);
        }
        return true;
    case 33:
        m_retryWipePending = false;
        m_retryReady = false;
        m_retryWaitFrames = 0;
        return true;
    case 39:
        services.ClearPlayerManagerLock();
        return true;
    case 50:
        RequestDeferredClear(11);
        return true;
    case 51:
        m_reloadDialogState = -1;
        services.SetEventStateHold(false);
        services.SetEnvReloadFlag(false);
        Restore7(1.0f);
        return true;
    case 52:
        m_saveDialogState = -1;
        services.SetEnvReloadFlag(false);
        services.SetEnvSavingFlag(false);
        if (!services.IsStoryRequestWaiting()) {
            Restore7(1.0f);
        }
        return true;
    default:
        return false;
    }
}

void CMainGameModuleBase::RetryUpdate() {
    CMainModuleServices& services = Services();
    WorldUpdate(kWorldUpdateFull);
    if (!m_retryReady) {
        if (!services.IsTransitionRunning() || m_retryWipePending) {
            // Cover the scene and put the party back at the retry point.
            if (!(m_retryWipePending && services.HasRetryPoint())) {
                services.StartWipeOut(IsCamp() ? 0 : 1, -2);
            }
            services.PlaceUnitAtRetryPosition();
            services.EngagementRestart();
            m_retryWipePending = false;
        } else if (!services.IsWipeRunning() && ++m_retryWaitFrames >= kRetryRevealFrames) {
            m_retryReady = true;
            services.SetViewExchangeSlotState(1, -1);
            services.EndScreenTransition(0.25f);
        }
        return;
    }
    if (services.IsWipeRunning()) {
        return;
    }
    services.RefreshFieldMap(!IsCamp());
    services.RestartUnitAi();
    if (!IsCamp()) {
        services.ShowFrameWindow();
    }
    RequestDeferredClear(56);
    AdvancePhase();
}

void CMainGameModuleBase::GameOverMenuUpdate() {
    CMainModuleServices& services = Services();
    const int32_t choice = services.GameOverMenuChoice();
    switch (choice) {
    case 0:
        PushPhase(42);
        if (DifficultyOfferApplies()) {
            PushPhase(40);
        }
        AdvancePhase();
        break;
    case 1:
        m_nextPhase = 42;
        break;
    case 2:
        PushPhase(47);
        if (DifficultyOfferApplies()) {
            PushPhase(40);
        }
        AdvancePhase();
        break;
    case 3:
    case 4:
    case 5:
        m_nextPhase = 46;
        break;
    case 6:
        RequestDeferredSet(9);
        services.GameEnvEndRunToTitle();
        m_nextPhase = 50;
        break;
    default:
        return;
    }
    services.CloseGameOverMenu();
}

void CMainGameModuleBase::DialogUpdate(int32_t phase) {
    if (phase == 51 && Services().IsQuitting()) {
        EndWith(4);
        return;
    }
    if (phase == 51 ? ReloadDialogStep() : SaveDialogStep()) {
        AdvancePhase();
    }
}

void CMainGameModuleBase::ReturnToHideoutEntry() {
    CMainModuleServices& services = Services();
    services.ReturnToHideoutReset();
    SetState(0);
    SetState(10);
    services.BattleSoundReset();
    services.ResetGimmicks();
    services.ResetCollisionSlots();
    services.MainFlowStop();
    services.CameraModeRequest(0, 19);
    ClearState(0);
    services.MainFlowStart();
    RequestDeferredClear(10);
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetHoldAction4(true);
    }
    ResetPadRepeat();
    BackReadAddRequest(&ReturnToHideoutJob, &ReturnToHideoutJob, kJobPriority, 0);
    FadeOut(0.25f);
}

void CMainGameModuleBase::BattleEndEntry() {
    CMainModuleServices& services = Services();
    services.StopBattleSoundSet();
    ReapplyPads(false);
    services.UpdateSaveProgressRecords();
    ResetPadRepeat();
    services.CloseSpeechWindow();
    services.StopVoiceOutput();
    services.RuntimeEndBattle();
    if (IsCountedResult(services.BattleResult()) && services.MainFlowState() != 114) {
        services.SendFlowSignal(55);
    }
    services.ClearUnitConditions();
}
