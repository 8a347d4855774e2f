// Main window creation, cursor, idle timer, letterbox and locale of the platform main object.
#include "app/platform/main_window.h"

#include <mutex>

#include "app/game/main_game.h"
#include "app/platform/neighbour_services.h"
#include "app/platform/telemetry.h"
#include "platform/d3d11/graphics_api.h"
#include "platform/input/input_root.h"
#include "platform/window/window.h"

namespace {

bool g_idleTimerRunning = false;
std::mutex g_localeLock;
S_LOCALE_RECORD g_locale;

constexpr const char* kLocaleNames[8] = {"english_usa.CODEPAGE_ENG",  "french_fra.CODEPAGE_FRA",
                                         "german_deu.CODEPAGE_GER",   "italian_ita.CODEPAGE_ITA",
                                         "japanese_jpn.CODEPAGE_JPN", "korean_kor.CODEPAGE_KOR",
                                         "spanish_esp.CODEPAGE_SPA",  "chinese-traditional_twn.CODEPAGE_TWN"};
constexpr uint32_t kCodePages[8] = {65001, 65001, 65001, 65001, 932, 949, 65001, 950};

} // namespace

bool CDX11Main::CreateMainWindow() {
    if (!plat::IsWindowClassRegistered(kMainWindowClassName)) {
        plat::RegisterWindowClass(kMainWindowClassName, &MainWindowProcedure);
    }
    // The title is at most 1024 characters of system text 13.
    std::string title = GetSystemText(13);
    if (title.size() > 1024) {
        title.resize(1024);
    }
    const uint32_t style = m_windowed && !m_borderless ? plat::WS_OVERLAPPEDWINDOW : plat::WS_POPUP;
    m_window =
        plat::CreateWindow(kMainWindowClassName, title, style, static_cast<int32_t>(plat::kDefaultPosition),
                           static_cast<int32_t>(plat::kDefaultPosition), m_clientWidth, m_clientHeight);
    DispatchOneMessage();
    return true;
}

void CDX11Main::DestroyMainWindow() {
    if (m_window != nullptr) {
        plat::S_WINDOW* window = m_window;
        m_window = nullptr;
        plat::DestroyWindow(window);
    }
    plat::UnregisterWindowClass(kMainWindowClassName);
}

bool CDX11Main::InitInput() {
    // The adapter must answer a device probe before input starts.
    using namespace plat::d3d11;
    D3D_FEATURE_LEVEL level{};
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                 nullptr, &level, nullptr))) {
        return false;
    }
    m_input = plat::CInputRoot::Create(plat::kInputInterfaceVersion);
    return m_input != nullptr;
}

void CDX11Main::ReleaseInput() {
    if (m_input != nullptr) {
        m_input->Release();
        m_input = nullptr;
    }
}

void CDX11Main::ClipCursorToClient() {
    // Menus taking input belong to the pad layer; without it no menu takes input.
    const bool menuTakesInput = false;
    if (!m_active || (menuTakesInput && m_windowed)) {
        plat::ClipCursor(nullptr);
        return;
    }
    plat::S_RECT rect;
    if (m_window != nullptr && plat::GetWindowRectOnScreen(m_window, &rect)) {
        plat::ClipCursor(&rect);
    }
}

bool CDX11Main::IsCursorInClient() const {
    int32_t x = 0;
    int32_t y = 0;
    plat::S_RECT window;
    plat::S_RECT client;
    if (m_window == nullptr || !plat::GetCursorPos(&x, &y) ||
        !plat::GetWindowRectOnScreen(m_window, &window) || !plat::GetClientRect(m_window, &client)) {
        return false;
    }
    x -= window.left;
    y -= window.top;
    return x >= 0 && x <= client.right && y >= 0 && y <= client.bottom;
}

void CDX11Main::UpdateCursorVisibility() {
    // The pad layer's last-used device kind decides with a pad; without it the keyboard-and-mouse kind
    // (6) is never reported, and no menu takes input.
    const bool keyboardAndMouseLast = false;
    const bool menuTakesInput = false;
    bool show = true;
    if (m_active && IsCursorInClient() && (!keyboardAndMouseLast || !menuTakesInput)) {
        show = false;
    }
    if (show) {
        while (plat::GetCursorShowCounter() < 0) {
            plat::ShowCursor(true);
        }
    } else {
        while (plat::GetCursorShowCounter() >= 0) {
            plat::ShowCursor(false);
        }
    }
}

void CDX11Main::UpdateIdleTimer() {
    if (m_window == nullptr) {
        return;
    }
    if (m_active) {
        if (!g_idleTimerRunning) {
            g_idleTimerRunning = plat::SetTimer(m_window, kIdleTimerId, kIdleTimerPeriodMs);
        }
    } else if (g_idleTimerRunning) {
        plat::KillTimer(m_window, kIdleTimerId);
        g_idleTimerRunning = false;
    }
}

void CDX11Main::SetActive(bool active) {
    m_active = active;
    SetTelemetryInFocus(active ? 1 : 0);
}

int32_t CDX11Main::GetLetterboxOffsets(int32_t* x, int32_t* y) const {
    float outX = 0.0f;
    float outY = 0.0f;
    const float cw = static_cast<float>(m_clientWidth);
    const float ch = static_cast<float>(m_clientHeight);
    const float rw = static_cast<float>(m_renderWidth);
    const float rh = static_cast<float>(m_renderHeight);
    float result = 0.0f;
    if (cw > 0.0f && ch > 0.0f && rw > 0.0f && rh > 0.0f) {
        if (rh / rw > ch / cw) {
            outX = (cw - rw / rh * ch) * 0.5f * (rw / cw);
            result = outX;
        } else {
            outY = (ch - rh / rw * cw) * 0.5f * (rh / ch);
            result = outY;
        }
    }
    if (x != nullptr) {
        *x = static_cast<int32_t>(outX);
    }
    if (y != nullptr) {
        *y = static_cast<int32_t>(outY);
    }
    return static_cast<int32_t>(result);
}

uint32_t CDX11Main::SetRequestFlag() {
    return m_requestWord.fetch_or(1u, std::memory_order_acq_rel);
}

void CDX11Main::ClearRequestFlag() {
    if (!IsQuitRequestedForPlatform()) {
        m_requestWord.fetch_and(~1u, std::memory_order_acq_rel);
    }
}

void DispatchOneMessage() {
    plat::S_MESSAGE message;
    if (plat::PeekMessage(&message, true)) {
        plat::DispatchMessage(message);
    }
}

void ApplyLocale(int32_t languageIndex) {
    if (languageIndex < 0 || languageIndex > 7) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_localeLock);
    g_locale.localeName = kLocaleNames[languageIndex];
    g_locale.codePage = kCodePages[languageIndex];
}

S_LOCALE_RECORD GetAppliedLocale() {
    std::lock_guard<std::mutex> guard(g_localeLock);
    return g_locale;
}

uint32_t GetLanguageCodePage() {
    const int32_t index = CMain::GetInstance().GetLanguageIndex();
    return index >= 0 && index <= 7 ? kCodePages[index] : 0;
}
