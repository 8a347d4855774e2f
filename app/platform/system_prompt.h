// The one shared prompt through which the start-up modes ask the player a short question in the screen
// manager's system message window and poll, over several frames, until it has answered.
#pragma once

#include <cstdint>

struct SystemPrompt {
    int32_t state = -1;
    int32_t answer = 0;
    bool waiting = false;

    // Kind 2 is a question (yes/no buttons, "yes" first with the default flag); every other kind a notice.
    void Open(const char* text, int32_t kind, int32_t ignored, bool defaultFlag);
    // The window's answer: choice 2 is "no", every other choice (negative ones too) "yes".
    void OnAnswer();
    bool IsAnswerOne() const { return answer == 1; }
    void Reset();
};

SystemPrompt& GetSystemPrompt();
