// The pause menu of the main game module: the per-frame check that chooses one of ten menu kinds and
// requests it, the pause-menu phase that runs it, the reload and save dialogs, and the menu pad helpers.
#include "app/application/frame_interval.h"
#include "app/game/main_game_module.h"
#include "app/platform/pad_manager.h"
#include "game/data/back_read.h"

namespace {

constexpr int32_t kBackgroundPriority = 407;
constexpr int32_t kMenuPressMask = 8;
constexpr int32_t kAutoCloseFrames = 300;
constexpr int32_t kModelManagerSettled = 0;

CMainModuleServices& Services() {
    return GetMainModuleServices();
}

void ResetPadRepeat() {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->ClearDpadAll();
    }
}

bool Pad0Pressed(uint32_t mask) {
    const CPadManager* pads = CPadManager::GetInstance();
    return pads != nullptr && (pads->GetTriggerButtons(0) & mask) != 0;
}

// Kinds that keep the actor loader loading while the menu is open.
bool KindLoads(int32_t kind) {
    return (kind >= 1 && kind <= 5) || kind == 8 || kind > 9;
}

} // namespace

void SetMenuPadInput(bool on) {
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

void SetMenuPadInputB(bool on) {
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetAllActionsFlag(on);
        if (!on) {
            pads->Update();
            pads->PostUpdate();
        }
    }
}

int32_t CMainGameModuleBase::ChooseMenuKind() {
    CMainModuleServices& services = Services();
    if (services.IsTutorialPending()) {
        return 0;
    }
    if (services.IsMasterArtsPageOpen()) {
        return 7;
    }
    if (services.IsTutorialWindowOpen()) {
        return 6;
    }
    if (services.IsMapSelectBusy()) {
        return 2;
    }
    if (services.IsSystemWindowBusy()) {
        return 8;
    }
    if (services.BattleControllerWantsMenu()) {
        return 9;
    }
    if (services.Is2DPartyChangeSet()) {
        return 4;
    }
    if (services.AppDataLacksPartyFlag()) {
        return 3;
    }
    if (services.PlayerManagerOwnMenu()) {
        return 5;
    }
    return 1;
}

// The general gate and the kind gate; true when a menu of this kind may open now.
bool CMainGameModuleBase::MenuMayOpen(int32_t kind) {
    CMainModuleServices& services = Services();
    if (!m_forcedMenu && !m_menuBlockedByFlow) {
        if (!TestState(25) && !TestState(24) && services.IsTransitionRunning()) {
            if (services.IsTutorialPending()) {
                services.CloseTutorialAttempt();
            }
            return false;
        }
        if (TestState(38) || services.IsTravelWindowOpen()) {
            return false;
        }
    }
    if (m_forcedMenu) {
        return true;
    }
    if (kind == 0) {
        return !services.IsBandMenuTopOpen();
    }
    if (kind == 2 || kind == 6 || kind == 7 || kind == 8 || kind == 9) {
        return true;
    }
    if (TestState(47) || TestState(28) || m_curPhase == 6 || services.IsCookingScreenOpen() ||
        TestState(15) || services.IsAlertScreenShown() || TestState(60)) {
        return false;
    }
    if (kind == 3 || kind == 5) {
        return true;
    }
    if (TestState(52) || TestState(7) || TestState(9) || TestState(10) || TestState(25) ||
        services.IsMenuBlockedByScreens() || services.IsTempWinOpen() || services.IsSystemWindowBusy()) {
        return false;
    }
    if (services.IsControlledUnitGone() || !services.MainFlowUnitChecksPass()) {
        return false;
    }
    if (!TestState(8) && !TestState(9) && !(TestState(24) || services.PlayerManagerAllowsMenu())) {
        return false;
    }
    return services.IsActorLockFree();
}

bool CMainGameModuleBase::MenuPressCounts() {
    CMainModuleServices& services = Services();
    bool pressed = false;
    if (Pad0Pressed(kMenuPressMask) && !TestState(39) && !services.IsPlayerManagerLocked() &&
        !TestState(37) && !TestState(38)) {
        // Accepted once per frame.
        SetState(39);
        RequestDeferredClear(39);
        pressed = true;
    }
    pressed = pressed || services.KeyGuideMenuChosen();
    return pressed && (!(TestState(24) || TestState(50)) || services.EventAllowsMenu());
}

