// The text entry of the name-entry screens, its key latches and the window's text input.
#include "app/platform/ime_manager.h"

#include <cstdio>

#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/pad_manager.h"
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

void SetKeyboardAcquired(bool acquired) {
    CPadManager* pads = CPadManager::GetInstance();
    if (pads != nullptr && pads->GetKeyboard() != nullptr) {
        pads->GetKeyboard()->SetAcquire(acquired);
    }
}

} // namespace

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
