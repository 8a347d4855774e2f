// Keyboard and mouse devices on scripted events and a manual counter: edges, repeat timing, layout
// remapping, the system keys, wheel steps and the smoothed mouse axes.
#include "app/platform/input_devices.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "platform/input/buffered_device.h"
#include "platform/input/input_root.h"
#include "platform/window/display.h"

namespace {

int64_t g_counter = 0;
int64_t ManualCounter() {
    return g_counter;
}

class InputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ForceHeadlessDisplay();
        SetPerformanceCounterSource(&ManualCounter, 60000); // one frame = 1000 counts
        g_counter = 0;
        CMain::GetInstance().ResetForTest();
        CMain::GetInstance().SetActive(true);
        CZevraApplication::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
        m_root = plat::CInputRoot::Create(plat::kInputInterfaceVersion);
    }
    void TearDown() override {
        m_keyboard.Release();
        m_mouse.Release();
        m_root->Release();
        plat::SetKeyboardLayoutNameForTest("00000409");
        SetPerformanceCounterSource(nullptr, 0);
        CMain::GetInstance().ResetForTest();
    }
    void Frame() {
        g_counter += 1000;
        m_keyboard.Update();
        m_mouse.Update();
    }

    plat::CInputRoot* m_root = nullptr;
    CDX11Keyboard m_keyboard;
    CDX11Mouse m_mouse;
};

TEST_F(InputDevicesTest, HeldKeyRepeatsOnThePressAfterTheDelayAndThenSteadily) {
    ASSERT_TRUE(m_keyboard.Initialize(nullptr, m_root));
    Frame();
    plat::PushKeyboardEvent(0x1E, true);
    std::vector<int> repeats;
    for (int frame = 1; frame <= 30; ++frame) {
        Frame();
        if (frame == 1) {
            EXPECT_TRUE(m_keyboard.IsPressed(0x1E));
        } else {
            EXPECT_FALSE(m_keyboard.IsPressed(0x1E));
        }
        EXPECT_TRUE(m_keyboard.IsDown(0x1E));
        if (m_keyboard.IsRepeat(0x1E)) {
            repeats.push_back(frame);
        }
    }
    // On the press (frame 1, held 1/60 s), at 0.26666 s held, then every 0.06666 s (four frames).
    EXPECT_EQ(repeats, (std::vector<int>{1, 16, 20, 24, 28}));
    plat::PushKeyboardEvent(0x1E, false);
    Frame();
    EXPECT_TRUE(m_keyboard.IsReleased(0x1E));
    EXPECT_FALSE(m_keyboard.IsRepeat(0x1E));
    EXPECT_FALSE(m_keyboard.IsAnyDown());
}

TEST_F(InputDevicesTest, SystemKeysAreSkippedAndInactiveWindowsReadNothing) {
    ASSERT_TRUE(m_keyboard.Initialize(nullptr, m_root));
    plat::PushKeyboardEvent(0xDB, true);
    plat::PushKeyboardEvent(0x1C, true);
    Frame();
    EXPECT_FALSE(m_keyboard.IsDown(0xDB));
    EXPECT_TRUE(m_keyboard.IsDown(0x1C));
    EXPECT_TRUE(m_keyboard.IsReady());
    CMain::GetInstance().SetActive(false);
    Frame();
    EXPECT_FALSE(m_keyboard.IsDown(0x1C));
    EXPECT_FALSE(m_keyboard.IsReady());
    EXPECT_FALSE(m_keyboard.IsDown(300));
}

TEST_F(InputDevicesTest, LayoutsBuildTheKeyTablesAndRemapScanCodes) {
    plat::SetKeyboardLayoutNameForTest("00000411");
    ASSERT_TRUE(m_keyboard.Initialize(nullptr, m_root));
    EXPECT_EQ(m_keyboard.GetLayoutIndex(), 2);
    EXPECT_EQ(m_keyboard.GetKeyboardKind(), 0);
    EXPECT_EQ(m_keyboard.GetVirtualKey(0x91), 0xE2);
    EXPECT_EQ(m_keyboard.GetScanCode(0x25), 0xCBu);
    // A Japanese keyboard later driven with the US layout: 0x91 is stored as 0x1A.
    plat::SetKeyboardLayoutNameForTest("00000409");
    m_keyboard.OnLayoutChange();
    Frame();
    EXPECT_EQ(m_keyboard.GetLayoutIndex(), 0);
    EXPECT_EQ(m_keyboard.GetKeyboardKind(), 0);
    plat::PushKeyboardEvent(0x91, true);
    Frame();
    EXPECT_TRUE(m_keyboard.IsDown(0x1A));
    EXPECT_EQ(m_keyboard.GetVirtualKey(0x91), 0xC0);
    plat::SetKeyboardLayoutNameForTest("0000041D");
    m_keyboard.OnLayoutChange();
    EXPECT_EQ(m_keyboard.GetLayoutIndex(), 0); // not in the table
}

TEST_F(InputDevicesTest, MouseWheelButtonsAndSmoothedAxes) {
    ASSERT_TRUE(m_mouse.Initialize(nullptr, m_root));
    plat::PushMouseEvent(plat::kMouseOffsetWheel, -120);
    plat::PushMouseEvent(plat::kMouseOffsetButton0, 0x80);
    plat::PushMouseEvent(plat::kMouseOffsetX, 4);
    Frame();
    EXPECT_TRUE(m_mouse.IsPressed(9));
    EXPECT_TRUE(m_mouse.IsDown(0));
    plat::PushMouseEvent(plat::kMouseOffsetX, 10);
    Frame();
    EXPECT_FALSE(m_mouse.IsDown(9)); // a wheel step lasts one frame
    EXPECT_EQ(m_mouse.GetSmoothedX(), 10.0f);
    EXPECT_EQ(m_mouse.GetAxisX(), 1.0f); // 10 / 2.5, clamped
    plat::PushMouseEvent(plat::kMouseOffsetX, 1);
    Frame();
    EXPECT_EQ(m_mouse.GetSmoothedX(), 7.0f); // max((1 + 10 + 10) / 3, 1)
    CConfigSetting::SetMouseS(4);
    plat::PushMouseEvent(plat::kMouseOffsetX, -2);
    Frame();
    EXPECT_LT(m_mouse.GetAxisX(), 0.0f);
    EXPECT_EQ(AxisToByte(0, false), 127);
    EXPECT_EQ(AxisToByte(32767, false), 255);
    EXPECT_EQ(AxisToByte(-32768, false), 0);
    EXPECT_EQ(AxisToByte(32767, true), 0);
}

} // namespace
