// Game pads in the shape the input layer reads them: four user slots with a packet number that changes
// whenever the state changes, fourteen buttons, two triggers and two sticks, and rumble motor speeds.
// SDL's game controllers fill the slots on the SDL backend; on the headless backend the test face scripts
// them.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr uint32_t kMaxPadUsers = 4;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorSuccess = 0;

// Button bits.
inline constexpr uint16_t PAD_DPAD_UP = 0x0001;
inline constexpr uint16_t PAD_DPAD_DOWN = 0x0002;
inline constexpr uint16_t PAD_DPAD_LEFT = 0x0004;
inline constexpr uint16_t PAD_DPAD_RIGHT = 0x0008;
inline constexpr uint16_t PAD_START = 0x0010;
inline constexpr uint16_t PAD_BACK = 0x0020;
inline constexpr uint16_t PAD_LEFT_THUMB = 0x0040;
inline constexpr uint16_t PAD_RIGHT_THUMB = 0x0080;
inline constexpr uint16_t PAD_LEFT_SHOULDER = 0x0100;
inline constexpr uint16_t PAD_RIGHT_SHOULDER = 0x0200;
inline constexpr uint16_t PAD_A = 0x1000;
inline constexpr uint16_t PAD_B = 0x2000;
inline constexpr uint16_t PAD_X = 0x4000;
inline constexpr uint16_t PAD_Y = 0x8000;

struct S_PAD_GAMEPAD {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

struct S_PAD_STATE {
    uint32_t packetNumber = 0;
    S_PAD_GAMEPAD gamepad;
};

struct S_PAD_VIBRATION {
    uint16_t leftMotorSpeed = 0;
    uint16_t rightMotorSpeed = 0;
};

void PadEnable(bool enable);
// kErrorSuccess with the state, or kErrorDeviceNotConnected.
uint32_t PadGetState(uint32_t user, S_PAD_STATE* state);
uint32_t PadSetState(uint32_t user, const S_PAD_VIBRATION* vibration);

// Test face: a scripted pad in a slot (disconnect clears it); the last vibration sent to a slot.
void ScriptPadState(uint32_t user, const S_PAD_GAMEPAD& gamepad);
void DisconnectScriptedPad(uint32_t user);
S_PAD_VIBRATION GetLastPadVibration(uint32_t user);
void ResetScriptedPads();

} // namespace plat
