// Tests of the "StandardManager" kind: slot counts and overrides, the pad mask and axes, the keyboard
// standing in for pad 0, reacquisition of missing devices and release.
#include "engine/input/standard_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/hash.h"
#include "engine/framework/engine.h"
#include "engine/framework/object.h"
#include "engine/framework/type_registration.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class CTestPad final : public IPadDevice {
public:
    explicit CTestPad(std::uint32_t index, int* released) : m_index(index), m_released(released) {}
    std::uint32_t Index() const override { return m_index; }
    void Release() override {
        ++*m_released;
        delete this;
    }
    bool Poll(SPadState* out) override {
        *out = state;
        return works;
    }
    SPadState state;
    bool works = true;

private:
    std::uint32_t m_index;
    int* m_released;
};

class CTestKeyboard final : public IKeyboardDevice {
public:
    std::uint32_t Index() const override { return 0; }
    void Release() override {}
    bool Poll(SKeyboardState* out) override {
        *out = state;
        return true;
    }
    SKeyboardState state;
};

class CTestFactory final : public IInputDeviceFactory {
public:
    IPadDevice* CreatePad(const SInputSource&) override {
        ++padRequests;
        return nextPadIndex >= 0 ? new CTestPad(std::uint32_t(nextPadIndex), &released) : nullptr;
    }
    IKeyboardDevice* CreateKeyboard(const SInputSource&) override { return keyboard; }
    IMouseDevice* CreateMouse(const SInputSource&, std::uint32_t, std::uint32_t) override { return nullptr; }
    int nextPadIndex = -1;
    int padRequests = 0;
    int released = 0;
    CTestKeyboard* keyboard = nullptr;
};

struct S_Input {
    qhgl::test::CTestAllocator heap;
    CNullTypeInfo<kTypeInfoRootHash, 0, 0> root{"TypeInfo", ""};
    CNullTypeInfo<kObjectCategoryHash, kTypeInfoRootHash, 0> object{"Object", ""};
    CNullTypeInfo<kUserInterfaceKindHash, kObjectCategoryHash, 0> userInterface{"UserInterface", ""};
    CEngine engine{S_ENGINE_SETUP{&heap, nullptr, nullptr, nullptr, 0}};
    CStandardManagerTypeInfo* kind = nullptr;
    CTestFactory factory;

    S_Input() {
        EXPECT_TRUE(IsSuccess(engine.BeginTypeRegistration(8)));
        for (ITypeInfo* info : std::initializer_list<ITypeInfo*>{&root, &object, &userInterface}) {
            EXPECT_TRUE(IsSuccess(engine.RegisterTypeInfo(info->GetTypeHash(), info)));
        }
        EXPECT_TRUE(IsSuccess(RegisterStandardManagerKind(&engine, &kind)));
        engine.EndTypeRegistration();
        kind->SetDeviceFactory(&factory);
        kind->SetSourceEnabled(kPadSourceBit | kKeyboardSourceBit | kMouseSourceBit, true);
        for (std::uint32_t i = 0; i < 4; ++i) {
            kind->SetCountOverride(i, -1);
        }
    }
    ~S_Input() {
        kind->SetDeviceFactory(nullptr);
        engine.Shutdown();
        EXPECT_EQ(heap.LiveBlocks(), 0);
    }
    CObject* Make(std::uint8_t pads, std::uint8_t keyboards, std::uint8_t touches) {
        const std::vector<S_PARAMETER_RECORD> records = {
            {0x1000001u, qhgl::ComputeNameHash("NumberOfPad"), "NumberOfPad", 0, &pads},
            {0x1000001u, qhgl::ComputeNameHash("NumberOfKeyboard"), "NumberOfKeyboard", 0, &keyboards},
            {0x1000001u, qhgl::ComputeNameHash("NumberOfTouch"), "NumberOfTouch", 0, &touches},
        };
        CParameterList list;
        list.m_count = std::uint32_t(records.size());
        list.m_records = records.data();
        return engine.CreateObject(nullptr, kind, &list);
    }
    static SStandardManagerPayload& Payload(CObject* object) {
        return *static_cast<SStandardManagerPayload*>(object->m_instance);
    }
};

