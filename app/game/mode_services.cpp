// The installed game-mode services, the neutral set by default.
#include "app/game/mode_services.h"

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/movie_play_manager.h"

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

bool CGameModeServices::HasMoviePlayManager() {
    return CMoviePlayManager::GetInstance() != nullptr;
}

bool CGameModeServices::PlayMovie(int32_t movie, bool skippable, bool confirmSkip) {
    return ::PlayMovie(movie, skippable, false, true, true, 0, confirmSkip);
}

bool CGameModeServices::UpdateMovie() {
    return !::UpdateMovie();
}

void CGameModeServices::EndMovie() {
    ::EndMovie();
}

int32_t CGameModeServices::GetMovieFrame() {
    return ::GetMovieFrame();
}

bool UpdateModeFocusPause(bool* focusPaused) {
    CGameModeServices& services = GetGameModeServices();
    CZevraApplication& application = CZevraApplication::GetInstance();
    if (CMain::GetInstance().IsFocusPaused()) {
        if (!*focusPaused) {
            services.BGMPause();
            application.SetRenderingHold(true);
            services.PauseScreens(true);
            services.PauseSoundEffectsAndVoices(true);
            services.PauseActors(true);
            *focusPaused = true;
        }
        services.ScreensFocusPauseFrame();
        return true;
    }
    if (*focusPaused) {
        application.SetRenderingHold(false);
        services.PauseScreens(false);
        services.PauseSoundEffectsAndVoices(false);
        services.BGMResume();
        services.PauseActors(false);
        *focusPaused = false;
    }
    return false;
}
