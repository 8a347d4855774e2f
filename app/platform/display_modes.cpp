// Display modes of the main window: monitor and resolution selection, window layout and geometry, the
// swap-chain set-up with its full-screen fall-back.
#include <algorithm>
#include <vector>

#include "app/application/engine_helpers.h"
#include "app/platform/config_setting.h"
#include "app/platform/main_window.h"
#include "platform/kernel/clock.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

SwapChainSetup g_swapChainSetup = nullptr;

int32_t EvenUp(int32_t value) {
    return (value + 1) & ~1;
}

} // namespace

void SetSwapChainSetup(SwapChainSetup setup) {
    g_swapChainSetup = setup;
}

int32_t CDX11Main::GetMonitorWidth() const {
    if (m_hasMonitor) {
        return std::abs(m_monitorRight - m_monitorLeft);
    }
    const int32_t primary = plat::FindPrimaryMonitorIndex();
    const std::vector<plat::S_MONITOR_INFO> monitors = plat::EnumerateMonitors();
    return static_cast<int32_t>(monitors[primary >= 0 ? primary : 0].width);
}

int32_t CDX11Main::GetMonitorHeight() const {
    if (m_hasMonitor) {
        return std::abs(m_monitorBottom - m_monitorTop);
    }
    const int32_t primary = plat::FindPrimaryMonitorIndex();
    const std::vector<plat::S_MONITOR_INFO> monitors = plat::EnumerateMonitors();
    return static_cast<int32_t>(monitors[primary >= 0 ? primary : 0].height);
}

int32_t CDX11Main::GetMonitorLeft() const {
    return m_hasMonitor ? m_monitorLeft : 0;
}
int32_t CDX11Main::GetMonitorTop() const {
    return m_hasMonitor ? m_monitorTop : 0;
}

uint32_t CDX11Main::GetWindowStyle() const {
    const int32_t setting = CConfigSetting::GetStoredDisplaySetting();
    return setting == 0 || setting == 1 ? plat::WS_POPUP : plat::WS_OVERLAPPEDWINDOW;
}

void CDX11Main::SelectMonitorAndResolutions() {
    const std::vector<plat::S_MONITOR_INFO> monitors = plat::EnumerateMonitors();
    if (monitors.empty()) {
        return;
    }
    const int32_t setting = CConfigSetting::GetMonitor();
    const size_t index =
        setting >= 0 && static_cast<size_t>(setting) < monitors.size() ? static_cast<size_t>(setting) : 0;
    const plat::S_MONITOR_INFO& monitor = monitors[index];
    if (monitor.modes.empty()) {
        return;
    }
    m_largestResolution = 0;
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t width = CConfigSetting::GetResolutionWidth(i);
        const int32_t height = CConfigSetting::GetResolutionHeight(i);
        const bool inMode =
            std::any_of(monitor.modes.begin(), monitor.modes.end(), [&](const plat::S_DISPLAY_MODE& mode) {
                return static_cast<int32_t>(mode.width) >= width &&
                       static_cast<int32_t>(mode.height) >= height;
            });
        const bool available = inMode && static_cast<int32_t>(monitor.width) >= width &&
                               static_cast<int32_t>(monitor.height) >= height;
        m_resolutions[i] =
            available ? S_RESOLUTION_ENTRY{static_cast<uint16_t>(width), static_cast<uint16_t>(height), 1}
                      : S_RESOLUTION_ENTRY{};
        if (available) {
            m_largestResolution = i;
        }
    }
    m_monitorOnFirstAdapter = monitor.adapter == 0;
    m_hasMonitor = true;
    m_monitorLeft = monitor.left;
    m_monitorTop = monitor.top;
    m_monitorRight = monitor.left + static_cast<int32_t>(monitor.width);
    m_monitorBottom = monitor.top + static_cast<int32_t>(monitor.height);
    m_fullScreenMonitor = static_cast<int32_t>(index);
    if (!IsResolutionAvailable(CConfigSetting::GetResolution())) {
        int32_t chosen = 0;
        for (int32_t i = 9; i >= 0; --i) {
            if (IsResolutionAvailable(i)) {
                chosen = i;
                break;
            }
        }
        CConfigSetting::SetResolution(chosen);
    }
}

bool CDX11Main::IsResolutionAvailable(int32_t index) const {
    const int32_t width = CConfigSetting::GetResolutionWidth(index);
    const int32_t height = CConfigSetting::GetResolutionHeight(index);
    for (const S_RESOLUTION_ENTRY& entry : m_resolutions) {
        if (entry.available != 0 && entry.width >= width && entry.height >= height) {
            return true;
        }
    }
    return false;
}

int32_t CDX11Main::FindLargestResolution(int32_t monitorIndex) const {
    const std::vector<plat::S_MONITOR_INFO> monitors = plat::EnumerateMonitors();
    if (monitors.empty()) {
        return 0;
    }
    const size_t index = monitorIndex >= 0 && static_cast<size_t>(monitorIndex) < monitors.size()
                             ? static_cast<size_t>(monitorIndex)
                             : 0;
    const plat::S_MONITOR_INFO& monitor = monitors[index];
    if (monitor.modes.empty()) {
        return 0;
    }
    for (int32_t i = 9; i >= 0; --i) {
        const int32_t width = CConfigSetting::GetResolutionWidth(i);
        const int32_t height = CConfigSetting::GetResolutionHeight(i);
        const bool inMode =
            std::any_of(monitor.modes.begin(), monitor.modes.end(), [&](const plat::S_DISPLAY_MODE& mode) {
                return static_cast<int32_t>(mode.width) >= width &&
                       static_cast<int32_t>(mode.height) >= height;
            });
        if (inMode && static_cast<int32_t>(monitor.width) >= width &&
            static_cast<int32_t>(monitor.height) >= height) {
            return i;
        }
    }
    return 8;
}

