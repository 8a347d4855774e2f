// The "StandardManager" kind: creation from its count properties, the per-frame poll and release.
#include "engine/input/standard_manager.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "engine/core/allocator.h"
#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"

namespace wexo::impl_qhgl {

namespace {

constexpr std::uint32_t kCountTypeCode = 0x1000001u;
constexpr const char* kCountNames[4] = {"NumberOfPad", "NumberOfKeyboard", "NumberOfMouse", "NumberOfTouch"};
constexpr std::uint32_t kCountLimits[4] = {2, 1, 1, 1};
constexpr std::uint8_t kEmptyText[8] = {};

// Pad button byte for each mask bit 0-15.
constexpr std::uint8_t kButtonBytes[16] = {10, 11, 21, 22, 23, 24, 6, 7, 4, 5, 1, 3, 2, 0, 8, 9};

// Keyboard usage codes that drive pad 0.
enum : std::uint8_t {
    kKeyC = 6,
    kKeyG = 10,
    kKeyH = 11,
    kKeyN = 17,
    kKeyHome = 74,
    kKeyPageUp = 75,
    kKeyEnd = 77,
    kKeyPageDown = 78,
    kKeyRight = 79,
    kKeyLeft = 80,
    kKeyDown = 81,
    kKeyUp = 82,
    kKeypadEnter = 88,
    kKeypad1 = 89,
    kKeypad2 = 90,
    kKeypad3 = 91,
    kKeypad4 = 92,
    kKeypad5 = 93,
    kKeypad6 = 94,
    kKeypad7 = 95,
    kKeypad8 = 96,
    kKeypad9 = 97,
};

float Axis(std::int32_t value, const std::int32_t deadZone[2]) {
    return value >= deadZone[0] && value <= deadZone[1] ? 0.0f : float(value) / 128.0f;
}

// Vertical axes are flipped: up reads positive.
float VerticalAxis(std::int32_t value, const std::int32_t deadZone[2]) {
    return value >= deadZone[0] && value <= deadZone[1] ? 0.0f : float(-value - 1) / 128.0f;
}

void ReleaseDevice(IInputDevice*& device) {
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
}

void DriveFromKeyboard(const SKeyboardState& keys, std::uint32_t* mask, float* axes) {
    const auto down = [&](std::uint8_t key) { return keys.keys[key] != 0; };
    const auto pressed = [&](std::uint8_t key) { return keys.keys[key] == 1; };
    if (down(kKeyRight) || down(kKeypad6)) {
        axes[0] = 1.0f;
    }
    if (down(kKeyLeft) || down(kKeypad4)) {
        axes[0] = -1.0f;
    }
    if (down(kKeyUp) || down(kKeypad8)) {
        axes[1] = 1.0f;
    }
    if (down(kKeyDown) || down(kKeypad2)) {
        axes[1] = -1.0f;
    }
    if (down(kKeyC)) {
        axes[2] = -1.0f;
    }
    if (down(kKeyG)) {
        axes[2] = 1.0f;
    }
    if (down(kKeyN)) {
        axes[3] = -1.0f;
    }
    if (down(kKeyH)) {
        axes[3] = 1.0f;
    }
    if (down(kKeypad9) || down(kKeyPageUp)) {
        *mask |= 1u << 9;
    }
    if (down(kKeypad3) || down(kKeyPageDown)) {
        *mask |= 1u << 7;
    }
    if (down(kKeypad7) || down(kKeyHome)) {
        *mask |= 1u << 8;
    }
    if (down(kKeypad1) || down(kKeyEnd)) {
        *mask |= 1u << 6;
    }
    if (pressed(kKeypad5)) {
        *mask |= 1u << 28;
    }
    if (pressed(kKeypadEnter)) {
        *mask |= 1u << 26;
    }
}

// Fills the missing slots of one device class from its source; devices whose index has no free slot
// are released at once. One try per slot, so a source that keeps offering the same device does not loop.
template <class Device, class Create, class Joined>
void Reacquire(Device** slots, std::uint32_t count, Create create, Joined joined) {
    for (std::uint32_t attempt = 0; attempt < count; ++attempt) {
        if (std::all_of(slots, slots + count, [](Device* d) { return d != nullptr; })) {
            return;
        }
        Device* device = create();
        if (device == nullptr) {
            return;
        }
        const std::uint32_t index = device->Index();
        if (index < count && slots[index] == nullptr) {
            slots[index] = device;
            joined(device);
        } else {
            device->Release();
        }
    }
}

} // namespace

std::uint32_t CStandardManagerTypeInfo::EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                            std::uint32_t first) const {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < 4; ++i) {
        out[written++] = S_PROPERTY_DESCRIPTOR{kCountTypeCode, qhgl::ComputeNameHash(kCountNames[i]),
                                               kCountNames[i], reinterpret_cast<std::uint64_t>(kEmptyText)};
    }
    return written;
}

