// Telemetry events, their JSON bodies and the heartbeat thread over libcurl.
#include "app/platform/telemetry.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "app/platform/platform_checks.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/event.h"
#include "platform/kernel/thread.h"

#ifndef QH_TELEMETRY_ENDPOINT
#define QH_TELEMETRY_ENDPOINT ""
#endif

namespace {

// A post may wait this long at most: a slow or silent endpoint never holds start-up, shut-down or the
// heartbeat thread for longer.
constexpr long kConnectTimeoutMs = 3000;
constexpr long kTransferTimeoutMs = 5000;
constexpr int32_t kHeartbeatPeriod = 300;

struct S_SESSION {
    plat::CCriticalSection lock; // guards the endpoint, the clock and the thread object
    // Auto-reset: set when a manual tick arrives or the session ends; the heartbeat thread's only wait.
    plat::CEvent wake{false, false};
    std::string endpoint = QH_TELEMETRY_ENDPOINT;
    std::atomic<uint8_t> running{0};
    uint64_t gameCode = 0;
    uint64_t userId = 0;
    uint64_t platformId = 0;
    plat::S_GUID guid;
    std::unique_ptr<plat::CThread> heartbeat;
    int32_t tick = 1;
    bool manualClock = false;
    uint32_t pendingTicks = 0;
    std::atomic<uint32_t> posts{0};
    bool curlInitialised = false;

