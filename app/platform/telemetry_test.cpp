// Telemetry against a loopback server of the test: the three events in order, heartbeat timing on the
// manual clock, the disconnected flag after a refused post, bodies and machine id.
#include "app/platform/telemetry.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/sysinfo/system_info.h"

namespace {

// A one-connection-at-a-time HTTP server on 127.0.0.1 that keeps every request body.
class CLoopbackServer {
public:
    explicit CLoopbackServer(int status = 200) : m_status(status) {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_socket, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CLoopbackServer() {
        m_stop = true;
        m_thread.join();
        close(m_socket);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    size_t WaitForRequests(size_t count) {
        const int64_t deadline = plat::MillisecondsSinceStart() + 3000;
        while (Requests().size() < count && plat::MillisecondsSinceStart() < deadline) {
            plat::Sleep(1);
        }
        return Requests().size();
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            std::string request;
            char buffer[4096];
            size_t expected = std::string::npos;
            while (expected == std::string::npos || request.size() < expected) {
                const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(n));
                const size_t end = request.find("\r\n\r\n");
                if (end != std::string::npos && expected == std::string::npos) {
                    const size_t lengthAt = request.find("Content-Length: ");
                    const size_t length =
                        lengthAt != std::string::npos ? std::stoul(request.substr(lengthAt + 16)) : 0;
                    expected = end + 4 + length;
                }
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
            }
            const std::string answer =
                "HTTP/1.1 " + std::to_string(m_status) + " X\r\nContent-Length: 2\r\n\r\nok";
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    int m_status;
    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};

std::string BodyOf(const std::string& request) {
    return request.substr(request.find("\r\n\r\n") + 4);
}

class TelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTelemetryForTest();
        SetTelemetryManualClock(true);
        plat::SetMachineValues(
            {{std::string(plat::kCentralProcessorKey) + "\\ProcessorNameString", "CPU \"X\""},
             {std::string(plat::kWindowsNtCurrentVersionKey) + "\\ProductName", "Linux"},
             {std::string(plat::kWindowsNtCurrentVersionKey) + "\\CurrentBuildNumber", "6.1"}},
            8589934592ull);
    }
    void TearDown() override {
        ResetTelemetryForTest();
        SetTelemetryManualClock(false);
        SetTelemetryEndpoint("");
        plat::ResetMachineValues();
    }
};

TEST_F(TelemetryTest, SessionPostsOpenHeartbeatsEveryPeriodAndClose) {
    CLoopbackServer server;
    SetTelemetryEndpoint(server.Address());
    StartTelemetrySession(kProductStoreApplicationId, 10, 1);
    ASSERT_EQ(server.WaitForRequests(1), 1u);
    AdvanceTelemetryClock(299); // the counter runs 1..299: no heartbeat yet
    plat::Sleep(50);
    EXPECT_EQ(server.Requests().size(), 1u);
    AdvanceTelemetryClock(1); // the 300th second: the counter wrapped to 0
    EXPECT_EQ(server.WaitForRequests(2), 2u);
    AdvanceTelemetryClock(300);
    EXPECT_EQ(server.WaitForRequests(3), 3u);
    EndTelemetrySession();
    EXPECT_FALSE(IsTelemetrySessionRunning());
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].rfind("POST /event HTTP/1.1", 0), 0u);
    EXPECT_NE(requests[0].find("Content-Type: application/json"), std::string::npos);
    const std::string open = BodyOf(requests[0]);
    EXPECT_EQ(open.rfind("{\n\t\"eventID\": \"1.21.05\",\n\t\"eventName\": \"Game Session-Open\",\n", 0), 0u);
    EXPECT_NE(open.find("\t\"system_os\": \"Linux (6.1)\",\n"), std::string::npos);
    EXPECT_NE(open.find("\t\"system_processor\": \"CPU \\\"X\\\"\",\n"), std::string::npos);
    EXPECT_NE(open.find("\t\"system_memory\": \"8589934592\",\n"), std::string::npos);
    EXPECT_NE(open.find("\t\"user_ID\": \"10\",\n"), std::string::npos);
    EXPECT_EQ(open.substr(open.size() - 30), "\"system_display_memory\": \"\"\n}\n");
    const std::string heartbeat = BodyOf(requests[1]);
    EXPECT_NE(heartbeat.find("\"eventID\": \"1.36.01\""), std::string::npos);
    EXPECT_EQ(heartbeat.find("hwid"), std::string::npos);
    EXPECT_EQ(heartbeat.find("customerGuid"), std::string::npos);
    EXPECT_NE(heartbeat.find("\t\"inFocus\": \"1\"\n}\n"), std::string::npos);
    EXPECT_NE(BodyOf(requests[3]).find("\"eventName\": \"Game Session-Close\""), std::string::npos);
}

