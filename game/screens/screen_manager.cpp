// The screen manager's life, frame, pauses, registration and transition functions.
#include "game/screens/screen_manager.h"

#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_layout_drav_mgr.h"

namespace {

CScreenTransitionController* Controller() {
    CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    return manager ? &manager->Transition() : nullptr;
}

} // namespace

void SetUpScreenLayouts(CScreenLayoutDravMgr* manager) {
    if (manager) {
        manager->Setup();
    }
}

void ReleaseScreenLayouts(CScreenLayoutDravMgr* manager) {
    if (manager) {
        manager->Shutdown();
    }
}

void LoadScreenLayoutResources(CScreenLayoutDravMgr* manager) {
    if (manager) {
        manager->LoadScreenGroups();
    }
}

void UnloadScreenLayoutResources(CScreenLayoutDravMgr* manager) {
    if (manager) {
        manager->UnloadScreenGroups();
    }
}

void UpdateScreens(float frameTime) {
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr()) {
        manager->Update(frameTime);
    }
}

void PauseScreens() {
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr()) {
        manager->SuspendAllScreens();
    }
}

void ResumeScreens() {
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr()) {
        manager->ResumeAllScreens();
    }
}

void SuspendScreens() {
    PauseScreens();
}

void ScreensPauseAnimation(bool pause) {
    CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    if (!manager) {
        return;
    }
    const int32_t current = manager->GetCurrentListIndex();
    for (int32_t list = 0; list < 2; ++list) {
        manager->SetCurrentListIndex(list);
        if (pause) {
            manager->SuspendAllScreens();
        } else {
            manager->ResumeAllScreens();
        }
    }
    manager->SetCurrentListIndex(pause ? current : 1);
}

void ScreenFocusPauseFrame() {
    // The pad-disconnect notice is the one screen that runs here; it is not built, so nothing moves.
}

bool IsScreenRegistered(const CScreenLayoutBase* screen) {
    return screen && screen->IsRegistered();
}

void ReRegisterScreen(CScreenLayoutBase* screen) {
    if (screen) {
        screen->RefreshRegistration();
    }
}

void CloseAllScreensNow() {
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr()) {
        manager->CloseAllScreens();
    }
}

bool StartScreenFade(float seconds, int32_t colour, int32_t priority) {
    CScreenTransitionController* controller = Controller();
    return controller && controller->StartFade(seconds, colour, priority);
}

bool EndScreenTransition(float seconds) {
    CScreenTransitionController* controller = Controller();
    return controller && controller->EndTransition(seconds);
}

bool EndScreenTransitionDefault() {
    return EndScreenTransition(0.25f);
}

bool StartWipeOut(int32_t type, int32_t priority, const void* parameters, uint32_t parameterSize) {
    CScreenTransitionController* controller = Controller();
    return controller && controller->StartWipe(type, priority, parameters, parameterSize);
}

bool StartWipeIn(int32_t type, float seconds) {
    CScreenTransitionController* controller = Controller();
    if (!controller || type < 0 || type >= kWipeTypeCount) {
        return false;
    }
    return controller->EndWipe(seconds);
}

bool IsWipeActive(int32_t type) {
    const CScreenTransitionController* controller = Controller();
    return controller && controller->IsWipeActive(type);
}

bool IsCurrentWipeType(int32_t type) {
    const CScreenTransitionController* controller = Controller();
    return controller && controller->IsCurrentWipeType(type);
}

bool IsWipeFinished() {
    const CScreenTransitionController* controller = Controller();
    return !controller || controller->IsWipeFinished();
}

bool IsWipeOrBlackScreenActive() {
    const CScreenTransitionController* controller = Controller();
    return controller && controller->IsWipeOrBlackScreenActive();
}

bool IsScreenTransitionFinished() {
    const CScreenTransitionController* controller = Controller();
    return controller && controller->IsFinished();
}

bool IsScreenTransitionCovering() {
    // Decided: the same predicate as IsScreenTransitionFinished (see docs/screen-manager.md).
    return IsScreenTransitionFinished();
}

bool IsScreenTransitionRunning() {
    const CScreenTransitionController* controller = Controller();
    return controller && controller->IsActive();
}

bool IsScreenBlackHeld() {
    // The hold byte is set by event orders that are not built: never held.
    return false;
}

void SyncTransitionWithEvent() {
    // Follows the playing sequence's time scale; no sequence plays here, so the speed stays as it is.
}

void PrepareScreenTransition(int32_t value) {
    if (CScreenTransitionController* controller = Controller(); controller && value != 0) {
        controller->SetFlagBit(true, 0);
    }
}

void SetLayerMaskBit(int32_t bit, bool on) {
    if (CScreenTransitionController* controller = Controller()) {
        controller->SetFlagBit(on, bit);
    }
}

bool IsWipeLayoutShown() {
    return IsWipeActive(-1);
}

bool IsTitleGroupLoaded() {
    const CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    return manager && manager->IsGroupLoaded(kScreenGroupTitle);
}

bool IsFirstDisplayTimerRunning() {
    const CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    return manager && manager->GetDisplayTimer(0) > 0.0f;
}

bool IsSecondDisplayTimerRunning() {
    const CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    return manager && manager->GetDisplayTimer(1) > 0.0f;
}

void EndDisplay(int32_t kind, bool close) {
    (void)close; // the area-name display (kind 6) it would close is not built
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr(); manager && (kind == 6 || kind == 7)) {
        manager->SetDisplayTimer(kind == 6 ? 1 : 0, 0.0f);
    }
}

void ClearTitleGroupBit() {
    if (CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr()) {
        manager->SetGroupFlag(kScreenGroupTitle, false);
    }
}