TEST(StandardManager, SlotCountsAndOverrides) {
    S_Input input;
    CObject* manager = input.Make(5, 1, 3);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsBuildComplete());
    EXPECT_EQ(S_Input::Payload(manager).padCount, 2u);
    EXPECT_EQ(S_Input::Payload(manager).touchCount, 1u);
    EXPECT_EQ(S_Input::Payload(manager).mouseCount, 0u);
    input.kind->SetCountOverride(0, 0);
    CObject* padless = input.Make(2, 0, 0);
    EXPECT_EQ(S_Input::Payload(padless).padCount, 0u);
    manager->Release(nullptr, &input.engine);
    padless->Release(nullptr, &input.engine);

    S_PROPERTY_DESCRIPTOR layout[3];
    ASSERT_EQ(input.kind->EnumerateParameterBlockLayout(layout, 3, 0), 2u);
    EXPECT_EQ(layout[0].typeCode, 0x84000002u);
    EXPECT_EQ(layout[0].offsetOrType, 64u);
    EXPECT_EQ(layout[1].typeCode, 0x88000008u);
    EXPECT_EQ(layout[1].offsetOrType, 72u);
}

TEST(StandardManager, PadMaskAxesAndKeyboard) {
    S_Input input;
    CObject* manager = input.Make(1, 1, 0);
    SStandardManagerPayload& payload = S_Input::Payload(manager);
    CTestKeyboard keyboard;
    keyboard.state.flags = kKeyboardUsable;
    keyboard.state.keys[80] = 2; // Left arrow held
    payload.keyboards[0] = &keyboard;
    // Pad 0 absent: the keyboard drives it.
    PollStandardManager(&payload);
    EXPECT_EQ(payload.padAnalog[0], -1.0f);
    // With pad 0 present the keyboard changes nothing.
    auto* pad = new CTestPad(0, &input.factory.released);
    pad->state.buttons[10] = 1; // mask bit 0
    pad->state.hasSticks = true;
    pad->state.leftX = 0x7F;
    pad->state.leftY = 0;
    payload.pads[0] = pad;
    PollStandardManager(&payload);
    EXPECT_EQ(payload.padAnalog[0], 0.9921875f);
    EXPECT_EQ(payload.padAnalog[1], -1.0f / 128.0f);
    EXPECT_EQ(payload.padKeys[0], 0x00010001u); // held, and pressed in this poll
    PollStandardManager(&payload);
    EXPECT_EQ(payload.padKeys[0], 0x00000001u); // held over two polls: pressed only in the first
    // A dead zone reads 0; a failing poll zeroes the pad.
    pad->state.deadZoneHorizontal[0] = -10;
    pad->state.deadZoneHorizontal[1] = 127;
    PollStandardManager(&payload);
    EXPECT_EQ(payload.padAnalog[0], 0.0f);
    pad->works = false;
    PollStandardManager(&payload);
    EXPECT_EQ(payload.padKeys[0], 0u);
    payload.keyboards[0] = nullptr;
    manager->Release(nullptr, &input.engine);
    EXPECT_EQ(input.factory.released, 1);
}

TEST(StandardManager, MissingDevicesAreReacquiredOnTheSixtiethPoll) {
    S_Input input;
    CObject* manager = input.Make(2, 0, 0);
    SStandardManagerPayload& payload = S_Input::Payload(manager);
    input.factory.nextPadIndex = 1;
    for (int i = 0; i < 59; ++i) {
        PollStandardManager(&payload);
    }
    EXPECT_EQ(input.factory.padRequests, 0);
    PollStandardManager(&payload);
    EXPECT_NE(payload.pads[1], nullptr);
    EXPECT_EQ(payload.pads[0], nullptr);
    // The second pad offered had the same index: released at once, slot 0 stays empty.
    EXPECT_EQ(input.factory.released, 1);
    EXPECT_EQ(payload.retryCounter, 0u);
    input.factory.nextPadIndex = 5; // out of range: released at once
    for (int i = 0; i < 60; ++i) {
        PollStandardManager(&payload);
    }
    EXPECT_EQ(input.factory.released, 3); // one try per slot, each released
    EXPECT_EQ(payload.pads[0], nullptr);
    manager->Release(nullptr, &input.engine);
    EXPECT_EQ(input.factory.released, 4);
}

} // namespace
} // namespace wexo::impl_qhgl
