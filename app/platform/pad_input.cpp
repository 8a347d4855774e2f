// Input layer: device poll, device list, merges through the assignment table, rumble, system keys.
#include "app/platform/pad_input.h"

#include <cmath>
#include <new>

#include "app/application/engine_helpers.h"
#include "app/application/frame_interval.h"
#include "app/application/frame_pacing.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/platform/assign_table_checks.h"
#include "app/platform/config_setting.h"
#include "app/platform/dinput_pad.h"
#include "app/platform/pad_manager.h"
#include "app/platform/telemetry.h"
#include "platform/input/game_controller.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"

namespace {

constexpr uint16_t kVirtualButtonBits[14] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                             0x0080, 0x0100, 0x0200, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr float kStickRadiusSquared = 0.0625f; // radius 0.25
constexpr int64_t kTicksPerMinute = 600000000;

int64_t NowTicks() {
    return plat::ReadPerformanceCounter();
}

bool WithinRadius(int32_t axis) {
    const float value = static_cast<float>(axis) / 32767.0f;
    return value * value <= kStickRadiusSquared;
}

// Active virtual inputs of a pad: bit v set when input v is active (sticks: any non-zero value).
uint32_t ActiveInputs(const plat::S_PAD_GAMEPAD& pad) {
    uint32_t mask = 0;
    for (uint32_t v = 0; v < 14; ++v) {
        if ((pad.buttons & kVirtualButtonBits[v]) != 0) {
            mask |= 1u << v;
        }
    }
    mask |= pad.leftTrigger != 0 ? 1u << 14 : 0;
    mask |= pad.rightTrigger != 0 ? 1u << 15 : 0;
    mask |= pad.thumbLX > 0 ? 1u << 16 : 0;
    mask |= pad.thumbLX < 0 ? 1u << 17 : 0;
    mask |= pad.thumbLY > 0 ? 1u << 18 : 0;
    mask |= pad.thumbLY < 0 ? 1u << 19 : 0;
    mask |= pad.thumbRX > 0 ? 1u << 20 : 0;
    mask |= pad.thumbRX < 0 ? 1u << 21 : 0;
    mask |= pad.thumbRY > 0 ? 1u << 22 : 0;
    mask |= pad.thumbRY < 0 ? 1u << 23 : 0;
    return mask;
}

int32_t AxisOfInput(const plat::S_PAD_GAMEPAD& pad, uint32_t v) {
    switch (v) {
    case 16:
    case 17:
        return pad.thumbLX;
    case 18:
    case 19:
        return pad.thumbLY;
    case 20:
    case 21:
        return pad.thumbRX;
    default:
        return pad.thumbRY;
    }
}

// The joystick records are listed as devices 4 to 7 and count as pad kind 3.
constexpr int32_t kJoystickIdBase = 4;
constexpr int32_t kJoystickKind = 3;
constexpr uint64_t kJoystickStalePolls = 45;
// The joystick input that stands for each virtual input in the any-input mask.
constexpr uint8_t kJoystickAnyInputCodes[24] = {128, 129, 130, 131, 9,   13,  10,  11,  4,   5,   1,   2,
                                                0,   3,   6,   7,   132, 133, 135, 134, 136, 137, 139, 138};

// The joystick record behind device list entry i, or null when the entry is not a connected one.
CDX11DInputPad* JoystickOf(CDX11DInputPadSet* set, const S_DEVICE_LIST& devices, uint32_t i) {
    if (set == nullptr || !devices.present[i] || devices.id[i] < kJoystickIdBase ||
        devices.id[i] >= kJoystickIdBase + static_cast<int32_t>(CDX11DInputPadSet::kMaxPads)) {
        return nullptr;
    }
    CDX11DInputPad* pad = set->GetPad(static_cast<uint32_t>(devices.id[i] - kJoystickIdBase));
    return pad->IsConnected() ? pad : nullptr;
}

// A pad shows input: a button down, a trigger, or a stick pushed beyond the radius.
bool ShowsInput(const plat::S_PAD_GAMEPAD& pad) {
    const float lx = pad.thumbLX / 32767.0f, ly = pad.thumbLY / 32767.0f;
    const float rx = pad.thumbRX / 32767.0f, ry = pad.thumbRY / 32767.0f;
    return (pad.buttons & 0xF3FF) != 0 || pad.leftTrigger != 0 || pad.rightTrigger != 0 ||
           lx * lx + ly * ly > kStickRadiusSquared || rx * rx + ry * ry > kStickRadiusSquared;
}

} // namespace

