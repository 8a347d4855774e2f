// Local store client: state under one lock, callbacks queued and delivered by the callback run.
#include "platform/store/store_client.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/fs/file.h"

namespace plat::store {
namespace {

struct S_QUEUED {
    int32_t id;
    std::vector<uint8_t> parameter;
};

struct S_STATE {
    std::mutex lock;
    std::optional<S_STORE_OPTIONS> options; // set by the test face
    S_STORE_OPTIONS active;
    bool running = false;
    std::set<std::string> achieved;   // persisted
    std::set<std::string> pendingSet; // set but not stored yet
    std::vector<S_QUEUED> queue;
    std::map<int32_t, std::pair<int32_t, CallbackHandler>> handlers; // registration -> (id, handler)
    int32_t nextRegistration = 1;
};

S_STATE& State() {
    static S_STATE state;
    return state;
}

template <typename T> void Queue(S_STATE& state, int32_t id, const T& parameter) {
    S_QUEUED queued{id, std::vector<uint8_t>(sizeof(T))};
    std::memcpy(queued.parameter.data(), &parameter, sizeof(T));
    state.queue.push_back(std::move(queued));
}

void LoadAchievements(S_STATE& state) {
    state.achieved.clear();
    if (state.active.achievementFile.empty()) {
        return;
    }
    std::ifstream in(state.active.achievementFile);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            state.achieved.insert(line);
        }
    }
}

// Written whole to a temporary file and renamed, so a crash keeps the previous list.
bool SaveAchievements(const S_STATE& state) {
    if (state.active.achievementFile.empty()) {
        return true;
    }
    const std::string temporary = state.active.achievementFile + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& name : state.achieved) {
            out << name << '\n';
        }
        if (!out.flush()) {
            return false;
        }
    }
    return RenameFile(temporary, state.active.achievementFile, true) == E_FS_ERROR::OK;
}

class CUser final : public ISteamUser {
public:
    uint64_t GetSteamID() override {
        std::lock_guard<std::mutex> guard(State().lock);
        return State().active.steamId;
    }
    bool BLoggedOn() override {
        std::lock_guard<std::mutex> guard(State().lock);
        return State().active.loggedOn;
    }
};

class CApps final : public ISteamApps {
public:
    const char* GetCurrentGameLanguage() override {
        std::lock_guard<std::mutex> guard(State().lock);
        return State().active.language.c_str();
    }
};

class CUtils final : public ISteamUtils {
public:
    uint32_t GetAppID() override {
        std::lock_guard<std::mutex> guard(State().lock);
        return State().active.appId;
    }
    uint32_t GetServerRealTime() override { return static_cast<uint32_t>(std::time(nullptr)); }
    bool IsOverlayEnabled() override {
        std::lock_guard<std::mutex> guard(State().lock);
        return State().active.overlayEnabled;
    }
    // There is no on-screen keyboard: the request is refused and no text is ever entered.
    bool ShowGamepadTextInput(int32_t, int32_t, const char*, uint32_t, const char*) override { return false; }
    bool GetEnteredGamepadTextInput(char*, uint32_t) override { return false; }
    uint32_t GetEnteredGamepadTextLength() override { return 0; }
};

class CUserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override {
        S_STATE& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        S_USER_STATS_RECEIVED received;
        received.gameId = state.active.appId;
        received.result = kResultOk;
        received.userId = state.active.steamId;
        switch (state.active.statsAnswer) {
        case E_STATS_ANSWER::NEVER:
            return true;
        case E_STATS_ANSWER::WRONG_GAME:
            received.gameId = state.active.appId + 1;
            break;
        case E_STATS_ANSWER::FAILURE:
            received.result = kResultFail;
            break;
        case E_STATS_ANSWER::IMMEDIATE:
            break;
        }
        Queue(state, kCallbackUserStatsReceived, received);
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override {
        S_STATE& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (name == nullptr || achieved == nullptr || !Known(state, name)) {
            return false;
        }
        *achieved = state.achieved.count(name) != 0;
        return true;
    }
    bool SetAchievement(const char* name) override {
        S_STATE& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (name == nullptr || !Known(state, name)) {
            return false;
        }
        state.pendingSet.insert(name);
        return true;
    }
    bool StoreStats() override {
        S_STATE& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        for (const std::string& name : state.pendingSet) {
            if (state.achieved.insert(name).second) {
                S_USER_ACHIEVEMENT_STORED stored;
                stored.gameId = state.active.appId;
                std::strncpy(stored.achievementName, name.c_str(), sizeof(stored.achievementName) - 1);
                Queue(state, kCallbackUserAchievementStored, stored);
            }
        }
        state.pendingSet.clear();
        S_USER_STATS_STORED stored;
        stored.gameId = state.active.appId;
        stored.result = SaveAchievements(state) ? kResultOk : kResultFail;
        Queue(state, kCallbackUserStatsStored, stored);
        return true;
    }

private:
    static bool Known(const S_STATE& state, const std::string& name) {
        for (const std::string& known : state.active.achievementNames) {
            if (known == name) {
                return true;
            }
        }
        return false;
    }
};

