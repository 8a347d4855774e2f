// System keyboard and mouse read as buffered device events, the way the game's input devices read them:
// key events carry a keyboard scan code (set 1, extended keys with bit 7 of the code set) and the state
// byte (bit 7 down); mouse events carry an offset (motion axes, wheel, buttons) and a value. Events come
// from SDL on the SDL backend and from the test face on the headless one. Also the keyboard layouts: the
// layout identifier text and the scan-code to virtual-key tables of the layouts the game knows.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

class CInputRoot;

inline constexpr uint32_t kMouseOffsetX = 0;
inline constexpr uint32_t kMouseOffsetY = 4;
inline constexpr uint32_t kMouseOffsetWheel = 8;
inline constexpr uint32_t kMouseOffsetButton0 = 12; // buttons 0..7 at 12..19

struct S_DEVICE_EVENT {
    uint32_t offset = 0;
    uint32_t data = 0;
};

enum class E_DEVICE_RESULT : int32_t {
    OK = 0,
    BUFFER_OVERFLOW = 1, // more events were waiting than fit; the oldest ones were delivered
    NOT_ACQUIRED = -2147024884,
    INVALID = -2147024809,
};

enum class E_SYSTEM_DEVICE : uint32_t {
    KEYBOARD = 0,
    MOUSE = 1,
};

class CBufferedInputDevice {
public:
    static CBufferedInputDevice* Create(CInputRoot* root, E_SYSTEM_DEVICE kind);
    void Release();

    // Events kept between reads (older ones are dropped when more arrive).
    void SetBufferSize(uint32_t events);
    E_DEVICE_RESULT Acquire();
    void Unacquire();
    bool IsAcquired() const { return m_acquired; }
    // Moves up to *count queued events into events; *count becomes the number moved. NOT_ACQUIRED while
    // the device is not acquired.
    E_DEVICE_RESULT GetDeviceData(S_DEVICE_EVENT* events, uint32_t* count);
    E_SYSTEM_DEVICE GetKind() const { return m_kind; }

private:
    explicit CBufferedInputDevice(E_SYSTEM_DEVICE kind) : m_kind(kind) {}
    ~CBufferedInputDevice();

    E_SYSTEM_DEVICE m_kind;
    uint32_t m_bufferSize = 0;
    bool m_acquired = false;
};

// Test face and SDL feed: events for every acquired device of the kind.
void PushKeyboardEvent(uint32_t scanCode, bool down);
void PushMouseEvent(uint32_t offset, int32_t value);
// Makes the next read of every device of the kind fail with NOT_ACQUIRED (as when the device is lost).
void LoseDevices(E_SYSTEM_DEVICE kind);

// Keyboard layouts: the current layout's identifier ("00000409" unless a test or the system says
// otherwise) and the layout-aware scan-code to extended virtual-key mapping (0 when none).
std::string GetKeyboardLayoutName();
void SetKeyboardLayoutNameForTest(const std::string& name);
uint32_t MapScanCodeToVirtualKey(uint32_t scanCode, const std::string& layoutName);

} // namespace plat