void CMainGameModuleBase::TryOpenMenu() {
    CMainModuleServices& services = Services();
    const int32_t kind = ChooseMenuKind();
    if (!MenuMayOpen(kind)) {
        return;
    }
    switch (kind) {
    case 0:
        services.SetViewExchangeByte(1);
        services.OpenPauseBackground(false, false, kBackgroundPriority);
        if (TestState(54)) {
            services.CloseKeyGuide();
        }
        break;
    case 1:
    case 3:
        if (!(services.Is2DMenuRequested() || m_forcedMenu ||
              (MenuPressCounts() && !services.IsTransitionKindRunning(1) &&
               !services.IsTransitionKindRunning(6) && !services.IsTransitionKindRunning(7)))) {
            return;
        }
        if (TestState(54)) {
            services.CloseKeyGuide();
        }
        services.SetViewExchangeByte(m_forcedMenu || services.Is2DSecondMenuByteSet() ? 1 : -1);
        services.OpenPauseBackground(true, true, kBackgroundPriority);
        if (kind == 1 && !m_forcedMenu && !services.IsBattleFieldIdle()) {
            services.Set2DBattleMenuByte(true);
        }
        break;
    case 4:
        services.SetViewExchangeByte(m_forcedMenu ? 1 : -1);
        services.OpenPauseBackground(true, true, kBackgroundPriority);
        if (TestState(54)) {
            services.CloseKeyGuide();
        }
        break;
    case 8:
    case 9:
        services.SetViewExchangeByte(1);
        services.OpenPauseBackground(false, false, kBackgroundPriority);
        break;
    default:
        break;
    }
    RequestDeferredSet(37);
    m_menuKind = kind;
    if (kind == 1) {
        services.PartyReactToMenu(services.Is2DMenuRequested() ? 177 : 149);
        services.SelectCameraEntry(3);
    }
    services.StopPlayerUnit();
    services.PauseActors(true);
}

// True when the requested menu may show; cancels the request when it must not.
bool CMainGameModuleBase::MenuReady() {
    CMainModuleServices& services = Services();
    const bool wipeBlocks = services.IsWipeOrBlackScreenActive() && !m_forcedMenu && !m_menuBlockedByFlow &&
                            !TestState(24) && !TestState(25);
    if (wipeBlocks || services.IsControlledUnitGone()) {
        RequestDeferredClear(37);
        services.ClosePauseBackground();
        if (m_menuKind == 1) {
            services.KnockOutDeadPartyUnits();
            services.Clear2DMenuRequest();
        } else if (m_menuKind == 0) {
            services.OpenPendingTutorial();
        }
        return false;
    }
    if (!services.IsActorPauseComplete()) {
        return false;
    }
    RequestDeferredClear(37);
    return true;
}

void CMainGameModuleBase::PauseMenuCheck() {
    CMainModuleServices& services = Services();
    if (!TestState(37)) {
        TryOpenMenu();
    } else if (MenuReady()) {
        RequestDeferredClear(37);
        RequestDeferredSet(38);
    }
    services.ClearKeyGuideRequest();
}

