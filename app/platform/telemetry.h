// Usage events posted as JSON to the telemetry endpoint: session open with a hardware report, a heartbeat
// every 300 seconds on a thread of its own, and session close. The endpoint is a build setting and empty
// by default, in which case nothing is sent. Posts never wait longer than their time limits.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/sysinfo/system_info.h"

// The product's store application id, passed to the session by the process entry.
inline constexpr uint64_t kProductStoreApplicationId = 1330460;

// Endpoint address without the "/event" path; empty: nothing is posted.
void SetTelemetryEndpoint(const std::string& address);
std::string GetTelemetryEndpoint();

void StartTelemetrySession(uint64_t gameCode, uint64_t userId, uint64_t platformId);
void EndTelemetrySession();
bool IsTelemetrySessionRunning();
// Builds and posts one heartbeat; false when the post failed (then "disconnected" is set).
bool SendTelemetryHeartbeat();
void TelemetryThreadMain(int32_t period);

void SetTelemetryActive(uint8_t active);
void SetTelemetryIdle(uint8_t idle);
void SetTelemetryDisconnected(uint8_t disconnected);
void SetTelemetrySuspended(uint8_t suspended);
void SetTelemetryInFocus(uint8_t inFocus);
void ClearTelemetryConnectionFlags();

std::string FormatTelemetryTime(std::time_t time);
std::string FormatSessionGuid(const plat::S_GUID& guid);
// FNV-1a 64 over the machine's descriptive strings and the memory text.
uint64_t ComputeMachineId(const std::string& memoryText);
std::string BuildOpenEventJson();
std::string BuildHeartbeatEventJson();
std::string BuildCloseEventJson();

// Test face: heartbeat ticks come from AdvanceTelemetryClock instead of the one-second sleep.
void SetTelemetryManualClock(bool manual);
void AdvanceTelemetryClock(uint32_t seconds);
// Number of posts attempted since the last reset, and the flags back to their start values.
uint32_t GetTelemetryPostCount();
void ResetTelemetryForTest();
