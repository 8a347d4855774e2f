// The active-screen lists: order by draw priority, registration, the per-frame update and closing every
// screen.
#include "game/screens/screen_layout_mgr.h"

#include <gtest/gtest.h>

#include "engine/layout/animation.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/pane.h"
#include "game/screens/screen_layout_base.h"
#include "game/screens/screen_test_support.h"

namespace {

using screen_test::CScreenTestHost;
using screen_test::CTestManager;

// A screen that counts its updates and can report that it has finished.
class CCountingScreen : public CScreenLayoutBase {
public:
    explicit CCountingScreen(int32_t priority, int32_t layoutId = 0) {
        SetDrawPriorities(priority);
        SetLayoutId(layoutId);
    }
    bool Update(float frameTime) override {
        ++updates;
        return finish || CScreenLayoutBase::Update(frameTime);
    }
    int updates = 0;
    bool finish = false;
};

std::vector<CScreenLayoutLayer*> CurrentList(const CScreenLayoutMgr& manager) {
    std::vector<CScreenLayoutLayer*> screens;
    for (uint32_t i = 0; i < manager.GetScreenCount(manager.GetCurrentListIndex()); ++i) {
        screens.push_back(manager.GetScreen(manager.GetCurrentListIndex(), i));
    }
    return screens;
}

TEST(ScreenLayoutMgr, RegistersByAscendingPriorityBehindEqualOnesAndOnlyOnce) {
    CScreenTestHost host;
    CTestManager manager;
    CCountingScreen a(5), b(3), c(5), d(1);
    for (CCountingScreen* screen : {&a, &b, &c, &d}) {
        EXPECT_TRUE(manager.RegisterLayout(screen));
    }
    EXPECT_EQ(CurrentList(manager), (std::vector<CScreenLayoutLayer*>{&d, &b, &a, &c}));
    EXPECT_FALSE(manager.RegisterLayout(&a));
    EXPECT_EQ(manager.GetScreenCount(1), 4u);
    EXPECT_EQ(a.GetRegistrationBits(), 2u); // list 1 after construction

    EXPECT_TRUE(manager.UnregisterLayout(&b));
    EXPECT_FALSE(manager.UnregisterLayout(&b));
    EXPECT_EQ(b.GetRegistrationBits(), 0u);
    EXPECT_EQ(CurrentList(manager), (std::vector<CScreenLayoutLayer*>{&d, &a, &c}));
}

TEST(ScreenLayoutMgr, AFullListRefusesAndLeavesTheScreenUnmarked) {
    CScreenTestHost host;
    CTestManager manager;
    std::vector<std::unique_ptr<CCountingScreen>> screens;
    for (uint32_t i = 0; i < kActiveScreenCapacity; ++i) {
        screens.push_back(std::make_unique<CCountingScreen>(static_cast<int32_t>(i)));
        ASSERT_TRUE(manager.RegisterLayout(screens.back().get()));
    }
    CCountingScreen extra(0);
    EXPECT_FALSE(manager.RegisterLayout(&extra));
    EXPECT_EQ(extra.GetRegistrationBits(), 0u);
    EXPECT_FALSE(extra.IsRegistered());
}

TEST(ScreenLayoutMgr, WithoutAnApplicationOrLayoutManagerNothingRegisters) {
    {
        CTestManager manager; // no host: the set-up stops before the lists
        CCountingScreen screen(1);
        EXPECT_FALSE(manager.IsSetUp());
        EXPECT_FALSE(manager.RegisterLayout(&screen));
    }
    CScreenLayoutHost host([](uint32_t) -> qhgl::scl::CLayout* { return nullptr; });
    SetScreenLayoutHost(&host);
    {
        CTestManager manager; // an application without a layout manager
        EXPECT_FALSE(manager.IsSetUp());
    }
    SetScreenLayoutHost(nullptr);
}

TEST(ScreenLayoutMgr, SetUpGivesTheLayoutManagerTheDisplaySize) {
    CScreenTestHost host;
    host.Host().SetDisplaySize(1280, 720);
    CTestManager manager;
    ASSERT_TRUE(manager.IsSetUp());
    ASSERT_NE(manager.GetLayoutManager(), nullptr);
    EXPECT_EQ(manager.GetLayoutManager()->GetReferenceWidth(), 1280);
    EXPECT_EQ(manager.GetLayoutManager()->GetReferenceHeight(), 720);
}

TEST(ScreenLayoutMgr, FinishedScreensLeaveBeforeTheNextUpdatesFrozenOnesStay) {
    CScreenTestHost host;
    CTestManager manager;
    CCountingScreen first(1), finished(2), frozen(3), noLayout(4, -1);
    finished.finish = true;
    for (CCountingScreen* screen : {&first, &finished, &frozen, &noLayout}) {
        screen->SetStateFlags(kScreenFlagActive);
        manager.RegisterLayout(screen);
    }
    frozen.SetStateFlags(kScreenFlagActive | kScreenFlagFrozen);
    manager.UpdateScreens(1.0f);
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(finished.updates, 1);
    EXPECT_EQ(frozen.updates, 0);
    EXPECT_EQ(noLayout.updates, 0);
    EXPECT_EQ(finished.GetStateFlags(), 0u);
    EXPECT_EQ(finished.GetRegistrationBits(), 0u);
    EXPECT_EQ(CurrentList(manager), (std::vector<CScreenLayoutLayer*>{&first, &frozen, &noLayout}));
    EXPECT_TRUE(manager.IsTextSetupDone());
}

TEST(ScreenLayoutMgr, CloseAllKeepsTheGameOverScreenMarkedOnesAndPriority10000) {
    CScreenTestHost host;
    CTestManager manager;
    CCountingScreen plain(5), gameOver(5, 85), marked(6), top(kKeptDrawPriority), other(7);
    marked.SetStateFlags(kScreenFlagKeepOpen);
    for (CCountingScreen* screen : {&plain, &gameOver, &marked, &top}) {
        manager.RegisterLayout(screen);
    }
    manager.SetCurrentListIndex(0);
    manager.RegisterLayout(&other);
    manager.CloseAllScreens();
    EXPECT_EQ(manager.GetCurrentListIndex(), 1);
    EXPECT_EQ(CurrentList(manager), (std::vector<CScreenLayoutLayer*>{&gameOver, &marked, &top}));
    EXPECT_EQ(manager.GetScreenCount(0), 0u);
}

class AnimatedScreens : public ::testing::Test {
protected:
    void SetUp() override {
        host.AddLayout("00_common_cursor_00", screen_test::WriteScreenLayout({{"a", 0, 10}, {"b", 0, 20}}));
        screen.SetLayoutId(0);
        screen.SetDrawPriorities(5);
        manager.AssignLayout(0, &screen);
        ASSERT_NE(screen.GetLayout(), nullptr);
        screen.BindAnimation("a", 0);
        screen.BindAnimation("b", 1);
    }
    CScreenTestHost host;
    CTestManager manager;
    CCountingScreen screen{5};
};

TEST_F(AnimatedScreens, SuspendThenResumeRestartsExactlyThePlayingAnimations) {
    screen.PlayAnimation(1, 0, true, 1.0f);
    EXPECT_TRUE(screen.IsRegistered());
    for (int i = 0; i < 3; ++i) {
        manager.Frame();
    }
    const float frame = screen.GetSlot(0).animation->GetFrame();
    manager.SuspendAllScreens();
    EXPECT_FALSE(screen.IsAnimationPlaying(0));
    EXPECT_TRUE(screen.GetStateFlags() & kScreenFlagSuspended);
    manager.Frame();
    EXPECT_EQ(screen.GetSlot(0).animation->GetFrame(), frame);
    manager.ResumeAllScreens();
    EXPECT_TRUE(screen.IsAnimationPlaying(0));
    EXPECT_FALSE(screen.IsAnimationPlaying(1));
    EXPECT_FALSE(screen.GetStateFlags() & kScreenFlagSuspended);
    manager.Frame();
    EXPECT_EQ(screen.GetSlot(0).animation->GetFrame(), frame + 1.0f); // on from where it stopped
}

TEST_F(AnimatedScreens, AnimatingScreensReachTheDrawListInPriorityOrder) {
    CCountingScreen front(9);
    front.SetLayoutId(0);
    manager.AssignLayout(0, &front);
    front.BindAnimation("a", 0);
    front.PlayAnimation(0, 0, true, 1.0f);
    screen.PlayAnimation(0, 0, true, 1.0f);
    manager.Frame();
    const auto& drawn = host.Host().DrawList();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], screen.GetLayoutObject());
    EXPECT_EQ(drawn[1], front.GetLayoutObject());
    front.ReleaseLayout();
}

} // namespace