TEST_F(TelemetryTest, RefusedPostsSetDisconnectedUntilOneSucceeds) {
    // A port nobody listens on: the connection is refused at once.
    std::string refused;
    {
        CLoopbackServer closed;
        refused = closed.Address();
    }
    SetTelemetryEndpoint(refused);
    const int64_t start = plat::MillisecondsSinceStart();
    StartTelemetrySession(kProductStoreApplicationId, 10, 1);
    EXPECT_FALSE(SendTelemetryHeartbeat());
    EXPECT_NE(BuildHeartbeatEventJson().find("\"disconnected\": \"1\""), std::string::npos);
    CLoopbackServer server(500); // errors in the answer are not failures of the post
    SetTelemetryEndpoint(server.Address());
    EXPECT_TRUE(SendTelemetryHeartbeat());
    EXPECT_NE(BodyOf(server.Requests().at(0)).find("\"disconnected\": \"1\""), std::string::npos);
    EXPECT_NE(BuildHeartbeatEventJson().find("\"disconnected\": \"0\""), std::string::npos);
    SetTelemetryEndpoint(refused);
    EndTelemetrySession();
    EXPECT_LT(plat::MillisecondsSinceStart() - start, 2000);
}

TEST_F(TelemetryTest, NoEndpointSendsNothingAndEndingWithoutASessionDoesNothing) {
    EndTelemetrySession();
    EXPECT_EQ(GetTelemetryPostCount(), 0u);
    StartTelemetrySession(kProductStoreApplicationId, 0, 1);
    EndTelemetrySession();
    EXPECT_EQ(GetTelemetryPostCount(), 2u); // built, and dropped for want of an endpoint
}

TEST_F(TelemetryTest, FormattingOfGuidTimeFlagsAndMachineId) {
    plat::S_GUID guid{0x00010203, 0x0405, 0x0607, {8, 9, 10, 11, 12, 13, 14, 15}};
    EXPECT_EQ(FormatSessionGuid(guid), "000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(FormatTelemetryTime(1700000000), "2023-11-14T22:13:20Z");
    SetTelemetryIdle(1);
    EXPECT_NE(BuildHeartbeatEventJson().find("\"active\": \"0\",\n\t\"idle\": \"1\""), std::string::npos);
    SetTelemetryActive(1);
    SetTelemetrySuspended(1);
    SetTelemetryInFocus(0);
    const std::string body = BuildHeartbeatEventJson();
    EXPECT_NE(body.find("\"suspended\": \"1\""), std::string::npos);
    EXPECT_NE(body.find("\"inFocus\": \"0\""), std::string::npos);
    ClearTelemetryConnectionFlags();
    EXPECT_NE(BuildHeartbeatEventJson().find("\"suspended\": \"0\""), std::string::npos);
    // Missing values hash as "Registry Error"; a hash with its top bit set prints negative.
    plat::SetMachineValues({}, 0);
    uint64_t hash = 0xcbf29ce484222325ull;
    std::string text;
    for (int i = 0; i < 7; ++i) {
        text += "Registry Error";
    }
    text += "0";
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    EXPECT_EQ(ComputeMachineId("0"), hash);
}

} // namespace