namespace {
CMenuContextQueries g_neutralQueries;
CMenuContextQueries* g_queries = &g_neutralQueries;
} // namespace

CMenuContextQueries& GetMenuContextQueries() {
    return *g_queries;
}

void SetMenuContextQueries(CMenuContextQueries* queries) {
    g_queries = queries != nullptr ? queries : &g_neutralQueries;
}

uint32_t CDX11Pad::GetKeyCode(uint32_t index) const {
    return m_keyboard != nullptr && index <= 254 ? m_keyboard->GetScanCode(index) : 0;
}

int32_t CDX11Pad::GetKeyboardLayoutId() const {
    return m_keyboard != nullptr ? m_keyboard->GetLayoutIndex() : -1;
}

void CDX11Pad::OnInputLanguageChange(intptr_t flags) {
    m_inputLanguageFlags = flags;
    if (m_keyboard != nullptr) {
        m_keyboard->OnLayoutChange();
    }
}

bool SaveConfigSettings() {
    return CConfigSetting::Save();
}

bool IsMenuInputContext() {
    CPadManager* manager = CPadManager::GetInstance();
    if (manager == nullptr) {
        return false;
    }
    CMenuContextQueries& queries = GetMenuContextQueries();
    return manager->IsStickAsDpad() || queries.IsAnyTalkWindowOpen() || queries.IsEventGroupScreenOpen() ||
           queries.GetTutorialScreenFlag() != 0 || queries.GameEnvFlag(48) || queries.ScreenQuery(0) ||
           queries.IsSequenceEventPlaying() || queries.IsTutorialOpen() || queries.GameEnvFlag(52) ||
           queries.ScreenQuery(1) || queries.ScreenQuery(2) || queries.IsTempWinOpen();
}

CDX11Pad::~CDX11Pad() {
    Terminate();
}

int32_t CDX11Pad::Initialize() {
    plat::PadEnable(true);
    m_lastInputTime = NowTicks();
    CMain& main = CMain::GetInstance();
    m_keyboard = new (std::nothrow) CDX11Keyboard();
    if (m_keyboard == nullptr || !m_keyboard->Initialize(main.GetWindow(), main.GetInputRoot())) {
        delete m_keyboard;
        m_keyboard = nullptr;
        return -1;
    }
    m_padSet = new (std::nothrow) CDX11DInputPadSet();
    if (m_padSet == nullptr) {
        return -1;
    }
    // Without a window the set holds no records; the layer goes on with the other devices.
    m_padSet->Initialize(main.GetWindow());
    m_controllers = new (std::nothrow) CSteamControllerInput();
    if (m_controllers == nullptr || !m_controllers->Initialize()) {
        return -1;
    }
    m_mouse = new (std::nothrow) CDX11Mouse();
    if (m_mouse == nullptr || !m_mouse->Initialize(main.GetWindow(), main.GetInputRoot())) {
        delete m_mouse;
        m_mouse = nullptr;
        return -1;
    }
    m_assignment = new (std::nothrow) CKeyConfig();
    if (m_assignment == nullptr) {
        return -1;
    }
    InitDefaultButtonAssign(m_assignment);
    return 0;
}

void CDX11Pad::Terminate() {
    delete m_assignment;
    m_assignment = nullptr;
    if (m_mouse != nullptr) {
        m_mouse->Release();
        delete m_mouse;
        m_mouse = nullptr;
    }
    if (m_controllers != nullptr) {
        m_controllers->Shutdown();
        delete m_controllers;
        m_controllers = nullptr;
    }
    delete m_padSet;
    m_padSet = nullptr;
    if (m_keyboard != nullptr) {
        m_keyboard->Release();
        delete m_keyboard;
        m_keyboard = nullptr;
        plat::PadEnable(false);
    }
}

