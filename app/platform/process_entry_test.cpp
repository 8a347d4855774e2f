// The process entry in-process on the headless backend: first run, a second instance, failed platform
// checks, the big-screen switch, a failing store client, and the full shut-down after start-up stops.
#include "app/platform/process_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/platform/app_test_support.h"
#include "app/platform/config_setting.h"
#include "app/platform/main_window.h"
#include "app/platform/store_client.h"
#include "platform/fs/file.h"
#include "platform/fs/folder.h"
#include "platform/fs/instance_lock.h"
#include "platform/kernel/debug_output.h"
#include "platform/store/store_client.h"
#include "platform/sysinfo/system_info.h"
#include "platform/window/window.h"

namespace {

class ProcessEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetWindowSystemForTest();
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
        unsetenv("SteamTenfoot");
        unsetenv("QH_STORE_LANGUAGE");
        setenv("QH_STORE_USER", "none", 1); // no telemetry session
    }
    void TearDown() override {
        unsetenv("SteamTenfoot");
        unsetenv("QH_STORE_LANGUAGE");
        unsetenv("QH_STORE_USER");
        unsetenv("QH_STORE_INIT");
        plat::SetOsVersionForTest({});
        plat::ResetWindowSystemForTest();
        CMain::GetInstance().ResetForTest();
        CConfigSetting::ResetToDefaults();
    }
    std::string ConfigPath() const { return m_roaming.ConfigFolder() + "/config.xml"; }
    std::string ReadConfig() const {
        std::ostringstream out;
        out << std::ifstream(ConfigPath()).rdbuf();
        return out.str();
    }
    int Run() {
        plat::CDebugOutputCapture quiet;
        return WinMain();
    }

    app_testing::CTempRoamingFolder m_roaming;
};

TEST_F(ProcessEntryTest, FirstRunWritesTheConfigurationAndShutsDownInOrder) {
    for (auto [language, padDecide] : {std::pair{"english", "0"}, {"japanese", "1"}}) {
        plat::RemoveFile(ConfigPath());
        CConfigSetting::ResetToDefaults();
        setenv("QH_STORE_LANGUAGE", language, 1);
        EXPECT_EQ(Run(), 0);
        const std::string text = ReadConfig();
        EXPECT_NE(text.find(std::string("<PadDecideId>") + padDecide + "</PadDecideId>"), std::string::npos)
            << language;
        EXPECT_NE(text.find("<Shadow>2</Shadow>"), std::string::npos); // tier 2: no vendor kit here
        EXPECT_EQ(CMain::GetInstance().GetWindow(), nullptr);
        EXPECT_EQ(plat::FindWindowByClass(kMainWindowClassName), nullptr);
        EXPECT_FALSE(plat::IsWindowClassRegistered(kMainWindowClassName));
    }
    // An existing file is not changed by the language.
    CConfigSetting::ResetToDefaults();
    setenv("QH_STORE_LANGUAGE", "english", 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(ReadConfig().find("<PadDecideId>1</PadDecideId>"), std::string::npos);
    EXPECT_EQ(GetAppliedLocale().codePage, 65001u);
}

TEST_F(ProcessEntryTest, SecondInstanceEndsAtOnceWithoutTouchingAnything) {
    plat::CSingleInstanceLock running;
    ASSERT_EQ(running.Acquire("R7T_MUTEX"), plat::E_FS_ERROR::OK);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(plat::FileExists(ConfigPath()));
    running.Release();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(plat::FileExists(ConfigPath()));
}

TEST_F(ProcessEntryTest, FailedChecksAskTheirQuestionAfterTheConfigurationIsWritten) {
    plat::SetOsVersionForTest({6, 2});
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(plat::FileExists(ConfigPath()));
    const auto questions = plat::TakeMessageBoxQuestions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].type, plat::MB_OK);
    EXPECT_EQ(plat::store::SteamApps("STEAMAPPS_INTERFACE_VERSION008"), nullptr); // store shut down
}

