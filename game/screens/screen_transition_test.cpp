// The screen manager's life and the transition controller: fades with and without the black screen's
// layout, fades that change direction, wipes, and the covering test the game modes wait on.
#include "game/screens/screen_transition_controller.h"

#include <gtest/gtest.h>

#include "engine/layout/animation.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "game/screens/screen_layout_drav_mgr.h"
#include "game/screens/screen_layout_wipe_base.h"
#include "game/screens/screen_manager.h"
#include "game/screens/screen_test_support.h"

namespace {

using screen_test::CScreenTestHost;

// The manager created, set up and its groups loaded; destroyed at the end.
class CManagerLife {
public:
    CManagerLife() {
        CScreenLayoutDravMgr* manager = CreateScreenLayoutDravMgr();
        SetUpScreenLayouts(manager);
        LoadScreenLayoutResources(manager);
    }
    ~CManagerLife() {
        CScreenLayoutDravMgr* manager = GetScreenLayoutDravMgr();
        UnloadScreenLayoutResources(manager);
        ReleaseScreenLayouts(manager);
        DestroyScreenLayoutDravMgr();
    }
    CScreenLayoutDravMgr& Manager() { return *GetScreenLayoutDravMgr(); }
};

// Frames until the condition holds; -1 when it does not within the limit.
template <class F> int FramesUntil(F condition, int limit = 200) {
    for (int frame = 0; frame < limit; ++frame) {
        if (condition()) {
            return frame;
        }
        UpdateScreens(1.0f);
    }
    return -1;
}

TEST(ScreenTransitions, WithoutAManagerEveryQueryIsNeutral) {
    EXPECT_FALSE(StartScreenFade(0.25f, 0, 750));
    EXPECT_FALSE(EndScreenTransition(0.25f));
    EXPECT_FALSE(StartWipeOut(3, kKeepWipePriority));
    EXPECT_FALSE(IsScreenTransitionCovering());
    EXPECT_FALSE(IsScreenTransitionRunning());
    EXPECT_FALSE(IsWipeOrBlackScreenActive());
    EXPECT_TRUE(IsWipeFinished());
    UpdateScreens(); // nothing to do
}

TEST(ScreenTransitions, WithoutTheBlackScreenLayoutAFadeCoversAtOnce) {
    CManagerLife life; // no application: no layouts, no lists
    EXPECT_EQ(life.Manager().GetGroupFlags(), kScreenGroupCommonBase & 0); // set-up stopped early
    EXPECT_TRUE(StartScreenFade(0.25f, 0, 750));
    EXPECT_FALSE(StartScreenFade(0.25f, 0, 750)); // pending
    EXPECT_TRUE(IsScreenTransitionRunning());
    UpdateScreens();
    EXPECT_TRUE(IsScreenTransitionCovering());
    EXPECT_FALSE(IsWipeOrBlackScreenActive());
    EXPECT_TRUE(EndScreenTransition(0.25f));
    EXPECT_FALSE(EndScreenTransition(0.25f));
    UpdateScreens();
    EXPECT_TRUE(IsScreenTransitionCovering());
    EXPECT_FALSE(IsScreenTransitionRunning());
}

// The black screen's layout, written before the manager is set up.
struct SBlackScreenLayout {
    explicit SBlackScreenLayout(CScreenTestHost& host) {
        host.AddLayout("00_common_screen_black",
                       screen_test::WriteScreenLayout({{"IN", 0, 15}, {"STOP", 0, 1}, {"OUT", 0, 15}}));
    }
};

class ScreenFades : public ::testing::Test {
protected:
    CScreenTestHost host;
    SBlackScreenLayout layouts{host};
    CManagerLife life;
    Layout_00_common_screen_black::CSL_ScreenBlack& Black() { return life.Manager().ScreenBlack(); }
};

TEST_F(ScreenFades, AFadeCoversOverItsFramesAndUncoversWhenTheBlackScreenIsReleased) {
    EXPECT_TRUE(life.Manager().IsGroupLoaded(kScreenGroupCommonBase));
    ASSERT_NE(Black().GetLayout(), nullptr);
    EXPECT_EQ(Black().GetDrawPriority(), kScreenBlackPriority);

    ASSERT_TRUE(StartScreenFade(0.25f, 1, 760));
    EXPECT_EQ(Black().phase, 0);
    EXPECT_EQ(Black().colorMode, 1);
    EXPECT_EQ(Black().GetDrawPriority(), 760);
    EXPECT_TRUE(IsWipeOrBlackScreenActive());
    EXPECT_FALSE(IsScreenTransitionCovering());
    // 15 frames over 0.25 s: one frame per game frame, plus the frames that start and finish it.
    const int covered = FramesUntil([] { return IsScreenTransitionCovering(); });
    EXPECT_GE(covered, 15);
    EXPECT_LE(covered, 18);
    EXPECT_TRUE(Black().IsRegistered());
    EXPECT_TRUE(IsScreenTransitionRunning());

    ASSERT_TRUE(EndScreenTransition(0.25f));
    EXPECT_EQ(Black().phase, 1);
    EXPECT_FALSE(IsScreenTransitionCovering());
    const int revealed = FramesUntil([] { return IsScreenTransitionCovering(); });
    EXPECT_GE(revealed, 15);
    EXPECT_LE(revealed, 18);
    EXPECT_FALSE(Black().IsRegistered());
    EXPECT_EQ(Black().colorMode, 0);
    EXPECT_EQ(Black().GetDrawPriority(), kScreenBlackPriority);
    UpdateScreens();
    EXPECT_FALSE(IsScreenTransitionRunning());
}

TEST_F(ScreenFades, AZeroSecondFadeCoversWithinAFewFrames) {
    ASSERT_TRUE(StartScreenFade(0.0f, 0, 750));
    const int covered = FramesUntil([] { return IsScreenTransitionCovering(); });
    EXPECT_GE(covered, 1);
    EXPECT_LE(covered, 3);
}

TEST_F(ScreenFades, EndingMidFadeMirrorsTheFrameAndStartingAgainMirrorsBack) {
    ASSERT_TRUE(StartScreenFade(0.25f, 0, 750));
    for (int i = 0; i < 6; ++i) {
        UpdateScreens();
    }
    const qhgl::scl::CAnimation* in = Black().GetSlot(0).animation;
    const qhgl::scl::CAnimation* out = Black().GetSlot(2).animation;
    const float reached = in->GetFrame();
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 15.0f);
    ASSERT_TRUE(EndScreenTransition(0.25f));
    EXPECT_EQ(out->GetFrame(), 15.0f - reached); // as far from the end as the fade had come
    UpdateScreens();
    UpdateScreens();
    const float back = out->GetFrame();
    ASSERT_TRUE(StartScreenFade(0.25f, 0, 750));
    EXPECT_EQ(in->GetFrame(), 15.0f - back);
    EXPECT_TRUE(FramesUntil([] { return IsScreenTransitionCovering(); }) >= 0);
    EXPECT_TRUE(Black().IsRegistered());
}

