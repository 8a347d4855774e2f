// The screen manager's functions as the rest of the game calls them. Each one does nothing or answers
// its neutral value (false, 0, -1, an empty text) while the manager does not exist or the group holding
// its screen is not loaded; docs/screen-manager.md lists those answers.
#pragma once

#include <cstdint>

class CScreenLayoutBase;
class CScreenLayoutDravMgr;

// Life, in call order.
void SetUpScreenLayouts(CScreenLayoutDravMgr* manager);
void ReleaseScreenLayouts(CScreenLayoutDravMgr* manager);
void LoadScreenLayoutResources(CScreenLayoutDravMgr* manager);
void UnloadScreenLayoutResources(CScreenLayoutDravMgr* manager);
// The manager's frame (frameTime in 1/60 s steps).
void UpdateScreens(float frameTime = 1.0f);

// Pauses: the current list's screens suspend or resume their animations; ScreensPauseAnimation does it
// for both lists, and on resuming leaves the current list index at 1.
void PauseScreens();
void ResumeScreens();
void SuspendScreens();
void ScreensPauseAnimation(bool pause);
// The frame while the focus pause holds: no screen advances.
void ScreenFocusPauseFrame();

// Registration.
bool IsScreenRegistered(const CScreenLayoutBase* screen);
void ReRegisterScreen(CScreenLayoutBase* screen);
void CloseAllScreensNow();

// Transitions.
bool StartScreenFade(float seconds, int32_t colour, int32_t priority);
bool EndScreenTransition(float seconds);
bool EndScreenTransitionDefault();
bool StartWipeOut(int32_t type, int32_t priority, const void* parameters = nullptr,
                  uint32_t parameterSize = 0);
bool StartWipeIn(int32_t type, float seconds);
bool IsWipeActive(int32_t type);
bool IsCurrentWipeType(int32_t type);
bool IsWipeFinished();
bool IsWipeOrBlackScreenActive();
bool IsScreenTransitionFinished();
bool IsScreenTransitionCovering();
bool IsScreenTransitionRunning();
bool IsScreenBlackHeld();
void SyncTransitionWithEvent();
void PrepareScreenTransition(int32_t value);
void SetLayerMaskBit(int32_t bit, bool on);
bool IsWipeLayoutShown();

// Group state.
bool IsTitleGroupLoaded();
void PrepareTitleWindow();
void ReleaseTitleWindow();
void ClearTitleGroupBit();

// Display timers.
bool IsFirstDisplayTimerRunning();
bool IsSecondDisplayTimerRunning();
void EndDisplay(int32_t kind, bool close);

// Screens of groups not built: neutral answers (see docs/screen-manager.md).
using SystemWinCallback = void (*)(void* context);
void SystemWinOpenText(const char* text, int32_t mode);
void SystemWinOpen(const char* text, const char* choice1, const char* choice2);
void SystemWinSetHandler(void* context, SystemWinCallback callback);
int32_t SystemWinResult();
bool SystemWinIsOpen();
void SystemWinClose(int32_t flag);
void OpenTempWin(const char* text);
bool IsTempWinOpen();
void OpenTextEntryWindow();
bool IsTextEntryWindowOpen();
const char* GetTextEntryText();
void FieldScreensOn();
void FieldScreensOff();
bool IsFieldScreenOpen();
void OpenScreenFilterBlack(int32_t alpha, int32_t priority, int32_t pane, int32_t filter);
void CloseScreenFilter(int32_t filter);
void OpenTitleMenu();
void CloseTitleMenu();
bool IsTitleMenuOpen();
bool IsTitleMenuDecided();
int32_t GetTitleMenuSelection();
bool IsTitleWindowShown();
bool IsLayoutShown();
bool IsPressStartShown();
bool IsTitleScreenShown();
int32_t GetTitleMovieRequest();
void ClearTitleMovieRequest();
void SetTitleMovieRequestBit(bool on);
void SetTitleScreensInput(bool enabled);
bool IsBlockingLayoutShown();
void HideFieldLayoutGroup(bool hide);
void ShowNotice(const char* text);
