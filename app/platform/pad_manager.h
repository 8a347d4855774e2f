// The game's input singleton: two pads' button masks (held, pressed, released, auto-repeat), analog
// values 0 to 255 with centre 127, extra buttons, game action bits, and two rumble channels per pad.
#pragma once

#include <cstdint>

#include "app/platform/pad_input.h"

// Pad button bits.
inline constexpr uint32_t kPadBack = 0x0001;
inline constexpr uint32_t kPadLeftThumb = 0x0002;
inline constexpr uint32_t kPadRightThumb = 0x0004;
inline constexpr uint32_t kPadStart = 0x0008;
inline constexpr uint32_t kPadUp = 0x0010;
inline constexpr uint32_t kPadRight = 0x0020;
inline constexpr uint32_t kPadDown = 0x0040;
inline constexpr uint32_t kPadLeft = 0x0080;
inline constexpr uint32_t kPadLeftTrigger = 0x0100;
inline constexpr uint32_t kPadRightTrigger = 0x0200;
inline constexpr uint32_t kPadLeftShoulder = 0x0400;
inline constexpr uint32_t kPadRightShoulder = 0x0800;
inline constexpr uint32_t kPadY = 0x1000;
inline constexpr uint32_t kPadB = 0x2000;
inline constexpr uint32_t kPadA = 0x4000;
inline constexpr uint32_t kPadX = 0x8000;

struct S_RUMBLE_CHANNEL {
    uint32_t framesLeft = 0;
    uint8_t strength = 0;
    bool continuous = false;
};

struct PadState {
    uint64_t actionBits = 0;
    int32_t analog[4] = {127, 127, 127, 127}; // right x, right y, left x, left y
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t repeat = 0;
    int32_t holdCounters[16] = {};
    int32_t repeatCounters[16] = {};
    int32_t rawAnalog[4] = {127, 127, 127, 127};
    S_RUMBLE_CHANNEL rumble[2];
    bool connected = false;
    bool rumbleCapable = false;
    uint16_t extraHeld = 0;
    uint16_t extraPressed = 0;
    uint32_t extraWord = 0;
};

class CPadManager : public CDX11Pad {
public:
    static CPadManager* GetInstance();
    static bool CreateInstance();
    static void DestroyInstance();

    void Update();
    void PostUpdate();

    uint32_t GetHeldButtons(uint32_t pad) const { return pad < 2 ? m_pads[pad].held : 0; }
    uint32_t GetTriggerButtons(uint32_t pad) const { return pad < 2 ? m_pads[pad].pressed : 0; }
    uint32_t GetReleaseButtons(uint32_t pad) const { return pad < 2 ? m_pads[pad].released : 0; }
    uint32_t GetRepeatButtons(uint32_t pad) const { return pad < 2 ? m_pads[pad].repeat : 0; }
    uint64_t GetActionBits(uint32_t pad) const { return pad < 2 ? m_pads[pad].actionBits : 0; }
    int32_t GetAnalog(uint32_t pad, uint32_t index) const;
    int32_t GetPadAxisValue(uint32_t pad, uint32_t index) const;
    uint32_t GetExtraButtons(uint32_t pad) const { return pad < 2 ? m_pads[pad].extraWord : 0; }
    bool IsPadConnected(uint32_t pad) const { return pad < 2 && m_pads[pad].connected; }
    int32_t GetDecideButtonMask() const { return m_decideMask; }
    int32_t GetCancelButtonMask() const { return m_cancelMask; }
    bool GetInputFlag() const { return m_actionMapping; }
    void SetInputFlag(bool on) { m_actionMapping = on; }
    bool GetAllActionsFlag() const { return m_allActions; }
    void SetAllActionsFlag(bool on) { m_allActions = on; }
    void SetAnalogFlag(bool on) { m_analogProcessing = on; }
    bool IsStickAsDpad() const { return m_stickAsDpad; }
    void SetStickAsDpad(bool on) { m_stickAsDpad = on; }
    // The table's rows and extra slots (its first 196 bytes); nothing without a table.
    static constexpr uint32_t kButtonAssignCopySize = 196;
    void GetButtonAssign(uint8_t* out);
    void SetButtonAssign(const uint8_t* in);
    // The first slot kind in 1 to 5 in slot order, 0 when none (the screens' button glyphs).
    int32_t FindFirstPadKind() const;
    void SetHoldAction4(bool on) { m_holdAction4 = on; }

    void ClearTriggers();
    void ClearDpadAll();
    int32_t StartRumble(uint32_t pad, uint32_t channel, uint32_t frames, uint32_t strength);
    bool StartRumbleLoop(uint32_t pad, uint32_t channel, uint32_t strength);
    void StopRumble(uint32_t pad);
    const PadState& GetPadState(uint32_t pad) const { return m_pads[pad < 2 ? pad : 0]; }

protected:
    int32_t GetDecideMaskForMerge() const override { return m_decideMask; }
    bool IsStickAsDpadForMerge() const override { return m_stickAsDpad; }

private:
    PadState m_pads[2];
    S_VIRTUAL_PAD m_virtual[2];
    int32_t m_decideMask = 0x4000;
    int32_t m_cancelMask = 0x2000;
    bool m_actionMapping = false;
    bool m_allActions = true;
    bool m_analogProcessing = true;
    bool m_stickAsDpad = true;
    bool m_holdAction4 = false;
};

bool InitPadManager();
void TermPadManager();
void UpdatePadManager();

// Neighbouring answers the pad manager reads: the save data's vibration option and action table, the
// game's dead-zone radius. Without save data: vibration off, no action table; without the fixed system
// parameters the radius is 1.
bool IsVibrationOptionOn();
const uint8_t* GetSaveDataActionTable();
int32_t GetPadDeadZoneRadius();