std::uint32_t CStandardManagerTypeInfo::EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out,
                                                                      std::uint32_t count,
                                                                      std::uint32_t first) const {
    static constexpr S_PROPERTY_DESCRIPTOR kLayout[2] = {
        {0x84000002u, qhgl::ComputeNameHash("PadKeys"), "PadKeys",
         offsetof(SStandardManagerPayload, padKeys)},
        {0x88000008u, qhgl::ComputeNameHash("PadAnalog_Lhv_Rhv"), "PadAnalog_Lhv_Rhv",
         offsetof(SStandardManagerPayload, padAnalog)},
    };
    std::uint32_t written = 0;
    for (std::uint32_t i = first; written < count && i < 2; ++i) {
        out[written++] = kLayout[i];
    }
    return written;
}

ResultWord CStandardManagerTypeInfo::Create(CWorkerContext*, CEngine* engine, CObject* object,
                                            const CParameterList* list) {
    std::uint8_t read[4] = {};
    void* const destinations[4] = {&read[0], &read[1], &read[2], &read[3]};
    const std::uint32_t sizes[4] = {1, 1, 1, 1};
    IObjectTypeInfo::CopyPropertyValues(this, destinations, sizes, 4, list);
    std::uint32_t counts[4];
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t value = m_countOverrides[i] >= 0 ? std::uint32_t(m_countOverrides[i]) : read[i];
        counts[i] = std::min(value, kCountLimits[i]);
    }
    const std::uint32_t devices = counts[0] + counts[1] + counts[2] + counts[3];
    void* memory = engine->GetObjectAllocator()->AllocateCleared(
        sizeof(SStandardManagerPayload) + devices * sizeof(void*), &kFrameworkTag);
    if (memory == nullptr) {
        object->ClearInstance();
        CObjectList::Clear(object, engine);
        return MakeResult(false);
    }
    auto* payload = new (memory) SStandardManagerPayload{};
    auto** arrays = reinterpret_cast<void**>(payload + 1);
    payload->padCount = counts[0];
    payload->keyboardCount = counts[1];
    payload->mouseCount = counts[2];
    payload->touchCount = counts[3];
    payload->pads = reinterpret_cast<IPadDevice**>(arrays);
    payload->keyboards = reinterpret_cast<IKeyboardDevice**>(arrays + counts[0]);
    payload->mice = reinterpret_cast<IMouseDevice**>(arrays + counts[0] + counts[1]);
    payload->touches = reinterpret_cast<IInputDevice**>(arrays + counts[0] + counts[1] + counts[2]);
    payload->typeInfo = this;
    object->m_instance = payload;
    object->PresetBuildSteps(0xFFu);
    return MakeResult(true);
}

void CStandardManagerTypeInfo::ReleaseContents(CWorkerContext*, CEngine* engine, CObject* object) {
    auto* payload = static_cast<SStandardManagerPayload*>(object->m_instance);
    if (payload != nullptr) {
        for (std::uint32_t i = 0; i < payload->padCount; ++i) {
            ReleaseDevice(reinterpret_cast<IInputDevice*&>(payload->pads[i]));
        }
        for (std::uint32_t i = 0; i < payload->keyboardCount; ++i) {
            ReleaseDevice(reinterpret_cast<IInputDevice*&>(payload->keyboards[i]));
        }
        for (std::uint32_t i = 0; i < payload->mouseCount; ++i) {
            ReleaseDevice(reinterpret_cast<IInputDevice*&>(payload->mice[i]));
        }
        for (std::uint32_t i = 0; i < payload->touchCount; ++i) {
            ReleaseDevice(payload->touches[i]);
        }
        payload->padCount = payload->keyboardCount = payload->mouseCount = payload->touchCount = 0;
        engine->GetObjectAllocator()->Free(payload);
    }
    object->ClearInstance();
    CObjectList::Clear(object, engine);
}