void CMainGameModuleBase::PauseMenuEntry() {
    CMainModuleServices& services = Services();
    m_countdown = 8;
    services.SetAppPauseFlag(true);
    m_enterFrameInterval = static_cast<int32_t>(GetFrameInterval());
    if (CPadManager* pads = CPadManager::GetInstance(); pads != nullptr) {
        pads->SetHoldAction4(true);
    }
    ResetPadRepeat();
    services.PauseSoundEffectsExceptMenuKinds();
    services.SetCategoryVolume(7, 0.0f, 0.0f);
    services.PauseVoiceChannel(0, true);
    services.RaiseActorLoaderRequest(2);
    LatchPendingFlagLocked();
    if (KindLoads(m_menuKind)) {
        services.SetActorLoaderLoadFlag(true);
    }
    if (m_menuKind == 1 && !services.HasModelManager()) {
        services.CreateModelManager();
        m_autoCloseFrames = kAutoCloseFrames;
    }
    services.RefreshSharedLayout();
    services.KeyGuideReactToMenu();
    if (m_menuKind == 2 && services.MapSelectAllowsSecondPage()) {
        m_extraMenuScreenOpen = true;
        services.OpenMapSelectSecondPage(true);
    }
    services.PauseScreens(true);
    switch (m_menuKind) {
    case 0:
        services.OpenPauseBackground(true, false, kBackgroundPriority);
        services.OpenPendingTutorial();
        break;
    case 2:
        services.OpenBlackFilter(756);
        services.OpenMapSelect();
        break;
    case 5:
        services.OpenPlayerManagerMenu();
        break;
    case 6:
        services.OpenBlackFilter(900);
        services.EndTransitionController();
        break;
    case 7:
        services.OpenBlackFilter(899);
        services.OpenMasterArtsPage();
        break;
    case 8:
        services.OpenPauseBackground(false, false, kBackgroundPriority);
        services.OpenSystemWindowPage();
        break;
    case 9:
        services.OpenPauseBackground(false, false, kBackgroundPriority);
        if (!services.IsFieldScreenOpen()) {
            services.SetFieldScreenFlag(true);
        }
        m_autoMenuFrames = 0;
        services.ClearBattleControllerMenuBit();
        break;
    default:
        services.OpenPauseBackground(true, true, kBackgroundPriority);
        services.SetEnvMenuBytes(true);
        if (m_menuKind == 3) {
            services.OpenPartyChangeScreen();
        } else if (m_menuKind == 4) {
            services.Set2DPartyChange(true);
        } else if (m_menuKind == 1 && !services.Is2DMenuShown()) {
            services.Show2DMenu(m_prevPhase == 44);
        }
        break;
    }
}

void CMainGameModuleBase::CloseMenu() {
    RequestDeferredClear(38);
    Services().PauseActors(false);
}

void CMainGameModuleBase::PauseMenuUpdate() {
    CMainModuleServices& services = Services();
    if (TestState(38)) {
        if (m_menuKind == 3 && (Pad0Pressed(kMenuPressMask) || services.ConfirmPressed())) {
            CloseMenu();
        } else if (services.IsTutorialPending()) {
            if (!services.IsTutorialWindowOpen()) {
                services.OpenPendingTutorial();
            }
        } else if (!services.IsMapSelectBusy()) {
            if (m_menuKind == 5 && !services.IsPlayerManagerMenuOpen()) {
                CloseMenu();
            }
            services.StepMenuScreens();
            if (!services.IsSystemWindowBusy()) {
                if (m_menuKind != 9 || services.IsBattleControllerMenuDone()) {
                    if (!services.Is2DMenuShown()) {
                        if (m_menuKind == 1) {
                            services.KnockOutDeadPartyUnits();
                            if (TestState(24)) {
                                services.FlowPartyTakeOverChange();
                            }
                        }
                        WorldUpdate(kWorldUpdateLight);
                        CloseMenu();
                    } else {
                        services.Update2DMenu();
                        services.RuntimeBattleStep();
                        services.RefreshRequestCursor();
                        WorldUpdate(kWorldUpdateLight);
                    }
                } else if (++m_autoMenuFrames >= services.TunableMenuPeriod()) {
                    m_autoMenuFrames = 0;
                    services.BattleControllerStep();
                }
            }
        }
    } else if (m_menuKind == 0 || m_menuKind == 6 || m_menuKind == 7 || m_menuKind == 9) {
        AdvancePhase();
    } else {
        const bool modelBusy = m_menuKind == 1 && services.HasModelManager() &&
                               services.ModelManagerState() == kModelManagerSettled &&
                               !services.ModelManagerChecked() && m_autoCloseFrames >= 1;
        if (services.IsFlowUnitListSettled() && !modelBusy) {
            services.SetFieldScreenFlag(false);
            AdvancePhase();
        } else if (modelBusy) {
            services.ModelManagerUpdate();
            m_autoCloseFrames -= static_cast<int32_t>(GetFrameInterval());
        } else if (!services.IsFieldScreenOpen()) {
            services.SetFieldScreenFlag(true);
        }
    }
    services.FlowUnitListUpdate();
    services.ActorLoaderStep();
}

