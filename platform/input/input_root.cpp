// Input root over SDL's joystick list, with the system keyboard and mouse always present.
#include "platform/input/input_root.h"

#include <SDL.h>

#include "platform/window/sdl_video.h"

namespace plat {

CInputRoot* CInputRoot::Create(uint32_t version) {
    if (version != kInputInterfaceVersion) {
        return nullptr;
    }
    auto* root = new CInputRoot();
    root->m_joysticks = AcquireSdlVideo() && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return root;
}

void CInputRoot::Release() {
    if (m_joysticks) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    delete this;
}

std::vector<S_INPUT_DEVICE_INSTANCE> CInputRoot::EnumDevices(E_INPUT_DEVICE_KIND kind) const {
    std::vector<S_INPUT_DEVICE_INSTANCE> devices;
    switch (kind) {
    case E_INPUT_DEVICE_KIND::KEYBOARD:
        devices.push_back({kind, "Keyboard", 0, 0, false});
        break;
    case E_INPUT_DEVICE_KIND::MOUSE:
        devices.push_back({kind, "Mouse", 0, 0, false});
        break;
    case E_INPUT_DEVICE_KIND::GAME_CONTROLLER:
        if (m_joysticks) {
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                const char* name = SDL_JoystickNameForIndex(i);
                devices.push_back({kind, name != nullptr ? name : "", SDL_JoystickGetDeviceVendor(i),
                                   SDL_JoystickGetDeviceProduct(i), SDL_IsGameController(i) == SDL_TRUE});
            }
        }
        break;
    }
    return devices;
}

} // namespace plat
