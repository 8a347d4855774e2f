// Joystick pad records: buffered buttons and hat, axes with per-stick dead zones, repeat timing, rumble.
#include "app/platform/dinput_pad.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/application/zevra_application.h"
#include "app/platform/config_setting.h"
#include "platform/input/joystick.h"

namespace {

constexpr double kRepeatFirst = 0.27;
constexpr double kRepeatNext = 0.34;
constexpr int32_t kFullForce = 10000;
constexpr uint32_t kFrameMicroseconds = 16667;
constexpr uint32_t kEffectMicroseconds = 50000;

// The repeat rule of buttons and axes: repeats at the press, when the hold first reaches 0.27 s, and
// then each time the hold, restarted from 0.27 s, first reaches 0.34 s.
bool StepRepeat(double* hold, double dt) {
    if (*hold == 0.0) {
        *hold = dt;
        return true;
    }
    const double before = *hold;
    *hold = before + dt;
    if (before < kRepeatFirst) {
        return *hold >= kRepeatFirst;
    }
    if (*hold >= kRepeatNext) {
        *hold = kRepeatFirst;
        return true;
    }
    return false;
}

bool SignMatches(float value, uint32_t direction) {
    switch (direction) {
    case 0:
        return value > 0.0f;
    case 1:
        return value < 0.0f;
    case 2:
        return value != 0.0f;
    default:
        return false;
    }
}

} // namespace

CDX11DInputPad::~CDX11DInputPad() {
    Release();
}

bool CDX11DInputPad::Initialize(int32_t slot, int32_t handle, const plat::S_JOYSTICK_INFO& info) {
    Release();
    if (handle < 0) {
        return false;
    }
    m_handle = handle;
    // A device that does not answer its first read is left out.
    int32_t axes[plat::kJoystickAxisCount];
    const uint32_t buttons = info.buttonCount < kCodeHatUp ? info.buttonCount : kCodeHatUp;
    if (!plat::JoystickGetAxes(handle, axes)) {
        Release();
        return false;
    }
    m_down.reset(new (std::nothrow) uint8_t[buttons + 1]());
    m_pressed.reset(new (std::nothrow) uint8_t[buttons + 1]());
    m_released.reset(new (std::nothrow) uint8_t[buttons + 1]());
    m_previousDown.reset(new (std::nothrow) uint8_t[buttons + 1]());
    m_repeat.reset(new (std::nothrow) uint8_t[buttons + 1]());
    m_holdTime.reset(new (std::nothrow) double[buttons + 1]());
    if (!m_down || !m_pressed || !m_released || !m_previousDown || !m_repeat || !m_holdTime) {
        Release();
        return false;
    }
    std::memcpy(m_productName, info.name, sizeof(m_productName));
    m_productName[sizeof(m_productName) - 1] = '\0';
    m_axisCount = kAxisCount;
    m_buttonCount = buttons;
    m_hatCount = info.hatCount;
    m_forceFeedbackAxes = info.forceFeedbackAxes;
    m_deadZone = 0.25f;
    m_magnitude = 0;
    m_direction[0] = m_direction[1] = 0;
    m_timer.Initialize();
    m_index = slot;
    m_connected = true;
    return true;
}

bool CDX11DInputPad::InitializeForceFeedback() {
    m_magnitude = 0;
    m_direction[0] = m_direction[1] = 0;
    m_durationMicroseconds = kEffectMicroseconds;
    m_forceFeedback = m_connected && m_forceFeedbackAxes > 0;
    return m_forceFeedback;
}

void CDX11DInputPad::Release() {
    if (m_handle >= 0) {
        plat::JoystickStopRumble(m_handle);
        plat::JoystickClose(m_handle);
    }
    m_handle = -1;
    m_down.reset();
    m_pressed.reset();
    m_released.reset();
    m_previousDown.reset();
    m_repeat.reset();
    m_holdTime.reset();
    m_buttonCount = 0;
    m_hatCount = 0;
    m_axisCount = 0;
    m_forceFeedback = false;
    m_connected = false;
    m_index = -1;
}