void CDX11Pad::HandleSystemKeys() {
    CMain& main = CMain::GetInstance();
    if (!CountDownTimer(&m_systemKeyCooldown, main.GetFrameDeltaSeconds())) {
        m_keyboard->ClearState();
        return;
    }
    if (!m_keyboard->IsDown(0x38) && !m_keyboard->IsDown(0xB8)) {
        return;
    }
    if (m_keyboard->IsDown(0x3E)) {
        plat::PostMessage(main.GetWindow(), plat::WM_CLOSE, 0, 0);
    } else if (m_keyboard->IsDown(0x1C)) {
        CConfigSetting::ToggleDisplayMode();
        RequestDisplayUpdate();
    } else {
        return;
    }
    m_keyboard->ClearState();
    m_systemKeyCooldown = 0.5f;
}

bool CDX11Pad::Poll() {
    if (m_padSet != nullptr) {
        m_padSet->Update();
    }
    if (m_controllers != nullptr) {
        m_controllers->Update();
    }
    if (m_keyboard != nullptr) {
        m_keyboard->Update();
        HandleSystemKeys();
        const int32_t layout = m_keyboard->GetLayoutIndex();
        m_keyboardLayoutChanged = layout != m_keyboardLayout;
        m_keyboardLayout = layout;
    }
    m_mouseLook = false;
    if (m_mouse != nullptr) {
        m_mouse->Update();
    }
    UpdateDeviceKind();

    uint32_t anyInput = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        if (m_devices.present[i] && m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
            plat::S_PAD_STATE state;
            if (plat::PadGetState(static_cast<uint32_t>(m_devices.id[i]), &state) == plat::kErrorSuccess) {
                anyInput |= ActiveInputs(state.gamepad);
            }
        } else if (CDX11DInputPad* pad = JoystickOf(m_padSet, m_devices, i)) {
            // Only buttons take part: the hat and axes of these pads do not count here.
            for (uint32_t v = 0; v < 24; ++v) {
                const uint8_t code = kJoystickAnyInputCodes[v];
                if (code < 128 && pad->IsButtonPressed(code)) {
                    anyInput |= 1u << v;
                }
            }
        }
    }
    m_anyInputPressed = anyInput & ~m_anyInput;
    m_anyInput = anyInput;

    int32_t firstKind = 0;
    for (int32_t kind : m_slotKinds) {
        if (kind >= 1 && kind <= 5) {
            firstKind = kind;
            break;
        }
    }
    int32_t newFirst = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        m_slotKinds[i] = 0;
        if (m_devices.present[i] && m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
            const int32_t kind = m_controllers != nullptr
                                     ? m_controllers->GetPadKind(static_cast<uint32_t>(m_devices.id[i]))
                                     : 0;
            m_slotKinds[i] = kind != 0 ? kind : 1;
        } else if (const CDX11DInputPad* pad = JoystickOf(m_padSet, m_devices, i)) {
            m_slotKinds[i] = pad->WasReadThisFrame() ? kJoystickKind : 0;
        }
        if (newFirst == 0 && m_slotKinds[i] >= 1 && m_slotKinds[i] <= 5) {
            newFirst = m_slotKinds[i];
        }
    }
    m_firstPadKindChanged = newFirst != firstKind;

    // Idle tracking for the telemetry flags.
    const bool input = anyInput != 0 || !IsNoPadInput() ||
                       (m_mouse != nullptr &&
                        (m_mouse->IsAnyDown() || m_mouse->GetMotionX() != 0 || m_mouse->GetMotionY() != 0));
    const int64_t now = NowTicks();
    if (!input) {
        const int64_t minutes = (now - m_lastInputTime) / kTicksPerMinute;
        SetTelemetryIdle(minutes >= 10 ? 1 : 0);
    } else {
        m_lastInputTime = now;
        SetTelemetryActive(1);
    }

    // Unplug check: a pad fewer than last time. The controller notice belongs to the screen manager,
    // which is not part of the program yet; the count is kept.
    CMain& main = CMain::GetInstance();
    if (main.IsActive() && !main.IsFocusPaused() && !main.IsOverlayActive() &&
        (m_padSet == nullptr || !m_padSet->IsAnySuppressed())) {
        int32_t pads = 0;
        for (uint32_t i = 0; i < 10; ++i) {
            if (m_devices.present[i] && m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
                ++pads;
            } else if (const CDX11DInputPad* pad = JoystickOf(m_padSet, m_devices, i)) {
                pads += pad->WasReadThisFrame() || !pad->IsStale(kJoystickStalePolls) ? 1 : 0;
            }
        }
        m_padCount = pads;
    }

    if (m_triggerSuppression > 0.0f) {
        m_triggerSuppression -= static_cast<float>(GetFrameInterval());
        if (m_triggerSuppression < 0.0f) {
            m_triggerSuppression = 0.0f;
        }
    }
    const bool menu = IsMenuInputContext();
    if (menu != m_menuContext) {
        m_menuContext = menu;
        m_triggerSuppression = 4.0f;
    }
    return menu;
}

