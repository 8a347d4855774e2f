// Joysticks over SDL's joystick interface or scripted devices.
#include "platform/input/joystick.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/window/sdl_video.h"

namespace plat {
namespace {

constexpr uint32_t kMaxScripted = 8;
constexpr int32_t kSdlHandleBase = 1000;

struct S_SCRIPTED {
    bool present = false;
    bool answering = true;
    S_JOYSTICK_INFO info;
    std::deque<S_JOYSTICK_EVENT> events;
    int32_t axes[kJoystickAxisCount] = {};
    int32_t rumble = 0;
    uint32_t rumbleMicroseconds = 0;
};

// An opened SDL joystick with the button and hat state last read, from which the events are made.
struct S_OPENED {
    SDL_Joystick* joystick = nullptr;
    std::vector<uint8_t> buttons;
    uint32_t hat = kJoystickHatCentred;
};

struct S_JOYSTICKS {
    std::mutex lock;
    S_SCRIPTED scripted[kMaxScripted];
    std::vector<S_OPENED> opened;
};

S_JOYSTICKS& Joysticks() {
    static S_JOYSTICKS joysticks;
    return joysticks;
}

uint32_t ScriptedCount(const S_JOYSTICKS& joysticks) {
    uint32_t count = 0;
    while (count < kMaxScripted && joysticks.scripted[count].present) {
        ++count;
    }
    return count;
}

bool SdlReady() {
    return AcquireSdlVideo() && SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

uint32_t HatToHundredths(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kJoystickHatCentred;
    }
}

S_OPENED* SdlOpened(S_JOYSTICKS& joysticks, int32_t handle) {
    const int32_t slot = handle - kSdlHandleBase;
    if (slot < 0 || slot >= static_cast<int32_t>(joysticks.opened.size()) ||
        joysticks.opened[static_cast<size_t>(slot)].joystick == nullptr) {
        return nullptr;
    }
    return &joysticks.opened[static_cast<size_t>(slot)];
}

S_SCRIPTED* ScriptedOpened(S_JOYSTICKS& joysticks, int32_t handle) {
    if (handle < 0 || handle >= static_cast<int32_t>(kMaxScripted) || !joysticks.scripted[handle].present) {
        return nullptr;
    }
    return &joysticks.scripted[handle];
}

} // namespace

uint32_t JoystickCount() {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    const uint32_t scripted = ScriptedCount(joysticks);
    return scripted + (SdlReady() ? static_cast<uint32_t>(SDL_NumJoysticks()) : 0);
}

bool JoystickGetInfo(uint32_t index, S_JOYSTICK_INFO* info) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (info == nullptr) {
        return false;
    }
    const uint32_t scripted = ScriptedCount(joysticks);
    if (index < scripted) {
        *info = joysticks.scripted[index].info;
        return true;
    }
    if (!SdlReady() || index - scripted >= static_cast<uint32_t>(SDL_NumJoysticks())) {
        return false;
    }
    const int sdlIndex = static_cast<int>(index - scripted);
    *info = S_JOYSTICK_INFO{};
    info->vendorProduct = static_cast<uint32_t>(SDL_JoystickGetDeviceProduct(sdlIndex)) << 16 |
                          SDL_JoystickGetDeviceVendor(sdlIndex);
    info->gameController = SDL_IsGameController(sdlIndex) == SDL_TRUE;
    const char* name = SDL_JoystickNameForIndex(sdlIndex);
    std::snprintf(info->name, sizeof(info->name), "%s", name != nullptr ? name : "");
    // Counts come from the opened device; an unopened one reports none.
    if (SDL_Joystick* joystick = SDL_JoystickOpen(sdlIndex)) {
        info->buttonCount = static_cast<uint32_t>(SDL_JoystickNumButtons(joystick));
        info->hatCount = static_cast<uint32_t>(SDL_JoystickNumHats(joystick));
        info->forceFeedbackAxes = SDL_JoystickHasRumble(joystick) == SDL_TRUE ? 2 : 0;
        SDL_JoystickClose(joystick);
    }
    return true;
}

int32_t JoystickOpen(uint32_t index) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    const uint32_t scripted = ScriptedCount(joysticks);
    if (index < scripted) {
        return static_cast<int32_t>(index);
    }
    if (!SdlReady() || index - scripted >= static_cast<uint32_t>(SDL_NumJoysticks())) {
        return -1;
    }
    S_OPENED opened;
    opened.joystick = SDL_JoystickOpen(static_cast<int>(index - scripted));
    if (opened.joystick == nullptr) {
        return -1;
    }
    const int buttons = SDL_JoystickNumButtons(opened.joystick);
    opened.buttons.assign(buttons > 0 ? static_cast<size_t>(buttons) : 0u, 0);
    joysticks.opened.push_back(std::move(opened));
    return kSdlHandleBase + static_cast<int32_t>(joysticks.opened.size() - 1);
}

void JoystickClose(int32_t handle) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (S_OPENED* opened = SdlOpened(joysticks, handle)) {
        SDL_JoystickClose(opened->joystick);
        opened->joystick = nullptr;
    }
}