void CDX11DInputPad::ClearInput() {
    for (uint32_t i = 0; i < m_buttonCount; ++i) {
        m_down[i] = 0;
        m_repeat[i] = 0;
        m_holdTime[i] = 0.0;
    }
    std::memset(m_hats, 0, sizeof(m_hats));
    std::memcpy(m_previousAxes, m_axes, sizeof(m_axes));
    std::memset(m_axes, 0, sizeof(m_axes));
    std::memset(m_axisPulses, 0, sizeof(m_axisPulses));
    std::memset(m_positiveHold, 0, sizeof(m_positiveHold));
    std::memset(m_negativeHold, 0, sizeof(m_negativeHold));
}

void CDX11DInputPad::Update() {
    if (m_connected) {
        UpdateWithDelta(m_timer.Tick());
    }
}

void CDX11DInputPad::UpdateWithDelta(double dt) {
    if (!m_connected || m_handle < 0) {
        return;
    }
    m_readLastFrame = m_readThisFrame;
    m_readThisFrame = false;
    for (uint32_t i = 0; i < m_buttonCount; ++i) {
        m_previousDown[i] = m_down[i];
        m_pressed[i] = 0;
        m_released[i] = 0;
    }
    std::memcpy(m_previousHats, m_hats, sizeof(m_hats));
    if ((CZevraApplication::GetInstance().GetState() & kAppStateFocusRegained) != 0) {
        m_suppression = kFocusSuppressFrames;
    }
    const int32_t interval = CConfigSetting::GetFrameInterval();
    m_framesSinceRead += static_cast<uint64_t>(interval > 0 ? interval : 1);

    plat::S_JOYSTICK_EVENT events[plat::kJoystickEventCapacity];
    uint32_t count = 0;
    if (!plat::JoystickReadEvents(m_handle, events, plat::kJoystickEventCapacity, &count)) {
        ClearInput();
        return;
    }
    m_readThisFrame = true;
    m_framesSinceRead = 0;
    if (m_suppression > 0) {
        ClearInput();
        --m_suppression;
        return;
    }
    for (uint32_t e = 0; e < count; ++e) {
        const plat::S_JOYSTICK_EVENT& event = events[e];
        if (event.offset < plat::kJoystickOffsetHat0) {
            if (event.offset >= m_buttonCount) {
                continue;
            }
            const bool down = (event.data & 0x80) != 0;
            m_down[event.offset] = down ? 1 : 0;
            (down ? m_pressed : m_released)[event.offset] = 1;
        } else if (event.offset == plat::kJoystickOffsetHat0) {
            const uint32_t v = event.data;
            uint8_t flags = 0;
            if (v != plat::kJoystickHatCentred && (v & 0xFFFF) != 0xFFFF) {
                flags |= (v <= 4500 || v >= 31500) ? kHatUp : 0;
                flags |= (v >= 13500 && v <= 22500) ? kHatDown : 0;
                flags |= (v >= 22500 && v <= 31500) ? kHatLeft : 0;
                flags |= (v >= 4500 && v <= 13500) ? kHatRight : 0;
            }
            m_hats[0] = flags;
        }
    }

    std::memcpy(m_previousAxes, m_axes, sizeof(m_axes));
    int32_t raw[plat::kJoystickAxisCount] = {};
    if (plat::JoystickGetAxes(m_handle, raw)) {
        for (uint32_t axis = 0; axis < kAxisCount; ++axis) {
            m_axes[axis] = static_cast<float>(raw[axis]) / 255.0f;
        }
    }

    for (uint32_t i = 0; i < m_buttonCount; ++i) {
        if (m_down[i] == 0) {
            m_repeat[i] = 0;
            m_holdTime[i] = 0.0;
        } else {
            m_repeat[i] = StepRepeat(&m_holdTime[i], dt) ? 1 : 0;
        }
    }
    for (uint32_t axis = 0; axis < kAxisCount; ++axis) {
        const bool outside = PairOutside(axis, m_axes);
        if (outside && m_axes[axis] > 0.0f) {
            m_negativeHold[axis] = 0.0;
            m_axisPulses[axis] = StepRepeat(&m_positiveHold[axis], dt) ? 1.0f : 0.0f;
        } else if (outside && m_axes[axis] < 0.0f) {
            m_positiveHold[axis] = 0.0;
            m_axisPulses[axis] = StepRepeat(&m_negativeHold[axis], dt) ? -1.0f : 0.0f;
        } else {
            m_axisPulses[axis] = 0.0f;
            m_positiveHold[axis] = 0.0;
            m_negativeHold[axis] = 0.0;
        }
    }
}