void CDX11Pad::UpdateDeviceKind() {
    m_deviceKindChanged = false;
    int32_t detected = 0;
    uint32_t packet = 0;
    for (uint32_t i = 0; i < 10 && detected == 0; ++i) {
        if (!m_devices.present[i] || m_devices.id[i] < 0 || m_devices.id[i] > 3) {
            continue;
        }
        plat::S_PAD_STATE state;
        if (plat::PadGetState(static_cast<uint32_t>(m_devices.id[i]), &state) != plat::kErrorSuccess ||
            state.packetNumber == m_lastPadPacket) {
            continue;
        }
        const plat::S_PAD_GAMEPAD& pad = state.gamepad;
        const float lx = pad.thumbLX / 32767.0f, ly = pad.thumbLY / 32767.0f;
        const float rx = pad.thumbRX / 32767.0f, ry = pad.thumbRY / 32767.0f;
        if (pad.buttons != 0 || pad.leftTrigger != 0 || pad.rightTrigger != 0 ||
            lx * lx + ly * ly > kStickRadiusSquared || rx * rx + ry * ry > kStickRadiusSquared) {
            const int32_t kind = m_controllers != nullptr
                                     ? m_controllers->GetPadKind(static_cast<uint32_t>(m_devices.id[i]))
                                     : 0;
            detected = kind != 0 ? kind : 1;
            packet = state.packetNumber;
        }
    }
    for (uint32_t i = 0; i < 10 && detected == 0; ++i) {
        const CDX11DInputPad* pad = JoystickOf(m_padSet, m_devices, i);
        if (pad != nullptr && pad->WasReadThisFrame() && pad->FindPressedInput(false) < 128) {
            detected = kJoystickKind;
        }
    }
    if (detected == 0 &&
        ((m_keyboard != nullptr && m_keyboard->IsAnyDown()) || (m_mouse != nullptr && m_mouse->IsAnyDown()) ||
         (m_mouse != nullptr &&
          (std::fabs(m_mouse->GetAxisX()) > 0.0001f || std::fabs(m_mouse->GetAxisY()) > 0.0001f)))) {
        detected = kDeviceKindKeyboardMouse;
    }
    if (detected >= 1 && detected <= 6) {
        m_deviceKindChanged = detected != m_deviceKind;
        m_deviceKind = detected;
        m_previousDeviceKind = detected;
        if (detected == 1 && packet != 0) {
            m_lastPadPacket = packet;
        }
    }
    if (m_deviceKind < 1 || m_deviceKind > 6) {
        m_deviceKind = kDeviceKindKeyboardMouse;
        m_deviceKindChanged = true;
    }
}

