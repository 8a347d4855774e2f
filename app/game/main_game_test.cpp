// The main game object's frame: module change, frame clocks, active time under the focus pause, the
// common queue through the starter thread, the focus pause itself and the poll guard.
#include "app/game/main_game.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/platform/store_client.h"
#include "engine/core/clock.h"
#include "engine/core/system.h"
#include "platform/store/store_client.h"

namespace {

class CCountingModule : public IGameModule {
public:
    void Enter(uint64_t) override {}
    void Exit() override {}
    void Update(void*) override { ++updates; }
    int updates = 0;
};

class MainGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        CMain& main = CMain::GetInstance();
        main.ResetForTest();
        main.GetModuleStack().Init(&main);
        main.StartWorkers();
        CZevraApplication::GetInstance().ResetForTest();
        SetApplicationRendererStateWord(&m_renderState);
    }
    void TearDown() override {
        CMain& main = CMain::GetInstance();
        main.StopWorkers();
        main.GetModuleStack().Teardown();
        main.GetModuleStack().Release();
        main.ResetForTest();
        SetApplicationRendererStateWord(nullptr);
        m_system->Release();
    }
    qhgl::CSystem* m_system = nullptr;
    std::atomic<uint32_t> m_renderState{0};
};

TEST_F(MainGameTest, FrameDeltaIsLimitedAndActiveTimeStopsWhilePaused) {
    CMain& main = CMain::GetInstance();
    CCountingModule root;
    ASSERT_TRUE(main.GetModuleStack().SetRootModule(&root));
    const uint64_t now = static_cast<uint64_t>(qhgl::GetSystemClockCount());
    const uint64_t second = qhgl::GetSystemClockFrequency();
    main.SetFrameClocksForTest(now - 2 * second, now - 2 * second);
    main.Update(nullptr);
    EXPECT_EQ(root.updates, 1);
    EXPECT_NEAR(main.GetFrameDeltaSeconds(), 10.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(main.GetFrameDeltaFrames(), 10.0f, 1e-3f);
    EXPECT_NEAR(main.GetActiveSeconds(), 1.0f, 1e-3f); // at most one second per frame
    main.SetFocusPause(true);
    main.SetFrameClocksForTest(now, now);
    main.Update(nullptr);
    EXPECT_NEAR(main.GetActiveSeconds(), 1.0f, 1e-3f);
    // A clock that went backwards adds nothing.
    main.SetFocusPause(false);
    main.SetFrameClocksForTest(now + 100 * second, now + 100 * second);
    main.Update(nullptr);
    EXPECT_EQ(main.GetFrameDeltaSeconds(), 0.0f);
    EXPECT_NEAR(main.GetActiveSeconds(), 1.0f, 1e-3f);
    EXPECT_EQ(main.GetModuleStack().GetFrameCount(), 3u);
    main.GetModuleStack().Teardown(); // the root lives in this scope
}

std::atomic<int> g_jobRuns{0};
void CountJob(void* argument, int32_t) {
    g_jobRuns.fetch_add(*static_cast<int*>(argument));
}

TEST_F(MainGameTest, CommonQueueJobsAreStartedByTheStarterThread) {
    int weight = 3;
    CMain& main = CMain::GetInstance();
    main.RunOnCommonQueue(&CountJob, &weight);
    main.GetCommonQueue().WaitAll();
    EXPECT_EQ(g_jobRuns.load(), 3);
    main.RunOnCommonQueue(&CountJob, &weight);
    main.GetCommonQueue().WaitAll();
    EXPECT_EQ(g_jobRuns.load(), 6);
}

TEST_F(MainGameTest, FocusPauseHoldsTheRendererOnlyWithoutFocus) {
    CMain& main = CMain::GetInstance();
    main.SetActive(true);
    UpdateFocusPause();
    EXPECT_FALSE(main.IsFocusPaused());
    EXPECT_EQ(m_renderState.load() & kRenderStateHold, 0u);
    main.SetActive(false);
    UpdateFocusPause();
    EXPECT_TRUE(main.IsFocusPaused());
    EXPECT_NE(m_renderState.load() & kRenderStateHold, 0u);
    main.SetActive(true);
    UpdateFocusPause();
    EXPECT_FALSE(main.IsFocusPaused());
    EXPECT_TRUE(main.IsFocusRegained());
    EXPECT_NE(CZevraApplication::GetInstance().GetState() & kAppStateFocusRegained, 0u);
    EXPECT_EQ(m_renderState.load() & kRenderStateHold, 0u);
    // The overlay pauses the game without holding the frame loop while the window keeps its focus.
    main.OnGameOverlayActivated(1);
    UpdateFocusPause();
    EXPECT_TRUE(main.IsFocusPaused());
    EXPECT_EQ(m_renderState.load() & kRenderStateHold, 0u);
    main.SetActive(false);
    UpdateFocusPause();
    EXPECT_NE(m_renderState.load() & kRenderStateHold, 0u);
    EXPECT_FALSE(main.PollQuit());
    main.RequestQuit();
    EXPECT_TRUE(main.PollQuit());
}

} // namespace
