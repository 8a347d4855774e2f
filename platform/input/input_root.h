// Root object of the input devices, created once by the game's input start-up and released at shut-down.
// It lists the attached devices by kind: the system keyboard and mouse always, game controllers when SDL
// reports joysticks (never on the headless backend).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr uint32_t kInputInterfaceVersion = 0x0800;

enum class E_INPUT_DEVICE_KIND : uint32_t {
    KEYBOARD = 0,
    MOUSE = 1,
    GAME_CONTROLLER = 2,
};

struct S_INPUT_DEVICE_INSTANCE {
    E_INPUT_DEVICE_KIND kind = E_INPUT_DEVICE_KIND::KEYBOARD;
    std::string productName;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool isGameController = false; // served by the game-controller mapping (the pad path)
};

class CInputRoot {
public:
    // Null for a version other than kInputInterfaceVersion.
    static CInputRoot* Create(uint32_t version);
    void Release();
    std::vector<S_INPUT_DEVICE_INSTANCE> EnumDevices(E_INPUT_DEVICE_KIND kind) const;

private:
    CInputRoot() = default;
    ~CInputRoot() = default;
    bool m_joysticks = false;
};

} // namespace plat
