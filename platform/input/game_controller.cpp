// Pad slots over SDL game controllers or scripted states.
#include "platform/input/game_controller.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "platform/window/sdl_video.h"

namespace plat {
namespace {

struct S_SLOT {
    bool scripted = false;
    S_PAD_STATE state;
    S_PAD_VIBRATION vibration;
    SDL_GameController* controller = nullptr;
};

struct S_PADS {
    std::mutex lock;
    bool enabled = true;
    S_SLOT slots[kMaxPadUsers];
};

S_PADS& Pads() {
    static S_PADS pads;
    return pads;
}

bool SameGamepad(const S_PAD_GAMEPAD& a, const S_PAD_GAMEPAD& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

int16_t Axis(SDL_GameController* controller, SDL_GameControllerAxis axis, bool invert) {
    const int32_t value = SDL_GameControllerGetAxis(controller, axis);
    // SDL's y axes grow downwards; the pad's grow upwards.
    return static_cast<int16_t>(invert ? (value == -32768 ? 32767 : -value) : value);
}

// Opens SDL's game controllers into the slots not scripted by a test.
void RefreshSdl(S_PADS& pads) {
    if (!AcquireSdlVideo() || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return;
    }
    SDL_GameControllerUpdate();
    int index = 0;
    for (uint32_t user = 0; user < kMaxPadUsers; ++user) {
        S_SLOT& slot = pads.slots[user];
        if (slot.scripted) {
            continue;
        }
        if (slot.controller != nullptr && SDL_GameControllerGetAttached(slot.controller) == SDL_FALSE) {
            SDL_GameControllerClose(slot.controller);
            slot.controller = nullptr;
        }
        while (slot.controller == nullptr && index < SDL_NumJoysticks()) {
            if (SDL_IsGameController(index) == SDL_TRUE) {
                slot.controller = SDL_GameControllerOpen(index);
            }
            ++index;
        }
        if (slot.controller == nullptr) {
            continue;
        }
        S_PAD_GAMEPAD gamepad;
        static const struct {
            SDL_GameControllerButton button;
            uint16_t bit;
        } kButtons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},
                        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
                        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},
                        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
                        {SDL_CONTROLLER_BUTTON_START, PAD_START},
                        {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
                        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},
                        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
                        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
                        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
                        {SDL_CONTROLLER_BUTTON_A, PAD_A},
                        {SDL_CONTROLLER_BUTTON_B, PAD_B},
                        {SDL_CONTROLLER_BUTTON_X, PAD_X},
                        {SDL_CONTROLLER_BUTTON_Y, PAD_Y}};
        for (const auto& entry : kButtons) {
            if (SDL_GameControllerGetButton(slot.controller, entry.button) != 0) {
                gamepad.buttons = static_cast<uint16_t>(gamepad.buttons | entry.bit);
            }
        }
        gamepad.leftTrigger = static_cast<uint8_t>(
            SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
        gamepad.rightTrigger = static_cast<uint8_t>(
            SDL_GameControllerGetAxis(slot.controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
        gamepad.thumbLX = Axis(slot.controller, SDL_CONTROLLER_AXIS_LEFTX, false);
        gamepad.thumbLY = Axis(slot.controller, SDL_CONTROLLER_AXIS_LEFTY, true);
        gamepad.thumbRX = Axis(slot.controller, SDL_CONTROLLER_AXIS_RIGHTX, false);
        gamepad.thumbRY = Axis(slot.controller, SDL_CONTROLLER_AXIS_RIGHTY, true);
        if (!SameGamepad(gamepad, slot.state.gamepad)) {
            slot.state.gamepad = gamepad;
            ++slot.state.packetNumber;
        }
    }
}

} // namespace

void PadEnable(bool enable) {
    std::lock_guard<std::mutex> guard(Pads().lock);
    Pads().enabled = enable;
}

uint32_t PadGetState(uint32_t user, S_PAD_STATE* state) {
    S_PADS& pads = Pads();
    std::lock_guard<std::mutex> guard(pads.lock);
    if (user >= kMaxPadUsers || state == nullptr) {
        return kErrorDeviceNotConnected;
    }
    RefreshSdl(pads);
    const S_SLOT& slot = pads.slots[user];
    if (!slot.scripted && slot.controller == nullptr) {
        return kErrorDeviceNotConnected;
    }
    *state = slot.state;
    if (!pads.enabled) {
        // A disabled layer reports neutral input from connected pads.
        state->gamepad = S_PAD_GAMEPAD{};
    }
    return kErrorSuccess;
}

uint32_t PadSetState(uint32_t user, const S_PAD_VIBRATION* vibration) {
    S_PADS& pads = Pads();
    std::lock_guard<std::mutex> guard(pads.lock);
    if (user >= kMaxPadUsers || vibration == nullptr) {
        return kErrorDeviceNotConnected;
    }
    S_SLOT& slot = pads.slots[user];
    if (!slot.scripted && slot.controller == nullptr) {
        return kErrorDeviceNotConnected;
    }
    slot.vibration = *vibration;
    if (slot.controller != nullptr) {
        SDL_GameControllerRumble(slot.controller, vibration->leftMotorSpeed, vibration->rightMotorSpeed,
                                 1000);
    }
    return kErrorSuccess;
}

void ScriptPadState(uint32_t user, const S_PAD_GAMEPAD& gamepad) {
    S_PADS& pads = Pads();
    std::lock_guard<std::mutex> guard(pads.lock);
    if (user < kMaxPadUsers) {
        S_SLOT& slot = pads.slots[user];
        if (!slot.scripted || !SameGamepad(slot.state.gamepad, gamepad)) {
            ++slot.state.packetNumber;
        }
        slot.scripted = true;
        slot.state.gamepad = gamepad;
    }
}

void DisconnectScriptedPad(uint32_t user) {
    S_PADS& pads = Pads();
    std::lock_guard<std::mutex> guard(pads.lock);
    if (user < kMaxPadUsers) {
        pads.slots[user].scripted = false;
        pads.slots[user].state = S_PAD_STATE{};
    }
}

S_PAD_VIBRATION GetLastPadVibration(uint32_t user) {
    std::lock_guard<std::mutex> guard(Pads().lock);
    return user < kMaxPadUsers ? Pads().slots[user].vibration : S_PAD_VIBRATION{};
}

void ResetScriptedPads() {
    S_PADS& pads = Pads();
    std::lock_guard<std::mutex> guard(pads.lock);
    for (S_SLOT& slot : pads.slots) {
        if (slot.scripted) {
            slot = S_SLOT{};
        }
    }
    pads.enabled = true;
}

} // namespace plat