    // A process that exits without ending the session (the display connection lost, say, ends it from
    // inside the frame) still stops the heartbeat before its thread is joined below.
    ~S_SESSION() {
        running.store(0);
        wake.Set();
    }
};

S_SESSION& Session() {
    static S_SESSION session;
    return session;
}

// Activity flags: single bytes written by the main thread and read by the heartbeat thread.
std::atomic<uint8_t> g_active{1};
std::atomic<uint8_t> g_idle{0};
std::atomic<uint8_t> g_disconnected{0};
std::atomic<uint8_t> g_suspended{0};
std::atomic<uint8_t> g_inFocus{1};

// Values are JSON strings: quotes, backslashes and control bytes are escaped so a value can never break
// the document.
std::string Escape(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

std::string BuildJson(const std::vector<std::pair<const char*, std::string>>& fields) {
    std::string body = "{\n";
    for (size_t i = 0; i < fields.size(); ++i) {
        body += "\t\"";
        body += fields[i].first;
        body += "\": \"";
        body += Escape(fields[i].second);
        body += i + 1 < fields.size() ? "\",\n" : "\"\n";
    }
    body += "}\n";
    return body;
}

std::string Signed(uint64_t value) {
    return std::to_string(static_cast<int64_t>(value));
}

std::string Now() {
    return FormatTelemetryTime(std::time(nullptr));
}

bool Post(const std::string& body) {
    S_SESSION& session = Session();
    std::string endpoint;
    {
        plat::CCriticalSectionGuard guard(session.lock);
        endpoint = session.endpoint;
    }
    session.posts.fetch_add(1);
    if (endpoint.empty()) {
        return false;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return false;
    }
    const std::string url = endpoint + "/event";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The answer's body is not used.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return result == CURLE_OK;
}

// Waits one tick; false when the session ended meanwhile. With the manual clock a tick is one
// AdvanceTelemetryClock second; otherwise it is one second of waiting on the wake event, which the end of
// the session sets so that the thread never sleeps out its second at shut-down.
bool WaitTick() {
    S_SESSION& session = Session();
    for (;;) {
        bool manual = false;
        {
            plat::CCriticalSectionGuard guard(session.lock);
            if (session.running.load() == 0) {
                return false;
            }
            manual = session.manualClock;
            if (manual && session.pendingTicks > 0) {
                --session.pendingTicks;
                return true;
            }
        }
        if (manual) {
            session.wake.Wait(plat::kInfinite);
        } else {
            session.wake.Wait(1000);
            return session.running.load() != 0;
        }
    }
}

uint32_t HeartbeatThreadEntry(void*) {
    TelemetryThreadMain(kHeartbeatPeriod);
    return 0;
}

} // namespace

void SetTelemetryEndpoint(const std::string& address) {
    plat::CCriticalSectionGuard guard(Session().lock);
    Session().endpoint = address;
}

std::string GetTelemetryEndpoint() {
    plat::CCriticalSectionGuard guard(Session().lock);
    return Session().endpoint;
}

std::string FormatTelemetryTime(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

std::string FormatSessionGuid(const plat::S_GUID& guid) {
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                  guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                  guid.data4[7]);
    return buffer;
}

uint64_t ComputeMachineId(const std::string& memoryText) {
    const std::string text = ReadRegistryString(plat::kCentralProcessorKey, "ProcessorNameString") +
                             ReadRegistryString(plat::kBiosKey, "BaseBoardProduct") +
                             ReadRegistryString(plat::kBiosKey, "BaseBoardVersion") +
                             ReadRegistryString(plat::kBiosKey, "BIOSVersion") +
                             ReadRegistryString(plat::kBiosKey, "BIOSReleaseDate") +
                             ReadRegistryString(plat::kWindowsNtCurrentVersionKey, "ProductId") +
                             ReadRegistryString(plat::kWindowsNtCurrentVersionKey, "ProductName") +
                             memoryText;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string BuildOpenEventJson() {
    const S_SESSION& session = Session();
    const std::string memory = std::to_string(plat::GetTotalPhysicalMemory());
    const std::string os = ReadRegistryString(plat::kWindowsNtCurrentVersionKey, "ProductName") + " (" +
                           ReadRegistryString(plat::kWindowsNtCurrentVersionKey, "CurrentBuildNumber") + ")";
    return BuildJson(
        {{"eventID", "1.21.05"},
         {"eventName", "Game Session-Open"},
         {"eventTimeStampClient", Now()},
         {"customerGuid", ""},
         {"user_ID", Signed(session.userId)},
         {"platform_ID", Signed(session.platformId)},
         {"crc", ""},
         {"hwid", Signed(ComputeMachineId(memory))},
         {"gamecode", Signed(session.gameCode)},
         {"sessionID", FormatSessionGuid(session.guid)},
         {"system_os", os},
         {"system_processor", ReadRegistryString(plat::kCentralProcessorKey, "ProcessorNameString")},
         {"system_memory", memory},
         {"system_display", ""},
         {"system_display_memory", ""}});
}

std::string BuildHeartbeatEventJson() {
    const S_SESSION& session = Session();
    auto flag = [](const std::atomic<uint8_t>& value) { return std::string(value.load() != 0 ? "1" : "0"); };
    return BuildJson({{"eventID", "1.36.01"},
                      {"eventName", "Game Session-Heartbeat"},
                      {"eventTimeStampClient", Now()},
                      {"user_ID", Signed(session.userId)},
                      {"platform_ID", Signed(session.platformId)},
                      {"gamecode", Signed(session.gameCode)},
                      {"sessionID", FormatSessionGuid(session.guid)},
                      {"active", flag(g_active)},
                      {"idle", flag(g_idle)},
                      {"disconnected", flag(g_disconnected)},
                      {"suspended", flag(g_suspended)},
                      {"inFocus", flag(g_inFocus)}});
}

std::string BuildCloseEventJson() {
    const S_SESSION& session = Session();
    return BuildJson({{"eventID", "1.22.03"},
                      {"eventName", "Game Session-Close"},
                      {"eventTimeStampClient", Now()},
                      {"user_ID", Signed(session.userId)},
                      {"platform_ID", Signed(session.platformId)},
                      {"gamecode", Signed(session.gameCode)},
                      {"sessionID", FormatSessionGuid(session.guid)}});
}

void StartTelemetrySession(uint64_t gameCode, uint64_t userId, uint64_t platformId) {
    S_SESSION& session = Session();
    if (session.running.load() != 0) {
        return;
    }
    session.running.store(1);
    plat::CreateGuid(&session.guid);
    session.gameCode = gameCode;
    session.userId = userId;
    session.platformId = platformId;
    session.tick = 1;
    session.wake.Reset();
    session.curlInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    Post(BuildOpenEventJson());
    plat::S_THREAD_START start;
    start.entry = &HeartbeatThreadEntry;
    start.name = "Telemetry";
    start.suspended = false;
    std::unique_ptr<plat::CThread> thread = plat::CThread::Create(start);
    // Without a thread the session still opens and closes; only the heartbeats are missing.
    plat::CCriticalSectionGuard guard(session.lock);
    session.heartbeat = std::move(thread);
}

void EndTelemetrySession() {
    S_SESSION& session = Session();
    if (session.running.load() == 0) {
        return;
    }
    std::unique_ptr<plat::CThread> heartbeat;
    {
        plat::CCriticalSectionGuard guard(session.lock);
        session.running.store(0);
        heartbeat = std::move(session.heartbeat);
    }
    session.wake.Set();
    if (heartbeat != nullptr) {
        heartbeat->Join();
    }
    Post(BuildCloseEventJson());
    if (session.curlInitialised) {
        curl_global_cleanup();
        session.curlInitialised = false;
    }
}

bool IsTelemetrySessionRunning() {
    return Session().running.load() != 0;
}

bool SendTelemetryHeartbeat() {
    const bool sent = Post(BuildHeartbeatEventJson());
    if (!sent) {
        g_disconnected.store(1);
    } else {
        g_disconnected.store(0);
        g_suspended.store(0);
    }
    return sent;
}

void TelemetryThreadMain(int32_t period) {
    S_SESSION& session = Session();
    if (session.running.load() == 0 || period <= 0) {
        return;
    }
    while (WaitTick()) {
        if (session.tick % period == 0) {
            SendTelemetryHeartbeat();
        }
        session.tick = (session.tick + 1) % period;
    }
}

void SetTelemetryActive(uint8_t active) {
    g_active.store(active);
    g_idle.store(active == 0 ? 1 : 0);
}

void SetTelemetryIdle(uint8_t idle) {
    g_idle.store(idle);
    g_active.store(idle == 0 ? 1 : 0);
}

void SetTelemetryDisconnected(uint8_t disconnected) {
    g_disconnected.store(disconnected);
}
void SetTelemetrySuspended(uint8_t suspended) {
    g_suspended.store(suspended);
}
void SetTelemetryInFocus(uint8_t inFocus) {
    g_inFocus.store(inFocus);
}

void ClearTelemetryConnectionFlags() {
    g_disconnected.store(0);
    g_suspended.store(0);
}

void SetTelemetryManualClock(bool manual) {
    plat::CCriticalSectionGuard guard(Session().lock);
    Session().manualClock = manual;
    Session().pendingTicks = 0;
}

void AdvanceTelemetryClock(uint32_t seconds) {
    {
        plat::CCriticalSectionGuard guard(Session().lock);
        Session().pendingTicks += seconds;
    }
    Session().wake.Set();
}

uint32_t GetTelemetryPostCount() {
    return Session().posts.load();
}

void ResetTelemetryForTest() {
    EndTelemetrySession();
    Session().posts.store(0);
    g_active.store(1);
    g_idle.store(0);
    g_disconnected.store(0);
    g_suspended.store(0);
    g_inFocus.store(1);
}
