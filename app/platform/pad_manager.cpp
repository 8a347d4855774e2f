// Pad manager: pad states from the virtual records, timing of repeats, actions and analog values, rumble.
#include "app/platform/pad_manager.h"

#include <cstring>
#include <new>

#include "app/application/frame_interval.h"
#include "app/platform/assign_table_checks.h"
#include "app/platform/save_file_io.h"
#include "game/data/game_param_blocks.h"

namespace {

CPadManager* g_padManager = nullptr;

// Pad bits from the record's XInput bits, in the order of the pad bit table.
constexpr struct {
    uint16_t source;
    uint32_t bit;
} kButtonMap[] = {{0x0020, kPadBack},
                  {0x0040, kPadLeftThumb},
                  {0x0080, kPadRightThumb},
                  {0x0010, kPadStart},
                  {0x0001, kPadUp},
                  {0x0008, kPadRight},
                  {0x0002, kPadDown},
                  {0x0004, kPadLeft},
                  {0x0100, kPadLeftShoulder},
                  {0x0200, kPadRightShoulder},
                  {0x8000, kPadY},
                  {0x2000, kPadB},
                  {0x1000, kPadA},
                  {0x4000, kPadX}};

constexpr uint64_t kActionFilter = 0xFFFE03027FFC0604ull;

int32_t StickX(int16_t s) {
    if (s == 0) {
        return 127;
    }
    const int32_t value = (static_cast<int32_t>(s) + 32768) / 256;
    return value > 255 ? 255 : value;
}

int32_t StickY(int16_t s) {
    if (s == 0) {
        return 127;
    }
    const int32_t value = (32767 - static_cast<int32_t>(s)) / 256;
    return value > 255 ? 255 : value;
}

} // namespace

bool IsVibrationOptionOn() {
    return false;
}
const uint8_t* GetSaveDataActionTable() {
    return nullptr;
}
int32_t GetPadDeadZoneRadius() {
    return GetStickDeadZoneRadius();
}

CPadManager* CPadManager::GetInstance() {
    return g_padManager;
}

bool CPadManager::CreateInstance() {
    if (g_padManager == nullptr) {
        g_padManager = new (std::nothrow) CPadManager();
    }
    return g_padManager != nullptr;
}

void CPadManager::DestroyInstance() {
    delete g_padManager;
    g_padManager = nullptr;
}

bool InitPadManager() {
    if (!CPadManager::CreateInstance()) {
        return false;
    }
    CPadManager* manager = CPadManager::GetInstance();
    SetButtonAssignRepair(&RepairButtonAssign);
    manager->Initialize();
    SetPadManagerKeyConfig(manager->GetKeyConfig());
    return true;
}

void TermPadManager() {
    if (CPadManager* manager = CPadManager::GetInstance()) {
        SetPadManagerKeyConfig(nullptr);
        SetButtonAssignRepair(nullptr);
        manager->Terminate();
        CPadManager::DestroyInstance();
    }
}

void UpdatePadManager() {
    if (CPadManager* manager = CPadManager::GetInstance()) {
        manager->Update();
        manager->PostUpdate();
    }
}

int32_t CPadManager::GetAnalog(uint32_t pad, uint32_t index) const {
    return pad < 2 && index < 4 ? m_pads[pad].analog[index] : 127;
}

int32_t CPadManager::GetPadAxisValue(uint32_t pad, uint32_t index) const {
    return pad < 2 && index < 4 ? m_pads[pad].rawAnalog[index] : 127;
}

