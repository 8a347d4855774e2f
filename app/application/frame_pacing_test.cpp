// Pacer, stopwatches and count-down timers on a manual clock of 10 MHz.
#include "app/application/frame_pacing.h"

#include <gtest/gtest.h>

#include "app/application/frame_interval.h"

namespace {

uint64_t g_now = 0;
uint64_t ManualClock() {
    return g_now;
}

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override { SetTimingClockSource(&ManualClock, 10000000); }
    void TearDown() override { SetTimingClockSource(nullptr, 0); }
};

TEST_F(FramePacingTest, StopwatchesMeasureOnlyWhatWasTaken) {
    Stopwatch watch;
    g_now = 1000;
    watch.Start();
    EXPECT_EQ(watch.ElapsedMicroseconds(), 0u); // not stopped
    g_now += 10 * 33333;
    watch.Stop();
    EXPECT_EQ(watch.ElapsedMicroseconds(), 33333u);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 33u);
    EXPECT_NEAR(watch.FramePercent(), 200.0f, 0.01f);
    watch.Reset();
    EXPECT_EQ(watch.ElapsedMicrosecondsF(), 0.0f);

    ProfileStopwatch profile;
    profile.Reset();
    profile.Start();
    g_now += 10 * 500;
    EXPECT_EQ(profile.Lap(), 500u);
    EXPECT_EQ(profile.AverageMicroseconds(), 500.0f); // one lap: the total
    g_now += 10 * 300;
    EXPECT_EQ(profile.Lap(), 800u); // laps run from the same start
    EXPECT_EQ(profile.AverageMicroseconds(), 650.0f);
}

TEST_F(FramePacingTest, PacerDeadlinesFollowTheLastDeadline) {
    FramePacer pacer;
    g_now = 5000;
    pacer.Start();
    g_now = 5000 + 200000; // already late for one frame (166,666 ticks)
    pacer.Wait(1);
    EXPECT_EQ(pacer.m_anchor, 5000u + 200000u); // no sleep: the anchor is now
    EXPECT_EQ(pacer.m_carry, 0u);
}

TEST(CountDowns, TimersRunOutAndRepeat) {
    float remaining = 1.0f;
    EXPECT_TRUE(CountDownTimer(&remaining, 2.0f));
    EXPECT_EQ(remaining, 0.0f);
    remaining = 3.0f;
    EXPECT_FALSE(CountDownTimer(&remaining, 2.0f));
    EXPECT_EQ(remaining, 1.0f);
    RepeatTimer repeat{10.0f, 1.0f};
    EXPECT_FALSE(repeat.Tick(2.0f));
    EXPECT_EQ(repeat.remaining, 9.0f);
    RepeatTimer none;
    EXPECT_TRUE(none.Tick(1.0f));
    CountDownPair pair{5.0f, 2.0f};
    EXPECT_FALSE(pair.Tick(1.0f));
    EXPECT_TRUE(pair.Tick(1.0f));
    EXPECT_EQ(pair.duration, 0.0f);
    SetFrameInterval(3);
    EXPECT_EQ(GetFrameRate(), 20u);
    EXPECT_EQ(GetBaseFrameRate(), 60u);
    SetFrameInterval(1);
}

} // namespace
