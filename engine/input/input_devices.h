// The input devices the "StandardManager" kind polls, as the input device layer offers them: pads with
// their button bytes and sticks, the keyboard with its keys as USB HID usage codes, mice; and the factory
// that opens them from a configured source.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Where devices of one class come from: the owner window, the device interface and the cooperative
// level (5 exclusive and foreground, 6 non-exclusive and foreground).
struct SInputSource {
    void* window = nullptr;
    void* deviceInterface = nullptr;
    std::uint32_t cooperativeLevel = 6;
};

struct SPadState {
    std::uint8_t buttons[32] = {};
    bool hasSticks = false;
    std::int32_t leftX = 0, leftY = 0, rightX = 0, rightY = 0; // -128..127
    // Raw values inside [low, high] read as 0.
    std::int32_t deadZoneHorizontal[2] = {0, -1};
    std::int32_t deadZoneVertical[2] = {0, -1};
};

// Key states: 0 up, 1 pressed in this poll, 2 held.
struct SKeyboardState {
    std::uint32_t flags = 0; // 4: the keyboard is usable
    std::uint8_t keys[256] = {};
};
constexpr std::uint32_t kKeyboardUsable = 4;

class IInputDevice {
public:
    virtual ~IInputDevice() = default;
    // The player or device index the layer gave it.
    virtual std::uint32_t Index() const = 0;
    virtual void Release() = 0;
};

class IPadDevice : public IInputDevice {
public:
    virtual bool Poll(SPadState* state) = 0;
};

class IKeyboardDevice : public IInputDevice {
public:
    virtual bool Poll(SKeyboardState* state) = 0;
};

class IMouseDevice : public IInputDevice {
public:
    virtual bool Poll() = 0;
};

// Opens devices; null when none (more) is available.
class IInputDeviceFactory {
public:
    virtual ~IInputDeviceFactory() = default;
    virtual IPadDevice* CreatePad(const SInputSource& source) = 0;
    virtual IKeyboardDevice* CreateKeyboard(const SInputSource& source) = 0;
    virtual IMouseDevice* CreateMouse(const SInputSource& source, std::uint32_t width,
                                      std::uint32_t height) = 0;
};

} // namespace wexo::impl_qhgl
