// Display modes on the virtual desktop: resolution availability, framed-window render sizes, borderless
// and full-screen placement, and the swap-chain fall-back.
#include <gtest/gtest.h>

#include "app/game/main_game.h"
#include "app/platform/config_setting.h"
#include "app/platform/main_window.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

int g_setups = 0;
bool g_fullScreenWorks = true;
bool g_lastFullScreen = false;

bool RecordingSetup(int32_t, int32_t, bool fullScreen, int32_t) {
    ++g_setups;
    g_lastFullScreen = fullScreen;
    return !fullScreen || g_fullScreenWorks;
}

class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ForceHeadlessDisplay();
        plat::ResetWindowSystemForTest();
        CConfigSetting::ResetToDefaults();
        CMain& main = CMain::GetInstance();
        main.ResetForTest();
        ASSERT_TRUE(main.CreateMainWindow());
        SetSwapChainSetup(&RecordingSetup);
        g_setups = 0;
        g_fullScreenWorks = true;
    }
    void TearDown() override {
        SetSwapChainSetup(nullptr);
        CMain::GetInstance().DestroyMainWindow();
        CMain::GetInstance().SetModeChangeRequested(false);
        plat::SetVirtualMonitors({});
        CConfigSetting::ResetToDefaults();
        plat::ResetWindowSystemForTest();
    }
};

TEST_F(DisplayModesTest, UnsupportedResolutionFallsToTheLargestTheMonitorOffers) {
    CMain& main = CMain::GetInstance();
    EXPECT_EQ(CConfigSetting::GetResolution(), 8); // 3840 x 2160 by default
    main.SelectMonitorAndResolutions();
    EXPECT_EQ(CConfigSetting::GetResolution(), 6);
    EXPECT_EQ(main.GetLargestAvailableResolution(), 6);
    EXPECT_TRUE(main.IsResolutionAvailable(0));
    EXPECT_FALSE(main.IsResolutionAvailable(7));
    plat::SetVirtualMonitors(
        {plat::MakeVirtualMonitor(1920, 1080, true), plat::MakeVirtualMonitor(2560, 1440, false, 1920)});
    EXPECT_EQ(main.FindLargestResolution(1), 7);
    EXPECT_EQ(main.FindLargestResolution(5), 6); // an unknown index falls back to the first monitor
}

TEST_F(DisplayModesTest, FramedWindowsFitASixteenByNineRenderSize) {
    CMain& main = CMain::GetInstance();
    CConfigSetting::SetDisplayMode(2);
    CConfigSetting::SetResolution(6);
    main.SetModeChangeRequested(true);
    ASSERT_TRUE(main.ApplyDisplayMode());
    EXPECT_EQ(main.GetRenderWidth(), 1824);
    EXPECT_EQ(main.GetRenderHeight(), 1026);
    EXPECT_EQ(main.GetClientWidth(), 1824);
    EXPECT_FALSE(g_lastFullScreen);
    for (auto [cw, ch, rw, rh] : {std::tuple{1000, 700, 1000, 562}, {1000, 500, 888, 500}}) {
        main.SetClientSize(cw, ch);
        plat::SetWindowPosition(main.GetWindow(), 0, 0, cw, ch);
        main.LayoutWindow();
        EXPECT_EQ(main.GetRenderWidth(), rw);
        EXPECT_EQ(main.GetRenderHeight(), rh);
    }
}

TEST_F(DisplayModesTest, BorderlessCoversTheMonitorAndFullScreenNeedsTheFirstAdapter) {
    CMain& main = CMain::GetInstance();
    CConfigSetting::SetDisplayMode(1);
    CConfigSetting::SetResolution(2);
    ASSERT_TRUE(main.ApplyDisplayMode());
    EXPECT_EQ(main.GetRenderWidth(), 1920); // the largest resolution, whatever the setting
    EXPECT_TRUE(main.IsBorderless());

    plat::SetVirtualMonitors(
        {plat::MakeVirtualMonitor(1920, 1080, true), plat::MakeVirtualMonitor(1280, 720, false, 1920, 1)});
    CConfigSetting::SetMonitor(1);
    CConfigSetting::SetDisplayMode(0);
    ASSERT_TRUE(main.ApplyDisplayMode());
    EXPECT_TRUE(main.IsBorderless());
    EXPECT_FALSE(g_lastFullScreen);
    plat::S_RECT rect;
    ASSERT_TRUE(plat::GetWindowRectOnScreen(main.GetWindow(), &rect));
    EXPECT_EQ(rect.left, 1920);
    EXPECT_EQ(rect.right - rect.left, 1280);
}

TEST_F(DisplayModesTest, FailedFullScreenFallsBackToAWindowAndNoDeviceFails) {
    CMain& main = CMain::GetInstance();
    CConfigSetting::SetDisplayMode(0);
    g_fullScreenWorks = false;
    ASSERT_TRUE(main.ApplyDisplayMode());
    EXPECT_EQ(CConfigSetting::GetStoredDisplaySetting(), 2);
    EXPECT_EQ(g_setups, 2);
    EXPECT_TRUE(main.IsWindowed());
    SetSwapChainSetup(nullptr);
    main.SetModeChangeRequested(true);
    EXPECT_FALSE(main.ApplyDisplayMode());
    EXPECT_TRUE(main.IsModeChangeRequested());
}

} // namespace
