// The platform half of the main game object: the main window and its class, the display flags, the
// cursor clip and visibility, the idle timer, the input root and the C locale chosen by language.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace plat {
struct S_WINDOW;
class CInputRoot;
} // namespace plat

inline constexpr const char* kMainWindowClassName = "R7T_WINDOW_CLASS";
inline constexpr uintptr_t kIdleTimerId = 2;
inline constexpr uint32_t kIdleTimerPeriodMs = 30000;

class CDX11Main {
public:
    CDX11Main() = default;
    virtual ~CDX11Main() = default;
    CDX11Main(const CDX11Main&) = delete;
    CDX11Main& operator=(const CDX11Main&) = delete;

    // Registers the class (unless registered), creates the window with the title of system text 13 and
    // the style of the display flags, and dispatches one message.
    bool CreateMainWindow();
    void DestroyMainWindow();
    // Adapter probe, then the input root; false when either fails.
    bool InitInput();
    void ReleaseInput();

    void ClipCursorToClient();
    bool IsCursorInClient() const;
    void UpdateCursorVisibility();
    void UpdateIdleTimer();
    void SetActive(bool active);
    // Offsets of the render area inside the client area; returns the offset set (truncated).
    int32_t GetLetterboxOffsets(int32_t* x, int32_t* y) const;

    // Request word bit 0.
    uint32_t SetRequestFlag();
    void ClearRequestFlag();

    plat::S_WINDOW* GetWindow() const { return m_window; }
    void ForgetWindow() { m_window = nullptr; }
    plat::CInputRoot* GetInputRoot() const { return m_input; }
    bool IsActive() const { return m_active; }
    bool IsWindowed() const { return m_windowed; }
    bool IsBorderless() const { return m_borderless; }
    bool IsDestroying() const { return m_destroying; }
    void SetDestroying() { m_destroying = true; }
    bool IsModeChangeInProgress() const { return m_modeChangeInProgress; }
    bool IsInSizeMove() const { return m_inSizeMove; }
    void SetInSizeMove(bool inSizeMove) { m_inSizeMove = inSizeMove; }
    // Test face: no mode change and no size-move under way (a failed mode change leaves its flags set).
    void ClearModeChangeForTest() {
        m_modeChangeInProgress = false;
        m_modeChangeRequested = false;
        m_inSizeMove = false;
    }
    void SetDisplayFlags(bool windowed, bool borderless) {
        m_windowed = windowed;
        m_borderless = borderless;
    }
    int32_t GetClientWidth() const { return m_clientWidth; }
    int32_t GetClientHeight() const { return m_clientHeight; }
    void SetClientSize(int32_t width, int32_t height) {
        m_clientWidth = width;
        m_clientHeight = height;
    }
    void SetRenderSize(int32_t width, int32_t height) {
        m_renderWidth = width;
        m_renderHeight = height;
    }

    // Display modes and monitor selection.
    bool InitDisplay();
    bool ApplyDisplayMode();
    bool ResizeSwapChain();
    void LayoutWindow();
    void SetWindowGeometry(int32_t width, int32_t height, bool updateClient);
    void SelectMonitorAndResolutions();
    int32_t FindLargestResolution(int32_t monitorIndex) const;
    bool IsResolutionAvailable(int32_t index) const;
    int32_t GetMonitorWidth() const;
    int32_t GetMonitorHeight() const;
    int32_t GetMonitorLeft() const;
    int32_t GetMonitorTop() const;
    uint32_t GetWindowStyle() const;
    int32_t GetRenderWidth() const { return m_renderWidth; }
    int32_t GetRenderHeight() const { return m_renderHeight; }
    int32_t GetLargestAvailableResolution() const { return m_largestResolution; }
    bool IsMonitorOnFirstAdapter() const { return m_monitorOnFirstAdapter; }
    bool IsModeChangeRequested() const { return m_modeChangeRequested; }
    void SetModeChangeRequested(bool requested) { m_modeChangeRequested = requested; }
    int32_t GetFullScreenMonitor() const { return m_fullScreenMonitor; }

protected:
    // Whether the game quit was requested; the main game object answers.
    virtual bool IsQuitRequestedForPlatform() const { return false; }

private:
    plat::S_WINDOW* m_window = nullptr;
    plat::CInputRoot* m_input = nullptr;
    int32_t m_clientWidth = 1920;
    int32_t m_clientHeight = 1080;
    int32_t m_renderWidth = 1920;
    int32_t m_renderHeight = 1080;
    bool m_windowed = false;
    bool m_active = false;
    bool m_destroying = false;
    bool m_borderless = false;
    bool m_modeChangeInProgress = false;
    bool m_inSizeMove = false;
    bool m_modeChangeRequested = false;
    std::atomic<uint32_t> m_requestWord{0};
    struct S_RESOLUTION_ENTRY {
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t available = 0;
    };
    S_RESOLUTION_ENTRY m_resolutions[10];
    int32_t m_largestResolution = 0;
    bool m_hasMonitor = false;
    int32_t m_monitorLeft = 0;
    int32_t m_monitorTop = 0;
    int32_t m_monitorRight = 0;
    int32_t m_monitorBottom = 0;
    int32_t m_fullScreenMonitor = -1; // the monitor of the full-screen output, -1 for none
    bool m_monitorOnFirstAdapter = true;
    int32_t m_viewportX = 0;
    int32_t m_viewportY = 0;
};

// The graphics device's swap-chain set-up for a back buffer of the given size, full screen or windowed;
// installed by the engine set-up. Without a device there is no swap chain and the set-up fails.
using SwapChainSetup = bool (*)(int32_t width, int32_t height, bool fullScreen, int32_t monitor);
void SetSwapChainSetup(SwapChainSetup setup);

// Removes and dispatches at most one queued message.
void DispatchOneMessage();
// The window procedure of the main window.
intptr_t MainWindowProcedure(plat::S_WINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Swallows Alt and F10 so that the system menu never takes the keyboard.
bool KeyboardHookProc(uint32_t virtualKey, intptr_t flags);

// The C locale of the language index: recorded (locale text and multibyte code page), not applied to the
// process, so number formatting never changes under the engine.
struct S_LOCALE_RECORD {
    std::string localeName;
    uint32_t codePage = 0;
};
void ApplyLocale(int32_t languageIndex);
S_LOCALE_RECORD GetAppliedLocale();
// Code page of the current language; 0 past the table.
uint32_t GetLanguageCodePage();
