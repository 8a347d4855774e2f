// The text entry of the name-entry screens, its key latches and the window's text input.
#include "app/platform/ime_manager.h"

#include <cstdio>

#include <algorithm>
#include <cstring>

#include "app/application/localised_text.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/main_window.h"
#include "app/platform/pad_manager.h"
#include "platform/text/code_page.h"
#include "platform/window/window.h"

namespace {

constexpr uintptr_t kKeyBackspace = 0x08;
constexpr uintptr_t kKeyEnter = 0x0D;
constexpr uintptr_t kKeyShift = 0x10;
constexpr uintptr_t kKeyEscape = 0x1B;
constexpr uintptr_t kKeySpace = 0x20;
constexpr uintptr_t kKeyLeft = 0x25;
constexpr uintptr_t kKeyUp = 0x26;
constexpr uintptr_t kKeyRight = 0x27;
constexpr uintptr_t kKeyDown = 0x28;
constexpr intptr_t kRepeatBit = intptr_t{1} << 30;
// Composition and result strings are read up to 32 bytes (16 UTF-16 units) each, so that every
// converted text stays well inside its 1024-byte buffer.
constexpr int32_t kImeReadBytes = 32;
// Every show flag of the input method's windows except the composition window's: the game draws the
// composition itself.
constexpr intptr_t kImeShowAllButComposition = 2147483647;
constexpr int32_t kJapanese = 4;
constexpr int32_t kKorean = 5;
constexpr int32_t kTraditionalChinese = 7;

PaneTextDisplayTest g_displayTest = nullptr;

// Reads a part of the composition, converts it with the language's code page and, for the languages the
// pane text engine draws, to the display encoding; undisplayable text becomes asterisks unless kept.
void ReadImeText(plat::WindowHandle window, uint32_t part, bool keepUndisplayable, char* out) {
    char16_t units[kImeReadBytes / 2] = {};
    const int32_t bytes = plat::GetCompositionString(window, part, units, kImeReadBytes);
    char converted[CImeTextInput::kTextCapacity] = {};
    if (bytes > 0) {
        plat::WideCharToMultiByte(GetLanguageCodePage(), 0, units, bytes / 2, converted,
                                  static_cast<int>(CImeTextInput::kTextCapacity) - 1);
    }
    const int32_t language = CMain::GetInstance().GetLanguageIndex();
    if (language != kJapanese && language != kKorean && language != kTraditionalChinese) {
        std::memcpy(out, converted, CImeTextInput::kTextCapacity);
        return;
    }
    const bool displayable = g_displayTest != nullptr && g_displayTest(converted, language);
    if (displayable && language == kJapanese) {
        ConvertTextForDisplay(converted, out, CImeTextInput::kTextCapacity, 0);
    } else if (displayable || keepUndisplayable) {
        std::memcpy(out, converted, CImeTextInput::kTextCapacity);
    } else {
        // One asterisk per two bytes of the converted text, counting its terminator.
        const auto count =
            std::min<size_t>((std::strlen(converted) + 1) / 2, CImeTextInput::kTextCapacity - 2);
        std::memset(out, 0, CImeTextInput::kTextCapacity);
        std::memset(out, '*', count);
    }
}

void SetKeyboardAcquired(bool acquired) {
    CPadManager* pads = CPadManager::GetInstance();
    if (pads != nullptr && pads->GetKeyboard() != nullptr) {
        pads->GetKeyboard()->SetAcquire(acquired);
    }
}

} // namespace

void SetPaneTextDisplayTest(PaneTextDisplayTest test) {
    g_displayTest = test;
}