CUser g_user;
CApps g_apps;
CUtils g_utils;
CUserStats g_userStats;

} // namespace

S_STORE_OPTIONS DefaultStoreOptions() {
    S_STORE_OPTIONS options;
    const char* init = std::getenv("QH_STORE_INIT");
    options.initSucceeds = init == nullptr || std::strcmp(init, "fail") != 0;
    if (const char* user = std::getenv("QH_STORE_USER")) {
        if (std::strcmp(user, "none") == 0) {
            options.hasUser = false;
        } else {
            char* end = nullptr;
            const unsigned long long id = std::strtoull(user, &end, 10);
            if (end != user && *end == 0) {
                options.steamId = id;
            }
        }
    }
    if (const char* language = std::getenv("QH_STORE_LANGUAGE"); language != nullptr && *language != 0) {
        options.language = language;
    }
    return options;
}

void SetStoreOptions(const S_STORE_OPTIONS& options) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().options = options;
}

bool SteamAPI_Init() {
    S_STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The test face's options keep their achievement names and file; the environment's defaults have none.
    state.active = state.options ? *state.options : DefaultStoreOptions();
    if (!state.active.initSucceeds) {
        state.running = false;
        return false;
    }
    state.running = true;
    state.queue.clear();
    state.pendingSet.clear();
    LoadAchievements(state);
    return true;
}

void SteamAPI_Shutdown() {
    S_STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.running = false;
    state.queue.clear();
}

void SteamAPI_RunCallbacks() {
    S_STATE& state = State();
    std::vector<S_QUEUED> queue;
    std::vector<std::pair<int32_t, CallbackHandler>> handlers;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.running) {
            return;
        }
        queue.swap(state.queue);
        for (const auto& entry : state.handlers) {
            handlers.push_back(entry.second);
        }
    }
    for (const S_QUEUED& queued : queue) {
        for (const auto& [id, handler] : handlers) {
            if (id == queued.id) {
                handler(id, queued.parameter.data());
            }
        }
    }
}

int32_t SteamAPI_RegisterCallback(int32_t id, CallbackHandler handler) {
    S_STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const int32_t registration = state.nextRegistration++;
    state.handlers[registration] = {id, std::move(handler)};
    return registration;
}

void SteamAPI_UnregisterCallback(int32_t registration) {
    S_STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.handlers.erase(registration);
}

ISteamUser* SteamUser(const char* version) {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running && State().active.hasUser && version != nullptr &&
                   std::strcmp(version, "SteamUser021") == 0
               ? &g_user
               : nullptr;
}

ISteamApps* SteamApps(const char* version) {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running && version != nullptr &&
                   std::strcmp(version, "STEAMAPPS_INTERFACE_VERSION008") == 0
               ? &g_apps
               : nullptr;
}

ISteamUtils* SteamUtils(const char* version) {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running && version != nullptr && std::strcmp(version, "SteamUtils010") == 0 ? &g_utils
                                                                                               : nullptr;
}

ISteamUserStats* SteamUserStats(const char* version) {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().running && State().active.hasUser && version != nullptr &&
                   std::strcmp(version, "STEAMUSERSTATS_INTERFACE_VERSION012") == 0
               ? &g_userStats
               : nullptr;
}

void PostOverlayActivated(bool active) {
    S_STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    S_GAME_OVERLAY_ACTIVATED parameter;
    parameter.active = active ? 1 : 0;
    Queue(state, kCallbackGameOverlayActivated, parameter);
}

std::vector<std::string> GetAchievedNames() {
    std::lock_guard<std::mutex> guard(State().lock);
    return {State().achieved.begin(), State().achieved.end()};
}

} // namespace plat::store
