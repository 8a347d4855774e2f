// Joystick pad records over scripted joysticks: hat directions, the button and axis repeat timing, the
// per-stick dead zone, the pressed-input search, focus suppression, rumble and which devices the set
// takes.
#include "app/platform/dinput_pad.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/application/zevra_application.h"
#include "platform/input/joystick.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

plat::S_JOYSTICK_INFO Info(uint32_t vendorProduct, uint32_t buttons, uint32_t forceFeedbackAxes = 0,
                           bool controller = false) {
    plat::S_JOYSTICK_INFO info;
    info.vendorProduct = vendorProduct;
    info.buttonCount = buttons;
    info.hatCount = 1;
    info.forceFeedbackAxes = forceFeedbackAxes;
    info.gameController = controller;
    return info;
}

class DInputPadTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetScriptedJoysticks();
        CZevraApplication::GetInstance().ResetForTest();
    }
    void TearDown() override {
        m_set.ReleaseAll();
        plat::ResetScriptedJoysticks();
        CZevraApplication::GetInstance().ResetForTest();
    }
    // One plain joystick in slot 0 of the set.
    CDX11DInputPad& OnePad(uint32_t forceFeedbackAxes = 0) {
        plat::ScriptJoystick(0, Info(0x1234abcd, 12, forceFeedbackAxes));
        EXPECT_TRUE(m_set.Initialize(this));
        EXPECT_EQ(m_set.GetCount(), 1u);
        return *m_set.GetPad(0);
    }
    void SetAxes(int32_t x, int32_t y) {
        const int32_t axes[plat::kJoystickAxisCount] = {x, y};
        plat::SetJoystickAxes(0, axes);
    }

    CDX11DInputPadSet m_set;
};

TEST_F(DInputPadTest, HatDirectionsFollowTheAngle) {
    CDX11DInputPad& pad = OnePad();
    using P = CDX11DInputPad;
    struct S_CASE {
        uint32_t value;
        uint8_t flags;
    };
    const S_CASE cases[] = {{0, P::kHatUp},
                            {4500, P::kHatUp | P::kHatRight},
                            {9000, P::kHatRight},
                            {13500, P::kHatDown | P::kHatRight},
                            {18000, P::kHatDown},
                            {22500, P::kHatDown | P::kHatLeft},
                            {27000, P::kHatLeft},
                            {31500, P::kHatUp | P::kHatLeft},
                            {plat::kJoystickHatCentred, 0}};
    for (const S_CASE& entry : cases) {
        plat::PushJoystickEvent(0, plat::kJoystickOffsetHat0, entry.value);
        pad.UpdateWithDelta(kFrame);
        for (uint8_t bit = 1; bit <= 8; bit <<= 1) {
            EXPECT_EQ(pad.IsPovDown(0, bit), (entry.flags & bit) != 0) << entry.value << " " << int(bit);
        }
    }
}

TEST_F(DInputPadTest, HeldButtonRepeatsAtThePressThenAfter027AndEvery007Seconds) {
    CDX11DInputPad& pad = OnePad();
    plat::PushJoystickEvent(0, 3, 0x80);
    std::vector<int> repeats;
    for (int update = 0; update < 36; ++update) {
        pad.UpdateWithDelta(kFrame);
        EXPECT_TRUE(pad.IsButtonDown(3));
        EXPECT_EQ(pad.IsButtonPressed(3), update == 0);
        if (pad.IsButtonRepeat(3)) {
            repeats.push_back(update);
        }
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 16, 20, 25, 30, 35}));
    plat::PushJoystickEvent(0, 3, 0);
    pad.UpdateWithDelta(kFrame);
    EXPECT_TRUE(pad.IsButtonReleased(3));
    EXPECT_FALSE(pad.IsButtonRepeat(3));
    // Out-of-range buttons answer neutrally.
    EXPECT_FALSE(pad.IsButtonDown(200));
    EXPECT_TRUE(pad.IsButtonUp(200));
}

TEST_F(DInputPadTest, DeadZoneIsPerStickPair) {
    CDX11DInputPad& pad = OnePad();
    struct S_CASE {
        int32_t x;
        int32_t y;
        bool xDown;
        bool yDown;
    };
    // 51/255 = 0.2: alone inside 0.25, as a pair (length 0.28) outside.
    const S_CASE cases[] = {
        {51, 51, true, true}, {51, 0, false, false}, {-70, 0, true, false}, {0, 0, false, false}};
    for (const S_CASE& entry : cases) {
        SetAxes(entry.x, entry.y);
        pad.UpdateWithDelta(kFrame);
        EXPECT_EQ(pad.IsAxisDown(0, 2), entry.xDown) << entry.x << "," << entry.y;
        EXPECT_EQ(pad.IsAxisDown(1, 2), entry.yDown) << entry.x << "," << entry.y;
        EXPECT_EQ(pad.GetAxis(0, false) != 0.0f, entry.xDown);
        EXPECT_FLOAT_EQ(pad.GetAxis(0, true), static_cast<float>(entry.x) / 255.0f);
    }
    SetAxes(-200, 0);
    pad.UpdateWithDelta(kFrame);
    EXPECT_TRUE(pad.IsAxisPressed(0, 1));
    EXPECT_FALSE(pad.IsAxisPressed(0, 0));
    EXPECT_TRUE(pad.IsAxisRepeat(0, 1));
    EXPECT_EQ(pad.FindPressedInput(true), CDX11DInputPad::kCodeAxis0Positive + 1);
    EXPECT_EQ(pad.FindPressedInput(false), CDX11DInputPad::kCodeNone);
    pad.UpdateWithDelta(kFrame);
    EXPECT_FALSE(pad.IsAxisPressed(0, 1));
    EXPECT_FALSE(pad.IsAxisRepeat(0, 1));
}