int32_t CDX11Pad::EnumerateDevices(S_DEVICE_LIST* list) {
    if ((CZevraApplication::GetInstance().GetState() & kAppStateFocusRegained) != 0) {
        return 0;
    }
    *list = S_DEVICE_LIST{};
    uint32_t next = 0;
    for (uint32_t user = 0; user < plat::kMaxPadUsers; ++user) {
        plat::S_PAD_STATE state;
        if (plat::PadGetState(user, &state) == plat::kErrorSuccess) {
            list->present[next] = true;
            list->rumbleCapable[next] = true;
            list->id[next++] = static_cast<int32_t>(user);
        }
    }
    for (uint32_t record = 0; m_padSet != nullptr && record < CDX11DInputPadSet::kMaxPads; ++record) {
        const CDX11DInputPad* pad = m_padSet->GetPad(record);
        if (pad->IsConnected()) {
            list->present[next] = true;
            list->rumbleCapable[next] = pad->HasForceFeedback();
            list->id[next++] = kJoystickIdBase + static_cast<int32_t>(record);
        }
    }
    if (m_keyboard != nullptr && m_keyboard->IsReady()) {
        list->present[next] = true;
        list->id[next++] = 8;
    }
    if (m_mouse != nullptr && m_mouse->IsReady()) {
        list->present[next] = true;
        list->id[next++] = 9;
    }
    m_devices = *list;
    return 0;
}

uint8_t CDX11Pad::ReverseLookup(uint32_t row, uint32_t virtualInput) const {
    if (m_assignment == nullptr) {
        return static_cast<uint8_t>(virtualInput);
    }
    for (uint32_t i = 0; i < kLogicalButtonCount; ++i) {
        if (m_assignment->bytes[row * kLogicalButtonCount + i] == virtualInput) {
            return static_cast<uint8_t>(i);
        }
    }
    return kNotAssigned;
}

void CDX11Pad::ApplyVirtualInput(S_VIRTUAL_PAD* record, uint32_t logical, int32_t value) const {
    static constexpr float kExponents[5] = {100.0f, 10.0f, 1.0f, 0.4f, 0.1f};
    const int32_t level = CConfigSetting::GetStickS();
    if (level >= 0 && level <= 4) {
        const float exponent = kExponents[level];
        if (exponent < 0.9999881f || exponent > 1.0000119f) {
            const int32_t magnitude = value < 0 ? -value : value;
            const float unit = static_cast<float>(magnitude > 32767 ? 32767 : magnitude) / 32767.0f;
            const auto scaled = static_cast<int32_t>(std::pow(unit, exponent) * 32767.0f);
            value = value < 0 ? -scaled : scaled;
        }
    }
    if (logical < 14) {
        record->buttons = static_cast<uint16_t>(record->buttons | kVirtualButtonBits[logical]);
        return;
    }
    const auto v = static_cast<int16_t>(value);
    switch (logical) {
    case 14:
        record->leftTrigger = 1;
        break;
    case 15:
        record->rightTrigger = 1;
        break;
    case 16:
        record->leftX = v;
        break;
    case 17:
        record->leftX = static_cast<int16_t>(-v);
        break;
    case 18:
        record->leftY = v;
        break;
    case 19:
        record->leftY = static_cast<int16_t>(-v);
        break;
    case 20:
        record->rightX = v;
        break;
    case 21:
        record->rightX = static_cast<int16_t>(-v);
        break;
    case 22:
        record->rightY = v;
        break;
    case 23:
        record->rightY = static_cast<int16_t>(-v);
        break;
    default:
        break;
    }
}

