// The text scroller: extents and base offsets by alignment, start delay, the pass end without loop and
// the second copy of a looping ticker.
#include "engine/layout/text_scroller.h"

#include <gtest/gtest.h>

namespace qhgl::scl {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct STicker {
    explicit STicker(u8 alignment) {
        target.alignment = alignment;
        scroller.SetTarget(&target);
        scroller.SetVisibleSize(200, 20);
        scroller.SetContentSize(500, 20);
    }
    STextScrollTarget target;
    CTextScroller scroller;
};

TEST(TextScroller, RestsByItsAlignmentAndMovesBySpeedPerFrame) {
    STicker left(0x00);
    EXPECT_FLOAT_EQ(left.scroller.GetBaseOffset(), 0.0f);
    EXPECT_FLOAT_EQ(left.scroller.GetEndPosition(), 700.0f);
    left.scroller.SetSpeed(2.0f);
    ASSERT_TRUE(left.scroller.Start(false));
    EXPECT_FLOAT_EQ(left.target.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(left.scroller.GetPosition(), 200.0f);
    EXPECT_EQ(left.scroller.Step(kFrame), 1);
    EXPECT_FLOAT_EQ(left.target.offsetX, -2.0f);
    EXPECT_FALSE(left.scroller.SetVisibleSize(10, 10)); // refused while running

    STicker right(0x20);
    EXPECT_FLOAT_EQ(right.scroller.GetBaseOffset(), 300.0f);
    STicker rightward(0x00);
    rightward.scroller.SetDirection(E_TEXT_SCROLL_RIGHT);
    EXPECT_FLOAT_EQ(rightward.scroller.GetBaseOffset(), -300.0f);
}

TEST(TextScroller, DelaysThenEndsAPassWithoutLoop) {
    STicker ticker(0x00);
    ticker.scroller.SetStartDelay(3);
    ticker.scroller.SetLoop(0);
    ticker.scroller.SetSpeed(100.0f);
    ASSERT_TRUE(ticker.scroller.Start(false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ticker.scroller.IsScrolling(false));
        EXPECT_TRUE(ticker.scroller.IsScrolling(true));
        EXPECT_EQ(ticker.scroller.Step(kFrame), 0);
    }
    EXPECT_TRUE(ticker.scroller.IsScrolling(false));
    int moves = 0;
    while (ticker.scroller.Step(kFrame) == 1 && moves < 100) {
        ++moves;
    }
    EXPECT_EQ(moves, 5); // 200 to 700 in steps of 100
    EXPECT_FALSE(ticker.scroller.IsActive());

    STicker empty(0x00);
    empty.scroller.SetContentSize(0, 20);
    EXPECT_FALSE(empty.scroller.Start(false));
    STicker fitting(0x00);
    fitting.scroller.SetContentSize(100, 20);
    fitting.scroller.SetStopWhenFitting(true);
    EXPECT_FALSE(fitting.scroller.Start(false));
    EXPECT_FALSE(fitting.scroller.IsRunning());
}

TEST(TextScroller, ALoopingTickerBringsASecondCopyAfterItsGap) {
    STicker ticker(0x00);
    ticker.scroller.SetGap(50);
    ticker.scroller.SetSpeed(10.0f);
    ASSERT_TRUE(ticker.scroller.Start(false));
    EXPECT_FALSE(ticker.scroller.NeedsSecondCopy());
    while (ticker.scroller.GetPosition() < 550.0f) {
        ticker.scroller.Step(kFrame);
    }
    EXPECT_TRUE(ticker.scroller.NeedsSecondCopy());
    float x = 0.0f;
    float y = 0.0f;
    ticker.scroller.SecondCopyOffset(&x, &y);
    EXPECT_FLOAT_EQ(x, 500.0f - 550.0f + 200.0f + 50.0f);
    EXPECT_EQ(y, 0.0f);
    while (ticker.scroller.GetPassCount() == 0) {
        ASSERT_EQ(ticker.scroller.Step(kFrame), 1);
    }
    EXPECT_TRUE(ticker.scroller.IsActive());
}

} // namespace
} // namespace qhgl::scl
