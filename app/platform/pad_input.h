// The platform input layer under the pad manager: polls the pads, keyboard and mouse each frame, lists
// what is connected, merges every device through the button-assignment table into a virtual gamepad
// record, sends rumble, tracks the device used last and the idle time, and handles Alt+F4 and Alt+Enter.
#pragma once

#include <cstdint>

#include "app/platform/input_devices.h"
#include "app/platform/key_config.h"

class CDX11DInputPadSet;

// Sixteen bytes: buttons (pad bits), extra buttons (bits 0-3), triggers, sticks, valid.
struct S_VIRTUAL_PAD {
    uint16_t buttons = 0;
    uint16_t extraButtons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0;
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
    uint8_t valid = 0;
    uint8_t spare = 0;
};
static_assert(sizeof(S_VIRTUAL_PAD) == 16);

// Device ids: 0-3 pad users, 4-7 the other pads' records, 8 keyboard, 9 mouse, -1 empty.
struct S_DEVICE_LIST {
    bool present[10] = {};
    bool rumbleCapable[10] = {};
    int32_t id[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

inline constexpr int32_t kDeviceKindKeyboardMouse = 6;

class CDX11Pad {
public:
    CDX11Pad() = default;
    virtual ~CDX11Pad();

    // 0 when every device exists, -1 at the first that cannot be made.
    int32_t Initialize();
    void Terminate();
    // The per-frame device poll; returns the menu-context test.
    bool Poll();
    int32_t EnumerateDevices(S_DEVICE_LIST* list);
    void BuildVirtualPad(uint32_t pad, S_VIRTUAL_PAD* record);
    void SendRumble(uint32_t pad, const uint8_t* strengths);

    CKeyConfig* GetKeyConfig() { return m_assignment; }
    CDX11Keyboard* GetKeyboard() { return m_keyboard; }
    CDX11Mouse* GetMouse() { return m_mouse; }
    CDX11DInputPadSet* GetPadSet() { return m_padSet; }
    // No listed pad and no keyboard key shows input this frame.
    bool IsNoPadInput() const;

    // Key-configuration capture: the lowest active virtual input other than the d-pad (0 to 3) and the
    // stick directions (16 to 23); with only those active the refusal sound plays and the answer is false.
    bool FindNewPadInput(int32_t* index, bool pressedOnly);
    // The first newly pressed key (a key reserved by the game plays the refusal sound and answers false)
    // and the first newly pressed mouse button 0 to 9.
    bool FindNewKey(uint32_t* scanCode);
    bool FindNewMouseButton(uint32_t* button);
    bool IsVirtualKeyDown(uint32_t virtualKey) const;
    bool IsMouseButtonDown(uint32_t button) const;
    bool IsMouseButtonPressed(uint32_t button) const;
    // Entry of the keyboard's key-code table (virtual key to scan code), 0 outside 0..254 or without a
    // keyboard; the keyboard's layout id, -1 without a keyboard.
    uint32_t GetKeyCode(uint32_t index) const;
    int32_t GetKeyboardLayoutId() const;
    // The window's input language changed: the keyboard reads its layout and rebuilds its tables.
    void OnInputLanguageChange(intptr_t flags);
    intptr_t GetInputLanguageFlags() const { return m_inputLanguageFlags; }
    int32_t GetDeviceKind() const { return m_deviceKind; }
    bool IsMouseLook() const { return m_mouseLook; }
    bool IsMenuContext() const { return m_menuContext; }
    float GetTriggerSuppression() const { return m_triggerSuppression; }
    uint32_t GetAnyInput() const { return m_anyInput; }
    // Test face: the time of the last input (100 ns ticks) and the clock the idle tracking reads.
    void SetLastInputTimeForTest(int64_t ticks) { m_lastInputTime = ticks; }

protected:
    const int32_t* GetSlotKinds() const { return m_slotKinds; }
    // The decide mask of the pad manager (0x4000 unless it exchanged decide and cancel).
    virtual int32_t GetDecideMaskForMerge() const { return 0x4000; }
    virtual bool IsStickAsDpadForMerge() const { return true; }

private:
    void HandleSystemKeys();
    void UpdateDeviceKind();
    void ApplyVirtualInput(S_VIRTUAL_PAD* record, uint32_t logical, int32_t value) const;
    uint8_t ReverseLookup(uint32_t row, uint32_t virtualInput) const;
    void MergePad(uint32_t user, S_VIRTUAL_PAD* record);
    void MergeJoystick(uint32_t record, S_VIRTUAL_PAD* output);
    void MergeKeyboard(S_VIRTUAL_PAD* record);
    void MergeMouse(S_VIRTUAL_PAD* record);

    CDX11Keyboard* m_keyboard = nullptr;
    CDX11DInputPadSet* m_padSet = nullptr;
    CSteamControllerInput* m_controllers = nullptr;
    CDX11Mouse* m_mouse = nullptr;
    CKeyConfig* m_assignment = nullptr;
    S_DEVICE_LIST m_devices;
    bool m_mouseLook = false;
    bool m_mouseArmed[10] = {};
    float m_systemKeyCooldown = 0.0f;
    uint32_t m_anyInput = 0;
    uint32_t m_anyInputPressed = 0;
    int32_t m_deviceKind = 0;
    bool m_deviceKindChanged = false;
    int32_t m_keyboardLayout = -1;
    intptr_t m_inputLanguageFlags = 0;
    bool m_keyboardLayoutChanged = false;
    int32_t m_slotKinds[10] = {};
    int32_t m_previousDeviceKind = 0;
    bool m_firstPadKindChanged = false;
    uint32_t m_lastPadPacket = 0;
    int32_t m_padCount = 0;
    int64_t m_lastInputTime = 0;
    bool m_menuContext = true;
    float m_triggerSuppression = 0.0f;
    bool m_mouseDecideLatch = false;
};

bool IsMenuInputContext();

// The screens, the game environment and the sequence player the menu context consults. Each answer is an
// absent object's (nothing open, no flag, nothing playing) until the owning subsystem exists; tests
// install a scripted replacement.
class CMenuContextQueries {
public:
    virtual ~CMenuContextQueries() = default;
    virtual bool IsAnyTalkWindowOpen() { return false; }
    virtual bool IsEventGroupScreenOpen() { return false; }
    virtual int32_t GetTutorialScreenFlag() { return 0; }
    virtual bool GameEnvFlag(int32_t bit) { return (void)bit, false; }
    // The screen manager's further screen queries 0, 1 and 2.
    virtual bool ScreenQuery(int32_t index) { return (void)index, false; }
    virtual bool IsSequenceEventPlaying() { return false; }
    virtual bool IsTutorialOpen() { return false; }
    virtual bool IsTempWinOpen() { return false; }
};
CMenuContextQueries& GetMenuContextQueries();
void SetMenuContextQueries(CMenuContextQueries* queries);

// Writes the settings file.
bool SaveConfigSettings();