TEST_F(ScreenFades, TheTitlePathReachesItsLoop) {
    // The title mode's path: a 0 s fade out, wait until covered, fade back in over 0.25 s, wait until the
    // transition covers (is finished) again, then input once the controller is idle.
    ASSERT_TRUE(StartScreenFade(0.0f, 0, 750));
    const int covered = FramesUntil([] { return IsScreenTransitionCovering(); });
    ASSERT_GE(covered, 0);
    EXPECT_LE(covered, 3);
    ASSERT_TRUE(EndScreenTransition(0.25f));
    UpdateScreens();
    const int loop = FramesUntil([] { return IsScreenTransitionCovering(); });
    ASSERT_GE(loop, 0);
    EXPECT_LE(loop, 20);
    UpdateScreens();
    EXPECT_FALSE(life.Manager().Transition().IsActive());
    EXPECT_FALSE(IsWipeOrBlackScreenActive());
}

TEST_F(ScreenFades, ReleaseClosesTheBlackScreenAndClearsTheBaseFlag) {
    StartScreenFade(0.25f, 0, 750);
    UpdateScreens();
    ReleaseScreenLayouts(&life.Manager());
    EXPECT_FALSE(Black().IsRegistered());
    EXPECT_EQ(Black().GetLayout(), nullptr);
    EXPECT_FALSE(life.Manager().IsGroupLoaded(kScreenGroupCommonBase));
}

// A wipe screen over a written layout.
class CTestWipe : public CScreenLayoutWipeBase {};

