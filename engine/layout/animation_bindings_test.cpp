// Pane, group and multi-group animations: the switches their data asks for, the frame they apply, and
// the targets they hold and release.
#include "engine/layout/animation_bindings.h"

#include <gtest/gtest.h>

#include "engine/layout/animation_curve.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {
namespace {

TEST(AnimationSwitches, FollowTheGroupMaskAndItsSubSwitches) {
    struct SCase {
        u32 g, s, expected;
    } cases[] = {
        {0, 0, kApplyCategory1},
        {0x1, 0, kApplyCategory0 | kApplyCategory1},
        {0x10, 0, kApplyCategory1}, // texture transforms without sub-switches: none
        {0x10, 0x9, kApplyCategory1 | kApplyTexture0 | kApplyTexturePair},
        {0x20, 0x40, kApplyCategory1 | kApplyPattern2},
        {0x7C0, 0,
         kApplyCategory1 | kApplyCategory6 | kApplyItems | kApplyCategory7 | kApplyCategory8 |
             kApplyCategory9},
        {0x7FF, 0x7F, kApplyAll},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(GetAnimationSwitches(c.g, c.s), c.expected) << std::hex << c.g << " " << c.s;
    }
}

class AnimationBindings : public ::testing::Test {
protected:
    void SetUp() override {
        // Width follows the frame: a linear key from (0, 0) to (100, 100).
        m_track.SetRange(0.0f, -1000.0f, 1000.0f);
        m_track.SetEndFrame(100.0f);
        m_track.PushKey(S_CURVE_KEY{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2});
        m_track.PushKey(S_CURVE_KEY{100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 100.0f, 2});
        m_data.startFrame = 10;
        m_data.endFrame = 50;
        m_data.flags = 0x2;
        m_data.limit[0] = -3;
        m_data.limit[1] = 7;
        for (const char* name : {"a", "b", "c"}) {
            CPane* pane = CPaneFactory::CreatePane(E_PANE_KIND_NULL, name, nullptr, {});
            ASSERT_TRUE(pane->BindAnimation(8, &m_track, false, 0));
            auto* group = new CPaneGroup(name);
            group->AddReference();
            group->AddPane(pane);
            m_panes.push_back(pane);
            m_groups.push_back(group);
        }
    }
    void TearDown() override {
        for (CPaneGroup* group : m_groups) {
            EXPECT_EQ(group->GetReferenceCount(), 1);
            group->Release();
        }
        for (CPane* pane : m_panes) {
            pane->Release();
        }
    }
    CAnimationCurve m_track;
    CAnimationData m_data;
    std::vector<CPane*> m_panes;
    std::vector<CPaneGroup*> m_groups;
};

TEST_F(AnimationBindings, PaneBindingsApplyTheFrameClampedToTheRangeUnlessHeld) {
    CPaneAnimation* binding = CPaneAnimation::Create(nullptr, nullptr, &m_data, m_panes[0]);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->GetKind(), E_ANIMATION_BINDING_PANE);
    EXPECT_EQ(binding->GetRangeFirst(), 0); // negative raised to 0
    EXPECT_EQ(binding->GetRangeLast(), 7);
    binding->Apply(); // not changed: nothing
    EXPECT_EQ(m_panes[0]->GetWidth(), 0);

    struct SCase {
        float frame;
        bool clamp;
        s16 width;
    } cases[] = {{5.0f, true, 10}, {70.0f, true, 50}, {30.0f, true, 30}, {70.0f, false, 70}};
    for (const SCase& c : cases) {
        binding->SetFrame(c.frame, c.clamp);
        binding->Apply();
        EXPECT_EQ(m_panes[0]->GetWidth(), c.width) << c.frame;
        EXPECT_FALSE(binding->GetFlags() & (kAnimationDirty | kAnimationHold));
    }
    binding->ReleaseTarget();
    EXPECT_EQ(binding->GetRangeFirst(), 0);
    EXPECT_EQ(binding->GetRangeLast(), 9999);
    EXPECT_EQ(binding->GetTarget(), nullptr);
    binding->Release();
    EXPECT_EQ(m_panes[0]->GetReferenceCount(), 2); // the factory's and the group's
}

TEST_F(AnimationBindings, GroupBindingsReachEveryMemberAndNamesNotFoundAreSkipped) {
    auto* layoutObject = new CLayout();
    layoutObject->AddReference();
    CLayout& layout = *layoutObject;
    for (CPaneGroup* group : m_groups) {
        layout.AddGroup(group);
    }
    const char* names[] = {"c", "missing", "a"};
    CMultiGroupAnimation* multi = CMultiGroupAnimation::CreateByNames(&layout, nullptr, &m_data, names, 3);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetTargetCount(), 2u);
    multi->SetFrame(20.0f, true);
    multi->Apply();
    EXPECT_EQ(m_panes[0]->GetWidth(), 20);
    EXPECT_EQ(m_panes[1]->GetWidth(), 0);
    EXPECT_EQ(m_panes[2]->GetWidth(), 20);
    multi->Release();

    m_data.groups = {1};
    CMultiGroupAnimation* listed = CMultiGroupAnimation::Create(&layout, nullptr, &m_data);
    EXPECT_EQ(listed->GetTargetCount(), 1u);
    listed->Release();

    CGroupAnimation* single = CGroupAnimation::Create(&layout, nullptr, &m_data, m_groups[1]);
    single->SetFrame(40.0f, true);
    single->Apply();
    EXPECT_EQ(m_panes[1]->GetWidth(), 40);
    single->Release();
    EXPECT_EQ(CGroupAnimation::Create(&layout, nullptr, &m_data, nullptr), nullptr);
    layout.Release();
}

} // namespace
} // namespace qhgl::scl