void CDX11Pad::MergePad(uint32_t user, S_VIRTUAL_PAD* record) {
    if (!CMain::GetInstance().IsActive()) {
        return;
    }
    plat::S_PAD_STATE state;
    if (plat::PadGetState(user, &state) != plat::kErrorSuccess) {
        return;
    }
    const plat::S_PAD_GAMEPAD& pad = state.gamepad;
    const uint32_t active = ActiveInputs(pad);
    bool sticksWithin = true;
    for (uint32_t v = 16; v < 24; ++v) {
        if ((active & (1u << v)) != 0 && !WithinRadius(AxisOfInput(pad, v))) {
            sticksWithin = false;
        }
    }
    const uint32_t row = m_menuContext ? 1 : 0;
    for (uint32_t v = 0; v < 24; ++v) {
        if ((active & (1u << v)) == 0 || (v >= 16 && sticksWithin)) {
            continue;
        }
        int32_t value = 32767;
        if (v >= 16) {
            const int32_t axis = AxisOfInput(pad, v);
            value = WithinRadius(axis) ? 0 : (axis < 0 ? -axis : axis);
        }
        const uint8_t logical = ReverseLookup(row, v);
        if (logical != kNotAssigned) {
            ApplyVirtualInput(record, logical, value);
        }
    }
    record->valid = 1;
}

void CDX11Pad::MergeJoystick(uint32_t index, S_VIRTUAL_PAD* record) {
    CDX11DInputPad* pad = m_padSet != nullptr ? m_padSet->GetPad(index) : nullptr;
    if (pad == nullptr || !pad->IsConnected() || !pad->WasReadThisFrame() || m_assignment == nullptr) {
        return;
    }
    const uint32_t context = m_menuContext ? 1 : 0;
    for (uint32_t v = 0; v < 24; ++v) {
        const uint8_t logical = ReverseLookup(context, v);
        if (logical == kNotAssigned || logical >= kLogicalButtonCount) {
            continue;
        }
        const uint8_t code = m_assignment->bytes[(2 + context) * kLogicalButtonCount + logical];
        if (code < 128) {
            // The record's held buttons, so that a held button stays held in the merged record.
            if (pad->IsButtonDown(code)) {
                ApplyVirtualInput(record, logical, 32767);
            }
        } else if (code <= 131) {
            if (pad->IsPovDown(0, CDX11DInputPad::PovCodeToFlag(code))) {
                ApplyVirtualInput(record, logical, 32767);
            }
        } else if (code <= 147) {
            const uint32_t axis = (code - 132u) / 2;
            if (pad->IsAxisDown(axis, (code - 132u) % 2)) {
                const float value = std::fabs(pad->GetAxis(axis, false));
                ApplyVirtualInput(record, logical, static_cast<int32_t>(value * 32767.0f));
            }
        }
    }
    record->valid = 1;
}

bool CDX11Pad::FindNewPadInput(int32_t* index, bool pressedOnly) {
    const uint32_t active = pressedOnly ? m_anyInputPressed : m_anyInput;
    constexpr uint32_t kSkipped = 0x0000000Fu | 0x00FF0000u;
    const uint32_t wanted = active & ~kSkipped;
    if (wanted == 0) {
        if (active != 0) {
            GetGameModeServices().PlayRefusalSound();
        }
        return false;
    }
    for (uint32_t v = 0; v < 24; ++v) {
        if ((wanted & (1u << v)) != 0) {
            if (index != nullptr) {
                *index = static_cast<int32_t>(v);
            }
            break;
        }
    }
    return true;
}

bool CDX11Pad::FindNewKey(uint32_t* scanCode) {
    if (m_keyboard == nullptr || !m_keyboard->IsReady()) {
        return false;
    }
    for (uint32_t code = 0; code < 256; ++code) {
        if (!m_keyboard->IsPressed(code)) {
            continue;
        }
        if (IsReservedKeyCode(code)) {
            GetGameModeServices().PlayRefusalSound();
            return false;
        }
        if (scanCode != nullptr) {
            *scanCode = code;
        }
        return true;
    }
    return false;
}

bool CDX11Pad::FindNewMouseButton(uint32_t* button) {
    for (uint32_t b = 0; m_mouse != nullptr && b < 10; ++b) {
        if (m_mouse->IsPressed(b)) {
            if (button != nullptr) {
                *button = b;
            }
            return true;
        }
    }
    return false;
}

bool CDX11Pad::IsVirtualKeyDown(uint32_t virtualKey) const {
    return m_keyboard != nullptr && m_keyboard->IsDown(m_keyboard->GetScanCode(virtualKey));
}