TEST_F(ScreenFades, WipesCoverAndRevealAndTypesWithoutScreensCompleteAtOnce) {
    host.AddLayout("00_common_wipe_brush",
                   screen_test::WriteScreenLayout({{"in", 0, 5}, {"loop", 0, 2}, {"out", 0, 5}}));
    CTestWipe wipe;
    const char* const names[] = {"in", "loop", "out"};
    life.Manager().AttachLayout(71, &wipe, names, 3, 751);
    life.Manager().Transition().SetWipeScreen(4, &wipe);

    EXPECT_FALSE(StartWipeOut(13, kKeepWipePriority));
    ASSERT_TRUE(StartWipeOut(4, kKeepWipePriority));
    EXPECT_FALSE(StartScreenFade(0.25f, 0, 750)); // busy
    EXPECT_TRUE(IsCurrentWipeType(4));
    EXPECT_TRUE(IsWipeActive(4));
    EXPECT_TRUE(IsWipeActive(-1));
    EXPECT_EQ(wipe.GetDrawPriority(), 751);
    EXPECT_TRUE(wipe.GetStateFlags() & kScreenFlagKeepOpen);
    EXPECT_FALSE(IsWipeFinished());
    EXPECT_GE(FramesUntil([] { return IsWipeFinished(); }), 5);
    EXPECT_TRUE(IsScreenTransitionCovering());

    ASSERT_TRUE(StartWipeIn(4, 0.25f));
    EXPECT_EQ(wipe.GetWipePhase(), 1);
    EXPECT_GE(FramesUntil([&] { return !wipe.IsRegistered(); }), 1);
    EXPECT_TRUE(IsScreenTransitionCovering());
    EXPECT_FALSE(IsWipeActive(4));
    UpdateScreens();
    EXPECT_FALSE(IsScreenTransitionRunning());
    EXPECT_EQ(life.Manager().Transition().GetCurrentWipe(), nullptr);

    // Type 10 is shown as type 0, which has no screen: nothing to wait for.
    ASSERT_TRUE(StartWipeOut(10, 778));
    EXPECT_TRUE(IsCurrentWipeType(0));
    EXPECT_TRUE(IsWipeFinished());
    EXPECT_TRUE(IsScreenTransitionCovering());
    EXPECT_FALSE(StartWipeIn(99, 0.25f));
    EXPECT_TRUE(StartWipeIn(0, 0.25f));
    wipe.ReleaseLayout();
}

TEST(ScreenManagerLife, TheLayerMaskAndDisplayTimers) {
    CManagerLife life;
    SetLayerMaskBit(33, true); // bit 1
    SetLayerMaskBit(0, true);
    EXPECT_EQ(life.Manager().Transition().GetFlags(), 3u);
    SetLayerMaskBit(1, false);
    EXPECT_EQ(life.Manager().Transition().GetFlags(), 1u);

    life.Manager().SetDisplayTimer(1, 3.0f);
    EXPECT_TRUE(IsSecondDisplayTimerRunning());
    EXPECT_FALSE(IsFirstDisplayTimerRunning());
    UpdateScreens(2.0f);
    EXPECT_TRUE(IsSecondDisplayTimerRunning());
    EndDisplay(6, true);
    EXPECT_FALSE(IsSecondDisplayTimerRunning());
}

} // namespace

namespace {

TEST(ScreenManagerLife, TheFirstFrameRegistersTheLanguagesLineBreakCharacters) {
    for (const int32_t language : {0, 4}) {
        CScreenTestHost host;
        host.Host().SetLanguageIndex(language);
        CManagerLife life;
        const qhgl::scl::CFontSystem* fonts = qhgl::scl::GetLayoutManager()->GetFontSystem();
        EXPECT_TRUE(fonts->GetCharClassList(0).empty());
        UpdateScreens();
        const bool western = language == 0;
        EXPECT_EQ(fonts->GetCharClassList(0).find(u'\u3002') != std::u16string::npos, !western);
        EXPECT_EQ(fonts->GetCharClassList(0).find(u',') != std::u16string::npos, true);
        EXPECT_EQ((fonts->GetDefaultRules() & qhgl::scl::E_TEXT_BREAK_HANGING) != 0, !western);
    }
}

} // namespace
