// Monitor enumeration over the virtual desktop or SDL's displays.
#include "platform/window/display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window/sdl_video.h"

namespace plat {
namespace {

std::mutex g_desktopLock;
std::vector<S_MONITOR_INFO> g_virtualMonitors;

// The resolutions the game offers, up to the monitor's own size, plus the monitor's own size.
std::vector<S_DISPLAY_MODE> VirtualModes(uint32_t width, uint32_t height) {
    static const S_DISPLAY_MODE kSizes[] = {
        {640, 360, 60},  {800, 450, 60},   {1024, 576, 60},  {1280, 720, 60},  {1360, 765, 60},
        {1600, 900, 60}, {1920, 1080, 60}, {2560, 1440, 60}, {3840, 2160, 60}, {7680, 4320, 60}};
    std::vector<S_DISPLAY_MODE> modes;
    bool ownSize = false;
    for (const S_DISPLAY_MODE& mode : kSizes) {
        if (mode.width <= width && mode.height <= height) {
            modes.push_back(mode);
            ownSize = ownSize || (mode.width == width && mode.height == height);
        }
    }
    if (!ownSize) {
        modes.push_back({width, height, 60});
    }
    return modes;
}

std::vector<S_MONITOR_INFO> SdlMonitors() {
    std::vector<S_MONITOR_INFO> monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) {
            continue;
        }
        S_MONITOR_INFO info;
        info.deviceName = "\\\\.\\DISPLAY" + std::to_string(i + 1);
        info.left = bounds.x;
        info.top = bounds.y;
        info.width = static_cast<uint32_t>(bounds.w);
        info.height = static_cast<uint32_t>(bounds.h);
        info.primary = bounds.x == 0 && bounds.y == 0;
        const int modeCount = SDL_GetNumDisplayModes(i);
        for (int m = 0; m < modeCount; ++m) {
            SDL_DisplayMode mode{};
            if (SDL_GetDisplayMode(i, m, &mode) == 0) {
                info.modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                                      static_cast<uint32_t>(mode.refresh_rate)});
            }
        }
        monitors.push_back(std::move(info));
    }
    return monitors;
}

} // namespace

S_MONITOR_INFO MakeVirtualMonitor(uint32_t width, uint32_t height, bool primary, int32_t left,
                                  uint32_t adapter) {
    S_MONITOR_INFO info;
    info.adapter = adapter;
    info.left = left;
    info.width = width;
    info.height = height;
    info.primary = primary;
    info.modes = VirtualModes(width, height);
    return info;
}

E_DISPLAY_BACKEND GetDisplayBackend() {
    return AcquireSdlVideo() ? E_DISPLAY_BACKEND::SDL : E_DISPLAY_BACKEND::HEADLESS;
}

void ForceHeadlessDisplay() {
    ForceHeadlessVideo();
}

std::vector<S_MONITOR_INFO> EnumerateMonitors() {
    if (GetDisplayBackend() == E_DISPLAY_BACKEND::SDL) {
        std::vector<S_MONITOR_INFO> monitors = SdlMonitors();
        if (!monitors.empty()) {
            return monitors;
        }
    }
    std::lock_guard<std::mutex> guard(g_desktopLock);
    std::vector<S_MONITOR_INFO> monitors = g_virtualMonitors;
    if (monitors.empty()) {
        monitors.push_back(MakeVirtualMonitor(1920, 1080, true));
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].deviceName.empty()) {
            monitors[i].deviceName = "\\\\.\\DISPLAY" + std::to_string(i + 1);
        }
    }
    return monitors;
}

uint32_t GetMonitorCount() {
    return static_cast<uint32_t>(EnumerateMonitors().size());
}

int32_t FindPrimaryMonitorIndex() {
    const std::vector<S_MONITOR_INFO> monitors = EnumerateMonitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void SetVirtualMonitors(const std::vector<S_MONITOR_INFO>& monitors) {
    std::lock_guard<std::mutex> guard(g_desktopLock);
    g_virtualMonitors = monitors;
}

} // namespace plat