void CPadManager::Update() {
    m_decideMask = 0x4000;
    m_cancelMask = 0x2000;
    Poll();
    S_DEVICE_LIST list;
    EnumerateDevices(&list);
    const int32_t step = static_cast<int32_t>(GetFrameInterval());
    for (uint32_t j = 0; j < 2; ++j) {
        PadState& state = m_pads[j];
        if (!list.present[j]) {
            state = PadState{};
            m_virtual[j] = S_VIRTUAL_PAD{};
            continue;
        }
        S_VIRTUAL_PAD record;
        BuildVirtualPad(j, &record);
        m_virtual[j] = record;
        state.connected = true;

        state.rawAnalog[0] = StickX(record.rightX);
        state.rawAnalog[1] = StickY(record.rightY);
        state.rawAnalog[2] = StickX(record.leftX);
        state.rawAnalog[3] = StickY(record.leftY);
        // Dead zones; the right stick is never recentred in a frame in which the mouse moved it.
        const int32_t radius = GetPadDeadZoneRadius();
        auto within = [radius](int32_t x, int32_t y) {
            return (x - 127) * (x - 127) + (y - 127) * (y - 127) < radius * radius;
        };
        if (within(state.rawAnalog[0], state.rawAnalog[1]) && !IsMouseLook()) {
            state.rawAnalog[0] = state.rawAnalog[1] = 127;
        }
        if (within(state.rawAnalog[2], state.rawAnalog[3])) {
            state.rawAnalog[2] = state.rawAnalog[3] = 127;
        }

        uint32_t down = 0;
        for (const auto& entry : kButtonMap) {
            if ((record.buttons & entry.source) != 0) {
                down |= entry.bit;
            }
        }
        down |= record.leftTrigger != 0 ? kPadLeftTrigger : 0;
        down |= record.rightTrigger != 0 ? kPadRightTrigger : 0;
        if (m_stickAsDpad) {
            down |= state.rawAnalog[2] <= 62 ? kPadLeft : 0;
            down |= state.rawAnalog[2] >= 192 ? kPadRight : 0;
            down |= state.rawAnalog[3] <= 62 ? kPadUp : 0;
            down |= state.rawAnalog[3] >= 192 ? kPadDown : 0;
        }

        uint32_t pulses = 0;
        for (uint32_t b = 0; b < 16; ++b) {
            if ((down & (1u << b)) == 0) {
                state.holdCounters[b] = 0;
                state.repeatCounters[b] = 0;
                continue;
            }
            if (state.holdCounters[b] < 16) {
                state.holdCounters[b] += step;
                if (state.holdCounters[b] >= 16) {
                    pulses |= 1u << b;
                }
            } else {
                state.repeatCounters[b] += step;
                if (state.repeatCounters[b] >= 4) {
                    pulses |= 1u << b;
                    state.repeatCounters[b] = 0;
                }
            }
        }
        const uint32_t previous = state.held;
        state.pressed = GetTriggerSuppression() > 0.0f ? 0 : down & ~previous;
        state.released = ~down & previous;
        state.held = down;
        state.repeat = state.pressed | pulses;
        state.actionBits = 0;
        for (int32_t& value : state.analog) {
            value = 127;
        }
        const uint16_t previousExtra = state.extraHeld;
        state.extraHeld = record.extraButtons;
        state.extraPressed = static_cast<uint16_t>(record.extraButtons & ~previousExtra);
    }

    for (uint32_t j = 0; j < 2; ++j) {
        PadState& state = m_pads[j];
        if (!state.connected) {
            continue;
        }
        S_DEVICE_LIST fresh;
        EnumerateDevices(&fresh);
        state.rumbleCapable = fresh.rumbleCapable[j];
        if (!state.rumbleCapable) {
            continue;
        }
        uint8_t outputs[2] = {0, 0};
        for (uint32_t c = 0; c < 2; ++c) {
            S_RUMBLE_CHANNEL& channel = state.rumble[c];
            if (channel.framesLeft > 0 || channel.continuous) {
                outputs[c] = channel.strength;
                channel.framesLeft =
                    channel.framesLeft > static_cast<uint32_t>(step) ? channel.framesLeft - step : 0;
            }
        }
        SendRumble(j, outputs);
    }
}

