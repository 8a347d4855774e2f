// Questions asked of the machine before the window exists: another instance's window, the graphics
// vendor and tier, the primary monitor, the system version and the graphics feature level; and the
// message box by text id and the machine string reader.
#pragma once

#include <cstdint>
#include <string>

struct S_GPU_PROBE {
    int32_t vendor = 2; // 0 NVIDIA, 1 AMD, 2 none recognised
    int32_t tier = 2;   // 0 fastest .. 2
    int64_t performance = 0;
    bool nvidiaInitialised = false;
    int32_t gpuCount = 0;
    int32_t coreCount = 0;
    int32_t baseClock = 0;  // kHz
    int32_t boostClock = 0; // kHz
    bool amdContext = false;
    int32_t amdAsicFamily = 0;
    float amdTeraflops = 0.0f;
    int32_t amdCoreClock = 0; // MHz
};

// Initialises every field and probes.
S_GPU_PROBE* ProbeGpuVendor(S_GPU_PROBE* probe);
// Probes again on the record's content (vendor back to 2 first).
S_GPU_PROBE* ProbeGpuDetails(S_GPU_PROBE* probe);
void ReleaseGpuProbe(S_GPU_PROBE* probe);
int32_t GetGpuCoreCount(const S_GPU_PROBE* probe);
int32_t GetGpuBaseClock(const S_GPU_PROBE* probe);
int32_t GetGpuClock(const S_GPU_PROBE* probe);

// True when no window of the class "R7T_WINDOW_CLASS" exists; otherwise restores and raises it and
// answers false.
bool CheckSingleInstanceWindow();
// Version 6.3 or later.
bool CheckWindowsVersion();
// A hardware device reaches feature level 11_0.
bool CheckD3D11FeatureLevel();
// Index of the first monitor flagged primary; 0 when none is.
int32_t FindPrimaryMonitorIndexOfDesktop();
// Message and caption from the system text table; the answer of the box.
int32_t ShowTextMessageBox(int32_t messageId, int32_t captionId, uint32_t type);
// "Registry Error" when the key or value cannot be read or does not fit 512 bytes with its terminator.
std::string ReadRegistryString(const char* subKey, const char* valueName);