TEST_F(ProcessEntryTest, BigScreenModeTurnsWindowsIntoFullScreen) {
    for (auto [stored, saved] : {std::pair{2, "0"}, {15, "1"}, {1, "1"}}) {
        CConfigSetting::ResetToDefaults();
        CConfigSetting::SetDisplayMode(stored == 15 ? 1 : stored);
        if (stored == 15) {
            CConfigSetting::SetDisplayMode(2);
        }
        ASSERT_TRUE(CConfigSetting::Save());
        CConfigSetting::ResetToDefaults();
        setenv("SteamTenfoot", "1", 1);
        EXPECT_EQ(Run(), 0);
        EXPECT_NE(ReadConfig().find(std::string("<DisplaySetting>") + saved + "</DisplaySetting>"),
                  std::string::npos)
            << stored;
    }
}

TEST_F(ProcessEntryTest, FailingStoreClientEndsSilently) {
    setenv("QH_STORE_INIT", "fail", 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(plat::FileExists(ConfigPath()));
    EXPECT_TRUE(plat::TakeMessageBoxQuestions().empty());
}

TEST_F(ProcessEntryTest, ClosingTheWindowRequestsTheQuitAndTheExit) {
    CMain& main = CMain::GetInstance();
    plat::ScriptMessageBoxAnswers({plat::IDNO, plat::IDYES});
    ASSERT_TRUE(main.CreateMainWindow());
    main.SetDisplayFlags(true, false);
    plat::S_WINDOW* window = main.GetWindow();
    ASSERT_NE(window, nullptr);
    // The desktop's activation of the new window comes first.
    DispatchOneMessage();
    DispatchOneMessage();
    EXPECT_TRUE(main.IsActive());
    // A framed window asks first; "no" keeps the game running.
    plat::SimulateCloseButton(window);
    DispatchOneMessage();
    EXPECT_TRUE(plat::IsWindow(window));
    EXPECT_FALSE(main.IsQuitRequested());
    plat::SimulateCloseButton(window);
    DispatchOneMessage();
    EXPECT_FALSE(plat::IsWindow(window));
    EXPECT_TRUE(main.IsQuitRequested());
    EXPECT_NE(CZevraApplication::GetInstance().GetState() & kAppStateExitRequest, 0u);
    EXPECT_EQ(plat::TakeMessageBoxQuestions().size(), 2u);
    main.DestroyMainWindow();
}

TEST_F(ProcessEntryTest, WindowMessagesKeepActivityAndClientSize) {
    CMain& main = CMain::GetInstance();
    ASSERT_TRUE(main.CreateMainWindow());
    main.SetDisplayFlags(true, false);
    plat::S_WINDOW* window = main.GetWindow();
    plat::SimulateFocus(window, true);
    plat::SimulateResize(window, 1280, 720);
    plat::SimulateKey(window, plat::VK_MENU, true); // swallowed by the hook
    for (int i = 0; i < 8; ++i) {
        DispatchOneMessage();
    }
    EXPECT_TRUE(main.IsActive());
    EXPECT_EQ(main.GetClientWidth(), 1280);
    EXPECT_EQ(main.GetClientHeight(), 720);
    plat::SimulateMinimize(window);
    for (int i = 0; i < 3; ++i) {
        DispatchOneMessage();
    }
    EXPECT_FALSE(main.IsActive());
    main.DestroyMainWindow();
}

TEST(MainWindowHelpers, LetterboxAndLocale) {
    CMain& main = CMain::GetInstance();
    main.SetClientSize(1920, 1200);
    main.SetRenderSize(1920, 1080);
    int32_t x = -1, y = -1;
    EXPECT_EQ(main.GetLetterboxOffsets(&x, &y), 54);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 54);
    main.SetClientSize(1920, 1080);
    ApplyLocale(4);
    EXPECT_EQ(GetAppliedLocale().codePage, 932u);
    EXPECT_EQ(GetAppliedLocale().localeName, "japanese_jpn.CODEPAGE_JPN");
    ApplyLocale(8);
    EXPECT_EQ(GetAppliedLocale().codePage, 932u);
    ApplyLocale(0);
}

} // namespace