void CPadManager::PostUpdate() {
    const uint8_t* actions = GetSaveDataActionTable();
    for (PadState& state : m_pads) {
        state.actionBits = 0;
        for (int32_t& value : state.analog) {
            value = 127;
        }
        if (!state.connected) {
            continue;
        }
        if (m_actionMapping && actions != nullptr) {
            uint64_t bits = 0;
            for (uint32_t b = 0; b < 16; ++b) {
                const uint32_t action = actions[b];
                if (action >= 31) {
                    continue;
                }
                if ((state.pressed & (1u << b)) != 0) {
                    bits |= uint64_t{1} << action;
                }
                if ((state.held & (1u << b)) != 0) {
                    bits |= uint64_t{1} << (31 + action);
                }
            }
            const uint32_t extra = static_cast<uint32_t>(state.extraHeld) << 16 | state.extraPressed;
            state.actionBits = m_allActions ? bits : bits & kActionFilter;
            state.extraWord = m_allActions ? extra : extra & 0xFFFEFFFEu;
        } else if (m_holdAction4) {
            state.actionBits = uint64_t{1} << 4 | uint64_t{1} << 35;
        }
        if (m_analogProcessing) {
            for (int i = 0; i < 4; ++i) {
                state.analog[i] = state.rawAnalog[i];
            }
            if ((state.extraHeld & 0x8) != 0) {
                for (int i = 2; i < 4; ++i) {
                    state.analog[i] =
                        state.analog[i] < 63 ? 63 : (state.analog[i] > 191 ? 191 : state.analog[i]);
                }
            }
            // Camera inversion comes from the save data's options, which are not loaded without save data.
        }
    }
}

void CPadManager::ClearTriggers() {
    for (PadState& state : m_pads) {
        state.actionBits = 0;
        state.pressed = 0;
    }
}

void CPadManager::ClearDpadAll() {
    constexpr uint32_t kDpad = kPadUp | kPadRight | kPadDown | kPadLeft;
    for (PadState& state : m_pads) {
        state.held &= ~kDpad;
        state.pressed &= ~kDpad;
        state.released &= ~kDpad;
        state.repeat &= ~kDpad;
        for (uint32_t b = 4; b < 8; ++b) {
            state.holdCounters[b] = 0;
            state.repeatCounters[b] = 0;
        }
    }
}

int32_t CPadManager::StartRumble(uint32_t pad, uint32_t channel, uint32_t frames, uint32_t strength) {
    if (!IsVibrationOptionOn() || pad > 1 || channel > 1) {
        return 0;
    }
    const uint32_t cap = channel == 0 ? 1 : 255;
    S_RUMBLE_CHANNEL& target = m_pads[pad].rumble[channel];
    target.strength = static_cast<uint8_t>(strength < cap ? strength : cap);
    target.framesLeft = frames;
    target.continuous = false;
    return static_cast<int32_t>(cap);
}

bool CPadManager::StartRumbleLoop(uint32_t pad, uint32_t channel, uint32_t strength) {
    if (!IsVibrationOptionOn()) {
        return true;
    }
    if (pad > 1 || channel > 1) {
        return false;
    }
    const uint32_t cap = channel == 0 ? 1 : 255;
    S_RUMBLE_CHANNEL& target = m_pads[pad].rumble[channel];
    target.strength = static_cast<uint8_t>(strength < cap ? strength : cap);
    target.continuous = true;
    return true;
}

void CPadManager::StopRumble(uint32_t pad) {
    if (pad > 1) {
        StopRumble(0);
        StopRumble(1);
        return;
    }
    if (IsVibrationOptionOn()) {
        for (S_RUMBLE_CHANNEL& channel : m_pads[pad].rumble) {
            channel = S_RUMBLE_CHANNEL{};
        }
    }
}

void CPadManager::GetButtonAssign(uint8_t* out) {
    if (out != nullptr && GetKeyConfig() != nullptr) {
        std::memcpy(out, GetKeyConfig()->bytes, kButtonAssignCopySize);
    }
}

void CPadManager::SetButtonAssign(const uint8_t* in) {
    if (in != nullptr && GetKeyConfig() != nullptr) {
        std::memcpy(GetKeyConfig()->bytes, in, kButtonAssignCopySize);
    }
}

int32_t CPadManager::FindFirstPadKind() const {
    const int32_t* kinds = GetSlotKinds();
    for (uint32_t i = 0; i < 10; ++i) {
        if (kinds[i] >= 1 && kinds[i] <= 5) {
            return kinds[i];
        }
    }
    return 0;
}
