// Starts SDL's video subsystem once, or settles on the headless backend.
#include "platform/window/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex g_videoLock;
bool g_decided = false;
bool g_sdlVideo = false;
bool g_forcedHeadless = false;

bool EnvironmentAsksHeadless() {
    const char* headless = std::getenv("QH_HEADLESS");
    if (headless != nullptr && std::strcmp(headless, "0") != 0) {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 == nullptr || *x11 == 0) && (wayland == nullptr || *wayland == 0);
}

} // namespace

bool AcquireSdlVideo() {
    std::lock_guard<std::mutex> guard(g_videoLock);
    if (!g_decided) {
        g_decided = true;
        g_sdlVideo =
            !g_forcedHeadless && !EnvironmentAsksHeadless() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return g_sdlVideo;
}

void ForceHeadlessVideo() {
    std::lock_guard<std::mutex> guard(g_videoLock);
    g_forcedHeadless = true;
    if (g_sdlVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_sdlVideo = false;
    g_decided = true;
}

void ShutdownSdlVideo() {
    std::lock_guard<std::mutex> guard(g_videoLock);
    if (g_sdlVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_sdlVideo = false;
    g_decided = false;
}

} // namespace plat
