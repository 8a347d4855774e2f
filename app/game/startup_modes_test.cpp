// The root and start-up modes: the root's choice of the next mode from each result, and a whole boot on
// the sample game data, stepped frame by frame in-process through the application's frame callback, then
// the exit sequence and the shut-down.
#include "app/game/startup_modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/application/app_renderer_hooks.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "app/game/title_mode.h"
#include "engine/core/system.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"
#include "testing/gamedata/sample_data.h"

namespace {

// A pushed mode that finishes at once with a chosen result.
class CResultModule final : public IGameModule {
public:
    explicit CResultModule(int32_t result) : m_result(result) {}
    void Enter(uint64_t) override {}
    void Exit() override {}
    void Update(void*) override { Finish(m_result); }

private:
    int32_t m_result;
};

class RootModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CMain::GetInstance().ResetForTest();
        m_stack.Init(nullptr);
        ASSERT_TRUE(m_stack.SetRootModule(&m_root));
    }
    void TearDown() override {
        m_stack.Teardown();
        m_stack.Release();
    }
    // Lets a pushed mode finish with `result`, pops it and lets the root read the result.
    void ReturnWith(int32_t result) {
        m_stack.RequestPush(new CResultModule(result), 0);
        m_stack.ApplyPendingChange();
        m_stack.Update(nullptr); // the pushed mode finishes
        m_stack.ApplyPendingChange();
        m_stack.Update(nullptr); // the root reads the last result
    }

    CGameModuleStack m_stack;
    CGMRoot m_root;
};

TEST_F(RootModeTest, NextModeFollowsTheLastResult) {
    EXPECT_EQ(m_root.GetNextState(), CGMRoot::kStateStartup);
    m_stack.Update(nullptr);
    EXPECT_EQ(m_root.GetCurrentState(), CGMRoot::kStateStartup);
    EXPECT_EQ(m_root.GetNextState(), CGMRoot::kStateWaiting);
    m_stack
        .ApplyPendingChange(); // the root pushed the start-up mode onto the main game's stack, not this one

    struct S_CASE {
        int32_t result;
        int32_t next;
    };
    // From the start-up: done leads to the title; from the title or the story: done leads to the story.
    const S_CASE cases[] = {{1, CGMRoot::kStateTitle}, {1, CGMRoot::kStateStory},
                            {3, CGMRoot::kStateTitle}, {2, CGMRoot::kStateTitle},
                            {4, CGMRoot::kStateTitle}, {6, CGMRoot::kStateStartup}};
    for (const S_CASE& entry : cases) {
        ReturnWith(entry.result);
        EXPECT_EQ(m_root.GetNextState(), entry.next) << entry.result;
        const int32_t before = m_root.GetCurrentState();
        m_stack.Update(nullptr); // the root requests the next mode
        EXPECT_EQ(m_root.GetCurrentState(), entry.next);
        EXPECT_EQ(m_root.GetPreviousState(), before);
        CMain::GetInstance().GetModuleStack().Teardown(); // drop what the root pushed there
    }
    // A quit result keeps the root waiting.
    ReturnWith(kModuleResultQuit);
    EXPECT_EQ(m_root.GetNextState(), CGMRoot::kStateWaiting);
}

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qhgl::GetSystem(), nullptr);
        m_previous = std::filesystem::current_path();
        m_folder = std::filesystem::temp_directory_path() / ("qh_boot_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(qhgl::test::WriteSampleGameData(m_folder.string()));
        std::filesystem::current_path(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
    void TearDown() override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
        CMain::GetInstance().ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
    }
    // One frame as the main loop would run it: the frame callback, then the renderer's pre-render pumps.
    void Frame() {
        CZevraApplication::GetInstance().OnFrame(nullptr, CMain::GetInstance().GetEngine());
        RunRendererPreStep();
        plat::Sleep(1);
    }

    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

TEST_F(BootTest, StartUpModesRunToTheTitleAndTheExitSequenceEndsTheGame) {
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    ASSERT_TRUE(main.Initialize(0, nullptr)) << output.Text();
    ASSERT_TRUE(main.EnterRoot());
    CGameModuleStack& stack = main.GetModuleStack();
    const auto* root = dynamic_cast<const CGMRoot*>(stack.GetCurrentModule());
    ASSERT_NE(root, nullptr);
    int frames = 0;
    while (root->GetCurrentState() != CGMRoot::kStateTitle && frames < 3000) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(root->GetCurrentState(), CGMRoot::kStateTitle) << frames;
    // The title mode is pushed over the root; with no active window the game is focus-paused, so the
    // title holds at its first step.
    for (int i = 0; i < 40; ++i) {
        Frame();
    }
    const auto* title = dynamic_cast<const CGMTitle*>(stack.GetCurrentModule());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(main.IsFocusPaused());
    EXPECT_EQ(title->GetStep(), 1);
    EXPECT_EQ(stack.GetStackedCount(), 1u); // every start-up mode was popped; the root is below

    CZevraApplication::GetInstance().AtomicSetTopBit();
    for (int i = 0; i < 20 && !CZevraApplication::GetInstance().IsExitComplete(); ++i) {
        Frame();
    }
    EXPECT_TRUE(CZevraApplication::GetInstance().IsExitComplete());
    main.LeaveRoot();
    main.Finalize();
    EXPECT_EQ(qhgl::GetSystem(), nullptr);
}

TEST_F(BootTest, QuitDuringTheStartUpEndsItAndTheRootWaits) {
    CMain& main = CMain::GetInstance();
    plat::CDebugOutputCapture output;
    ASSERT_TRUE(main.Initialize(0, nullptr)) << output.Text();
    ASSERT_TRUE(main.EnterRoot());
    const auto* root = dynamic_cast<const CGMRoot*>(main.GetModuleStack().GetCurrentModule());
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    main.RequestQuit();
    CZevraApplication::GetInstance().AtomicSetTopBit();
    for (int i = 0; i < 200 && !CZevraApplication::GetInstance().IsExitComplete(); ++i) {
        Frame();
    }
    EXPECT_TRUE(CZevraApplication::GetInstance().IsExitComplete());
    EXPECT_EQ(root->GetCurrentState(), CGMRoot::kStateStartup);
    main.LeaveRoot();
    main.Finalize();
    EXPECT_EQ(qhgl::GetSystem(), nullptr);
}

} // namespace
