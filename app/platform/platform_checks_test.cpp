// Start-up checks: tier arithmetic of both vendor kits, version and feature-level checks, the primary
// monitor, the single-instance window, message boxes and machine strings.
#include "app/platform/platform_checks.h"

#include <gtest/gtest.h>

#include "app/platform/pc_timer.h"
#include "platform/d3d11/test_face.h"
#include "platform/kernel/debug_output.h"
#include "platform/sysinfo/system_info.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace {

class PlatformChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ForceHeadlessDisplay();
        plat::ResetWindowSystemForTest();
    }
    void TearDown() override {
        plat::SetGpuKitAnswersForTest({});
        plat::SetOsVersionForTest({});
        plat::SetVirtualMonitors({});
        plat::d3d11::CTestFace::Get().m_maxFeatureLevel = plat::d3d11::D3D_FEATURE_LEVEL_11_0;
        plat::ResetMachineValues();
        plat::ResetWindowSystemForTest();
    }
};

TEST_F(PlatformChecksTest, TierFollowsTheVendorThresholds) {
    S_GPU_PROBE probe;
    EXPECT_EQ(ProbeGpuVendor(&probe)->tier, 2); // no kit on this platform
    EXPECT_EQ(probe.vendor, 2);
    EXPECT_EQ(GetGpuClock(&probe), 0);

    struct S_CASE {
        plat::S_GPU_KIT_ANSWERS kits;
        int32_t vendor;
        int64_t performance;
        int32_t tier;
    } cases[] = {
        {{.nvidiaPresent = true,
          .nvidiaGpuCount = 1,
          .nvidiaCoreCount = 1664,
          .nvidiaBoostClockKnown = true,
          .nvidiaBoostClockKHz = 1178000},
         0,
         3920384000,
         0},
        {{.nvidiaPresent = true,
          .nvidiaGpuCount = 1,
          .nvidiaCoreCount = 1024,
          .nvidiaBoostClockKnown = true,
          .nvidiaBoostClockKHz = 1178000},
         0,
         2412544000,
         1},
        {{.nvidiaPresent = true, .nvidiaGpuCount = 1, .nvidiaCoreCount = 1024}, 0, 0, 2}, // clock unknown
        {{.amdPresent = true, .amdAsicFamily = 3, .amdTeraflops = 3.0f}, 1, 3000000000, 1},
        {{.amdPresent = true, .amdAsicFamily = 3, .amdTeraflops = 2.5f}, 1, 2500000000, 2},
        {{.amdPresent = true, .amdAsicFamily = 0, .amdTeraflops = 9.0f}, 2, 0, 2}, // family not recognised
    };
    for (const S_CASE& c : cases) {
        plat::SetGpuKitAnswersForTest(c.kits);
        ProbeGpuVendor(&probe);
        EXPECT_EQ(probe.vendor, c.vendor);
        EXPECT_EQ(probe.performance, c.performance);
        EXPECT_EQ(probe.tier, c.tier);
    }
}

TEST_F(PlatformChecksTest, VersionAndFeatureLevelChecks) {
    EXPECT_TRUE(CheckWindowsVersion());
    for (auto [major, minor, expected] :
         {std::tuple{6u, 2u, false}, {6u, 3u, true}, {10u, 0u, true}, {5u, 9u, false}}) {
        plat::SetOsVersionForTest({major, minor});
        EXPECT_EQ(CheckWindowsVersion(), expected) << major << "." << minor;
    }
    EXPECT_TRUE(CheckD3D11FeatureLevel());
    plat::d3d11::CTestFace::Get().m_maxFeatureLevel = plat::d3d11::D3D_FEATURE_LEVEL_10_1;
    EXPECT_FALSE(CheckD3D11FeatureLevel());
}

intptr_t Quiet(plat::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return plat::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(PlatformChecksTest, MonitorWindowMessageBoxAndMachineStrings) {
    plat::SetVirtualMonitors(
        {plat::MakeVirtualMonitor(1280, 720, false), plat::MakeVirtualMonitor(1920, 1080, true)});
    EXPECT_EQ(FindPrimaryMonitorIndexOfDesktop(), 1);
    plat::SetVirtualMonitors({plat::MakeVirtualMonitor(1280, 720, false)});
    EXPECT_EQ(FindPrimaryMonitorIndexOfDesktop(), 0);

    EXPECT_TRUE(CheckSingleInstanceWindow());
    ASSERT_TRUE(plat::RegisterWindowClass("R7T_WINDOW_CLASS", &Quiet));
    plat::WindowHandle window = plat::CreateWindow("R7T_WINDOW_CLASS", "", plat::WS_POPUP, 0, 0, 640, 360);
    plat::ShowWindowMinimized(window);
    EXPECT_FALSE(CheckSingleInstanceWindow());
    EXPECT_FALSE(plat::IsIconic(window)); // restored and raised

    EXPECT_EQ(ShowTextMessageBox(27, 50, plat::MB_OK), plat::IDOK);
    const auto questions = plat::TakeMessageBoxQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, ""); // no system text table yet

    plat::SetMachineValues({{std::string(plat::kBiosKey) + "\\BIOSVersion", "F.20"},
                            {std::string(plat::kBiosKey) + "\\Long", std::string(600, 'x')}},
                           0);
    EXPECT_EQ(ReadRegistryString(plat::kBiosKey, "BIOSVersion"), "F.20");
    EXPECT_EQ(ReadRegistryString(plat::kBiosKey, "Long"), "Registry Error");
    EXPECT_EQ(ReadRegistryString(plat::kBiosKey, "Missing"), "Registry Error");
}

int64_t g_counter = 0;
int64_t ManualCounter() {
    return g_counter;
}

TEST(PCTimerTest, TicksPausesAndUninitialisedUse) {
    SetPerformanceCounterSource(&ManualCounter, 1000);
    PCTimer timer;
    {
        plat::CDebugOutputCapture capture;
        EXPECT_EQ(timer.Tick(), 0.0);
        EXPECT_EQ(capture.Text(), "PCTimer class not initialised.\n");
    }
    g_counter = 100;
    ASSERT_EQ(timer.Initialize(), 0);
    g_counter = 350;
    EXPECT_NEAR(timer.Tick(), 0.25, 1e-6);
    EXPECT_NEAR(timer.Tick(), 0.0, 1e-9);
    EXPECT_TRUE(timer.TogglePause());
    g_counter = 1350;
    EXPECT_EQ(timer.Tick(), 0.0);
    EXPECT_FALSE(timer.TogglePause());
    g_counter = 1400;
    EXPECT_NEAR(timer.Tick(), 0.05, 1e-6); // only since the previous tick
    SetPerformanceCounterSource(nullptr, 0);
    PCTimer noFrequency;
    SetPerformanceCounterSource(&ManualCounter, 0);
    EXPECT_NE(noFrequency.Initialize(), 0);
    SetPerformanceCounterSource(nullptr, 0);
}

} // namespace