TEST_F(DInputPadTest, PressedInputFindsButtonsThenHeldHats) {
    CDX11DInputPad& pad = OnePad();
    plat::PushJoystickEvent(0, plat::kJoystickOffsetHat0, 27000);
    plat::PushJoystickEvent(0, 5, 0x80);
    pad.UpdateWithDelta(kFrame);
    EXPECT_EQ(pad.FindPressedInput(false), 5);
    for (int i = 0; i < 3; ++i) { // a held hat answers every frame
        pad.UpdateWithDelta(kFrame);
        EXPECT_EQ(pad.FindPressedInput(false), 130);
    }
    EXPECT_EQ(CDX11DInputPad::PovCodeToFlag(129), CDX11DInputPad::kHatDown);
    EXPECT_EQ(CDX11DInputPad::PovCodeToFlag(132), 0);
}

TEST_F(DInputPadTest, RegainedFocusDiscardsTwentyUpdatesAndASilentDeviceGoesStale) {
    CDX11DInputPad& pad = OnePad();
    CZevraApplication::GetInstance().SetStateBits(kAppStateFocusRegained);
    pad.UpdateWithDelta(kFrame);
    CZevraApplication::GetInstance().ClearStateBits(kAppStateFocusRegained);
    EXPECT_TRUE(m_set.IsAnySuppressed());
    plat::PushJoystickEvent(0, 1, 0x80);
    for (int i = 0; i < 19; ++i) {
        pad.UpdateWithDelta(kFrame);
        EXPECT_FALSE(pad.IsButtonDown(1));
    }
    EXPECT_FALSE(m_set.IsAnySuppressed());
    plat::PushJoystickEvent(0, 1, 0x80);
    pad.UpdateWithDelta(kFrame);
    EXPECT_TRUE(pad.IsButtonDown(1));

    plat::SetJoystickAnswering(0, false);
    for (int i = 0; i < 3; ++i) {
        pad.UpdateWithDelta(kFrame);
    }
    EXPECT_FALSE(pad.IsButtonDown(1));
    EXPECT_FALSE(pad.WasReadThisFrame());
    EXPECT_TRUE(pad.IsStale(3));
    EXPECT_TRUE(pad.IsConnected());
}

TEST_F(DInputPadTest, SetSkipsControllersAndSilentDevicesAndArmsTheFirstRumble) {
    plat::ScriptJoystick(0, Info(0x02ea045e, 14, 2, true)); // served by the controller slots
    plat::ScriptJoystick(1, Info(0x02ea045e, 14));          // the same product listed again: skipped too
    plat::ScriptJoystick(2, Info(0x00011111, 8));
    plat::ScriptJoystick(3, Info(0x00022222, 8, 2));
    plat::ScriptJoystick(4, Info(0x00033333, 8, 2));
    plat::ScriptJoystick(5, Info(0x00044444, 8));
    plat::SetJoystickAnswering(5, false);
    EXPECT_FALSE(m_set.Initialize(nullptr));
    ASSERT_TRUE(m_set.Initialize(this));
    EXPECT_EQ(m_set.GetControllerProductCount(), 1u);
    EXPECT_EQ(m_set.GetCount(), 3u);
    EXPECT_EQ(m_set.GetPad(0)->GetIndex(), 0);

    // Only the first device with force feedback rumbles: two axes, magnitude capped at full force.
    m_set.GetPad(1)->SetRumble(-1, 7, 1, -1);
    uint32_t duration = 0;
    EXPECT_EQ(plat::GetJoystickRumble(3, &duration), 10000);
    EXPECT_EQ(duration, 2u * 16667u);
    EXPECT_EQ(m_set.GetPad(1)->GetRumbleDirection(0), 10000);
    EXPECT_EQ(m_set.GetPad(1)->GetRumbleDirection(1), 0);
    m_set.GetPad(1)->StopRumble();
    EXPECT_EQ(plat::GetJoystickRumble(3, nullptr), 0);
    m_set.GetPad(2)->SetRumble(5, 5, 1, -1);
    EXPECT_EQ(plat::GetJoystickRumble(4, nullptr), 0);

    m_set.ReleaseAll();
    EXPECT_EQ(m_set.GetCount(), 0u);
    EXPECT_FALSE(m_set.GetPad(0)->IsConnected());
}

} // namespace
