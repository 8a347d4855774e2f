// GPU tier arithmetic, start-up checks, text message boxes and machine strings.
#include "app/platform/platform_checks.h"

#include "app/platform/neighbour_services.h"
#include "platform/d3d11/graphics_api.h"
#include "platform/sysinfo/system_info.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

constexpr const char* kWindowClassName = "R7T_WINDOW_CLASS";

void RunProbe(S_GPU_PROBE* probe) {
    const plat::S_GPU_KIT_ANSWERS kits = plat::GetGpuKitAnswers();
    if (!probe->nvidiaInitialised && kits.nvidiaPresent) {
        probe->nvidiaInitialised = true;
    }
    if (probe->nvidiaInitialised) {
        probe->gpuCount = kits.nvidiaGpuCount;
        if (probe->gpuCount > 0) {
            probe->vendor = 0;
            probe->coreCount = kits.nvidiaCoreCount;
            if (kits.nvidiaBaseClockKnown) {
                probe->baseClock = kits.nvidiaBaseClockKHz;
            }
            if (kits.nvidiaBoostClockKnown) {
                probe->boostClock = kits.nvidiaBoostClockKHz;
            }
        }
    }
    if (probe->vendor == 2 && kits.amdPresent) {
        probe->amdContext = true;
        probe->amdAsicFamily = kits.amdAsicFamily;
        probe->amdTeraflops = kits.amdTeraflops;
        probe->amdCoreClock = kits.amdCoreClockMHz;
        if (kits.amdAsicFamily != 0) {
            probe->vendor = 1;
        }
    }
    probe->performance = 0;
    float t0 = 0.0f;
    float t1 = 0.0f;
    switch (probe->vendor) {
    case 0:
        probe->performance = static_cast<int64_t>(probe->boostClock) * probe->coreCount * 2;
        t0 = 3.2175e9f;
        t1 = 2.0800498e9f;
        break;
    case 1:
        probe->performance = static_cast<int64_t>(probe->amdTeraflops * 1000.0f * 1000.0f * 1000.0f);
        t0 = 3.75111e9f;
        t1 = 2.83815e9f;
        break;
    default:
        probe->tier = 2;
        return;
    }
    const float performance = static_cast<float>(probe->performance);
    probe->tier = performance >= t0 ? 0 : (performance >= t1 ? 1 : 2);
}

} // namespace

S_GPU_PROBE* ProbeGpuVendor(S_GPU_PROBE* probe) {
    *probe = S_GPU_PROBE{};
    RunProbe(probe);
    return probe;
}

S_GPU_PROBE* ProbeGpuDetails(S_GPU_PROBE* probe) {
    probe->vendor = 2;
    RunProbe(probe);
    return probe;
}

void ReleaseGpuProbe(S_GPU_PROBE* probe) {
    probe->nvidiaInitialised = false;
    probe->amdContext = false;
}

int32_t GetGpuCoreCount(const S_GPU_PROBE* probe) {
    return probe->vendor == 0 ? probe->coreCount : 0;
}
int32_t GetGpuBaseClock(const S_GPU_PROBE* probe) {
    return probe->vendor == 0 ? probe->baseClock : 0;
}

int32_t GetGpuClock(const S_GPU_PROBE* probe) {
    switch (probe->vendor) {
    case 0:
        return probe->boostClock;
    case 1:
        return probe->amdCoreClock * 1000;
    default:
        return 0;
    }
}

bool CheckSingleInstanceWindow() {
    plat::WindowHandle window = plat::FindWindowByClass(kWindowClassName);
    if (window == nullptr) {
        return true;
    }
    if (plat::IsIconic(window)) {
        plat::ShowWindowRestored(window);
    }
    plat::SetForegroundWindow(window);
    return false;
}

bool CheckWindowsVersion() {
    const plat::S_OS_VERSION version = plat::GetOsVersion();
    return version.major > 6 || (version.major == 6 && version.minor >= 3);
}

bool CheckD3D11FeatureLevel() {
    using namespace plat::d3d11;
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0,
                                        D3D_FEATURE_LEVEL_10_1,
                                        D3D_FEATURE_LEVEL_10_0,
                                        D3D_FEATURE_LEVEL_9_3,
                                        static_cast<D3D_FEATURE_LEVEL>(0x9200),
                                        D3D_FEATURE_LEVEL_9_1};
    D3D_FEATURE_LEVEL reached{};
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 6,
                                         D3D11_SDK_VERSION, nullptr, &reached, nullptr);
    return SUCCEEDED(hr) && reached >= D3D_FEATURE_LEVEL_11_0;
}

int32_t FindPrimaryMonitorIndexOfDesktop() {
    const int32_t index = plat::FindPrimaryMonitorIndex();
    return index >= 0 ? index : 0;
}

int32_t ShowTextMessageBox(int32_t messageId, int32_t captionId, uint32_t type) {
    plat::WindowHandle owner = plat::FindWindowByClass(kWindowClassName);
    return plat::MessageBox(owner, GetSystemText(messageId), GetSystemText(captionId), type);
}

std::string ReadRegistryString(const char* subKey, const char* valueName) {
    std::string value;
    if (subKey == nullptr || valueName == nullptr ||
        !plat::ReadMachineString(subKey, valueName, &value, 512)) {
        return "Registry Error";
    }
    // The text up to its terminator.
    return value.substr(0, value.find('\0'));
}
