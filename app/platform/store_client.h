// The game's layer over the store client: interface accessors, the callback run, the big-screen test,
// gamepad text entry, the account id of the save folder and the achievement store. Every wrapper answers
// its neutral value when the interface is missing.
#pragma once

#include <cstdint>

namespace plat::store {
class ISteamUser;
class ISteamUserStats;
} // namespace plat::store

inline constexpr uint32_t kAchievementCount = 47;

bool InitSteam();
void ShutdownSteam();
void RunSteamCallbacks();
uint32_t GetSteamServerTime();
bool IsSteamLoggedOn();
bool IsSteamOverlayEnabled();
bool ShowSteamTextInput(uint32_t maxCharacters);
bool GetSteamTextInput(char* buffer, uint32_t size);
uint32_t GetSteamTextInputLength();
plat::store::ISteamUserStats* GetSteamUserStats();
plat::store::ISteamUser* GetSteamUser();
// True exactly when the environment variable "SteamTenfoot" is the text "1".
bool IsSteamBigPicture();
// The low 32 bits of the user's store id; 0 without a user interface.
uint32_t GetSteamAccountId();
// The store's current game language text; null without the applications interface.
const char* GetSteamGameLanguage();

// API name of an achievement row 0..46 (null past the table).
const char* GetAchievementApiName(uint32_t row);

class CSteamAchievements {
public:
    CSteamAchievements();
    ~CSteamAchievements();
    CSteamAchievements(const CSteamAchievements&) = delete;
    CSteamAchievements& operator=(const CSteamAchievements&) = delete;

    // Reads the application id, then requests the statistics.
    bool Init();
    bool RequestStats();
    bool SetAchievement(const char* apiName);
    void UnlockByIndex(int64_t row);

    void OnUserStatsReceived(uint64_t gameId, int32_t result);
    void OnUserStatsStored();
    void OnAchievementStored(uint64_t gameId);
    void OnGameOverlayActivated() {}

    bool IsStatsReceived() const { return m_statsReceived; }
    bool IsStoreInProgress() const { return m_storeInProgress; }
    bool IsRequestPending() const { return m_requestPending; }
    bool IsAllUnlocked() const { return m_allUnlocked; }
    bool IsRowAchieved(uint32_t row) const { return row < kAchievementCount && m_achieved[row]; }

    // The callbacks register with the client's registry, which lives while the client runs.
    void RegisterCallbacks();
    void UnregisterCallbacks();

private:
    int32_t m_registrations[4] = {};
    uint64_t m_appId = 0;
    bool m_achieved[kAchievementCount] = {};
    bool m_statsReceived = false;
    bool m_storeInProgress = false;
    bool m_requestPending = false;
    bool m_allUnlocked = false;
};

// The one achievement object of the process.
CSteamAchievements& GetSteamAchievements();
bool RequestAchievementStats();
// True without a pending request; while one is pending, false except every 3600th call.
bool IsAchievementStoreReady();
bool IsAchievementStoreIdle();
void UnlockAchievement(int64_t row);
// Once per frame: runs the store callbacks, sets the main game object's focus pause (window inactive,
// overlay active or the focus-pausing screen open) and holds or frees the renderer.
void UpdateFocusPause();
// The focus-pausing common screen of the screen manager; without a screen manager it is never open.
bool IsFocusPauseScreenOpen();

// Test face: resets the achievement object and the wait counter to their start-up state.
void ResetSteamAchievementsForTest();
