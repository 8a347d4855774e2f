// The keyboard and mouse devices of the input layer, read as buffered events once per frame, with
// per-key edges, auto-repeat on the press, after 0.26666 s and then every 0.06666 s, the keyboard layout
// tables, and the mouse's smoothed axes; and the wrapper of the store client's controllers.
#pragma once

#include <cstdint>
#include <string>

#include "app/platform/pc_timer.h"

namespace plat {
class CBufferedInputDevice;
class CInputRoot;
struct S_WINDOW;
} // namespace plat

inline constexpr double kRepeatDelaySeconds = 0.26666;
inline constexpr double kRepeatEndSeconds = 0.33332;

class CDX11Keyboard {
public:
    CDX11Keyboard();
    bool Initialize(plat::S_WINDOW* window, plat::CInputRoot* input);
    void Update();
    void Release();

    bool IsDown(uint32_t scanCode) const;
    bool IsUp(uint32_t scanCode) const;
    bool IsPressed(uint32_t scanCode) const;
    bool IsReleased(uint32_t scanCode) const;
    bool IsRepeat(uint32_t scanCode) const;
    bool IsAnyDown() const;
    bool IsAnyPressed() const;
    bool IsReady() const { return m_ready != 0; }
    uint32_t GetScanCode(uint32_t virtualKey) const;
    int32_t GetVirtualKey(uint32_t scanCode) const;
    void SetAcquire(bool acquire);
    void OnLayoutChange();
    int32_t GetLayoutIndex() const { return m_layoutIndex; }
    int32_t GetKeyboardKind() const { return m_keyboardKind; }
    const char* GetLayoutName() const { return m_layoutName; }

    // Clears the whole state (the system-key handling of the input layer uses it).
    void ClearState() {
        m_ready = 0;
        ClearAll(true);
    }
    void ApplyPendingLayout();
    void DetectLayoutIndex();
    void ResolveKeyboardKind();
    uint32_t RemapScanCode(uint32_t scanCode) const;

private:
    void ClearAll(bool clearPrevious);
    void UpdateRepeat(double dt);

    uint8_t m_ready = 0;
    uint8_t m_state[256] = {};
    uint8_t m_pressed[256] = {};
    uint8_t m_released[256] = {};
    uint8_t m_repeat[256] = {};
    uint8_t m_previous[256] = {};
    double m_repeatTimers[256] = {};
    PCTimer m_timer;
    plat::CBufferedInputDevice* m_device = nullptr;
    uint8_t m_acquireWanted = 0;
    int32_t m_scanToVirtual[256] = {};
    int32_t m_virtualToScan[256] = {};
    bool m_layoutPending = false;
    char m_layoutName[9] = {};
    int32_t m_layoutIndex = 0;
    int32_t m_ignoreCounter = 0;
    int32_t m_keyboardKind = -1;
};

class CDX11Mouse {
public:
    bool Initialize(plat::S_WINDOW* window, plat::CInputRoot* input);
    void Update();
    void Release();

    bool IsDown(uint32_t button) const;
    bool IsPressed(uint32_t button) const;
    bool IsReleased(uint32_t button) const;
    bool IsRepeat(uint32_t button) const;
    bool IsAnyDown() const;
    bool IsAnyPressed() const;
    bool IsReady() const { return m_ready != 0; }
    void UpdateAxes();
    float GetAxisX() const { return m_axisX; }
    float GetAxisY() const { return m_axisY; }
    float GetSmoothedX() const { return m_smoothedX; }
    int32_t GetMotionX() const { return m_motionX; }
    int32_t GetMotionY() const { return m_motionY; }

private:
    void ClearAll();

    uint8_t m_ready = 0;
    int32_t m_state[10] = {};
    uint8_t m_pressed[10] = {};
    uint8_t m_released[10] = {};
    int32_t m_repeat[10] = {};
    int32_t m_previous[10] = {};
    double m_repeatTimers[10] = {};
    PCTimer m_timer;
    plat::CBufferedInputDevice* m_device = nullptr;
    int32_t m_motionX = 0;
    int32_t m_historyX1 = 0;
    int32_t m_historyX2 = 0;
    int32_t m_motionY = 0;
    int32_t m_historyY1 = 0;
    int32_t m_historyY2 = 0;
    float m_axisX = 0.0f;
    float m_axisY = 0.0f;
    float m_smoothedX = 0.0f;
    float m_smoothedY = 0.0f;
    int32_t m_ignoreCounter = 0;
};

// Signed 16-bit axis value to 0..255 (127 for 0), optionally inverted.
int32_t AxisToByte(int16_t value, bool invert);

// The store client's controllers. The local store client offers no controller interface, so the wrapper
// reports no controllers, kind 0 and passes no rumble.
class CSteamControllerInput {
public:
    bool Initialize();
    void Shutdown();
    void Update();
    void SetVibration(uint32_t slot, const uint8_t request[2]);
    int32_t GetPadKind(uint32_t slot) const;
    bool IsConnected() const { return m_connected; }

private:
    uint64_t m_handles[16] = {};
    bool m_connected = false;
    bool m_initialised = false;
};
