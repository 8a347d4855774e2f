// The main window's procedure and the thread keyboard hook: activity, size, quit request, close question,
// idle timer. Keys and characters go to the text entry while the text-entry manager exists.
#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/movie_play_manager.h"
#include "app/platform/ime_manager.h"
#include "app/platform/main_window.h"
#include "app/platform/neighbour_services.h"
#include "app/platform/pad_manager.h"
#include "app/platform/platform_checks.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"

namespace {

bool g_closeQuestionOpen = false;

int32_t LowWord(intptr_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFF);
}
int32_t HighWord(intptr_t value) {
    return static_cast<int32_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

} // namespace

bool KeyboardHookProc(uint32_t virtualKey, intptr_t) {
    return virtualKey == plat::VK_MENU || virtualKey == plat::VK_F10;
}

intptr_t MainWindowProcedure(plat::S_WINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    CMain& main = CMain::GetInstance();
    switch (message) {
    case plat::WM_CREATE:
        plat::InstallKeyboardHook(&KeyboardHookProc);
        break;
    case plat::WM_DESTROY:
        if (!main.IsQuitRequested()) {
            main.SetDestroying();
            main.RequestQuit();
            CZevraApplication::GetInstance().AtomicSetTopBit();
            while (IsSaveDataJobBusy()) {
                plat::Sleep(50);
            }
            plat::RemoveKeyboardHook();
        }
        plat::PostQuitMessage(0);
        plat::Sleep(100);
        break;
    case plat::WM_SIZE:
        if (wParam == plat::SIZE_MINIMIZED) {
            main.SetActive(false);
            return 0;
        }
        if ((wParam != plat::SIZE_RESTORED && wParam != plat::SIZE_MAXIMIZED) || !main.IsWindowed()) {
            return 0;
        }
        if (!main.IsInSizeMove()) {
            main.SetActive(true);
        }
        if (!main.IsModeChangeInProgress()) {
            main.SetClientSize(LowWord(lParam), HighWord(lParam));
            RequestDisplayUpdate();
        }
        return 0;
    case plat::WM_ACTIVATE:
        if (main.IsQuitRequested()) {
            break;
        }
        if (wParam == plat::WA_ACTIVE || wParam == plat::WA_CLICKACTIVE) {
            main.SetActive(true);
            if (!main.IsWindowed() && !main.IsModeChangeInProgress()) {
                RequestDisplayUpdate();
            }
            main.ClipCursorToClient();
        } else {
            main.SetActive(false);
            // In full screen the window is minimised; the swap chain's full-screen state belongs to the
            // graphics device, which is not there yet.
            if (!main.IsWindowed()) {
                plat::ShowWindowMinimized(window);
            }
            plat::ClipCursor(nullptr);
        }
        break;
    case plat::WM_KILLFOCUS:
        plat::ClipCursor(nullptr);
        if (CImeManager::GetInstance() != nullptr) {
            CImeTextInput::CancelComposition(window);
        }
        break;
    case plat::WM_CLOSE:
        if (main.IsQuitRequested() || g_closeQuestionOpen) {
            return 0;
        }
        if (wParam == 0 && main.IsWindowed()) {
            g_closeQuestionOpen = true;
            while (plat::ShowCursor(true) < 0) {
            }
            const int32_t answer = ShowTextMessageBox(14, 13, plat::MB_YESNO);
            g_closeQuestionOpen = false;
            if (answer != plat::IDYES) {
                return 0;
            }
        }
        main.ForgetWindow();
        plat::DestroyWindow(window);
        return 0;
    case plat::WM_CANCELMODE:
        if (!main.IsWindowed()) {
            plat::ShowWindowMinimized(window);
        }
        break;
    case plat::WM_GETMINMAXINFO:
        // The minimum tracking size is 640 x 360; the window layer keeps no tracking sizes.
        return 0;
    case plat::WM_INPUTLANGCHANGE:
        if (CPadManager* pads = CPadManager::GetInstance()) {
            pads->OnInputLanguageChange(lParam);
        }
        break;
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
    case plat::WM_CHAR:
        if (CImeManager* ime = CImeManager::GetInstance()) {
            return ime->GetTextInput().OnKeyMessage(message, wParam, lParam);
        }
        break;
    case plat::WM_IME_STARTCOMPOSITION:
    case plat::WM_IME_ENDCOMPOSITION:
    case plat::WM_IME_COMPOSITION:
    case plat::WM_IME_SETCONTEXT:
    case plat::WM_IME_NOTIFY:
    case plat::WM_IME_CHAR:
        if (CImeManager* ime = CImeManager::GetInstance()) {
            return ime->GetTextInput().OnImeMessage(window, message, wParam, lParam);
        }
        break;
    case plat::WM_TIMER:
        if (wParam == kIdleTimerId) {
            plat::KeepDisplayAwake();
            return 0;
        }
        break;
    case plat::WM_ENTERSIZEMOVE:
        main.SetInSizeMove(true);
        if (GetRendererStateValue() == 2 && !IsSpecialMovie()) {
            CZevraApplication::GetInstance().NotifyMovieStream();
            PauseMovieExternally();
        }
        main.SetActive(false);
        return 0;
    case plat::WM_EXITSIZEMOVE:
        main.SetInSizeMove(false);
        main.SetActive(true);
        return 0;
    default:
        break;
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}
