// Joysticks that are not game controllers (older pads and those the controller mapping does not know):
// listed with their vendor and product ids, opened by index, read as a buffer of button and hat events
// plus eight axes in -255..255, with a constant-force rumble. SDL's joysticks back them on the SDL
// backend; on the headless backend the test face scripts them.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr uint32_t kJoystickAxisCount = 8;
inline constexpr uint32_t kJoystickEventCapacity = 31;
inline constexpr uint32_t kJoystickNameCapacity = 260;
// Event offsets: buttons 0..127, then hat 0. A button event's data has bit 7 set while down; a hat
// event's data is the direction in hundredths of a degree, 0xFFFF when centred.
inline constexpr uint32_t kJoystickOffsetHat0 = 128;
inline constexpr uint32_t kJoystickHatCentred = 0xFFFF;

struct S_JOYSTICK_INFO {
    uint32_t vendorProduct = 0; // product id in the high 16 bits, vendor id in the low 16 bits
    uint32_t buttonCount = 0;
    uint32_t hatCount = 0;
    uint32_t forceFeedbackAxes = 0; // 0 without rumble
    bool gameController = false;    // served by the game-controller slots
    char name[kJoystickNameCapacity] = {};
};

struct S_JOYSTICK_EVENT {
    uint32_t offset = 0;
    uint32_t data = 0;
};

// Number of attached joysticks, game controllers included.
uint32_t JoystickCount();
bool JoystickGetInfo(uint32_t index, S_JOYSTICK_INFO* info);
// A handle (>= 0) or -1.
int32_t JoystickOpen(uint32_t index);
void JoystickClose(int32_t handle);
// Reads up to `capacity` buffered events; false when the device no longer answers.
bool JoystickReadEvents(int32_t handle, S_JOYSTICK_EVENT* events, uint32_t capacity, uint32_t* count);
// The eight axes (X, Y, Z, rotation Z, rotation Y, rotation X, slider 0, slider 1) in -255..255.
bool JoystickGetAxes(int32_t handle, int32_t* axes);
// Starts a constant force of a magnitude (0..10,000) for a duration; false when it cannot.
bool JoystickRumble(int32_t handle, int32_t magnitude, uint32_t microseconds);
void JoystickStopRumble(int32_t handle);

// Test face: scripted joysticks listed before SDL's.
void ScriptJoystick(uint32_t index, const S_JOYSTICK_INFO& info);
void PushJoystickEvent(uint32_t index, uint32_t offset, uint32_t data);
void SetJoystickAxes(uint32_t index, const int32_t* axes);
void SetJoystickAnswering(uint32_t index, bool answering);
// The last rumble magnitude started (0 once stopped) and its duration.
int32_t GetJoystickRumble(uint32_t index, uint32_t* microseconds);
void ResetScriptedJoysticks();

} // namespace plat