bool CDX11Pad::IsMouseButtonDown(uint32_t button) const {
    return m_mouse != nullptr && button < 10 && m_mouse->IsDown(button);
}

bool CDX11Pad::IsMouseButtonPressed(uint32_t button) const {
    return m_mouse != nullptr && button < 10 && m_mouse->IsPressed(button);
}

bool CDX11Pad::IsNoPadInput() const {
    const bool keyboard = m_keyboard != nullptr && m_keyboard->IsReady() && m_keyboard->IsAnyDown();
    for (uint32_t i = 0; i < 10; ++i) {
        if (!m_devices.present[i]) {
            continue;
        }
        if (m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
            plat::S_PAD_STATE state;
            if (plat::PadGetState(static_cast<uint32_t>(m_devices.id[i]), &state) == plat::kErrorSuccess &&
                ShowsInput(state.gamepad)) {
                return false;
            }
        } else if (const CDX11DInputPad* pad = JoystickOf(m_padSet, m_devices, i)) {
            if (pad->FindPressedInput(true) != CDX11DInputPad::kCodeNone) {
                return false;
            }
        }
    }
    return !keyboard;
}

void CDX11Pad::MergeKeyboard(S_VIRTUAL_PAD* record) {
    if (m_keyboard == nullptr || !m_keyboard->IsReady() || m_assignment == nullptr) {
        return;
    }
    const uint32_t context = m_menuContext ? 1 : 0;
    for (uint32_t v = 0; v < 24; ++v) {
        const uint8_t logical = ReverseLookup(context, v);
        if (logical < kLogicalButtonCount) {
            const uint8_t key = GetKeyboardButtonAssign(m_assignment, context, logical);
            if (key != kNotAssigned && m_keyboard->IsDown(key)) {
                ApplyVirtualInput(record, logical, 32767);
            }
        }
    }
    for (uint32_t extra = 0; extra < 4; ++extra) {
        const uint8_t key = CKeyConfig::GetExtraActionKey(m_assignment, extra, context);
        if (key != kNotAssigned && m_keyboard->IsDown(key)) {
            record->extraButtons = static_cast<uint16_t>(record->extraButtons | (1u << extra));
        }
    }
    record->valid = 1;
    const bool exchanged = GetDecideMaskForMerge() == 0x2000;
    const uint16_t decide = exchanged ? 0x2000 : 0x1000;
    const uint16_t cancel = exchanged ? 0x1000 : 0x2000;
    if (m_keyboard->IsDown(0x1C)) {
        record->buttons = static_cast<uint16_t>(record->buttons | decide);
    }
    if (m_keyboard->IsDown(0x0E)) {
        record->buttons = static_cast<uint16_t>(record->buttons | cancel);
    }
    static constexpr uint32_t kArrows[4][2] = {
        {0xC8, 0x0001}, {0xD0, 0x0002}, {0xCB, 0x0004}, {0xCD, 0x0008}};
    for (const auto& arrow : kArrows) {
        if (m_keyboard->IsDown(arrow[0])) {
            record->buttons = static_cast<uint16_t>(record->buttons | arrow[1]);
        }
    }
    if (m_keyboard->IsPressed(0x01)) {
        record->buttons = static_cast<uint16_t>(record->buttons | (m_menuContext ? cancel : 0x0010));
    }
}

