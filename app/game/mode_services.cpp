// The installed game-mode services, the neutral set by default.
#include "app/game/mode_services.h"

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/movie_play_manager.h"
#include "game/data/save_data_job.h"
#include "game/screens/screen_manager.h"

namespace {
CGameModeServices g_neutral;
CGameModeServices* g_services = &g_neutral;
} // namespace

CGameModeServices& GetGameModeServices() {
    return *g_services;
}

void SetGameModeServices(CGameModeServices* services) {
    g_services = services != nullptr ? services : &g_neutral;
}

void CGameModeServices::RequestSaveDataJob(int32_t kind, int32_t slot, void* buffer) {
    ::RequestSaveDataJob(kind, slot, buffer);
}
bool CGameModeServices::IsSaveDataJobBusy() {
    return ::IsSaveDataJobBusy();
}
bool CGameModeServices::DidSaveDataJobSucceed() {
    return GetSaveJobSucceeded();
}
bool CGameModeServices::IsSaveSlotLoaded(int32_t slot) {
    return GetSaveJobSlotResult(slot);
}
bool CGameModeServices::IsSaveDataPresent() {
    return GetSaveDataPresent();
}
bool CGameModeServices::IsSaveDataBroken() {
    return GetSaveDataDamaged();
}
void CGameModeServices::SetSaveJobOption1(bool on) {
    SetSaveJobFlagD(on ? 1 : 0);
}
void CGameModeServices::SetSaveJobOption2(bool on) {
    SetSaveJobFlagE(on ? 1 : 0);
}
void CGameModeServices::SetSaveJobResultFlag(int32_t index, bool on) {
    if (index == 0) {
        SetSaveJobFlagA(on ? 1 : 0);
    }
}

