// The installed game-mode services, the neutral set by default.
#include "app/game/mode_services.h"

namespace {
CGameModeServices g_neutral;
CGameModeServices* g_services = &g_neutral;
} // namespace

CGameModeServices& GetGameModeServices() {
    return *g_services;
}

void SetGameModeServices(CGameModeServices* services) {
    g_services = services != nullptr ? services : &g_neutral;
}