void CDX11Pad::MergeMouse(S_VIRTUAL_PAD* record) {
    if (m_mouse == nullptr || !m_mouse->IsReady() || m_assignment == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < 10; ++i) {
        if (m_menuContext) {
            m_mouseArmed[i] = !m_mouse->IsDown(i);
        } else if (!m_mouse->IsDown(i)) {
            m_mouseArmed[i] = true;
        }
    }
    if (!m_mouse->IsDown(0) && !m_mouse->IsDown(1)) {
        m_mouseDecideLatch = false;
    }
    if (CMain::GetInstance().IsCursorInClient() || m_mouseDecideLatch) {
        const bool exchanged = GetDecideMaskForMerge() == 0x2000;
        const uint16_t decide = exchanged ? 0x2000 : 0x1000;
        const uint16_t cancel = exchanged ? 0x1000 : 0x2000;
        if (m_menuContext) {
            if (m_mouse->IsDown(0)) {
                record->buttons = static_cast<uint16_t>(record->buttons | decide);
                m_mouseDecideLatch = true;
            }
            if (m_mouse->IsDown(1)) {
                record->buttons = static_cast<uint16_t>(record->buttons | cancel);
                m_mouseDecideLatch = true;
            }
            if (m_mouse->IsDown(8)) {
                record->buttons = static_cast<uint16_t>(record->buttons | 0x0001);
            }
            if (m_mouse->IsDown(9)) {
                record->buttons = static_cast<uint16_t>(record->buttons | 0x0002);
            }
        } else {
            for (uint32_t v = 0; v < 24; ++v) {
                const uint8_t logical = ReverseLookup(0, v);
                if (logical >= kLogicalButtonCount) {
                    continue;
                }
                const uint8_t button = GetMouseButtonAssign(m_assignment, logical);
                if (button < 10 && m_mouseArmed[button] && m_mouse->IsDown(button)) {
                    ApplyVirtualInput(record, logical, 32767);
                }
            }
            for (uint32_t extra = 0; extra < 4; ++extra) {
                const uint8_t button = CKeyConfig::GetExtraActionMouseButton(m_assignment, extra);
                if (button < 10 && m_mouseArmed[button] && m_mouse->IsDown(button)) {
                    record->extraButtons = static_cast<uint16_t>(record->extraButtons | (1u << extra));
                }
            }
        }
    }
    record->valid = 1;
    if (m_mouse->GetAxisX() != 0.0f) {
        record->rightX = static_cast<int16_t>(m_mouse->GetAxisX() * 32767.0f);
        m_mouseLook = true;
    }
    if (m_mouse->GetAxisY() != 0.0f) {
        record->rightY = static_cast<int16_t>(m_mouse->GetAxisY() * -32767.0f);
        m_mouseLook = true;
    }
}

void CDX11Pad::BuildVirtualPad(uint32_t pad, S_VIRTUAL_PAD* record) {
    if (pad >= 2 || record == nullptr) {
        return;
    }
    record->valid = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        if (m_devices.present[i] && m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
            MergePad(static_cast<uint32_t>(m_devices.id[i]), record);
        } else if (JoystickOf(m_padSet, m_devices, i) != nullptr) {
            MergeJoystick(static_cast<uint32_t>(m_devices.id[i] - kJoystickIdBase), record);
        }
    }
    MergeKeyboard(record);
    MergeMouse(record);
}

void CDX11Pad::SendRumble(uint32_t pad, const uint8_t* strengths) {
    if (pad != 0 || strengths == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < 10; ++i) {
        if (m_devices.present[i] && m_devices.id[i] >= 0 && m_devices.id[i] <= 3) {
            const auto user = static_cast<uint32_t>(m_devices.id[i]);
            if (m_controllers != nullptr && m_controllers->GetPadKind(user) != 0) {
                m_controllers->SetVibration(user, strengths);
                continue;
            }
            plat::S_PAD_VIBRATION vibration;
            vibration.leftMotorSpeed =
                static_cast<uint16_t>(static_cast<float>(strengths[1]) / 255.0f * 65535.0f);
            vibration.rightMotorSpeed = strengths[0] != 0 ? 65535 : 0;
            plat::PadSetState(static_cast<uint32_t>(m_devices.id[i]), &vibration);
        } else if (CDX11DInputPad* joystick = JoystickOf(m_padSet, m_devices, i)) {
            if (!m_devices.rumbleCapable[i]) {
                continue;
            }
            if (strengths[0] == 0 && strengths[1] == 0) {
                joystick->StopRumble();
                continue;
            }
            if (strengths[0] != 0) {
                joystick->SetRumble(strengths[0], -1, 1, -1);
            }
            if (strengths[1] != 0) {
                joystick->SetRumble(-1, strengths[1], -1, 1);
            }
        }
    }
}
