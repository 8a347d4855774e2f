// The frame callback: the first frame's camera reset, the settle countdown, and the exit sequence that
// silences once, finishes and pops the modules one per frame, requests the last camera reset and ends.
#include <gtest/gtest.h>

#include <atomic>

#include "app/application/engine_helpers.h"
#include "app/application/zevra_application.h"
#include "app/game/main_game.h"
#include "engine/core/system.h"

namespace {

// What a module saw; kept outside it because the stack deletes the modules pushed onto it.
struct S_SEEN {
    int updates = 0;
    int exits = 0;
    int result = kModuleResultNone;
};

class CModule : public IGameModule {
public:
    explicit CModule(S_SEEN* seen, bool allowsUpdate = false) : m_seen(seen), m_allowsUpdate(allowsUpdate) {}
    // A root module is entered without the stack's running result; it sets its own.
    void Enter(uint64_t) override { SetResult(kModuleResultRunning); }
    void Exit() override {
        ++m_seen->exits;
        m_seen->result = GetResult();
    }
    void Update(void*) override { ++m_seen->updates; }
    bool AllowsAppUpdate() const override { return m_allowsUpdate; }

private:
    S_SEEN* m_seen;
    bool m_allowsUpdate;
};

class FrameCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_NE(m_system, nullptr);
        CMain& main = CMain::GetInstance();
        main.ResetForTest();
        main.GetModuleStack().Init(&main);
        main.StartWorkers();
        CZevraApplication::GetInstance().ResetForTest();
    }
    void TearDown() override {
        CMain& main = CMain::GetInstance();
        main.StopWorkers();
        main.GetModuleStack().Teardown();
        main.GetModuleStack().Release();
        main.ResetForTest();
        CZevraApplication::GetInstance().ResetForTest();
        m_system->Release();
    }
    uint32_t Frame() { return CZevraApplication::GetInstance().OnFrame(nullptr, nullptr); }

    qhgl::CSystem* m_system = nullptr;
};

TEST_F(FrameCallbackTest, FirstFrameResetsTheCamerasAndSettleRequestsCountFiveFrames) {
    CZevraApplication& application = CZevraApplication::GetInstance();
    S_SEEN seen;
    CModule root(&seen);
    ASSERT_TRUE(CMain::GetInstance().GetModuleStack().SetRootModule(&root));
    EXPECT_NE(application.GetState() & kAppStateCameraReset, 0u);
    application.SetStateBits(kAppStateFocusRegained);
    const uint32_t state = Frame();
    EXPECT_EQ(state & (kAppStateCameraReset | kAppStateInFrameCallback | kAppStateFocusRegained), 0u);
    EXPECT_EQ(seen.updates, 1);

    application.SetStateBits(kAppStateSettleRequest);
    EXPECT_FALSE(application.IsSettled());
    Frame();
    EXPECT_EQ(application.GetSettleCountdown(), 4);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(application.IsSettled());
    }
    Frame();
    EXPECT_TRUE(application.IsSettled());
    EXPECT_EQ(seen.updates, 6);
    CMain::GetInstance().GetModuleStack().Teardown();
}

TEST_F(FrameCallbackTest, ExitSequenceWindsTheModulesDownOneStepPerFrame) {
    CZevraApplication& application = CZevraApplication::GetInstance();
    CGameModuleStack& stack = CMain::GetInstance().GetModuleStack();
    S_SEEN rootSeen;
    S_SEEN topSeen;
    CModule root(&rootSeen);
    auto* top = new CModule(&topSeen);
    ASSERT_TRUE(stack.SetRootModule(&root));
    stack.RequestPush(top, 0);
    Frame(); // applies the push, resets the cameras
    ASSERT_EQ(stack.GetCurrentModule(), top);
    const int updatesBeforeExit = rootSeen.updates + topSeen.updates;

    application.AtomicSetTopBit();
    application.SetStateBits(kAppStateSettleRequest);
    Frame(); // silence, and the settle request still starts its countdown
    EXPECT_TRUE(application.IsSoundSilenced());
    EXPECT_EQ(application.GetSettleCountdown(), 4);
    EXPECT_EQ(top->GetResult(), kModuleResultRunning);
    Frame(); // the top module is finished with result 5 and popped
    EXPECT_EQ(topSeen.result, kModuleResultQuit);
    EXPECT_EQ(topSeen.exits, 1);
    EXPECT_EQ(stack.GetCurrentModule(), &root);
    Frame(); // the root is finished; it is never popped, so the last camera reset is requested
    EXPECT_EQ(root.GetResult(), kModuleResultQuit);
    EXPECT_NE(application.GetState() & kAppStateCameraReset, 0u);
    EXPECT_FALSE(application.IsExitComplete());
    Frame(); // the reset is handled; the sequence ends
    EXPECT_EQ(application.GetState() & kAppStateCameraReset, 0u);
    EXPECT_TRUE(application.IsExitComplete());
    EXPECT_TRUE(application.IsSoundSilenced());
    EXPECT_EQ(rootSeen.updates + topSeen.updates, updatesBeforeExit);
    stack.Teardown();
}

TEST_F(FrameCallbackTest, ModulesThatAllowUpdatesKeepRunningUntilTheyFinish) {
    CGameModuleStack& stack = CMain::GetInstance().GetModuleStack();
    S_SEEN seen;
    CModule root(&seen, true);
    ASSERT_TRUE(stack.SetRootModule(&root));
    CZevraApplication::GetInstance().AtomicSetTopBit();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(seen.updates, 2);
    EXPECT_FALSE(CZevraApplication::GetInstance().IsExitComplete());
    root.SetResult(kModuleResultQuit);
    Frame(); // updated once more, finished: camera reset requested
    Frame();
    EXPECT_TRUE(CZevraApplication::GetInstance().IsExitComplete());
    stack.Teardown();
}

TEST_F(FrameCallbackTest, HoldBitsDropQueriesAndStateBitsShapeTheUpdateMask) {
    CZevraApplication& application = CZevraApplication::GetInstance();
    uint32_t scene = 7;
    uint32_t object = 9;
    application.OnLinkedSceneQuery(&scene);
    application.OnReferenceQuery(&object);
    EXPECT_EQ(scene, 7u);
    EXPECT_EQ(object, 9u);
    application.SetStateBits(kAppStateLockA | kAppStateLockB);
    application.OnLinkedSceneQuery(&scene);
    application.OnReferenceQuery(&object);
    EXPECT_EQ(scene, 0u);
    EXPECT_EQ(object, 0u);
    application.ClearStateBits(kAppStateLockA | kAppStateLockB);

    EXPECT_EQ(application.BuildUpdateParameters().mask, 0x1FFFFFFu & 0xFE7FBFFFu);
    application.SetStateBits((1u << 23) | (1u << 24) | (1u << 25));
    EXPECT_EQ(application.BuildUpdateParameters().mask, 0x1FFFFFFu & 0xFE7FBFFFu & ~0x103u);
    CMain::GetInstance().SetFocusPause(true);
    EXPECT_EQ(application.BuildUpdateParameters().timeStep, 0.0f);
    CMain::GetInstance().SetFocusPause(false);

    uint8_t ended = 1;
    application.SetStateBits(kAppStateMovieRestart | kAppStateStreamRepositioned);
    application.OnVideoStreamFrameEnd(&ended);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(application.GetState() & (kAppStateMovieRestart | kAppStateStreamRepositioned), 0u);
}

} // namespace
