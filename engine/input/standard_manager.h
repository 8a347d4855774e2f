// The "StandardManager" kind: an object that publishes the state of up to two pads (button masks and stick
// axes), driven by the keyboard when pad 0 is absent, and reacquires missing devices every 60 polls.
#pragma once

#include <cstdint>

#include "engine/framework/indexed_type_info.h"
#include "engine/framework/result.h"
#include "engine/input/input_devices.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kUserInterfaceKindHash = TypeHash("TypeInfo::Object::UserInterface");
inline constexpr std::uint32_t kStandardManagerKindHash =
    TypeHash("TypeInfo::Object::UserInterface::StandardManager");
static_assert(kUserInterfaceKindHash == 0x20DE8139u && kStandardManagerKindHash == 0x3388BF09u);

// Source flag bits of the type info.
constexpr std::uint32_t kPadSourceBit = 1u << 28;
constexpr std::uint32_t kKeyboardSourceBit = 1u << 29;
constexpr std::uint32_t kMouseSourceBit = 1u << 30;
constexpr std::uint32_t kFourthSourceBit = 1u << 31;

constexpr std::uint32_t kReacquirePolls = 60;

// The object's payload. "PadKeys" and "PadAnalog_Lhv_Rhv" sit at the offsets its parameter-block layout
// publishes (64 and 72); the device pointer arrays follow in the same allocation.
struct SStandardManagerPayload {
    std::uint32_t padCount;
    std::uint32_t keyboardCount;
    std::uint32_t mouseCount;
    std::uint32_t touchCount;
    std::uint32_t retryCounter;
    IPadDevice** pads;
    IKeyboardDevice** keyboards;
    IMouseDevice** mice;
    IInputDevice** touches;
    const class CStandardManagerTypeInfo* typeInfo;
    std::uint32_t padKeys[2]; // bits 0-15 buttons held, bits 16-31 pressed in this poll
    float padAnalog[8];       // per pad: left horizontal, left vertical, right horizontal, right vertical
};
static_assert(offsetof(SStandardManagerPayload, padKeys) == 64);
static_assert(offsetof(SStandardManagerPayload, padAnalog) == 72);

class CStandardManagerTypeInfo final : public CIndexedObjectTypeInfo {
public:
    const char* GetKindName() const override { return "StandardManager"; }
    std::uint32_t GetTypeHash() const override { return kStandardManagerKindHash; }
    std::uint32_t GetParentCount() const override { return 1; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override {
        return index == 0 ? kUserInterfaceKindHash : 0u;
    }
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                std::uint32_t first) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    ResultWord BuildStep(CWorkerContext*, CEngine*, CObject*, std::uint32_t*, bool*) override {
        return MakeResult(true);
    }

    // Application configuration.
    void SetSourceEnabled(std::uint32_t bit, bool on) {
        m_sourceFlags = on ? (m_sourceFlags | bit) : (m_sourceFlags & ~bit);
    }
    bool IsSourceEnabled(std::uint32_t bit) const { return (m_sourceFlags & bit) != 0; }
    void SetPadSource(const SInputSource& source) { m_padSource = source; }
    void SetKeyboardSource(const SInputSource& source) { m_keyboardSource = source; }
    void SetMouseSource(const SInputSource& source) { m_mouseSource = source; }
    // A non-negative value replaces the object's property: pads, keyboards, mice, touches.
    void SetCountOverride(std::uint32_t which, std::int32_t count) {
        if (which < 4) {
            m_countOverrides[which] = count;
        }
    }
    // Opens the devices; the application installs it (none: devices never join).
    void SetDeviceFactory(IInputDeviceFactory* factory) { m_factory = factory; }
    void SetBackBufferSize(std::uint32_t width, std::uint32_t height) {
        m_backBufferWidth = width;
        m_backBufferHeight = height;
    }

    // One device of a class from its source, when its source is enabled; null otherwise.
    IPadDevice* CreatePad() const;
    IKeyboardDevice* CreateKeyboard() const;
    IMouseDevice* CreateMouse() const;

private:
    std::uint32_t m_sourceFlags = 0;
    std::int32_t m_countOverrides[4] = {-1, -1, -1, -1};
    SInputSource m_padSource{nullptr, nullptr, 6};
    SInputSource m_keyboardSource{nullptr, nullptr, 5};
    SInputSource m_mouseSource{nullptr, nullptr, 5};
    IInputDeviceFactory* m_factory = nullptr;
    std::uint32_t m_backBufferWidth = 0;
    std::uint32_t m_backBufferHeight = 0;
};

// The poll of the frame task graph, once per frame.
void PollStandardManager(SStandardManagerPayload* payload);

// Registers the kind (one static type info) and answers it through `info` when given.
ResultWord RegisterStandardManagerKind(CEngine* engine, CStandardManagerTypeInfo** info = nullptr);

} // namespace wexo::impl_qhgl
