// Pads that the game-controller slots do not serve: up to four records read once per frame from the
// joystick layer's event buffer and axes, turned into held, pressed, released and repeat signals for
// buttons, the hat and the stick axes (with a dead zone per stick), with a constant-force rumble and the
// queries the pad layer and the key-configuration capture use.
#pragma once

#include <cstdint>
#include <memory>

#include "app/platform/pc_timer.h"

namespace plat {
struct S_JOYSTICK_INFO;
}

class CDX11DInputPad {
public:
    static constexpr uint32_t kAxisCount = 8;
    static constexpr uint32_t kHatCount = 4;
    static constexpr uint8_t kHatUp = 1;
    static constexpr uint8_t kHatDown = 2;
    static constexpr uint8_t kHatLeft = 4;
    static constexpr uint8_t kHatRight = 8;
    static constexpr uint8_t kCodeNone = 255;
    static constexpr uint8_t kCodeHatUp = 128;
    static constexpr uint8_t kCodeAxis0Positive = 132;
    static constexpr int32_t kFocusSuppressFrames = 20;

    CDX11DInputPad() = default;
    ~CDX11DInputPad();
    CDX11DInputPad(const CDX11DInputPad&) = delete;
    CDX11DInputPad& operator=(const CDX11DInputPad&) = delete;

    // Takes an opened joystick handle (closed again on failure); false, with the record left unused, at
    // the first failed step.
    bool Initialize(int32_t slot, int32_t handle, const plat::S_JOYSTICK_INFO& info);
    // Arms the constant-force effect when the device has force-feedback axes; whether it is available.
    bool InitializeForceFeedback();
    void Release();
    // Once per frame: the elapsed time from the record's timer.
    void Update();
    // The same with the elapsed seconds given (the timer's reading).
    void UpdateWithDelta(double seconds);

    float GetAxis(uint32_t axis, bool raw) const;
    float GetPreviousAxis(uint32_t axis) const;
    float GetButtonValue(uint32_t button) const { return IsButtonDown(button) ? 1.0f : 0.0f; }
    bool IsButtonDown(uint32_t button) const { return button < m_buttonCount && m_down[button] != 0; }
    bool IsButtonPressed(uint32_t button) const { return button < m_buttonCount && m_pressed[button] != 0; }
    bool IsButtonReleased(uint32_t button) const { return button < m_buttonCount && m_released[button] != 0; }
    bool IsButtonRepeat(uint32_t button) const { return button < m_buttonCount && m_repeat[button] != 0; }
    bool IsButtonUp(uint32_t button) const { return !IsButtonDown(button); }
    // Direction 0 positive, 1 negative, 2 either.
    bool IsAxisDown(uint32_t axis, uint32_t direction) const;
    bool IsAxisPressed(uint32_t axis, uint32_t direction) const;
    bool IsAxisReleased(uint32_t axis, uint32_t direction) const;
    bool IsAxisRepeat(uint32_t axis, uint32_t direction) const;
    bool IsAxisUp(uint32_t axis, uint32_t direction) const { return !IsAxisDown(axis, direction); }
    bool IsPovDown(uint32_t hat, uint8_t mask) const;
    bool IsPovPressed(uint32_t hat, uint8_t mask) const;
    bool IsPovReleased(uint32_t hat, uint8_t mask) const;
    bool IsStale(uint64_t frames) const { return m_framesSinceRead >= frames; }
    // The first button pressed, else the first set hat direction (128 up .. 131 right), else with axes
    // the first axis just pressed (132 + 2a positive, 133 + 2a negative), else 255.
    uint8_t FindPressedInput(bool withAxes) const;
    static uint8_t PovCodeToFlag(uint32_t code);

    void SetRumble(int32_t yRequest, int32_t xRequest, int32_t framesA, int32_t framesB);
    void StopRumble();

