// Thin wrappers over the store client and the achievement store with its wait rule.
#include "app/platform/store_client.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/user_folders.h"
#include "platform/store/store_client.h"

namespace {

constexpr const char* kAppsVersion = "STEAMAPPS_INTERFACE_VERSION008";
constexpr const char* kUserVersion = "SteamUser021";
constexpr const char* kUserStatsVersion = "STEAMUSERSTATS_INTERFACE_VERSION012";
constexpr const char* kUtilsVersion = "SteamUtils010";
constexpr uint32_t kReadyWaitLimit = 3600;

// "NEW_ACHIEVEMENT_1_0".."_1_31" for rows 0..31, "NEW_ACHIEVEMENT_2_0".."_2_14" for rows 32..46.
const std::string* AchievementNames() {
    static const auto* names = [] {
        auto* table = new std::string[kAchievementCount];
        for (uint32_t row = 0; row < kAchievementCount; ++row) {
            table[row] = row < 32 ? "NEW_ACHIEVEMENT_1_" + std::to_string(row)
                                  : "NEW_ACHIEVEMENT_2_" + std::to_string(row - 32);
        }
        return table;
    }();
    return names;
}

uint32_t g_readyWaitCounter = 0;

} // namespace

const char* GetAchievementApiName(uint32_t row) {
    return row < kAchievementCount ? AchievementNames()[row].c_str() : nullptr;
}

bool InitSteam() {
    // The stand-in keeps the achievements beside the configuration, under the names the game uses.
    plat::store::S_STORE_OPTIONS options = plat::store::DefaultStoreOptions();
    const std::string folder = GetConfigFolder();
    if (!folder.empty()) {
        CreateConfigFolder();
        options.achievementFile = folder + "/store_achievements.txt";
    }
    for (uint32_t row = 0; row < kAchievementCount; ++row) {
        options.achievementNames.push_back(GetAchievementApiName(row));
    }
    plat::store::SetStoreOptions(options);
    if (!plat::store::SteamAPI_Init()) {
        return false;
    }
    GetSteamAchievements().RegisterCallbacks();
    return true;
}

void ShutdownSteam() {
    GetSteamAchievements().UnregisterCallbacks();
    plat::store::SteamAPI_Shutdown();
}

void RunSteamCallbacks() {
    plat::store::SteamAPI_RunCallbacks();
}

uint32_t GetSteamServerTime() {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    return utils != nullptr ? utils->GetServerRealTime() : 0;
}

bool IsSteamLoggedOn() {
    plat::store::ISteamUser* user = plat::store::SteamUser(kUserVersion);
    return user != nullptr && user->BLoggedOn();
}

bool IsSteamOverlayEnabled() {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    return utils != nullptr && utils->IsOverlayEnabled();
}

bool ShowSteamTextInput(uint32_t maxCharacters) {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    return utils != nullptr && utils->ShowGamepadTextInput(0, 0, "", maxCharacters, "");
}

bool GetSteamTextInput(char* buffer, uint32_t size) {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    return utils != nullptr && utils->GetEnteredGamepadTextInput(buffer, size);
}

uint32_t GetSteamTextInputLength() {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    return utils != nullptr ? utils->GetEnteredGamepadTextLength() : 0;
}

plat::store::ISteamUserStats* GetSteamUserStats() {
    return plat::store::SteamUserStats(kUserStatsVersion);
}
plat::store::ISteamUser* GetSteamUser() {
    return plat::store::SteamUser(kUserVersion);
}

bool IsSteamBigPicture() {
    const char* value = std::getenv("SteamTenfoot");
    if (value == nullptr) {
        return false;
    }
    // Read into a 64-byte buffer as the system call would; longer values are cut.
    char buffer[64] = {};
    std::strncpy(buffer, value, sizeof(buffer) - 1);
    return std::strcmp(buffer, "1") == 0;
}

uint32_t GetSteamAccountId() {
    plat::store::ISteamUser* user = GetSteamUser();
    return user != nullptr ? static_cast<uint32_t>(user->GetSteamID() & 0xFFFFFFFFu) : 0;
}

const char* GetSteamGameLanguage() {
    plat::store::ISteamApps* apps = plat::store::SteamApps(kAppsVersion);
    return apps != nullptr ? apps->GetCurrentGameLanguage() : nullptr;
}

CSteamAchievements::CSteamAchievements() = default;
CSteamAchievements::~CSteamAchievements() {
    UnregisterCallbacks();
}

void CSteamAchievements::RegisterCallbacks() {
    UnregisterCallbacks();
    using namespace plat::store;
    m_registrations[0] =
        SteamAPI_RegisterCallback(kCallbackUserStatsReceived, [this](int32_t, const void* p) {
            const auto* received = static_cast<const S_USER_STATS_RECEIVED*>(p);
            OnUserStatsReceived(received->gameId, received->result);
        });
    m_registrations[1] = SteamAPI_RegisterCallback(kCallbackUserStatsStored,
                                                   [this](int32_t, const void*) { OnUserStatsStored(); });
    m_registrations[2] =
        SteamAPI_RegisterCallback(kCallbackUserAchievementStored, [this](int32_t, const void* p) {
            OnAchievementStored(static_cast<const S_USER_ACHIEVEMENT_STORED*>(p)->gameId);
        });
    m_registrations[3] = SteamAPI_RegisterCallback(
        kCallbackGameOverlayActivated, [this](int32_t, const void*) { OnGameOverlayActivated(); });
}