bool CDX11DInputPad::PairOutside(uint32_t axis, const float* axes) const {
    const uint32_t first = axis & ~1u;
    const float x = axes[first];
    const float y = axes[first + 1];
    return x * x + y * y > m_deadZone * m_deadZone;
}

bool CDX11DInputPad::AxisDownIn(uint32_t axis, uint32_t direction, const float* axes) const {
    return axis < kAxisCount && PairOutside(axis, axes) && SignMatches(axes[axis], direction);
}

float CDX11DInputPad::GetAxis(uint32_t axis, bool raw) const {
    if (axis >= kAxisCount) {
        return 0.0f;
    }
    return raw || PairOutside(axis, m_axes) ? m_axes[axis] : 0.0f;
}

float CDX11DInputPad::GetPreviousAxis(uint32_t axis) const {
    if (axis >= kAxisCount) {
        return 0.0f;
    }
    return PairOutside(axis, m_previousAxes) ? m_previousAxes[axis] : 0.0f;
}

bool CDX11DInputPad::IsAxisDown(uint32_t axis, uint32_t direction) const {
    return AxisDownIn(axis, direction, m_axes);
}

bool CDX11DInputPad::IsAxisPressed(uint32_t axis, uint32_t direction) const {
    return AxisDownIn(axis, direction, m_axes) && !AxisDownIn(axis, direction, m_previousAxes);
}

bool CDX11DInputPad::IsAxisReleased(uint32_t axis, uint32_t direction) const {
    return !AxisDownIn(axis, direction, m_axes) && AxisDownIn(axis, direction, m_previousAxes);
}

bool CDX11DInputPad::IsAxisRepeat(uint32_t axis, uint32_t direction) const {
    return axis < kAxisCount && SignMatches(m_axisPulses[axis], direction);
}

bool CDX11DInputPad::IsPovDown(uint32_t hat, uint8_t mask) const {
    return hat < kHatCount && (m_hats[hat] & mask & 0x0F) != 0;
}

bool CDX11DInputPad::IsPovPressed(uint32_t hat, uint8_t mask) const {
    return hat < kHatCount && (m_hats[hat] & mask & 0x0F) != 0 && (m_previousHats[hat] & mask & 0x0F) == 0;
}

bool CDX11DInputPad::IsPovReleased(uint32_t hat, uint8_t mask) const {
    return hat < kHatCount && (m_hats[hat] & mask & 0x0F) == 0 && (m_previousHats[hat] & mask & 0x0F) != 0;
}

uint8_t CDX11DInputPad::FindPressedInput(bool withAxes) const {
    for (uint32_t i = 0; i < m_buttonCount && i < kCodeHatUp; ++i) {
        if (m_pressed[i] != 0) {
            return static_cast<uint8_t>(i);
        }
    }
    for (uint32_t hat = 0; hat < kHatCount; ++hat) {
        static constexpr uint8_t kOrder[] = {kHatUp, kHatDown, kHatLeft, kHatRight};
        for (uint32_t d = 0; d < 4; ++d) {
            if ((m_hats[hat] & kOrder[d]) != 0) {
                return static_cast<uint8_t>(kCodeHatUp + d);
            }
        }
    }
    if (withAxes) {
        for (uint32_t axis = 0; axis < kAxisCount; ++axis) {
            if (IsAxisPressed(axis, 0)) {
                return static_cast<uint8_t>(kCodeAxis0Positive + 2 * axis);
            }
            if (IsAxisPressed(axis, 1)) {
                return static_cast<uint8_t>(kCodeAxis0Positive + 2 * axis + 1);
            }
        }
    }
    return kCodeNone;
}

