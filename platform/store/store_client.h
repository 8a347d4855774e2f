// The store client the game talks to, as a local stand-in: start-up and shut-down, a callback run on the
// caller's thread, and the user, applications, utilities and user-statistics interfaces. Achievements
// persist in a small text file; there is no overlay and no network. Options come from the test face or
// from the environment (QH_STORE_INIT=fail, QH_STORE_USER=none or a decimal 64-bit id,
// QH_STORE_LANGUAGE=<name>).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::store {

// Callback ids and their parameter records.
inline constexpr int32_t kCallbackGameOverlayActivated = 331;
inline constexpr int32_t kCallbackUserStatsReceived = 1101;
inline constexpr int32_t kCallbackUserStatsStored = 1102;
inline constexpr int32_t kCallbackUserAchievementStored = 1103;

inline constexpr int32_t kResultOk = 1;
inline constexpr int32_t kResultFail = 2;

struct S_GAME_OVERLAY_ACTIVATED {
    uint8_t active = 0;
};
struct S_USER_STATS_RECEIVED {
    uint64_t gameId = 0;
    int32_t result = 0;
    uint64_t userId = 0;
};
struct S_USER_STATS_STORED {
    uint64_t gameId = 0;
    int32_t result = 0;
};
struct S_USER_ACHIEVEMENT_STORED {
    uint64_t gameId = 0;
    bool groupAchievement = false;
    char achievementName[128] = {};
    uint32_t currentProgress = 0;
    uint32_t maxProgress = 0;
};

// How the stand-in answers a statistics request.
enum class E_STATS_ANSWER : uint32_t {
    IMMEDIATE = 0,  // at the next callback run
    NEVER = 1,      // never answers
    WRONG_GAME = 2, // answers for another game id
    FAILURE = 3,    // answers with a failure result
};

struct S_STORE_OPTIONS {
    bool initSucceeds = true;
    bool hasUser = true; // false: no user interface (account id 0 on the game's side)
    uint64_t steamId = 0x0110000100000001ull;
    bool loggedOn = true;
    std::string language = "english";
    uint32_t appId = 480;
    bool overlayEnabled = false;
    E_STATS_ANSWER statsAnswer = E_STATS_ANSWER::IMMEDIATE;
    std::string achievementFile;               // where achieved names persist; empty: kept in memory only
    std::vector<std::string> achievementNames; // the achievements the stand-in knows
};

// Test face: options used by the next SteamAPI_Init; the environment fills the defaults otherwise.
void SetStoreOptions(const S_STORE_OPTIONS& options);
S_STORE_OPTIONS DefaultStoreOptions();

bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Delivers the callbacks queued since the last run, on this thread.
void SteamAPI_RunCallbacks();
using CallbackHandler = std::function<void(int32_t id, const void* parameter)>;
// Registers a handler for a callback id; returns a registration number for UnregisterCallback.
int32_t SteamAPI_RegisterCallback(int32_t id, CallbackHandler handler);
void SteamAPI_UnregisterCallback(int32_t registration);

class ISteamUser {
public:
    virtual ~ISteamUser() = default;
    virtual uint64_t GetSteamID() = 0;
    virtual bool BLoggedOn() = 0;
};

class ISteamApps {
public:
    virtual ~ISteamApps() = default;
    virtual const char* GetCurrentGameLanguage() = 0;
};

class ISteamUtils {
public:
    virtual ~ISteamUtils() = default;
    virtual uint32_t GetAppID() = 0;
    virtual uint32_t GetServerRealTime() = 0;
    virtual bool IsOverlayEnabled() = 0;
    virtual bool ShowGamepadTextInput(int32_t inputMode, int32_t lineMode, const char* description,
                                      uint32_t maxCharacters, const char* existingText) = 0;
    virtual bool GetEnteredGamepadTextInput(char* text, uint32_t size) = 0;
    virtual uint32_t GetEnteredGamepadTextLength() = 0;
};

class ISteamUserStats {
public:
    virtual ~ISteamUserStats() = default;
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
};

// Interface accessors by version text, null when the client has no such interface (not started, or no
// user for the user-bound interfaces).
ISteamUser* SteamUser(const char* version);
ISteamApps* SteamApps(const char* version);
ISteamUtils* SteamUtils(const char* version);
ISteamUserStats* SteamUserStats(const char* version);

// Test face: raise the overlay callback; the achieved names as the stand-in holds them.
void PostOverlayActivated(bool active);
std::vector<std::string> GetAchievedNames();

} // namespace plat::store
