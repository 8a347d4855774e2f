// Monitors of the desktop in enumeration order, with the primary flag and the modes each supports. The
// headless backend is a virtual desktop (one 1920 x 1080 primary monitor at 60 Hz unless a test sets
// another list); the SDL backend reads the displays SDL reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct S_DISPLAY_MODE {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0; // Hz
};

struct S_MONITOR_INFO {
    std::string deviceName; // "\\.\DISPLAY1" style, one per monitor
    int32_t left = 0;       // desktop coordinates of the monitor
    int32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool primary = false;
    uint32_t adapter = 0;              // index of the graphics adapter the monitor hangs on
    std::vector<S_DISPLAY_MODE> modes; // supported full-screen modes, the desktop mode among them
};

enum class E_DISPLAY_BACKEND : uint32_t {
    HEADLESS = 0,
    SDL = 1,
};

// Chooses the backend once: headless when QH_HEADLESS is set to anything but "0", when no display server
// is named (neither DISPLAY nor WAYLAND_DISPLAY), or when SDL's video cannot start.
E_DISPLAY_BACKEND GetDisplayBackend();
// Tests force the headless backend before the first query.
void ForceHeadlessDisplay();

// The monitors in enumeration order (never empty on the headless backend).
std::vector<S_MONITOR_INFO> EnumerateMonitors();
uint32_t GetMonitorCount();
// Index of the primary monitor, -1 when none is marked primary.
int32_t FindPrimaryMonitorIndex();

// Test face of the virtual desktop: replaces its monitor list (an empty list restores the default).
void SetVirtualMonitors(const std::vector<S_MONITOR_INFO>& monitors);
S_MONITOR_INFO MakeVirtualMonitor(uint32_t width, uint32_t height, bool primary, int32_t left = 0,
                                  uint32_t adapter = 0);

} // namespace plat
