// Layout animation play head: once, loop, hold, range and event keys.
#include "engine/layout/animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/layout/layout.h"
#include "engine/layout/pane_kinds.h"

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
    CAnimationData data;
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

namespace qhgl::scl {
namespace {

// A translation curve bound to a pane: the layout animation writes its value each applied frame.
TEST(LayoutAnimation, WritesTrackValuesIntoTheGroupsPanes) {
    CLayout* layout = new CLayout();
    layout->AddReference();
    CPane* moved = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "moved", nullptr, {});
    CPane* other = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "other", nullptr, {});
    layout->AddPane(moved);
    layout->AddPane(other);
    CPaneGroup* group = new CPaneGroup("g");
    group->AddPane(moved);
    layout->AddGroup(group);
    CAnimationCurve curve;
    curve.SetRange(0.0f, -1000.0f, 1000.0f);
    curve.PushKey(S_CURVE_KEY{0.0f, 0, 0, 0, 0, 0.0f, 0.0f, 2});
    curve.PushKey(S_CURVE_KEY{10.0f, 0, 0, 0, 0, 100.0f, 100.0f, 2});
    curve.SetEndFrame(10.0f);
    CAnimationCurve visibility;
    visibility.SetRange(0.0f, -1000.0f, 1000.0f);
    visibility.PushKey(S_CURVE_KEY{0.0f, 0, 0, 0, 0, 0.0f, 0.0f, 1});
    visibility.PushKey(S_CURVE_KEY{5.0f, 0, 0, 0, 0, 1.0f, 1.0f, 1});
    visibility.SetEndFrame(5.0f);
    ASSERT_TRUE(moved->BindAnimation(0, &curve, false, 0));
    ASSERT_TRUE(other->BindAnimation(0, &curve, false, 0));
    ASSERT_TRUE(moved->BindAnimation(54, &visibility, false, 0));
    EXPECT_FALSE(moved->BindAnimation(0, &visibility, false, 0)); // the first binding stays
    EXPECT_EQ(moved->FindBinding(0), &curve);
    EXPECT_FALSE(moved->BindAnimation(0, &curve, false, 1)); // no material 1 on a picture

    CAnimationData data;
    data.endFrame = 10;
    data.groups = {0};
    CLayoutAnimation animation(layout, 0, &data, 0.0f, 10.0f);
    animation.SetApplySwitches(kApplyAll);
    animation.Play(0, 2.5f, true);
    animation.Apply();
    EXPECT_FLOAT_EQ(moved->GetTranslation().x, 0.0f);
    EXPECT_FALSE(moved->IsVisible()); // 0 hides
    animation.Advance(0.0f);
    animation.Advance(0.0f);
    animation.Apply();
    EXPECT_FLOAT_EQ(moved->GetTranslation().x, 50.0f);
    EXPECT_TRUE(moved->IsVisible());
    EXPECT_FLOAT_EQ(other->GetTranslation().x, 0.0f); // not in the animation's group

    // With category 0 switched off only visibility follows the frame.
    animation.SetApplySwitches(kApplyCategory6);
    animation.SetFrame(0.0f, true);
    animation.Apply();
    EXPECT_FLOAT_EQ(moved->GetTranslation().x, 50.0f);
    EXPECT_FALSE(moved->IsVisible());
    moved->Release();
    other->Release();
    layout->Release();
}

TEST(LayoutAnimation, VisibilityRoundsOnlyTheLowByte) {
    const struct {
        float value;
        bool visible;
    } cases[] = {{0.99999f, true}, {0.99998f, false}, {256.0f, false}, {257.0f, true}, {3.0e38f, false}};
    for (const auto& c : cases) {
        CPane* pane = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "p", nullptr, {});
        CAnimationCurve curve;
        curve.SetRange(0.0f, -3.4e38f, 3.4e38f);
        curve.PushKey(S_CURVE_KEY{0.0f, 0, 0, 0, 0, c.value, c.value, 1});
        pane->BindAnimation(54, &curve, false, 0);
        pane->ApplyAnimation(0.0f, kApplyAll);
        EXPECT_EQ(pane->IsVisible(), c.visible) << c.value;
        pane->Release();
    }
}

} // namespace
} // namespace qhgl::scl