uint8_t CDX11DInputPad::PovCodeToFlag(uint32_t code) {
    switch (code) {
    case 128:
        return kHatUp;
    case 129:
        return kHatDown;
    case 130:
        return kHatLeft;
    case 131:
        return kHatRight;
    default:
        return 0;
    }
}

void CDX11DInputPad::SetRumble(int32_t yRequest, int32_t xRequest, int32_t framesA, int32_t framesB) {
    if (!m_forceFeedback || m_handle < 0) {
        return;
    }
    if (m_forceFeedbackAxes == 1) {
        m_magnitude = kFullForce;
        m_direction[0] = 0;
    } else {
        int32_t x = xRequest;
        int32_t y = yRequest;
        if (x != -1) {
            x = kFullForce;
            m_direction[0] = kFullForce;
        }
        if (y != -1) {
            y = kFullForce;
            m_direction[1] = kFullForce;
        }
        const auto length =
            static_cast<int32_t>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
        m_magnitude = length < kFullForce ? length : kFullForce;
    }
    m_durationMicroseconds = static_cast<uint32_t>(framesA + framesB + 2) * kFrameMicroseconds;
    if (!plat::JoystickRumble(m_handle, m_magnitude, m_durationMicroseconds)) {
        plat::JoystickStopRumble(m_handle);
    }
}

void CDX11DInputPad::StopRumble() {
    if (m_handle >= 0) {
        plat::JoystickStopRumble(m_handle);
    }
}

// --- CDX11DInputPadSet ---------------------------------------------------------------------------------

void CDX11DInputPadSet::ListXInputDevices() {
    m_productCount = 0;
    const uint32_t count = plat::JoystickCount();
    for (uint32_t i = 0; i < count && m_productCount < kMaxControllerProducts; ++i) {
        plat::S_JOYSTICK_INFO info;
        if (plat::JoystickGetInfo(i, &info) && info.gameController) {
            m_products[m_productCount++] = info.vendorProduct;
        }
    }
}

bool CDX11DInputPadSet::IsControllerProduct(uint32_t vendorProduct) const {
    for (uint32_t i = 0; i < m_productCount; ++i) {
        if (m_products[i] == vendorProduct) {
            return true;
        }
    }
    return false;
}

bool CDX11DInputPadSet::Initialize(void* window) {
    if (window == nullptr) {
        return false;
    }
    ReleaseAll();
    m_window = window;
    ListXInputDevices();
    const uint32_t count = plat::JoystickCount();
    for (uint32_t i = 0; i < count; ++i) {
        OnEnumDevice(i);
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        if (!OnEnumForceFeedbackDevice(i)) {
            break;
        }
    }
    return true;
}

void CDX11DInputPadSet::OnEnumDevice(uint32_t index) {
    plat::S_JOYSTICK_INFO info;
    if (m_count >= kMaxPads || !plat::JoystickGetInfo(index, &info) ||
        IsControllerProduct(info.vendorProduct)) {
        return;
    }
    // A record that fails to initialise closes the device itself.
    AddPad(plat::JoystickOpen(index), info);
}

bool CDX11DInputPadSet::OnEnumForceFeedbackDevice(uint32_t record) {
    return record >= m_count || !m_pads[record].InitializeForceFeedback();
}

bool CDX11DInputPadSet::AddPad(int32_t handle, const plat::S_JOYSTICK_INFO& info) {
    if (m_count >= kMaxPads || !m_pads[m_count].Initialize(static_cast<int32_t>(m_count), handle, info)) {
        return false;
    }
    ++m_count;
    return true;
}

void CDX11DInputPadSet::ReleaseAll() {
    m_count = 0;
    for (CDX11DInputPad& pad : m_pads) {
        pad.Release();
    }
    m_window = nullptr;
}

void CDX11DInputPadSet::Update() {
    for (CDX11DInputPad& pad : m_pads) {
        pad.Update();
    }
}

bool CDX11DInputPadSet::IsAnySuppressed() const {
    for (const CDX11DInputPad& pad : m_pads) {
        if (pad.GetSuppressionCount() > 0) {
            return true;
        }
    }
    return false;
}
