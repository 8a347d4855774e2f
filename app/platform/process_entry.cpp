// Start-up and shut-down order of the process.
#include "app/platform/process_entry.h"

#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "app/platform/neighbour_services.h"
#include "app/platform/platform_checks.h"
#include "app/platform/store_client.h"
#include "app/platform/telemetry.h"
#include "platform/fs/instance_lock.h"
#include "platform/kernel/clock.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

constexpr uint32_t kPlatformId = 1;

// First run: the primary monitor, the tier's graphics options and the confirm-button convention of the
// language, saved at once so that even a machine failing the checks keeps a configuration file.
void WriteFirstRunSettings(int32_t tier) {
    const int32_t primary = FindPrimaryMonitorIndexOfDesktop();
    CConfigSetting::SetMonitor(
        primary >= 0 && static_cast<uint32_t>(primary) < plat::GetMonitorCount() ? primary : 0);
    ApplyGraphicsTierDefaults(tier);
    CConfigSetting::SetPadDecideId(IsJapaneseLanguage() ? 1 : 0);
    CConfigSetting::Save();
}

} // namespace

int WinMain() {
    plat::CSingleInstanceLock mutex;
    if (mutex.Acquire("R7T_MUTEX") != plat::E_FS_ERROR::OK || !CheckSingleInstanceWindow()) {
        return 0;
    }
    if (!InitSteam()) {
        return 0;
    }
    CMain& main = CMain::GetInstance();
    main.SelectLanguage();

    S_GPU_PROBE probe;
    const int32_t tier = ProbeGpuVendor(&probe)->tier;
    ReleaseGpuProbe(&probe);

    if (!CConfigSetting::Load()) {
        WriteFirstRunSettings(tier);
    }
    main.ApplyLocale();
    LoadSystemText();

    int32_t failedCheckText = 0;
    if (!CheckWindowsVersion()) {
        failedCheckText = 27;
    } else if (!CheckD3D11FeatureLevel()) {
        failedCheckText = 28;
    }
    if (failedCheckText != 0) {
        ShowTextMessageBox(failedCheckText, 50, plat::MB_OK);
        UnloadSystemText();
        ShutdownSteam();
        return 0;
    }

    if (IsSteamBigPicture()) {
        const int32_t stored = CConfigSetting::GetStoredDisplaySetting();
        if (stored == 2 || stored == 15) {
            CConfigSetting::SetDisplayMode(stored == 2 ? 0 : 1);
            CConfigSetting::Save();
        }
    }
    if (GetSteamUser() != nullptr) {
        StartTelemetrySession(kProductStoreApplicationId, GetSteamAccountId(), kPlatformId);
    }
    if (!main.CreateMainWindow()) {
        return 0;
    }
    if (main.Initialize(0, nullptr) && !main.IsQuitRequested()) {
        main.Run();
    }

    // A save started before the quit always finishes before anything is torn down.
    while (IsSaveDataJobBusy()) {
        plat::Sleep(50);
    }
    main.Finalize();
    main.DestroyMainWindow();
    EndTelemetrySession();
    ShutdownSteam();
    mutex.Release();
    return 0;
}