void CDX11Main::SetWindowGeometry(int32_t width, int32_t height, bool updateClient) {
    plat::S_WINDOW* window = GetWindow();
    if (width == 0 || height == 0 || window == nullptr) {
        return;
    }
    if (!m_windowed) {
        plat::SetWindowStyle(window, plat::WS_POPUP);
        return;
    }
    if (m_borderless) {
        width = GetMonitorWidth();
        height = GetMonitorHeight();
    }
    // The window layer's frame adds nothing to the client area, so window and client sizes agree.
    if (m_borderless || m_modeChangeRequested) {
        width = std::min(width, GetMonitorWidth());
        height = std::min(height, GetMonitorHeight());
    }
    int32_t x = GetMonitorLeft() + (GetMonitorWidth() - width) / 2;
    int32_t y = GetMonitorTop() + (GetMonitorHeight() - height) / 2;
    if (!m_borderless && !m_modeChangeRequested) {
        plat::S_RECT current;
        if (plat::GetWindowRectOnScreen(window, &current)) {
            x = current.left;
            y = current.top;
        }
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    plat::SetWindowStyle(window, GetWindowStyle());
    plat::SetWindowPosition(window, x, y, width, height);
    if (updateClient) {
        plat::S_RECT client;
        if (plat::GetClientRect(window, &client)) {
            SetClientSize(EvenUp(client.right), EvenUp(client.bottom));
        }
    }
}

void CDX11Main::LayoutWindow() {
    SelectMonitorAndResolutions();
    const bool framed = m_windowed && !m_borderless;
    if (m_borderless) {
        m_renderWidth = CConfigSetting::GetResolutionWidth(m_largestResolution);
        m_renderHeight = CConfigSetting::GetResolutionHeight(m_largestResolution);
    } else {
        m_renderWidth = CConfigSetting::GetResolutionWidth();
        m_renderHeight = CConfigSetting::GetResolutionHeight();
    }
    if (framed && m_modeChangeRequested) {
        if (CConfigSetting::GetResolution() == 6 && GetMonitorWidth() == 1920 && GetMonitorHeight() == 1080) {
            m_renderWidth = 1824;
            m_renderHeight = 1026;
        }
        SetClientSize(m_renderWidth, m_renderHeight);
    }
    SetWindowGeometry(m_clientWidth, m_clientHeight, true);
    if (framed) {
        const float cw = static_cast<float>(m_clientWidth);
        const float ch = static_cast<float>(m_clientHeight);
        if (ch / 9.0f > cw * 0.0625f) {
            m_renderWidth = m_clientWidth;
            m_renderHeight = EvenUp(static_cast<int32_t>(cw * 9.0f * 0.0625f));
        } else {
            m_renderHeight = m_clientHeight;
            m_renderWidth = EvenUp(static_cast<int32_t>(ch * 16.0f / 9.0f));
        }
        if (m_modeChangeRequested && (m_clientWidth != m_renderWidth || m_clientHeight != m_renderHeight)) {
            SetWindowGeometry(m_renderWidth, m_renderHeight, true);
        }
    }
    m_viewportX = 0;
    m_viewportY = 0;
}

bool CDX11Main::ResizeSwapChain() {
    const bool fullScreen = !m_windowed;
    if (g_swapChainSetup != nullptr &&
        g_swapChainSetup(m_renderWidth, m_renderHeight, fullScreen, m_fullScreenMonitor)) {
        return true;
    }
    if (fullScreen) {
        // Full screen failed: fall back to a framed window and try once more.
        CConfigSetting::SetDisplayMode(CConfigSetting::GetStoredDisplaySetting() == 1 ? 15 : 2);
        m_windowed = true;
        LayoutWindow();
        if (g_swapChainSetup != nullptr && g_swapChainSetup(m_renderWidth, m_renderHeight, false, -1)) {
            return true;
        }
    }
    return false;
}

bool CDX11Main::ApplyDisplayMode() {
    m_modeChangeInProgress = true;
    int32_t setting = CConfigSetting::GetStoredDisplaySetting();
    setting = setting == 15 ? 2 : setting;
    m_windowed = setting != 0;
    m_borderless = setting == 1;
    LayoutWindow();
    if (!m_windowed && !m_monitorOnFirstAdapter) {
        // Full screen needs the first adapter; elsewhere the monitor is covered by a borderless window.
        m_windowed = true;
        m_borderless = true;
        m_fullScreenMonitor = -1;
    }
    if (!ResizeSwapChain()) {
        return false;
    }
    plat::ClipCursor(nullptr);
    if (m_windowed) {
        SetWindowGeometry(m_clientWidth, m_clientHeight, false);
    }
    plat::Sleep(33);
    m_modeChangeInProgress = false;
    m_modeChangeRequested = false;
    return true;
}

bool CDX11Main::InitDisplay() {
    m_modeChangeRequested = true;
    SetClientSize(CConfigSetting::GetResolutionWidth(), CConfigSetting::GetResolutionHeight());
    const int32_t before = CConfigSetting::GetStoredDisplaySetting();
    ApplyDisplayMode();
    const int32_t after = CConfigSetting::GetStoredDisplaySetting();
    if (before == 0 && (after == 2 || after == 15)) {
        plat::Sleep(1500);
        CConfigSetting::SetDisplayMode(0);
        m_modeChangeRequested = true;
        ApplyDisplayMode();
    }
    return true;
}
