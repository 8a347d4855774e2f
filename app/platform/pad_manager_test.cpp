// Pad manager over scripted pads and keyboard events: masks, repeat timing at both frame intervals,
// stick bytes and the stick as d-pad, unplugging, decide from the keyboard, Alt+Enter, rumble rules.
#include "app/platform/pad_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/application/frame_interval.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "app/platform/dinput_pad.h"
#include "platform/input/buffered_device.h"
#include "platform/input/game_controller.h"
#include "platform/input/joystick.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

class PadManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ForceHeadlessDisplay();
        plat::ResetScriptedPads();
        CMain& main = CMain::GetInstance();
        main.ResetForTest();
        main.SetActive(true);
        CZevraApplication::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
        ASSERT_TRUE(main.InitInput());
        ASSERT_TRUE(InitPadManager());
        m_manager = CPadManager::GetInstance();
    }
    void TearDown() override {
        TermPadManager();
        CMain::GetInstance().ReleaseInput();
        CMain::GetInstance().ResetForTest();
        plat::ResetScriptedPads();
        SetBaseFrameInterval(1);
        CConfigSetting::ResetToDefaults();
    }
    std::vector<int> RepeatFramesOfA(int frames) {
        std::vector<int> pulses;
        for (int frame = 1; frame <= frames; ++frame) {
            UpdatePadManager();
            if ((m_manager->GetRepeatButtons(0) & kPadA) != 0) {
                pulses.push_back(frame);
            }
        }
        return pulses;
    }

    CPadManager* m_manager = nullptr;
};

TEST_F(PadManagerTest, HeldButtonPressesOnceAndRepeatsAfterSixteenTicksThenEveryFour) {
    plat::S_PAD_GAMEPAD pad;
    pad.buttons = plat::PAD_A;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    EXPECT_TRUE(m_manager->IsPadConnected(0));
    EXPECT_EQ(m_manager->GetTriggerButtons(0), kPadA);
    EXPECT_EQ(m_manager->GetHeldButtons(0), kPadA);
    EXPECT_EQ(m_manager->GetHeldButtons(1), kPadA); // every device drives both pads
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetTriggerButtons(0), 0u);
    plat::ScriptPadState(0, {});
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetReleaseButtons(0), kPadA);
    plat::ScriptPadState(0, pad);
    EXPECT_EQ(RepeatFramesOfA(24), (std::vector<int>{1, 16, 20, 24}));
    plat::ScriptPadState(0, {});
    UpdatePadManager();
    SetBaseFrameInterval(2);
    plat::ScriptPadState(0, pad);
    EXPECT_EQ(RepeatFramesOfA(12), (std::vector<int>{1, 8, 10, 12}));
}

TEST_F(PadManagerTest, SticksReadAsBytesAndDriveTheDpad) {
    struct S_CASE {
        int16_t lx, ly;
        int32_t x, y;
        uint32_t dpad;
    } cases[] = {
        {0, 0, 127, 127, 0},        {-32768, 0, 0, 127, kPadLeft},   {32767, 0, 255, 127, kPadRight},
        {0, 32767, 127, 0, kPadUp}, {0, -32768, 127, 255, kPadDown},
    };
    for (const S_CASE& c : cases) {
        plat::S_PAD_GAMEPAD pad;
        pad.thumbLX = c.lx;
        pad.thumbLY = c.ly;
        plat::ScriptPadState(0, pad);
        UpdatePadManager();
        EXPECT_EQ(m_manager->GetPadAxisValue(0, 2), c.x);
        EXPECT_EQ(m_manager->GetPadAxisValue(0, 3), c.y);
        EXPECT_EQ(m_manager->GetAnalog(0, 2), c.x);
        EXPECT_EQ(m_manager->GetHeldButtons(0) & (kPadUp | kPadDown | kPadLeft | kPadRight), c.dpad);
    }
    m_manager->SetStickAsDpad(false);
    plat::S_PAD_GAMEPAD pad;
    pad.thumbLX = -32768;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetHeldButtons(0) & kPadLeft, 0u);
}

TEST_F(PadManagerTest, UnpluggedPadResetsAndKeyboardDecidesWhileMenuInputRuns) {
    plat::S_PAD_GAMEPAD pad;
    pad.buttons = plat::PAD_B;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetHeldButtons(0), kPadB);
    plat::DisconnectScriptedPad(0);
    UpdatePadManager();
    // The keyboard and mouse remain listed; the pad's B is gone.
    EXPECT_EQ(m_manager->GetHeldButtons(0), 0u);
    plat::PushKeyboardEvent(0x1C, true); // Enter: the decide position
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetTriggerButtons(0), kPadA);
    plat::PushKeyboardEvent(0x1C, false);
    plat::PushKeyboardEvent(0x0E, true); // Backspace: cancel
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetHeldButtons(0), kPadB);
}