namespace {

TEST_F(AnimatedScreens, ServicesByScreenIdFindTheFirstListedScreen) {
    screen.SetScreenId(42);
    EXPECT_EQ(manager.FindScreenById(42), nullptr); // not listed yet
    EXPECT_EQ(manager.GetAnimationEndFrameById(42, 0), -1.0f);
    screen.PlayAnimation(1, 0, true, 1.0f);
    ASSERT_EQ(manager.FindScreenById(42), &screen);
    EXPECT_TRUE(manager.IsAnimationPlayingById(42, 0));
    EXPECT_FALSE(manager.IsAnimationPlayingById(42, 150));
    EXPECT_FALSE(manager.IsAnimationPlayingById(42, 7)); // empty slot
    EXPECT_EQ(manager.GetAnimationEndFrameById(42, 0), 10.0f);
    EXPECT_EQ(manager.GetAnimationStartFrameById(42, 1), 0.0f);
    manager.SetAnimationFrameById(42, 4.0f, 0);
    EXPECT_EQ(manager.GetAnimationFrameById(42, 0), 4.0f);
    manager.ApplyAnimationFrameById(42, 0);
    manager.StopAnimationById(42, 0);
    EXPECT_FALSE(manager.IsAnimationPlayingById(42, 0));
    manager.SetPaneScaleById(42, 2.0f);
    EXPECT_EQ(screen.GetLayout()->FindPaneById(0)->GetScale().x, 2.0f);
    manager.StopAllAnimationsById(42);
    EXPECT_EQ(screen.GetStateFlags() & (kScreenFlagActive | kScreenFlagAnimating), 0u);
}

} // namespace

namespace {

// Records which layouts were handed over, in order.
class CRecordingTarget : public IScreenLayoutDrawTarget {
public:
    void DrawLayout(qhgl::scl::CLayout* layout, int32_t, int32_t) override { drawn.push_back(layout); }
    std::vector<qhgl::scl::CLayout*> drawn;
};

TEST_F(AnimatedScreens, DrawScreensHandsAnimatingLayoutsOverInPriorityOrder) {
    CCountingScreen back(1), idle(2);
    back.SetLayoutId(0);
    idle.SetLayoutId(0);
    manager.AssignLayout(0, &back);
    manager.AssignLayout(0, &idle);
    back.BindAnimation("a", 0);
    back.PlayAnimation(0, 0, true, 1.0f);
    screen.PlayAnimation(0, 0, true, 1.0f);
    manager.RegisterLayout(&idle); // listed, but not animating: not drawn
    CRecordingTarget target;
    manager.DrawScreens(&target);
    EXPECT_EQ(target.drawn, (std::vector<qhgl::scl::CLayout*>{back.GetLayout(), screen.GetLayout()}));
    back.ReleaseLayout();
    idle.ReleaseLayout();
}

} // namespace