void CSteamAchievements::UnregisterCallbacks() {
    for (int i = 3; i >= 0; --i) {
        if (m_registrations[i] != 0) {
            plat::store::SteamAPI_UnregisterCallback(m_registrations[i]);
            m_registrations[i] = 0;
        }
    }
}

bool CSteamAchievements::Init() {
    plat::store::ISteamUtils* utils = plat::store::SteamUtils(kUtilsVersion);
    m_appId = utils != nullptr ? utils->GetAppID() : 0;
    return RequestStats();
}

bool CSteamAchievements::RequestStats() {
    plat::store::ISteamUserStats* stats = GetSteamUserStats();
    plat::store::ISteamUser* user = GetSteamUser();
    if (stats == nullptr || user == nullptr || !user->BLoggedOn()) {
        return false;
    }
    m_requestPending = true;
    return stats->RequestCurrentStats();
}

bool CSteamAchievements::SetAchievement(const char* apiName) {
    plat::store::ISteamUserStats* stats = GetSteamUserStats();
    if (!m_statsReceived || stats == nullptr) {
        return false;
    }
    m_storeInProgress = true;
    stats->SetAchievement(apiName);
    return stats->StoreStats();
}

void CSteamAchievements::UnlockByIndex(int64_t row) {
    if (row < 0 || row >= kAchievementCount || m_achieved[row] || !m_statsReceived) {
        return;
    }
    SetAchievement(GetAchievementApiName(static_cast<uint32_t>(row)));
}

void CSteamAchievements::OnUserStatsReceived(uint64_t gameId, int32_t result) {
    if (gameId != m_appId || result != plat::store::kResultOk) {
        m_requestPending = false;
        return;
    }
    m_statsReceived = true;
    plat::store::ISteamUserStats* stats = GetSteamUserStats();
    for (uint32_t row = 0; row < kAchievementCount; ++row) {
        bool achieved = false;
        if (stats != nullptr && stats->GetAchievement(GetAchievementApiName(row), &achieved)) {
            m_achieved[row] = achieved;
        }
    }
    bool allOthers = true;
    for (uint32_t row = 1; row < kAchievementCount; ++row) {
        allOthers = allOthers && m_achieved[row];
    }
    if (m_achieved[0]) {
        m_requestPending = false;
        m_allUnlocked = true;
        return;
    }
    if (allOthers) {
        UnlockByIndex(0);
    }
    m_requestPending = false;
}

void CSteamAchievements::OnUserStatsStored() {
    m_storeInProgress = false;
}

void CSteamAchievements::OnAchievementStored(uint64_t gameId) {
    if (gameId != m_appId) {
        return;
    }
    m_storeInProgress = false;
    if (!m_allUnlocked) {
        RequestStats();
    }
}

CSteamAchievements& GetSteamAchievements() {
    static CSteamAchievements achievements;
    return achievements;
}

bool RequestAchievementStats() {
    return GetSteamAchievements().Init();
}

bool IsAchievementStoreReady() {
    if (!GetSteamAchievements().IsRequestPending()) {
        return true;
    }
    if (++g_readyWaitCounter >= kReadyWaitLimit) {
        g_readyWaitCounter = 0;
        return true;
    }
    return false;
}

bool IsAchievementStoreIdle() {
    return !GetSteamAchievements().IsStoreInProgress();
}

void UnlockAchievement(int64_t row) {
    GetSteamAchievements().UnlockByIndex(row);
}

void ResetSteamAchievementsForTest() {
    CSteamAchievements& achievements = GetSteamAchievements();
    achievements.~CSteamAchievements();
    new (&achievements) CSteamAchievements();
    g_readyWaitCounter = 0;
}

bool IsFocusPauseScreenOpen() {
    return false;
}

void UpdateFocusPause() {
    CMain& main = CMain::GetInstance();
    const bool wasPaused = main.IsFocusPaused();
    const bool active = main.IsActive();
    RunSteamCallbacks();
    const bool overlay = main.IsOverlayActive();
    const bool screen = IsFocusPauseScreenOpen();
    const bool paused = !active || overlay || screen;
    main.SetFocusPause(paused);
    bool hold = false;
    if (wasPaused && !paused) {
        CZevraApplication::GetInstance().SetStateBits(kAppStateFocusRegained);
        main.SetFocusRegained(true);
    } else if (paused) {
        const int32_t rendererState = GetRendererStateValue();
        hold = rendererState != 2 && rendererState != 4;
    }
    // The overlay and the focus-pausing screen pause the game's logic but hold the frame loop only while
    // the window has lost focus as well.
    if ((overlay || screen) && active) {
        hold = false;
    }
    SetRenderHold(hold);
}