void CMainGameModuleBase::PauseMenuExit() {
    CMainModuleServices& services = Services();
    if (m_menuKind == 3) {
        services.ClosePartyChangeScreen();
    }
    if (m_menuKind == 1 || m_menuKind == 3 || m_menuKind == 4) {
        services.SetEnvMenuBytes(false);
    }
    services.CloseBlackFilter();
    services.FieldScreensMenuClosed();
    services.SetAppPauseFlag(false);
    services.SetFrameBufferIndex(1);
    services.PauseScreens(false);
    services.CloseMenuOverlay();
    services.ClosePauseBackground();
    services.Refresh2DScreenModel();
    if (m_extraMenuScreenOpen) {
        services.OpenMapSelectSecondPage(false);
        m_extraMenuScreenOpen = false;
    }
    if (services.GameEnvReturnToTitle()) {
        if (!m_forcedMenu) {
            services.StartScreenFade(0.0f, 0, 750);
        }
        services.CloseResultScreens();
    }
    if (TestState(54)) {
        services.ShowKeyGuide();
    }
    services.PauseVoiceChannel(0, false);
    if (m_menuKind == 1 && services.HasModelManager() &&
        services.ModelManagerState() == kModelManagerSettled) {
        services.DestroyModelManager();
        m_autoCloseFrames = 0;
    }
    if (KindLoads(m_menuKind)) {
        services.SetActorLoaderLoadFlag(false);
    }
    m_menuKind = -1;
    m_forcedMenu = false;
    m_menuBlockedByFlow = false;
}

// The reload dialog's steps over the system window; true when the phase goes on.
bool CMainGameModuleBase::ReloadDialogStep() {
    CMainModuleServices& services = Services();
    if (!services.IsScreenTransitionCovering()) {
        return false;
    }
    switch (m_reloadDialogState) {
    case 0:
        services.OpenSystemWindowText(397, 2);
        m_reloadDialogState = 1;
        return false;
    case 1: {
        const int32_t answer = services.SystemWindowAnswer();
        if (answer == 1) {
            if (!services.IsSaveLoadScreenOpen()) {
                services.OpenSaveLoadScreen(&m_reloadDialogState, 3, 3);
            }
            m_reloadDialogState = 2;
        } else if (answer == 2 || (answer < 0 && !services.IsSystemWindowOpen())) {
            // A window that is not open will never answer: the dialog ends as a "no".
            m_reloadDialogState = 3;
        }
        return false;
    }
    case 3:
        return true;
    default:
        return false;
    }
}

// The save dialog's answer handler: the system window calls it on each answer.
void CMainGameModuleBase::SaveDialogHandler(int32_t answer) {
    CMainModuleServices& services = Services();
    switch (m_saveDialogState) {
    case 0:
        services.OpenSystemWindowStyled(807, 0, 2, 3);
        services.PlaySoundEffect(7174);
        m_saveDialogState = 1;
        break;
    case 1:
        services.CloseSystemWindow();
        services.PlaySoundEffect(7171);
        m_saveDialogState = 2;
        services.SetSaveSlotFlag();
        services.StartAutoSave();
        break;
    case 2:
        services.OpenSystemWindowText(1215, 2);
        services.PlaySoundEffect(7174);
        m_saveDialogState = 3;
        break;
    case 3:
        if (answer == 1) {
            if (!services.IsSaveLoadScreenOpen()) {
                services.OpenSaveLoadScreen(&m_saveDialogState, 6, 4);
            }
            services.CloseSystemWindow();
            m_saveDialogState = 5;
        } else {
            services.OpenSystemWindowText(1216, 1);
            m_saveDialogState = 4;
        }
        services.PlaySoundEffect(7171);
        break;
    case 4:
        m_saveDialogState = answer == 1 ? 6 : 2;
        services.CloseSystemWindow();
        services.PlaySoundEffect(7171);
        break;
    default:
        break;
    }
}

bool CMainGameModuleBase::SaveDialogStep() {
    CMainModuleServices& services = Services();
    if (!services.IsScreenTransitionCovering()) {
        return false;
    }
    switch (m_saveDialogState) {
    case 0:
        if (!services.IsSystemWindowOpen()) {
            if (services.IsSaveSlotFlagSet()) {
                m_saveDialogState = 2;
            } else if (!services.ShowSaveText(806, this)) {
                // Without a system window no answer will ever come: the dialog ends at once.
                m_saveDialogState = 6;
            }
        }
        return false;
    case 2:
        if (!services.IsSystemWindowOpen() && !services.ShowSaveText(1214, this)) {
            m_saveDialogState = 6;
        }
        return false;
    case 4:
        if (!services.IsSystemWindowOpen() && !services.ShowSaveText(1216, this)) {
            m_saveDialogState = 6;
        }
        return false;
    case 6:
        return !services.IsSystemWindowOpen();
    default:
        return false;
    }
}