    bool IsConnected() const { return m_connected; }
    bool HasForceFeedback() const { return m_forceFeedback; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetSuppressionCount() const { return m_suppression; }
    uint32_t GetButtonCount() const { return m_buttonCount; }
    const char* GetProductName() const { return m_productName; }
    bool WasReadThisFrame() const { return m_readThisFrame; }
    // Test face: the magnitude and duration of the last rumble started.
    int32_t GetRumbleMagnitude() const { return m_magnitude; }
    int32_t GetRumbleDirection(uint32_t axis) const { return axis < 2 ? m_direction[axis] : 0; }

private:
    bool PairOutside(uint32_t axis, const float* axes) const;
    bool AxisDownIn(uint32_t axis, uint32_t direction, const float* axes) const;
    void ClearInput();

    int32_t m_handle = -1;
    int32_t m_magnitude = 0;
    int32_t m_direction[2] = {};
    uint32_t m_durationMicroseconds = 0;
    char m_productName[260] = {};
    float m_deadZone = 0.25f;
    float m_axes[kAxisCount] = {};
    float m_previousAxes[kAxisCount] = {};
    float m_axisPulses[kAxisCount] = {};
    double m_positiveHold[kAxisCount] = {};
    double m_negativeHold[kAxisCount] = {};
    uint8_t m_hats[kHatCount] = {};
    uint8_t m_previousHats[kHatCount] = {};
    std::unique_ptr<uint8_t[]> m_down;
    std::unique_ptr<uint8_t[]> m_pressed;
    std::unique_ptr<uint8_t[]> m_released;
    std::unique_ptr<uint8_t[]> m_previousDown;
    std::unique_ptr<uint8_t[]> m_repeat;
    std::unique_ptr<double[]> m_holdTime;
    uint32_t m_axisCount = 0;
    uint32_t m_forceFeedbackAxes = 0;
    uint32_t m_buttonCount = 0;
    uint32_t m_hatCount = 0;
    PCTimer m_timer;
    bool m_forceFeedback = false;
    int32_t m_index = -1;
    bool m_connected = false;
    bool m_readThisFrame = false;
    bool m_readLastFrame = false;
    int32_t m_suppression = 0;
    uint64_t m_framesSinceRead = 0;
};

class CDX11DInputPadSet {
public:
    static constexpr uint32_t kMaxPads = 4;
    static constexpr uint32_t kMaxControllerProducts = 64;

    CDX11DInputPadSet() = default;
    ~CDX11DInputPadSet() { ReleaseAll(); }
    CDX11DInputPadSet(const CDX11DInputPadSet&) = delete;
    CDX11DInputPadSet& operator=(const CDX11DInputPadSet&) = delete;

    // False without a window. Lists the devices the game-controller slots serve, then adds every other
    // attached joystick (up to four); true when the listing ran.
    bool Initialize(void* window);
    void ReleaseAll();
    void Update();
    bool IsAnySuppressed() const;
    uint32_t GetCount() const { return m_count; }
    CDX11DInputPad* GetPad(uint32_t index) { return index < kMaxPads ? &m_pads[index] : nullptr; }
    uint32_t GetControllerProductCount() const { return m_productCount; }

    // One attached joystick of the listing: left out when the controller slots serve its product,
    // else opened and added.
    void OnEnumDevice(uint32_t index);
    // Arms the effect of the first record with force-feedback axes; false once one is armed (the
    // listing stops there).
    bool OnEnumForceFeedbackDevice(uint32_t record);
    // Adds an opened device when fewer than four records are in use and the next one initialises.
    bool AddPad(int32_t handle, const plat::S_JOYSTICK_INFO& info);

private:
    void ListXInputDevices();
    bool IsControllerProduct(uint32_t vendorProduct) const;

    void* m_window = nullptr;
    CDX11DInputPad m_pads[kMaxPads];
    uint32_t m_count = 0;
    uint32_t m_products[kMaxControllerProducts] = {};
    uint32_t m_productCount = 0;
};