TEST_F(PadManagerTest, JoystickPadsMergeThroughTheirAssignmentRows) {
    // What an ordinary pad gives for X and for d-pad up, to compare with the joystick's default rows.
    plat::S_PAD_GAMEPAD pad;
    pad.buttons = plat::PAD_X;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    const uint32_t xMask = m_manager->GetHeldButtons(0);
    pad.buttons = plat::PAD_DPAD_UP;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    const uint32_t upMask = m_manager->GetHeldButtons(0);
    plat::DisconnectScriptedPad(0);
    UpdatePadManager();

    plat::S_JOYSTICK_INFO info;
    info.vendorProduct = 0x00011111;
    info.buttonCount = 12;
    info.hatCount = 1;
    plat::ScriptJoystick(0, info);
    CMain& main = CMain::GetInstance();
    ASSERT_TRUE(main.CreateMainWindow());
    ASSERT_TRUE(m_manager->GetPadSet()->Initialize(main.GetWindow()));
    ASSERT_EQ(m_manager->GetPadSet()->GetCount(), 1u);

    plat::PushJoystickEvent(0, 0, 0x80); // button 0: the X position of the default rows
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetHeldButtons(0), xMask);
    EXPECT_TRUE(m_manager->IsPadConnected(0));
    UpdatePadManager(); // still held
    EXPECT_EQ(m_manager->GetHeldButtons(0), xMask);
    plat::PushJoystickEvent(0, 0, 0);
    plat::PushJoystickEvent(0, plat::kJoystickOffsetHat0, 0);
    UpdatePadManager();
    EXPECT_EQ(m_manager->GetHeldButtons(0), upMask);
    EXPECT_FALSE(m_manager->IsNoPadInput()); // a held hat shows input

    m_manager->GetPadSet()->ReleaseAll();
    main.DestroyMainWindow();
    plat::ResetScriptedJoysticks();
}

TEST_F(PadManagerTest, KeyConfigurationCaptureSkipsFixedInputsAndReservedKeys) {
    int32_t index = -1;
    plat::S_PAD_GAMEPAD pad;
    pad.buttons = plat::PAD_DPAD_UP; // a fixed input only: refused
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    EXPECT_FALSE(m_manager->FindNewPadInput(&index, true));
    pad.buttons = plat::PAD_DPAD_UP | plat::PAD_X | plat::PAD_B;
    plat::ScriptPadState(0, pad);
    UpdatePadManager();
    ASSERT_TRUE(m_manager->FindNewPadInput(&index, true));
    EXPECT_EQ(index, 11); // B (input 11) comes before X (input 12)
    UpdatePadManager();
    EXPECT_FALSE(m_manager->FindNewPadInput(&index, true)); // held, no longer new
    EXPECT_TRUE(m_manager->FindNewPadInput(&index, false));
    EXPECT_NE(m_manager->FindFirstPadKind(), 0);

    uint32_t code = 0;
    plat::PushKeyboardEvent(0x1C, true); // Enter is reserved
    UpdatePadManager();
    EXPECT_FALSE(m_manager->FindNewKey(&code));
    plat::PushKeyboardEvent(0x1C, false);
    plat::PushKeyboardEvent(0x1E, true); // A
    UpdatePadManager();
    ASSERT_TRUE(m_manager->FindNewKey(&code));
    EXPECT_EQ(code, 0x1Eu);
    plat::PushKeyboardEvent(0x1E, false);

    uint8_t table[CPadManager::kButtonAssignCopySize];
    m_manager->GetButtonAssign(table);
    table[5] = 7;
    m_manager->SetButtonAssign(table);
    uint8_t again[CPadManager::kButtonAssignCopySize] = {};
    m_manager->GetButtonAssign(again);
    EXPECT_EQ(again[5], 7);
}

TEST_F(PadManagerTest, AltEnterTogglesTheDisplayModeAndRumbleNeedsTheOption) {
    CConfigSetting::SetDisplayMode(0);
    plat::PushKeyboardEvent(0x38, true);
    plat::PushKeyboardEvent(0x1C, true);
    UpdatePadManager();
    EXPECT_EQ(CConfigSetting::GetStoredDisplaySetting(), 2);
    EXPECT_FALSE(m_manager->GetKeyboard()->IsDown(0x38)); // the keyboard is cleared after the toggle
    // Without save data the vibration option is off: requests change nothing.
    EXPECT_EQ(m_manager->StartRumble(0, 1, 30, 200), 0);
    EXPECT_TRUE(m_manager->StartRumbleLoop(0, 0, 1));
    EXPECT_EQ(m_manager->GetPadState(0).rumble[1].strength, 0);
    m_manager->ClearTriggers();
    EXPECT_EQ(m_manager->GetTriggerButtons(0), 0u);
}

class CScriptedQueries final : public CMenuContextQueries {
public:
    int32_t open = -1; // which query answers true
    bool IsAnyTalkWindowOpen() override { return open == 0; }
    bool GameEnvFlag(int32_t bit) override { return open == bit; }
    bool ScreenQuery(int32_t index) override { return open == 100 + index; }
    bool IsTempWinOpen() override { return open == 7; }
};

TEST_F(PadManagerTest, MenuContextFollowsTheScreensAndFlags) {
    CScriptedQueries queries;
    SetMenuContextQueries(&queries);
    m_manager->SetStickAsDpad(false);
    EXPECT_FALSE(IsMenuInputContext());
    for (const int32_t open : {0, 48, 52, 100, 102, 7}) {
        queries.open = open;
        EXPECT_TRUE(IsMenuInputContext()) << open;
    }
    queries.open = 47;
    EXPECT_FALSE(IsMenuInputContext());
    m_manager->SetStickAsDpad(true);
    EXPECT_TRUE(IsMenuInputContext());
    SetMenuContextQueries(nullptr);
}

TEST_F(PadManagerTest, InputLanguageChangeReachesTheKeyboard) {
    EXPECT_EQ(m_manager->GetKeyCode(0x0D), 0x1Cu); // Enter
    EXPECT_EQ(m_manager->GetKeyCode(300), 0u);
    EXPECT_GE(m_manager->GetKeyboardLayoutId(), 0);
    plat::S_WINDOW* window = CMain::GetInstance().GetWindow();
    if (window != nullptr) {
        plat::PostMessage(window, plat::WM_INPUTLANGCHANGE, 0, 0x0409);
        plat::S_MESSAGE message;
        while (plat::PeekMessage(&message, true)) {
            plat::DispatchMessage(message);
        }
        EXPECT_EQ(m_manager->GetInputLanguageFlags(), 0x0409);
    }
}

} // namespace
