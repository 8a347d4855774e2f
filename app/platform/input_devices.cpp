// Keyboard and mouse devices over the buffered device stand-in, and the controller wrapper.
#include "app/platform/input_devices.h"

#include <cstring>

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "platform/input/buffered_device.h"

namespace {

constexpr uint32_t kEventsPerRead = 10;

struct S_LAYOUT_INDEX {
    const char* name;
    int32_t index;
};
constexpr S_LAYOUT_INDEX kLayouts[] = {{"00000409", 0}, {"00000809", 1}, {"00000411", 2}, {"0000040C", 3},
                                       {"00000410", 4}, {"00000407", 5}, {"0000040A", 6}, {"00000404", 7},
                                       {"00000412", 8}, {"00000419", 9}};

// Virtual keys the system mapping gets wrong for the device's scan codes, with the codes they belong to.
constexpr int32_t kFixedPairs[22][2] = {{0x25, 0xCB}, {0x26, 0xC8}, {0x27, 0xCD}, {0x28, 0xD0}, {0xA1, 0x36},
                                        {0xA3, 0x9D}, {0xA5, 0xB8}, {0x2E, 0xD3}, {0xBA, 0x92}, {0xC0, 0x91},
                                        {0xDE, 0x90}, {0xE2, 0x56}, {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50},
                                        {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47},
                                        {0x68, 0x48}, {0x69, 0x49}};

bool FocusRegained() {
    return (CZevraApplication::GetInstance().GetState() & kAppStateFocusRegained) != 0;
}

// Repeat on the press, once the delay is reached, then every 0.06666 s.
void StepRepeat(bool down, double dt, double* timer, bool* repeat) {
    if (!down) {
        *repeat = false;
        *timer = 0.0;
    } else if (*timer == 0.0) {
        *repeat = true;
        *timer = dt;
    } else if (*timer < kRepeatDelaySeconds) {
        *timer += dt;
        *repeat = *timer >= kRepeatDelaySeconds;
    } else {
        *timer += dt;
        if (*timer >= kRepeatEndSeconds) {
            *repeat = true;
            *timer = kRepeatDelaySeconds;
        } else {
            *repeat = false;
        }
    }
}

plat::CBufferedInputDevice* CreateDevice(plat::CInputRoot* input, plat::E_SYSTEM_DEVICE kind) {
    plat::CBufferedInputDevice* device = plat::CBufferedInputDevice::Create(input, kind);
    if (device == nullptr) {
        return nullptr;
    }
    device->SetBufferSize(kEventsPerRead);
    if (device->Acquire() != plat::E_DEVICE_RESULT::OK) {
        device->Release();
        return nullptr;
    }
    return device;
}

} // namespace

CDX11Keyboard::CDX11Keyboard() {
    m_virtualToScan[0] = 255;
}

bool CDX11Keyboard::Initialize(plat::S_WINDOW*, plat::CInputRoot* input) {
    m_device = CreateDevice(input, plat::E_SYSTEM_DEVICE::KEYBOARD);
    if (m_device == nullptr) {
        return false;
    }
    ClearAll(true);
    m_timer.Initialize();
    m_acquireWanted = 1;
    m_layoutPending = true;
    const std::string name = plat::GetKeyboardLayoutName();
    std::strncpy(m_layoutName, name.c_str(), sizeof(m_layoutName) - 1);
    DetectLayoutIndex();
    ApplyPendingLayout();
    ResolveKeyboardKind();
    return true;
}

void CDX11Keyboard::Release() {
    if (m_device != nullptr) {
        m_device->Unacquire();
        m_device->Release();
        m_device = nullptr;
    }
}

void CDX11Keyboard::DetectLayoutIndex() {
    m_layoutIndex = 0;
    for (const S_LAYOUT_INDEX& layout : kLayouts) {
        if (std::strcmp(layout.name, m_layoutName) == 0) {
            m_layoutIndex = layout.index;
        }
    }
}

