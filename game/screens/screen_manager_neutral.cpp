// The manager's functions on screens whose classes are not built yet (system, temporary and text-entry
// windows, loading screens, black filters, the title group). Each gives the answer of a screen that is
// not loaded; docs/screen-manager.md keeps the same list as one table.
#include "game/screens/screen_manager.h"

void SystemWinOpenText(const char* text, int32_t mode) {
    (void)text, (void)mode;
}

void SystemWinOpen(const char* text, const char* choice1, const char* choice2) {
    (void)text, (void)choice1, (void)choice2;
}

void SystemWinSetHandler(void* context, SystemWinCallback callback) {
    (void)context, (void)callback;
}

int32_t SystemWinResult() {
    return -1;
}

bool SystemWinIsOpen() {
    return false;
}

void SystemWinClose(int32_t flag) {
    (void)flag;
}

void OpenTempWin(const char* text) {
    (void)text;
}

bool IsTempWinOpen() {
    return false;
}

void OpenTextEntryWindow() {}

bool IsTextEntryWindowOpen() {
    return false;
}

const char* GetTextEntryText() {
    return "";
}

void FieldScreensOn() {}

void FieldScreensOff() {}

bool IsFieldScreenOpen() {
    return false;
}

void OpenScreenFilterBlack(int32_t alpha, int32_t priority, int32_t pane, int32_t filter) {
    (void)alpha, (void)priority, (void)pane, (void)filter;
}

void CloseScreenFilter(int32_t filter) {
    (void)filter;
}

void OpenTitleMenu() {}

void CloseTitleMenu() {}

bool IsTitleMenuOpen() {
    return false;
}

bool IsTitleMenuDecided() {
    return false;
}

int32_t GetTitleMenuSelection() {
    return -1;
}

bool IsTitleWindowShown() {
    return false;
}

bool IsLayoutShown() {
    return false;
}

bool IsPressStartShown() {
    return false;
}

bool IsTitleScreenShown() {
    return false;
}

int32_t GetTitleMovieRequest() {
    return -1;
}

void ClearTitleMovieRequest() {}

void SetTitleMovieRequestBit(bool on) {
    (void)on;
}

void SetTitleScreensInput(bool enabled) {
    (void)enabled;
}

bool IsBlockingLayoutShown() {
    return false;
}

void HideFieldLayoutGroup(bool hide) {
    (void)hide;
}

void PrepareTitleWindow() {
    // The title group's six screens are not built: nothing loads and the title flag stays clear.
}

void ReleaseTitleWindow() {}

void ShowNotice(const char* text) {
    (void)text;
}
