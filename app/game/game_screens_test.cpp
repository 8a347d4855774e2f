// The screen manager inside the running game: made and set up with the views and screens on the sample
// data, stepped by the module stack, answering the modes' transition questions, and gone after the
// tear-down; the title mode reaches its loop through it.
#include "app/game/game_screens.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/mode_services.h"
#include "app/game/title_mode.h"
#include "engine/layout/layout_manager.h"
#include "game/data/back_read.h"
#include "game/screens/screen_layout_drav_mgr.h"
#include "game/screens/screen_layout_host.h"
#include "game/screens/screen_manager.h"
#include "platform/kernel/debug_output.h"
#include "testing/gamedata/sample_data.h"

namespace {

class GameScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() / ("qh_screens_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
        SetGameModeServices(nullptr);
    }
    void TearDown() override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

TEST_F(GameScreensTest, TitleModeReachesItsLoopThroughTheScreenManager) {
    ASSERT_TRUE(qhgl::test::WriteSampleGameData(m_folder.string()));
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    CGMTitle title; // outlives the tear-down, which exits it
    ASSERT_TRUE(main.InitMemory());
    ASSERT_TRUE(main.InitEngine());
    ASSERT_TRUE(main.InitSystems());
    ASSERT_TRUE(main.InitGameData());

    CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsSetUp());
    EXPECT_NE(GetScreenLayoutHost(), nullptr);
    EXPECT_NE(qhgl::scl::GetLayoutManager(), nullptr);
    // The common base is attached; no group of screens is loaded.
    EXPECT_TRUE(manager->IsGroupLoaded(kScreenGroupCommonBase));
    EXPECT_FALSE(manager->IsGroupLoaded(kScreenGroupTitle));

    // The modes' services answer from the manager: with nothing on screen the transition covers.
    CGameModeServices& services = GetGameModeServices();
    EXPECT_TRUE(services.IsScreenTransitionCovering());
    EXPECT_TRUE(services.StartScreenFade(0.25f, 0, kScreenBlackPriority));
    EXPECT_TRUE(IsScreenTransitionRunning());

    // The module stack runs the screen manager's frame before the title mode's update. The title mode
    // waits on the transition after it opens its menu; it reaches its loop (step 13) only when the
    // manager's answer is taken.
    CGameModuleStack& stack = main.GetModuleStack();
    ASSERT_TRUE(stack.Init(&main));
    main.InstallFrameSteps();
    ASSERT_TRUE(stack.SetRootModule(&title));
    std::vector<int32_t> steps{title.GetStep()};
    for (int32_t frame = 0; frame < 1000 && title.GetStep() != 13; ++frame) {
        // The background reader's pump, which ends the title's data jobs the reader thread ran.
        if (CBackReadWorker* reader = GetBackReadWorker()) {
            reader->Update(1);
        }
        stack.Update(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (steps.back() != title.GetStep()) {
            steps.push_back(title.GetStep());
        }
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 2, 10, 11, 12, 13}));
    // The transition the title started ended in the manager's frame.
    EXPECT_FALSE(IsScreenTransitionRunning());
    EXPECT_EQ(title.GetResult(), kModuleResultNone);

    main.Finalize();
    EXPECT_EQ(GetScreenLayoutDravMgr(), nullptr);
    EXPECT_EQ(GetScreenLayoutHost(), nullptr);
    EXPECT_EQ(qhgl::scl::GetLayoutManager(), nullptr);
}

TEST_F(GameScreensTest, CreationIsOnceAndDestructionWithoutCreationDoesNothing) {
    DestroyGameScreens();
    EXPECT_EQ(GetScreenLayoutDravMgr(), nullptr);

    // Without a device the layout manager has no device, and the manager is still set up over it.
    CreateGameScreens(4, 2);
    CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
    ASSERT_NE(manager, nullptr);
    CreateGameScreens(0, 1);
    EXPECT_EQ(GetScreenLayoutDravMgr(), manager);
    ASSERT_NE(GetScreenLayoutHost(), nullptr);
    EXPECT_EQ(GetScreenLayoutHost()->GetLanguageIndex(), 4);
    EXPECT_EQ(GetScreenLayoutHost()->GetFrameInterval(), 2u);
    UpdateGameScreens(1.0f);
    EXPECT_TRUE(manager->IsTextSetupDone());
    DestroyGameScreens();
    EXPECT_EQ(GetScreenLayoutDravMgr(), nullptr);
    EXPECT_EQ(qhgl::scl::GetLayoutManager(), nullptr);
}

} // namespace