intptr_t CImeTextInput::OnImeMessage(plat::WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) {
    switch (message) {
    case plat::WM_IME_SETCONTEXT:
        return plat::DefWindowProc(window, message, wParam, kImeShowAllButComposition);
    case plat::WM_IME_STARTCOMPOSITION:
        composing = 1;
        resultReceived = 0;
        if (active != 0) {
            // The screen manager reports no text-field position yet: the candidate window stays where the
            // input method puts it.
            return plat::DefWindowProc(window, message, wParam, lParam);
        }
        CancelComposition(window);
        return 0;
    case plat::WM_IME_ENDCOMPOSITION:
        composing = 0;
        if (resultReceived == 0) {
            plat::CompleteComposition(window);
        }
        return 0;
    case plat::WM_IME_COMPOSITION:
        if (active == 0) {
            return 0;
        }
        if ((static_cast<uint32_t>(lParam) & plat::GCS_COMPSTR) != 0) {
            ReadImeText(window, plat::GCS_COMPSTR, false, composition);
        }
        if ((static_cast<uint32_t>(lParam) & plat::GCS_RESULTSTR) != 0) {
            resultReceived = 1;
            ReadImeText(window, plat::GCS_RESULTSTR, true, result);
        }
        return 0;
    default:
        return 0;
    }
}

void CImeTextInput::CancelComposition(plat::WindowHandle window) {
    plat::SetCompositionString(window, u"");
}

intptr_t CImeTextInput::OnKeyMessage(uint32_t message, uintptr_t key, intptr_t flags) {
    if (composing != 0) {
        return 0;
    }
    if (message == plat::WM_KEYDOWN) {
        const bool repeat = (flags & kRepeatBit) != 0;
        switch (key) {
        case kKeyEnter:
            enterPressed = 1;
            enterNew = enterHeld == 0 && !repeat ? 1 : enterNew;
            enterHeld = 1;
            break;
        case kKeyEscape:
            escapePressed = 1;
            escapeNew = escapeHeld == 0 && !repeat ? 1 : escapeNew;
            escapeHeld = 1;
            break;
        case kKeyBackspace:
            backspace = 1;
            break;
        case kKeySpace:
            space = 1;
            break;
        case kKeyShift:
            shift = 1;
            break;
        case kKeyLeft:
            left = 1;
            break;
        case kKeyRight:
            right = 1;
            break;
        case kKeyUp:
            up = 1;
            break;
        case kKeyDown:
            down = 1;
            break;
        default:
            break;
        }
    } else if (message == plat::WM_KEYUP) {
        if (key == kKeyEnter) {
            enterPressed = enterNew = enterHeld = 0;
        } else if (key == kKeyShift) {
            shift = 0;
        } else if (key == kKeyEscape) {
            escapePressed = escapeHeld = escapeNew = 0;
        }
    } else if (message == plat::WM_CHAR) {
        lastCharacter = static_cast<int32_t>(key);
    }
    return 0;
}

void CImeTextInput::ResetKeys() {
    enterPressed = backspace = space = shift = left = right = up = down = escapePressed = 0;
    lastCharacter = -1;
}

bool CImeManager::Begin() {
    CImeTextInput& input = m_input;
    input.active = 1;
    input.composing = input.resultReceived = 0;
    input.enterPressed = input.enterNew = 0;
    input.backspace = input.space = input.shift = 0;
    input.left = input.right = input.up = input.down = 0;
    input.escapePressed = input.escapeNew = 0;
    input.lastCharacter = -1;
    input.composition[0] = '\0';
    input.result[0] = '\0';
    GetGameModeServices().OpenTextEntryWindow();
    SetKeyboardAcquired(false);
    return true;
}

void CImeManager::End() {
    m_input.active = 0;
    SetKeyboardAcquired(true);
}

bool CImeManager::Update() {
    if (m_input.active == 0) {
        return false;
    }
    if (GetGameModeServices().IsTextEntryWindowOpen()) {
        return true;
    }
    End();
    return true;
}

bool CImeManager::GetText(char* buffer, uint32_t size) const {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // The text-entry window limits the text's length; a buffer too small still gets a terminated cut.
    std::snprintf(buffer, size, "%s", GetGameModeServices().GetTextEntryText());
    return true;
}

void CImeManager::SyncImeContext() {
    plat::S_WINDOW* window = CMain::GetInstance().GetWindow();
    if (m_input.active != 0 && m_input.textInputDetached) {
        plat::SetTextInputEnabled(window, true);
        m_input.textInputDetached = false;
    } else if (m_input.active == 0 && !m_input.textInputDetached) {
        plat::SetTextInputEnabled(window, false);
        m_input.textInputDetached = true;
    }
}