IPadDevice* CStandardManagerTypeInfo::CreatePad() const {
    return IsSourceEnabled(kPadSourceBit) && m_factory != nullptr ? m_factory->CreatePad(m_padSource)
                                                                  : nullptr;
}

IKeyboardDevice* CStandardManagerTypeInfo::CreateKeyboard() const {
    return IsSourceEnabled(kKeyboardSourceBit) && m_factory != nullptr
               ? m_factory->CreateKeyboard(m_keyboardSource)
               : nullptr;
}

IMouseDevice* CStandardManagerTypeInfo::CreateMouse() const {
    return IsSourceEnabled(kMouseSourceBit) && m_factory != nullptr
               ? m_factory->CreateMouse(m_mouseSource, m_backBufferWidth, m_backBufferHeight)
               : nullptr;
}

void PollStandardManager(SStandardManagerPayload* payload) {
    if (payload == nullptr) {
        return;
    }
    bool missing = false;
    bool pad0Polled = false;
    for (std::uint32_t p = 0; p < payload->padCount; ++p) {
        std::uint32_t mask = 0;
        float* axes = &payload->padAnalog[p * 4];
        float values[4] = {};
        IPadDevice* pad = payload->pads[p];
        SPadState state;
        if (pad == nullptr) {
            missing = true;
        } else if (pad->Poll(&state)) {
            const std::uint32_t previous = payload->padKeys[p] & 0xFFFFu;
            for (std::uint32_t bit = 0; bit < 16; ++bit) {
                if (state.buttons[kButtonBytes[bit]] != 0) {
                    mask |= 1u << bit;
                }
            }
            mask |= (mask & ~previous) << 16;
            if (state.hasSticks) {
                values[0] = Axis(state.leftX, state.deadZoneHorizontal);
                values[1] = VerticalAxis(state.leftY, state.deadZoneVertical);
                values[2] = Axis(state.rightX, state.deadZoneHorizontal);
                values[3] = VerticalAxis(state.rightY, state.deadZoneVertical);
            }
            pad0Polled = pad0Polled || p == 0;
        }
        payload->padKeys[p] = mask;
        for (int i = 0; i < 4; ++i) {
            axes[i] = values[i];
        }
    }
    for (std::uint32_t k = 0; k < payload->keyboardCount; ++k) {
        IKeyboardDevice* keyboard = payload->keyboards[k];
        SKeyboardState state;
        if (keyboard == nullptr) {
            missing = true;
        } else if (keyboard->Poll(&state) && (state.flags & kKeyboardUsable) != 0 && !pad0Polled &&
                   payload->padCount > 0) {
            DriveFromKeyboard(state, &payload->padKeys[0], &payload->padAnalog[0]);
        }
    }
    for (std::uint32_t m = 0; m < payload->mouseCount; ++m) {
        if (payload->mice[m] == nullptr) {
            missing = true;
        } else {
            payload->mice[m]->Poll();
        }
    }
    missing = missing || payload->touchCount > 0;
    if (!missing) {
        payload->retryCounter = 0;
        return;
    }
    if (++payload->retryCounter < kReacquirePolls) {
        return;
    }
    payload->retryCounter = 0;
    const CStandardManagerTypeInfo* info = payload->typeInfo;
    if (info == nullptr) {
        return;
    }
    // A device that joins is polled once at once, as the input layer expects of a new device.
    Reacquire(
        payload->pads, payload->padCount, [&] { return info->CreatePad(); },
        [](IPadDevice* pad) {
            SPadState state;
            pad->Poll(&state);
        });
    Reacquire(
        payload->keyboards, payload->keyboardCount, [&] { return info->CreateKeyboard(); },
        [](IKeyboardDevice*) {});
    Reacquire(
        payload->mice, payload->mouseCount, [&] { return info->CreateMouse(); }, [](IMouseDevice*) {});
}

ResultWord RegisterStandardManagerKind(CEngine* engine, CStandardManagerTypeInfo** info) {
    static CStandardManagerTypeInfo kind;
    if (info != nullptr) {
        *info = &kind;
    }
    return engine->RegisterTypeInfo(kind.GetTypeHash(), &kind);
}

} // namespace wexo::impl_qhgl
