// The screen base: animation slots, the open-loop-close sequence over frames, and layout release.
#include "game/screens/screen_layout_base.h"

#include <gtest/gtest.h>

#include "engine/layout/animation.h"
#include "game/screens/screen_test_support.h"

namespace {

using screen_test::CScreenTestHost;
using screen_test::CTestManager;

class CTracingScreen : public CScreenLayoutBase {
public:
    int openAnimEnds = 0;
    int releases = 0;

protected:
    void OnOpenAnimEnd(float) override { ++openAnimEnds; }
    void OnRelease() override { ++releases; }
};

class ScreenLayoutBase : public ::testing::Test {
protected:
    void SetUp() override {
        host.AddLayout("00_common_date",
                       screen_test::WriteScreenLayout({{"in", 0, 4}, {"loop", 0, 10}, {"out", 0, 3}}));
        manager.AssignLayout(1, &screen);
        ASSERT_NE(screen.GetLayout(), nullptr);
        screen.SetDrawPriorities(10);
        screen.BindAnimation("in", 0);
        screen.BindAnimation("loop", 1);
        screen.BindAnimation("out", 2);
    }
    void TearDown() override { screen.ReleaseLayout(); }

    CScreenTestHost host;
    CTestManager manager;
    CTracingScreen screen;
};

TEST_F(ScreenLayoutBase, SlotsOutOfRangeOrEmptyDoNothing) {
    screen.PlayAnimation(0, 150, true, 1.0f);
    screen.PlayAnimation(0, 7, true, 1.0f); // bound to nothing
    EXPECT_FALSE(screen.IsRegistered());
    EXPECT_EQ(screen.GetStateFlags(), 0u);
    EXPECT_FALSE(screen.IsAnimationPlaying(150));
    EXPECT_EQ(screen.GetAnimationLength(7), 0.0f);
    EXPECT_FALSE(screen.CheckAnimationEnd(149));

    // A bound slot keeps its animation; an unknown name leaves a slot empty.
    qhgl::scl::CAnimation* bound = screen.GetSlot(0).animation;
    screen.BindAnimation("loop", 0);
    screen.BindAnimation("missing", 3);
    EXPECT_EQ(screen.GetSlot(0).animation, bound);
    EXPECT_EQ(screen.GetSlot(3).animation, nullptr);
    EXPECT_EQ(screen.GetAnimationLength(1), 10.0f);
}

TEST_F(ScreenLayoutBase, PlayingAgainChangesTheRecordButDoesNotRestart) {
    screen.PlayAnimation(0, 1, true, 1.0f);
    manager.Frame();
    manager.Frame();
    screen.PlayAnimation(1, 1, true, 3.0f);
    EXPECT_EQ(screen.GetSlot(1).mode, 1);
    EXPECT_EQ(screen.GetSlot(1).speed, 3.0f);
    EXPECT_EQ(screen.GetSlot(1).animation->GetFrame(), 2.0f);
}

TEST_F(ScreenLayoutBase, AtFrameInterval2AnAnimationAdvancesTwoFramesPerGameFrame) {
    host.Host().SetFrameInterval(2);
    screen.PlayAnimation(1, 1, true, 1.0f);
    manager.Frame();
    EXPECT_EQ(screen.GetSlot(1).animation->GetFrame(), 2.0f);
}

TEST_F(ScreenLayoutBase, OpenPlaysInThenLoopsThenClosesAndLeavesTheList) {
    EXPECT_TRUE(screen.Open(0, 1, 2));
    EXPECT_TRUE(screen.IsRegistered());
    EXPECT_TRUE(screen.Open(0, 1, 2)); // open already: unchanged
    int frames = 0;
    while (screen.GetOpenState() != 2 && frames < 20) {
        manager.Frame();
        ++frames;
    }
    EXPECT_EQ(screen.GetOpenState(), 2);
    EXPECT_EQ(screen.openAnimEnds, 1);
    EXPECT_GE(frames, 5); // the 4-frame open animation ran
    EXPECT_TRUE(screen.IsAnimationPlaying(1));

    screen.Close(false, 0, 0);
    frames = 0;
    while (screen.IsRegistered() && frames < 20) {
        manager.Frame();
        ++frames;
    }
    EXPECT_FALSE(screen.IsRegistered());
    EXPECT_GE(frames, 3);
    EXPECT_EQ(screen.releases, 1);
    EXPECT_EQ(screen.GetStateFlags(), 0u);
}

TEST_F(ScreenLayoutBase, ImmediateCloseAndReleaseLayoutLeaveNothingRegistered) {
    screen.Open(0, 1, 2);
    screen.Close(true, 0, 0);
    EXPECT_FALSE(screen.IsRegistered());
    EXPECT_EQ(screen.releases, 1);

    screen.Open(0, 1, 2);
    screen.ReleaseLayout();
    EXPECT_FALSE(screen.IsRegistered());
    EXPECT_EQ(manager.GetScreenCount(1), 0u);
    EXPECT_EQ(screen.GetLayout(), nullptr);
    EXPECT_EQ(screen.GetLayoutId(), -1);
    EXPECT_EQ(screen.GetSlot(0).animation, nullptr);
    EXPECT_NE(screen.GetLayoutNameHash(), 0u); // the hash stays
}

TEST_F(ScreenLayoutBase, SuspendingStoppedAnimationsOnlyMarksTheScreen) {
    screen.SetStateFlags(kScreenFlagActive);
    screen.SuspendAnimations();
    EXPECT_EQ(screen.GetStateFlags(), kScreenFlagActive | kScreenFlagSuspended);
    screen.ResumeAnimations();
    EXPECT_EQ(screen.GetStateFlags(), kScreenFlagActive);
    EXPECT_FALSE(screen.IsRegistered());
}

} // namespace
