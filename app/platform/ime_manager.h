// The one text entry of the name-entry screens: a screen opens it, polls it each frame and fetches the
// typed text. While no entry is open the window's text input is off, so that no composition window shows
// during play; while one is open it is on and the keyboard device is released, so that keys reach the
// window. The window procedure latches keys and characters into the entry record.
#pragma once

#include <cstdint>

#include "game/data/singleton.h"
#include "platform/window/window.h"

// The pane text engine's test whether it can display a text in the display encoding (Japanese: the whole
// text; Korean and Traditional Chinese: its first byte). Without an engine nothing can be displayed.
using PaneTextDisplayTest = bool (*)(const char* text, int32_t language);
void SetPaneTextDisplayTest(PaneTextDisplayTest test);

struct CImeTextInput {
    static constexpr uint32_t kTextCapacity = 1024;

    uint64_t reserved = 0;
    uint8_t flag = 0;
    uint8_t active = 0;
    uint8_t composing = 0;
    uint8_t resultReceived = 0;
    uint8_t enterPressed = 0;
    uint8_t enterNew = 0;
    uint8_t enterHeld = 0;
    uint8_t backspace = 0;
    uint8_t space = 0;
    uint8_t shift = 0;
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t escapePressed = 0;
    uint8_t escapeHeld = 0;
    uint8_t escapeNew = 0;
    int32_t lastCharacter = -1;
    char composition[kTextCapacity] = {};
    char result[kTextCapacity] = {};
    bool textInputDetached = false; // stands for the saved input-method context

    // Key down, key up and character messages; always 0, nothing while composing.
    intptr_t OnKeyMessage(uint32_t message, uintptr_t key, intptr_t flags);
    // The input method's messages: set-context, start, end and composition, notify and character.
    intptr_t OnImeMessage(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Empties the window's composition string (focus lost).
    static void CancelComposition(plat::WindowHandle window);
    void ResetKeys();
    bool TakeEnter() { return Take(&enterPressed); }
    bool TakeEnterNew() { return Take(&enterNew); }
    bool TakeBackspace() { return Take(&backspace); }
    bool TakeSpace() { return Take(&space); }
    bool TakeShift() { return Take(&shift); }
    bool TakeLeft() { return Take(&left); }
    bool TakeRight() { return Take(&right); }
    bool TakeUp() { return Take(&up); }
    bool TakeDown() { return Take(&down); }
    bool TakeEscape() { return Take(&escapePressed); }
    bool TakeEscapeNew() { return Take(&escapeNew); }
    int32_t TakeChar() {
        const int32_t character = lastCharacter;
        lastCharacter = -1;
        return character;
    }

private:
    static bool Take(uint8_t* latch) {
        const bool value = *latch != 0;
        *latch = 0;
        return value;
    }
};

class CImeManager : public ISingleton<CImeManager> {
public:
    CImeManager() = default;
    virtual ~CImeManager() = default;

    static bool Exists() { return GetInstance() != nullptr; }

    bool Begin();
    void End();
    // False without an open entry; true while it is open, and once more when its window has closed.
    bool Update();
    bool IsIdle() const { return m_input.active == 0; }
    bool GetText(char* buffer, uint32_t size) const;
    // Keeps the main window's text input in step with the entry (every frame).
    void SyncImeContext();

    CImeTextInput& GetTextInput() { return m_input; }

private:
    void Reacquire();

    CImeTextInput m_input;
};
