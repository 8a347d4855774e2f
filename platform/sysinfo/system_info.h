// Read-only store of the machine's descriptive values under the keys the game asks for, filled from the
// system on first use; tests replace it. Also the physical memory total and random GUIDs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace plat {

// Keys of the store: "<key path>\<value name>" with the key paths the game uses.
inline constexpr const char* kWindowsNtCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr const char* kCentralProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
inline constexpr const char* kBiosKey = "HARDWARE\\DESCRIPTION\\System\\BIOS";

// Reads a text value of at most maxBytes bytes; false when the key or value is absent, or too long.
bool ReadMachineString(std::string_view keyPath, std::string_view valueName, std::string* value,
                       size_t maxBytes);
// Total physical memory in bytes; 0 when unknown.
uint64_t GetTotalPhysicalMemory();

// Test face: replaces the store ("<key path>\<value name>" to text) and the memory total; ResetMachineValues
// goes back to the system's values.
void SetMachineValues(const std::map<std::string, std::string>& values, uint64_t totalPhysicalMemory);
void ResetMachineValues();

struct S_GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
// A random (version 4) GUID; false when no randomness could be read.
bool CreateGuid(S_GUID* guid);

} // namespace plat

namespace plat {

// Operating-system version as the game's checks read it: this platform reports 10.0; tests inject others.
struct S_OS_VERSION {
    uint32_t major = 10;
    uint32_t minor = 0;
};
S_OS_VERSION GetOsVersion();
void SetOsVersionForTest(const S_OS_VERSION& version);

// Answers of the graphics vendors' kits. Neither kit exists here, so by default both report "not
// present"; tests set figures to exercise the tier arithmetic.
struct S_GPU_KIT_ANSWERS {
    bool nvidiaPresent = false;
    int32_t nvidiaGpuCount = 0;
    int32_t nvidiaCoreCount = 0;
    bool nvidiaBaseClockKnown = false;
    int32_t nvidiaBaseClockKHz = 0;
    bool nvidiaBoostClockKnown = false;
    int32_t nvidiaBoostClockKHz = 0;
    bool amdPresent = false;
    int32_t amdAsicFamily = 0; // 0: not recognised
    float amdTeraflops = 0.0f;
    int32_t amdCoreClockMHz = 0;
};
S_GPU_KIT_ANSWERS GetGpuKitAnswers();
void SetGpuKitAnswersForTest(const S_GPU_KIT_ANSWERS& answers);

} // namespace plat