bool JoystickReadEvents(int32_t handle, S_JOYSTICK_EVENT* events, uint32_t capacity, uint32_t* count) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    *count = 0;
    if (S_SCRIPTED* scripted = ScriptedOpened(joysticks, handle)) {
        if (!scripted->answering) {
            return false;
        }
        while (*count < capacity && !scripted->events.empty()) {
            events[(*count)++] = scripted->events.front();
            scripted->events.pop_front();
        }
        return true;
    }
    S_OPENED* opened = SdlOpened(joysticks, handle);
    if (opened == nullptr || SDL_JoystickGetAttached(opened->joystick) == SDL_FALSE) {
        return false;
    }
    // The window's pump consumes SDL's events, so changes are found by comparing the state with the
    // last one read: a press shorter than a frame is not seen.
    SDL_JoystickUpdate();
    for (size_t button = 0; button < opened->buttons.size() && button < kJoystickOffsetHat0; ++button) {
        const uint8_t down = SDL_JoystickGetButton(opened->joystick, static_cast<int>(button));
        if (down != opened->buttons[button] && *count < capacity) {
            opened->buttons[button] = down;
            events[(*count)++] = {static_cast<uint32_t>(button), down != 0 ? 0x80u : 0u};
        }
    }
    if (SDL_JoystickNumHats(opened->joystick) > 0) {
        const uint32_t hat = HatToHundredths(SDL_JoystickGetHat(opened->joystick, 0));
        if (hat != opened->hat && *count < capacity) {
            opened->hat = hat;
            events[(*count)++] = {kJoystickOffsetHat0, hat};
        }
    }
    return true;
}

bool JoystickGetAxes(int32_t handle, int32_t* axes) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (S_SCRIPTED* scripted = ScriptedOpened(joysticks, handle)) {
        std::memcpy(axes, scripted->axes, sizeof(scripted->axes));
        return scripted->answering;
    }
    S_OPENED* opened = SdlOpened(joysticks, handle);
    if (opened == nullptr) {
        return false;
    }
    const int available = SDL_JoystickNumAxes(opened->joystick);
    for (uint32_t axis = 0; axis < kJoystickAxisCount; ++axis) {
        const int32_t value = static_cast<int>(axis) < available
                                  ? SDL_JoystickGetAxis(opened->joystick, static_cast<int>(axis))
                                  : 0;
        axes[axis] = value * 255 / 32767;
        axes[axis] = axes[axis] < -255 ? -255 : axes[axis];
    }
    return true;
}

bool JoystickRumble(int32_t handle, int32_t magnitude, uint32_t microseconds) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (S_SCRIPTED* scripted = ScriptedOpened(joysticks, handle)) {
        if (scripted->info.forceFeedbackAxes == 0) {
            return false;
        }
        scripted->rumble = magnitude;
        scripted->rumbleMicroseconds = microseconds;
        return true;
    }
    S_OPENED* opened = SdlOpened(joysticks, handle);
    if (opened == nullptr) {
        return false;
    }
    const auto strength = static_cast<uint16_t>(magnitude * 65535 / 10000);
    return SDL_JoystickRumble(opened->joystick, strength, strength, (microseconds + 999) / 1000) == 0;
}

void JoystickStopRumble(int32_t handle) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (S_SCRIPTED* scripted = ScriptedOpened(joysticks, handle)) {
        scripted->rumble = 0;
        return;
    }
    if (S_OPENED* opened = SdlOpened(joysticks, handle)) {
        SDL_JoystickRumble(opened->joystick, 0, 0, 0);
    }
}

void ScriptJoystick(uint32_t index, const S_JOYSTICK_INFO& info) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (index < kMaxScripted) {
        joysticks.scripted[index] = S_SCRIPTED{};
        joysticks.scripted[index].present = true;
        joysticks.scripted[index].info = info;
    }
}

void PushJoystickEvent(uint32_t index, uint32_t offset, uint32_t data) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (index < kMaxScripted) {
        joysticks.scripted[index].events.push_back({offset, data});
    }
}

void SetJoystickAxes(uint32_t index, const int32_t* axes) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (index < kMaxScripted) {
        std::memcpy(joysticks.scripted[index].axes, axes, sizeof(joysticks.scripted[index].axes));
    }
}

void SetJoystickAnswering(uint32_t index, bool answering) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (index < kMaxScripted) {
        joysticks.scripted[index].answering = answering;
    }
}

int32_t GetJoystickRumble(uint32_t index, uint32_t* microseconds) {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    if (index >= kMaxScripted) {
        return 0;
    }
    if (microseconds != nullptr) {
        *microseconds = joysticks.scripted[index].rumbleMicroseconds;
    }
    return joysticks.scripted[index].rumble;
}

void ResetScriptedJoysticks() {
    S_JOYSTICKS& joysticks = Joysticks();
    std::lock_guard<std::mutex> guard(joysticks.lock);
    for (S_SCRIPTED& scripted : joysticks.scripted) {
        scripted = S_SCRIPTED{};
    }
}

} // namespace plat
