// Layout animation play head: once, loop, hold, range and event keys.
#include "engine/layout/animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/layout/layout.h"

namespace qhgl::scl {
namespace {

class CTestAnimation : public CAnimation {
public:
    using CAnimation::CAnimation;
    void Apply() override {
        if (GetFlags() & kAnimationDirty) {
            applied.push_back(GetApplyFrame());
            MarkApplied();
        }
    }
    std::vector<float> applied;
};

struct SFired {
    std::vector<std::string> names;
    std::vector<u32> frames;
};

void Record(CAnimation*, s8, u32 frame, u32, void* user, const char* name, u32 capacity) {
    auto* fired = static_cast<SFired*>(user);
    fired->names.emplace_back(name, strnlen(name, capacity));
    fired->frames.push_back(frame);
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout = new CLayout();
        layout->AddReference();
        data.startFrame = 0;
        data.endFrame = 10;
        for (u32 frame : {0u, 5u, 10u}) {
            S_ANIMATION_EVENT key;
            key.frame = frame;
            const std::string name = "k" + std::to_string(frame);
            std::memcpy(key.name, name.c_str(), name.size());
            data.events.push_back(key);
        }
        SetAnimationEventCallback(&Record, &fired);
    }
    void TearDown() override {
        SetAnimationEventCallback(nullptr, nullptr);
        layout->Release();
    }
    CLayout* layout = nullptr;
    SAnimationData data;
    SFired fired;
};

TEST_F(AnimationTest, PlayOnceRunsToTheEndFiresKeysAndStops) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.Play(0, 1.0f, true);
    for (int i = 0; i < 10; ++i) {
        animation.Advance(0.0f);
    }
    EXPECT_FLOAT_EQ(animation.GetFrame(), 10.0f);
    EXPECT_TRUE(animation.IsPlaying());
    EXPECT_EQ(fired.names, (std::vector<std::string>{"k0", "k5"})); // a key exactly at the new frame waits
    animation.Advance(0.0f);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_TRUE(animation.GetFlags() & kAnimationEnded);
    EXPECT_EQ(fired.names.size(), 2u); // the ending step moves nothing and fires nothing
    animation.Advance(0.0f);
    EXPECT_TRUE(animation.GetFlags() &
                kAnimationEnded); // stopped: Advance touches nothing until the next play
    animation.Play(0, 1.0f, true);
    EXPECT_FALSE(animation.GetFlags() & kAnimationEnded);
}

TEST_F(AnimationTest, PlayWhilePlayingChangesNothing) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.Play(1, 1.0f, true);
    animation.Play(0, 3.0f, true);
    animation.Advance(0.0f);
    EXPECT_FLOAT_EQ(animation.GetFrame(), 1.0f);
    EXPECT_TRUE(animation.GetFlags() & kAnimationPlayLoop);
}

TEST_F(AnimationTest, LoopWrapsWholeFramesToTheStartAndFiresTheSpan) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.Play(1, 1.0f, false);
    animation.SetFrame(10.0f, true);
    fired = {};
    animation.Advance(0.0f);
    EXPECT_FLOAT_EQ(animation.GetFrame(), 0.0f);
    EXPECT_EQ(fired.names, (std::vector<std::string>{"k0", "k5"})); // every key in [0 - e, 10)
    // An overshoot from inside the range keeps its remainder.
    CTestAnimation fast(layout, 0, &data, 0.0f, 10.0f);
    fast.Play(1, 2.0f, false);
    fast.SetFrame(9.5f, true);
    fast.Advance(0.0f);
    EXPECT_NEAR(fast.GetFrame(), 0.5f, 1e-5f);
}

TEST_F(AnimationTest, DegenerateLoopsStayPut) {
    CTestAnimation flat(layout, 0, &data, 4.0f, 4.0f);
    flat.Play(1, 1.0f, true);
    flat.Advance(0.0f);
    EXPECT_FLOAT_EQ(flat.GetFrame(), 4.0f);
    CTestAnimation one(layout, 0, &data, 4.0f, 5.0f);
    one.Play(1, 1.0f, true);
    one.Advance(0.0f);
    EXPECT_FLOAT_EQ(one.GetFrame(), 5.0f);
}

TEST_F(AnimationTest, TimedPlayCountsFramesOfElapsedTime) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.PlayTimedAtRate(0, 2.0f, true);
    ASSERT_EQ(animation.applied.size(), 1u); // timed play applies at once
    animation.Advance(kAnimationFrameTime * 2.0f);
    EXPECT_NEAR(animation.GetFrame(), 4.0f, 1e-4f);
}

TEST_F(AnimationTest, HeldFramesAreAppliedUnclampedAndRangesStayInsideTheData) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.SetFrame(12.0f, false);
    animation.Apply();
    animation.SetFrame(12.0f, true);
    animation.Apply();
    EXPECT_EQ(animation.applied, (std::vector<float>{12.0f, 10.0f}));

    animation.SetStartFrame(20.0f);
    EXPECT_FLOAT_EQ(animation.GetStartFrame(), 9.0f);
    animation.SetEndFrame(-3.0f);
    EXPECT_FLOAT_EQ(animation.GetEndFrame(), 1.0f);
    EXPECT_FLOAT_EQ(animation.ResetRange(), 10.0f);
    EXPECT_FLOAT_EQ(animation.GetStartFrame(), 0.0f);
}

TEST_F(AnimationTest, StopLeavesTheFrameWhereItIs) {
    CTestAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.Play(1, 1.0f, true);
    animation.Advance(0.0f);
    animation.Advance(0.0f);
    animation.Stop();
    animation.Advance(0.0f);
    EXPECT_FLOAT_EQ(animation.GetFrame(), 2.0f);
    EXPECT_FALSE(animation.IsPlaying());
}

} // namespace
} // namespace qhgl::scl
