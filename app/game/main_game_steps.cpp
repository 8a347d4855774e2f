// The main game object's systems and game-data steps and their tear-downs. Singletons of subsystems
// that are not part of the program are skipped here; docs/application.md lists them.
#include <cstdio>

#include "app/application/app_memory.h"
#include "app/application/frame_interval.h"
#include "app/application/frame_timer.h"
#include "app/application/rand_util.h"
#include "app/application/worker_thread_mgr.h"
#include "app/game/game_screens.h"
#include "app/game/main_game.h"
#include "app/game/startup_savedata.h"
#include "app/platform/achievement_tracker.h"
#include "app/platform/config_setting.h"
#include "app/platform/ime_manager.h"
#include "app/platform/pad_manager.h"
#include "app/platform/save_file_io.h"
#include "engine/gfx/device/graphics_device.h"
#include "game/data/app_data.h"
#include "game/data/auto_save.h"
#include "game/data/dlc.h"
#include "game/data/file_threads.h"
#include "game/data/game_param_blocks.h"
#include "game/data/privileges.h"
#include "game/data/save_data_job.h"
#include "game/data/save_data_manager.h"
#include "game/data/text_tables.h"
#include "platform/kernel/debug_output.h"

namespace {

bool QuitRequestedForData() {
    return CMain::GetInstance().IsQuitRequested();
}

// A quit checkpoint of the systems step.
bool Quit(const char* after) {
    if (!CMain::GetInstance().IsQuitRequested()) {
        return false;
    }
    char text[160];
    std::snprintf(text, sizeof(text), "CMain::InitSystems: quit requested after %s; stopping\n", after);
    plat::WriteDebugOutput(text);
    return true;
}

} // namespace

bool CMain::InitSystems() {
    SetBaseFrameInterval(static_cast<uint32_t>(CConfigSetting::GetFrameInterval()));
    if (qhgl::CGraphicsDevice* device = qhgl::GetGraphicsDevice()) {
        device->SetSyncInterval(CConfigSetting::GetPresentInterval());
    }
    CRandUtil::Setup();
    InitAppWorkHeap();
    // The stage heap belongs to the stage subsystem, which is not part of the program.
    if (!InitPadManager()) {
        return false;
    }
    SetTextLanguage(m_languageIndex);
    SetQuitRequestedQuery(&QuitRequestedForData);
    if (!StartFileThreads()) {
        plat::WriteDebugOutput(
            "CMain::InitSystems: \"data/pd_ww/LINKDATA.BIN\" cannot be opened; stopping\n");
        return false;
    }
    m_fileThreadsStarted = true;
    CreateWorkerThreadMgr(GetAppHeapAllocator());
    LoadCommonTexts();
    if (Quit("the common texts")) {
        return false;
    }
    // The pane text engine belongs to the screen subsystem, which is not part of the program.
    if (Quit("the pane text engine")) {
        return false;
    }
    if (!CreateSaveDataJob(GetSaveIoPort())) {
        plat::WriteDebugOutput("CMain::InitSystems: the save-data job could not be created\n");
    }
    CImeManager::CreateInstance();
    CAutoSaveManager::CreateInstance();
    SetAutoSaveRequestFunctions({&StartAutoSaveRequest, &IsAutoSaveRequestRunning});
    if (Quit("the save managers")) {
        return false;
    }
    CPrivilegeManager::CreateInstance();
    CreateDlcContent(GetDlcMgr());
    // The game's sound managers are not part of the program.
    return true;
}

bool CMain::InitGameData() {
    InitDisplay();
    if (CAppData::GetInstance() == nullptr) {
        CAppData::CreateInstance();
    }
    if (CSaveDataManager::GetInstance() == nullptr) {
        CSaveDataManager::CreateInstance();
    }
    if (CFrameTimerUpdater::GetInstance() == nullptr) {
        CFrameTimerUpdater::CreateInstance();
    }
    if (CFrameTimerUpdater* timers = CFrameTimerUpdater::GetInstance()) {
        timers->SetGameplay(true);
    }
    ResetPlayClock();
    CreateGameParamBlocks();
    // The game environment, the environment-set manager, the sequence event manager and the stage height
    // field belong to subsystems that are not part of the program.
    CreateViewsAndScreens();
    // The player's custom names go to the pane text engine, which is not part of the program.
    m_renderSettingsPending |= 1u;
    // The render settings reach the cameras and the renderer, which the databases and the renderer hold.
    return true;
}

void CMain::CreateViewsAndScreens() {
    CreateUnitTypeManager(CAppData::GetInstance());
    CreateAchievementTracker();
    // Effect managers, actor resource lists, game views, the view exchange, the HDRI sets and debug
    // drawing are not part of the program.
    CreateGameScreens(m_languageIndex, GetFrameInterval());
    // The 2D main object and the movie play manager are not part of the program.
}

void CMain::DestroyViewsAndScreens() {
    DestroyGameScreens();
    DestroyAchievementTracker();
}

void CMain::ShutdownGameData() {
    DestroyViewsAndScreens();
    CFrameTimerUpdater::DestroyInstance();
    CSaveDataManager::DestroyInstance();
    CAppData::DestroyInstance();
    DestroyGameParamBlocks();
}

void CMain::ShutdownSystems() {
    DestroyDlcContent(GetDlcMgr());
    DestroyPrivilegeManager();
    DestroyAutoSaveManager();
    SetAutoSaveRequestFunctions({nullptr, nullptr});
    CImeManager::DestroyInstance();
    DestroySaveDataJob();
    UnloadCommonTexts();
    CRandUtil::Shutdown();
    ReleaseWorkerThreadMgr();
    if (m_fileThreadsStarted) {
        StopFileThreads();
        m_fileThreadsStarted = false;
    }
    TermPadManager();
    UnloadSystemText();
    SetQuitRequestedQuery(nullptr);
    TermAppWorkHeap();
}