void CDX11Keyboard::ApplyPendingLayout() {
    if (!m_layoutPending) {
        return;
    }
    m_layoutPending = false;
    for (int32_t i = 0; i < 256; ++i) {
        m_scanToVirtual[i] = 0;
        m_virtualToScan[i] = 255;
    }
    for (uint32_t scan = 0; scan < 256; ++scan) {
        const uint32_t key = plat::MapScanCodeToVirtualKey(scan, m_layoutName);
        m_scanToVirtual[scan] = static_cast<int32_t>(key);
        if (key >= 1 && key <= 255) {
            m_virtualToScan[key] = static_cast<int32_t>(scan);
        }
    }
    for (const auto& pair : kFixedPairs) {
        m_scanToVirtual[pair[1]] = m_layoutIndex == 2 && pair[1] == 0x91 ? 0xE2 : pair[0];
        m_virtualToScan[pair[0]] = pair[1];
    }
}

void CDX11Keyboard::ResolveKeyboardKind() {
    if (m_keyboardKind == -1) {
        m_keyboardKind = m_layoutIndex == 2 ? 0 : 1;
    }
}

uint32_t CDX11Keyboard::RemapScanCode(uint32_t scanCode) const {
    static constexpr uint32_t kJapaneseKeyboard[5][2] = {
        {0x90, 0x0D}, {0x91, 0x1A}, {0x92, 0x28}, {0x1A, 0x1B}, {0x1B, 0x2B}};
    static constexpr uint32_t kOtherKeyboard[3][2] = {{0x1A, 0x56}, {0x1B, 0x1A}, {0x2B, 0x1B}};
    if (m_keyboardKind == 0 && m_layoutIndex != 2) {
        for (const auto& pair : kJapaneseKeyboard) {
            if (pair[0] == scanCode) {
                return pair[1];
            }
        }
    } else if (m_keyboardKind == 1 && m_layoutIndex == 2) {
        for (const auto& pair : kOtherKeyboard) {
            if (pair[0] == scanCode) {
                return pair[1];
            }
        }
    }
    return scanCode;
}

void CDX11Keyboard::OnLayoutChange() {
    m_layoutPending = true;
    const std::string name = plat::GetKeyboardLayoutName();
    std::memset(m_layoutName, 0, sizeof(m_layoutName));
    std::strncpy(m_layoutName, name.c_str(), sizeof(m_layoutName) - 1);
    DetectLayoutIndex();
}

void CDX11Keyboard::SetAcquire(bool acquire) {
    m_acquireWanted = acquire ? 1 : 0;
    if (m_device != nullptr) {
        acquire ? static_cast<void>(m_device->Acquire()) : m_device->Unacquire();
    }
}

void CDX11Keyboard::ClearAll(bool clearPrevious) {
    if (clearPrevious) {
        std::memset(m_previous, 0, sizeof(m_previous));
    }
    std::memset(m_state, 0, sizeof(m_state));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    std::memset(m_released, 0, sizeof(m_released));
    std::memset(m_repeat, 0, sizeof(m_repeat));
    for (double& timer : m_repeatTimers) {
        timer = 0.0;
    }
}

void CDX11Keyboard::Update() {
    m_ready = 0;
    if (m_device == nullptr) {
        return;
    }
    ApplyPendingLayout();
    const bool regained = FocusRegained();
    if (regained) {
        m_ignoreCounter = 20;
    }
    plat::S_DEVICE_EVENT events[kEventsPerRead];
    uint32_t count = kEventsPerRead;
    const plat::E_DEVICE_RESULT result = m_device->GetDeviceData(events, &count);
    if ((result != plat::E_DEVICE_RESULT::OK && result != plat::E_DEVICE_RESULT::BUFFER_OVERFLOW) ||
        regained) {
        m_acquireWanted != 0 ? static_cast<void>(m_device->Acquire()) : m_device->Unacquire();
        std::memcpy(m_previous, m_state, sizeof(m_state));
        ClearAll(false);
        return;
    }
    if (!CMain::GetInstance().IsActive()) {
        ClearAll(true);
        return;
    }
    if (result == plat::E_DEVICE_RESULT::BUFFER_OVERFLOW) {
        return;
    }
    if (m_ignoreCounter > 0) {
        std::memcpy(m_previous, m_state, sizeof(m_state));
        ClearAll(false);
        --m_ignoreCounter;
        return;
    }
    std::memcpy(m_previous, m_state, sizeof(m_state));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    std::memset(m_released, 0, sizeof(m_released));
    for (uint32_t i = 0; i < count; ++i) {
        if (events[i].offset > 255) {
            return;
        }
        if (events[i].offset == 0xDB || events[i].offset == 0xDC) {
            continue; // the system keys never reach the game
        }
        const uint32_t scan = RemapScanCode(events[i].offset);
        m_state[scan] = static_cast<uint8_t>(events[i].data & 0xFF);
        ((m_state[scan] & 0x80) != 0 ? m_pressed : m_released)[scan] = 1;
    }
    m_ready = 1;
    UpdateRepeat(m_timer.Tick());
}