void CGameModeServices::SystemWinOpenText(const char* text, int32_t mode) {
    ::SystemWinOpenText(text, mode);
}
void CGameModeServices::SystemWinSetHandler(void* context, SystemWinCallback callback) {
    ::SystemWinSetHandler(context, callback);
}
int32_t CGameModeServices::SystemWinResult() {
    return ::SystemWinResult();
}
bool CGameModeServices::SystemWinIsOpen() {
    return ::SystemWinIsOpen();
}
void CGameModeServices::SystemWinOpen(const char* text, const char* choice1, const char* choice2) {
    ::SystemWinOpen(text, choice1, choice2);
}
void CGameModeServices::OpenTempWin(const char* text) {
    ::OpenTempWin(text);
}
void CGameModeServices::OpenTextEntryWindow() {
    ::OpenTextEntryWindow();
}
bool CGameModeServices::IsTextEntryWindowOpen() {
    return ::IsTextEntryWindowOpen();
}
const char* CGameModeServices::GetTextEntryText() {
    return ::GetTextEntryText();
}
bool CGameModeServices::IsTempWinOpen() {
    return ::IsTempWinOpen();
}
void CGameModeServices::SystemWinClose(int32_t flag) {
    ::SystemWinClose(flag);
}
bool CGameModeServices::IsFieldScreenOpen() {
    return ::IsFieldScreenOpen();
}
void CGameModeServices::FieldScreensOn() {
    ::FieldScreensOn();
}
void CGameModeServices::FieldScreensOff() {
    ::FieldScreensOff();
}
bool CGameModeServices::StartScreenFade(float seconds, int32_t colour, int32_t priority) {
    return ::StartScreenFade(seconds, colour, priority);
}
bool CGameModeServices::EndScreenTransition(float seconds) {
    return ::EndScreenTransition(seconds);
}
bool CGameModeServices::IsScreenTransitionCovering() {
    return ::IsScreenTransitionCovering();
}
bool CGameModeServices::IsWipeOrBlackScreenActive() {
    return ::IsWipeOrBlackScreenActive();
}
void CGameModeServices::OpenScreenFilterBlack(int32_t alpha, int32_t priority, int32_t pane, int32_t filter) {
    ::OpenScreenFilterBlack(alpha, priority, pane, filter);
}
void CGameModeServices::CloseScreenFilter(int32_t filter) {
    ::CloseScreenFilter(filter);
}
void CGameModeServices::OpenTitleMenu() {
    ::OpenTitleMenu();
}
void CGameModeServices::CloseTitleMenu() {
    ::CloseTitleMenu();
}
bool CGameModeServices::IsTitleMenuOpen() {
    return ::IsTitleMenuOpen();
}
bool CGameModeServices::IsTitleMenuDecided() {
    return ::IsTitleMenuDecided();
}
int32_t CGameModeServices::GetTitleMenuSelection() {
    return ::GetTitleMenuSelection();
}
bool CGameModeServices::IsTitleWindowShown() {
    return ::IsTitleWindowShown();
}
bool CGameModeServices::IsLayoutShown() {
    return ::IsLayoutShown();
}
bool CGameModeServices::IsPressStartShown() {
    return ::IsPressStartShown();
}
bool CGameModeServices::IsTitleScreenShown() {
    return ::IsTitleScreenShown();
}
int32_t CGameModeServices::GetTitleMovieRequest() {
    return ::GetTitleMovieRequest();
}
void CGameModeServices::ClearTitleMovieRequest() {
    ::ClearTitleMovieRequest();
}
void CGameModeServices::SetTitleMovieRequestBit(bool on) {
    ::SetTitleMovieRequestBit(on);
}
void CGameModeServices::SetTitleScreensInput(bool enabled) {
    ::SetTitleScreensInput(enabled);
}
void CGameModeServices::SetLayerMaskBit(int32_t bit, bool on) {
    ::SetLayerMaskBit(bit, on);
}
bool CGameModeServices::IsWipeActive(int32_t type) {
    return ::IsWipeActive(type);
}
bool CGameModeServices::IsCurrentWipeType(int32_t type) {
    return ::IsCurrentWipeType(type);
}
bool CGameModeServices::IsWipeLayoutShown() {
    return ::IsWipeLayoutShown();
}
bool CGameModeServices::IsBlockingLayoutShown() {
    return ::IsBlockingLayoutShown();
}
void CGameModeServices::HideFieldLayoutGroups() {
    ::HideFieldLayoutGroup(true);
}
bool CGameModeServices::IsDisplayTimerRunning(int32_t timer) {
    return timer == 0 ? ::IsFirstDisplayTimerRunning() : ::IsSecondDisplayTimerRunning();
}
void CGameModeServices::CloseDisplayKind(int32_t kind) {
    ::EndDisplay(kind, true);
}
void CGameModeServices::ClearTitleGroupBit() {
    ::ClearTitleGroupBit();
}
void CGameModeServices::PauseScreens(bool paused) {
    if (paused) {
        ::PauseScreens();
    } else {
        ::ResumeScreens();
    }
}
void CGameModeServices::ScreensFocusPauseFrame() {
    ::ScreenFocusPauseFrame();
}
void CGameModeServices::PrepareTitleWindow() {
    ::PrepareTitleWindow();
}
void CGameModeServices::ReleaseTitleWindow() {
    ::ReleaseTitleWindow();
}

bool CGameModeServices::HasMoviePlayManager() {
    return CMoviePlayManager::GetInstance() != nullptr;
}

bool CGameModeServices::PlayMovie(int32_t movie, bool skippable, bool confirmSkip) {
    return ::PlayMovie(movie, skippable, false, true, true, 0, confirmSkip);
}

bool CGameModeServices::UpdateMovie() {
    return !::UpdateMovie();
}

void CGameModeServices::EndMovie() {
    ::EndMovie();
}

int32_t CGameModeServices::GetMovieFrame() {
    return ::GetMovieFrame();
}

bool UpdateModeFocusPause(bool* focusPaused) {
    CGameModeServices& services = GetGameModeServices();
    CZevraApplication& application = CZevraApplication::GetInstance();
    if (CMain::GetInstance().IsFocusPaused()) {
        if (!*focusPaused) {
            services.BGMPause();
            application.SetRenderingHold(true);
            services.PauseScreens(true);
            services.PauseSoundEffectsAndVoices(true);
            services.PauseActors(true);
            *focusPaused = true;
        }
        services.ScreensFocusPauseFrame();
        return true;
    }
    if (*focusPaused) {
        application.SetRenderingHold(false);
        services.PauseScreens(false);
        services.PauseSoundEffectsAndVoices(false);
        services.BGMResume();
        services.PauseActors(false);
        *focusPaused = false;
    }
    return false;
}
