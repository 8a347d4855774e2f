// Virtual desktop: default monitor, test-set lists, primary lookup and the offered modes.
#include "platform/window/display.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ForceHeadlessDisplay(); }
    void TearDown() override { SetVirtualMonitors({}); }
};

TEST_F(DisplayTest, DefaultDesktopIsOnePrimaryFullHdMonitor) {
    ASSERT_EQ(GetDisplayBackend(), E_DISPLAY_BACKEND::HEADLESS);
    const std::vector<S_MONITOR_INFO> monitors = EnumerateMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].width, 1920u);
    EXPECT_EQ(monitors[0].deviceName, "\\\\.\\DISPLAY1");
    ASSERT_EQ(monitors[0].modes.size(), 7u); // 640 x 360 up to the monitor's own size
    EXPECT_EQ(monitors[0].modes.back().height, 1080u);
    EXPECT_EQ(FindPrimaryMonitorIndex(), 0);
}

TEST_F(DisplayTest, TestListReplacesTheDesktop) {
    SetVirtualMonitors({MakeVirtualMonitor(1280, 1024, false), MakeVirtualMonitor(2560, 1440, true, 1280)});
    EXPECT_EQ(GetMonitorCount(), 2u);
    EXPECT_EQ(FindPrimaryMonitorIndex(), 1);
    const std::vector<S_MONITOR_INFO> monitors = EnumerateMonitors();
    EXPECT_EQ(monitors[1].left, 1280);
    // A size outside the table is offered as the monitor's own mode.
    EXPECT_EQ(monitors[0].modes.back().width, 1280u);
    EXPECT_EQ(monitors[0].modes.back().height, 1024u);
    SetVirtualMonitors({MakeVirtualMonitor(800, 600, false)});
    EXPECT_EQ(FindPrimaryMonitorIndex(), -1);
}

} // namespace
} // namespace plat