void CDX11Keyboard::UpdateRepeat(double dt) {
    for (uint32_t key = 0; key < 256; ++key) {
        bool repeat = m_repeat[key] != 0;
        StepRepeat((m_state[key] & 0x80) != 0, dt, &m_repeatTimers[key], &repeat);
        m_repeat[key] = repeat ? 1 : 0;
    }
}

bool CDX11Keyboard::IsDown(uint32_t scanCode) const {
    return scanCode < 256 && (m_state[scanCode] & 0x80) != 0;
}
bool CDX11Keyboard::IsUp(uint32_t scanCode) const {
    return scanCode < 256 && (m_state[scanCode] & 0x80) == 0;
}
bool CDX11Keyboard::IsPressed(uint32_t scanCode) const {
    return scanCode < 256 && m_pressed[scanCode] != 0;
}
bool CDX11Keyboard::IsReleased(uint32_t scanCode) const {
    return scanCode < 256 && m_released[scanCode] != 0;
}
bool CDX11Keyboard::IsRepeat(uint32_t scanCode) const {
    return scanCode < 256 && m_repeat[scanCode] != 0;
}

bool CDX11Keyboard::IsAnyDown() const {
    for (uint8_t state : m_state) {
        if ((state & 0x80) != 0) {
            return true;
        }
    }
    return false;
}

bool CDX11Keyboard::IsAnyPressed() const {
    for (uint8_t pressed : m_pressed) {
        if (pressed != 0) {
            return true;
        }
    }
    return false;
}

uint32_t CDX11Keyboard::GetScanCode(uint32_t virtualKey) const {
    return virtualKey < 256 ? static_cast<uint32_t>(m_virtualToScan[virtualKey]) : 255;
}

int32_t CDX11Keyboard::GetVirtualKey(uint32_t scanCode) const {
    return scanCode <= 254 ? m_scanToVirtual[scanCode] : 0;
}

bool CDX11Mouse::Initialize(plat::S_WINDOW*, plat::CInputRoot* input) {
    m_device = CreateDevice(input, plat::E_SYSTEM_DEVICE::MOUSE);
    if (m_device == nullptr) {
        return false;
    }
    ClearAll();
    m_timer.Initialize();
    return true;
}

void CDX11Mouse::Release() {
    if (m_device != nullptr) {
        m_device->Unacquire();
        m_device->Release();
        m_device = nullptr;
    }
}

void CDX11Mouse::ClearAll() {
    std::memset(m_state, 0, sizeof(m_state));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    std::memset(m_released, 0, sizeof(m_released));
    std::memset(m_repeat, 0, sizeof(m_repeat));
    for (double& timer : m_repeatTimers) {
        timer = 0.0;
    }
    m_motionX = m_historyX1 = m_historyX2 = 0;
    m_motionY = m_historyY1 = m_historyY2 = 0;
    m_axisX = m_axisY = 0.0f;
    m_smoothedX = m_smoothedY = 0.0f;
}

