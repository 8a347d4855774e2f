// The layout manager, the screens' application side and the screen manager of the running game.
#include "app/game/game_screens.h"

#include <memory>

#include "app/application/frame_interval.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/layout/layout_manager.h"
#include "game/screens/screen_layout_drav_mgr.h"
#include "game/screens/screen_layout_host.h"
#include "game/screens/screen_manager.h"

namespace {

struct SGameScreens {
    qhgl::scl::CLayoutManager* layoutManager = nullptr; // one reference when made here
    std::unique_ptr<CScreenLayoutHost> host;
    CScreenLayoutDravMgr* manager = nullptr;
};

SGameScreens g_screens;

// The layout of a layout-name hash. The layout sets the screens read their layouts from are not loaded
// by anything yet, so no layout is found: every screen stays without one, and a fade has nothing to
// show and covers at once.
qhgl::scl::CLayout* FindGameLayout(uint32_t nameHash) {
    (void)nameHash;
    return nullptr;
}

} // namespace

void CreateGameScreens(int32_t languageIndex, uint32_t frameInterval) {
    if (g_screens.manager != nullptr) {
        return;
    }
    if (qhgl::scl::GetLayoutManager() == nullptr) {
        g_screens.layoutManager =
            qhgl::scl::CLayoutManager::Create(qhgl::GetGraphicsDevice(), nullptr, nullptr, 0);
    }
    g_screens.host = std::make_unique<CScreenLayoutHost>(&FindGameLayout);
    g_screens.host->SetLanguageIndex(languageIndex);
    g_screens.host->SetFrameInterval(frameInterval);
    SetScreenLayoutHost(g_screens.host.get());
    g_screens.manager = CreateScreenLayoutDravMgr();
    SetUpScreenLayouts(g_screens.manager);
}

void DestroyGameScreens() {
    if (g_screens.manager != nullptr) {
        ReleaseScreenLayouts(g_screens.manager);
        DestroyScreenLayoutDravMgr();
        g_screens.manager = nullptr;
    }
    if (g_screens.host) {
        SetScreenLayoutHost(nullptr);
        g_screens.host.reset();
    }
    if (g_screens.layoutManager != nullptr) {
        g_screens.layoutManager->Release();
        g_screens.layoutManager = nullptr;
    }
}

void UpdateGameScreens(float frameTime) {
    // The screens' animation speeds follow the frame interval, which the settings may change.
    if (g_screens.host) {
        g_screens.host->SetFrameInterval(GetFrameInterval());
    }
    UpdateScreens(frameTime);
}
