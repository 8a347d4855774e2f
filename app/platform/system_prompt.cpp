// The shared system prompt over the screen manager's system message window.
#include "app/platform/system_prompt.h"

#include "app/application/text_format.h"
#include "app/game/mode_services.h"

namespace {

constexpr uint32_t kTextCapacity = 512;

void AnswerCallback(void* context) {
    static_cast<SystemPrompt*>(context)->OnAnswer();
}

} // namespace

SystemPrompt& GetSystemPrompt() {
    static SystemPrompt prompt;
    return prompt;
}

void SystemPrompt::Open(const char* text, int32_t kind, int32_t, bool defaultFlag) {
    CGameModeServices& services = GetGameModeServices();
    char copy[kTextCapacity];
    FormatTextN(copy, sizeof(copy), "%s", text != nullptr ? text : "");
    const int32_t mode = kind != 2 ? 0 : (defaultFlag ? 2 : 1);
    services.SystemWinOpenText(copy, mode);
    services.SystemWinSetHandler(this, &AnswerCallback);
    waiting = true;
    // A window that could not open will never call back; it answers at once with no choice, so that a
    // caller polling the prompt is never left waiting for a window that does not exist.
    if (!services.SystemWinIsOpen()) {
        OnAnswer();
    }
}

void SystemPrompt::OnAnswer() {
    answer = GetGameModeServices().SystemWinResult() == 2 ? 0 : 1;
    waiting = false;
}

void SystemPrompt::Reset() {
    state = -1;
    waiting = false;
    answer = 0;
    CGameModeServices& services = GetGameModeServices();
    if (services.SystemWinIsOpen()) {
        services.SystemWinClose(0);
    }
}