void CDX11Mouse::Update() {
    m_ready = 0;
    m_state[8] = 0;
    m_state[9] = 0;
    m_historyX2 = m_motionX;
    m_historyX1 = m_motionX;
    m_historyY2 = m_motionY;
    m_historyY1 = m_motionY;
    m_motionX = 0;
    m_motionY = 0;
    if (m_device == nullptr) {
        return;
    }
    const bool regained = FocusRegained();
    if (regained) {
        m_ignoreCounter = 20;
    }
    plat::S_DEVICE_EVENT events[kEventsPerRead];
    uint32_t count = kEventsPerRead;
    const plat::E_DEVICE_RESULT result = m_device->GetDeviceData(events, &count);
    if ((result != plat::E_DEVICE_RESULT::OK && result != plat::E_DEVICE_RESULT::BUFFER_OVERFLOW) ||
        regained) {
        m_device->Acquire();
        std::memcpy(m_previous, m_state, sizeof(m_state));
        ClearAll();
        return;
    }
    if (result == plat::E_DEVICE_RESULT::BUFFER_OVERFLOW) {
        return;
    }
    if (m_ignoreCounter > 0) {
        std::memcpy(m_previous, m_state, sizeof(m_state));
        ClearAll();
        --m_ignoreCounter;
        return;
    }
    std::memcpy(m_previous, m_state, sizeof(m_state));
    std::memset(m_pressed, 0, sizeof(m_pressed));
    std::memset(m_released, 0, sizeof(m_released));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = events[i].offset;
        const auto value = static_cast<int32_t>(events[i].data);
        int32_t button = -1;
        int32_t stored = 0;
        if (offset == plat::kMouseOffsetX) {
            m_motionX = value;
        } else if (offset == plat::kMouseOffsetY) {
            m_motionY = value;
        } else if (offset == plat::kMouseOffsetWheel) {
            button = value >= 0 ? 8 : 9;
            stored = 128;
        } else if (offset >= plat::kMouseOffsetButton0 && offset < plat::kMouseOffsetButton0 + 8) {
            button = static_cast<int32_t>(offset - plat::kMouseOffsetButton0);
            stored = value;
        }
        if (button >= 0) {
            m_state[button] = stored;
            ((stored & 0x80) != 0 ? m_pressed : m_released)[button] = 1;
        }
    }
    m_ready = 1;
    UpdateAxes();
    const double dt = m_timer.Tick();
    for (uint32_t b = 0; b < 10; ++b) {
        bool repeat = m_repeat[b] != 0;
        StepRepeat((m_state[b] & 0x80) != 0, dt, &m_repeatTimers[b], &repeat);
        m_repeat[b] = repeat ? 1 : 0;
    }
}

void CDX11Mouse::UpdateAxes() {
    static constexpr float kDivisors[5] = {30.0f, 10.0f, 2.5f, 1.75f, 1.0f};
    const int32_t level = CConfigSetting::GetMouseS();
    const float divisor = level >= 0 && level <= 4 ? kDivisors[level] : 2.5f;
    auto axis = [divisor](int32_t motion, int32_t h1, int32_t h2, float* smoothed) {
        const float average = static_cast<float>(motion + h1 + h2) / 3.0f;
        const float m = static_cast<float>(motion);
        *smoothed = motion > 0 ? (average > m ? average : m) : (average < m ? average : m);
        const float value = *smoothed / divisor;
        return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    };
    m_axisX = axis(m_motionX, m_historyX1, m_historyX2, &m_smoothedX);
    m_axisY = axis(m_motionY, m_historyY1, m_historyY2, &m_smoothedY);
}

bool CDX11Mouse::IsDown(uint32_t button) const {
    return button < 10 && (m_state[button] & 0x80) != 0;
}
bool CDX11Mouse::IsPressed(uint32_t button) const {
    return button < 10 && m_pressed[button] != 0;
}
bool CDX11Mouse::IsReleased(uint32_t button) const {
    return button < 10 && m_released[button] != 0;
}
bool CDX11Mouse::IsRepeat(uint32_t button) const {
    return button < 10 && m_repeat[button] != 0;
}

bool CDX11Mouse::IsAnyDown() const {
    for (int32_t state : m_state) {
        if ((state & 0x80) != 0) {
            return true;
        }
    }
    return false;
}

bool CDX11Mouse::IsAnyPressed() const {
    for (uint8_t pressed : m_pressed) {
        if (pressed != 0) {
            return true;
        }
    }
    return false;
}

int32_t AxisToByte(int16_t value, bool invert) {
    if (value == 0) {
        return 127;
    }
    const int32_t v = invert ? static_cast<int16_t>(~value) : value;
    const int32_t result = (v + 32768) / 256;
    return result > 255 ? 255 : result;
}

bool CSteamControllerInput::Initialize() {
    m_initialised = true;
    m_connected = false;
    return true;
}

void CSteamControllerInput::Shutdown() {
    m_initialised = false;
    m_connected = false;
}

void CSteamControllerInput::Update() {
    for (uint64_t& handle : m_handles) {
        handle = 0;
    }
    m_connected = false;
}

void CSteamControllerInput::SetVibration(uint32_t, const uint8_t*) {}

int32_t CSteamControllerInput::GetPadKind(uint32_t slot) const {
    return slot < 16 && m_handles[slot] != 0 ? 2 : 0;
}
