// Tests of the camera requests: producers, queues and their per-view application.
#include "engine/scene/camera/camera_requests.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/camera/framework_camera.h"
#include "testing/core/test_allocator.h"

namespace wexo::impl_qhgl {
namespace {

class RequestTest : public ::testing::Test {
protected:
    RequestTest() {
        view.Eye = {0, 0, -10, 1};
        view.At = {0, 0, 0, 1};
        view.Up = {0, 1, 0, 0};
        view.RollAngle = 0.0f;
        view.CameraFlags = 0;
        view.FovY = 1.0f;
        view.AspectRatio = 1.5f;
        view.NearDistance = 1.0f;
        view.FarDistance = 100.0f;
        view.OrthoScale = 1.0f;
        view.Update(true, true);
        SetCameraParameterDefaults(view.Params);
    }
    ~RequestTest() override {
        slot.Cancel(allocator, false);
        fades.Cancel(allocator, false);
        focus.Cancel(allocator);
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
    }
    std::vector<s32> Tags() const {
        std::vector<s32> tags;
        for (const LensFocusRequest* r = focus.m_first; r != nullptr; r = r->next) {
            tags.push_back(r->tag);
        }
        return tags;
    }

    qhgl::test::CTestAllocator allocator;
    CWEXOCamera view;
    CRadialBlurRequestSlot slot;
    CLightGroupFadeQueue fades;
    CLensFocusQueue focus;
};

TEST_F(RequestTest, RadialBlurMovesFromStartToEndAndIsReused) {
    RadialBlurParameterSet p{};
    p.amountStart = 0.0f;
    p.amountEnd = 1.0f;
    p.amountDuration = 2.0f;
    p.sampleCountStart = 4;
    p.sampleCountEnd = 9;
    p.sampleCountDuration = 1.0f;
    const float point[4] = {0, 0, 0, 1};
    const float pointFloat[4] = {1, 1, 1, 1};
    EXPECT_FALSE(slot.SetWorldPoint(point));
    ASSERT_TRUE(slot.StartAtScreenPoint(allocator, p, 0.25f, -0.5f));
    RadialBlurRequest* first = slot.m_request;
    std::vector<float> amounts;
    std::vector<s32> samples;
    for (int i = 0; i < 3; ++i) {
        ApplyRadialBlurRequest(slot, allocator, 0.5f, view);
        amounts.push_back(view.Params.RadialBlurAmount);
        samples.push_back(view.Params.RadialBlurSampleNum);
    }
    EXPECT_EQ(amounts, (std::vector<float>{0.0f, 0.25f, 0.5f}));
    EXPECT_EQ(samples, (std::vector<s32>{4, 7, 9}));
    EXPECT_EQ(view.Params.RadialBlurCenterX, 0.25f);
    EXPECT_EQ(view.Params.RadialBlurCenterY, -0.5f);

    // A second start reuses the request and resets its time and flags; a screen start keeps the old z, w.
    ASSERT_TRUE(slot.StartAtWorldPoint(allocator, p, pointFloat, true));
    EXPECT_EQ(slot.m_request, first);
    EXPECT_EQ(slot.m_request->elapsed, 0.0f);
    ASSERT_TRUE(slot.StartAtScreenPoint(allocator, p, 0.1f, 0.2f));
    EXPECT_EQ(slot.m_request->centre[2], 1.0f);
    EXPECT_EQ(slot.m_request->flags, 0u);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);

    // Cancelling with the end flag switches the blur off once at the next view.
    slot.Cancel(allocator, true);
    view.Params.RadialBlurAmount = 0.7f;
    ApplyRadialBlurRequest(slot, allocator, 0.5f, view);
    EXPECT_EQ(view.Params.RadialBlurAmount, 0.0f);
    view.Params.RadialBlurAmount = 0.7f;
    ApplyRadialBlurRequest(slot, allocator, 0.5f, view);
    EXPECT_EQ(view.Params.RadialBlurAmount, 0.7f);
}

TEST_F(RequestTest, WorldCentreIsProjectedAndPinned) {
    RadialBlurParameterSet p{};
    p.amountStart = p.amountEnd = 1.0f;
    // On the eye plane w is 0: nothing projected yet, so the blur is off this frame.
    const float onEyePlane[4] = {3, 0, -10, 1};
    ASSERT_TRUE(slot.StartAtWorldPoint(allocator, p, onEyePlane, false));
    ApplyRadialBlurRequest(slot, allocator, 0.1f, view);
    EXPECT_EQ(view.Params.RadialBlurAmount, 0.0f);

    const float target[4] = {0, 0, 0, 1};
    ASSERT_TRUE(slot.StartAtWorldPoint(allocator, p, target, true));
    ApplyRadialBlurRequest(slot, allocator, 0.1f, view);
    EXPECT_NEAR(view.Params.RadialBlurCenterX, 0.0f, 1e-6f);
    EXPECT_EQ(view.Params.RadialBlurAmount, 1.0f);
    EXPECT_EQ(slot.m_request->centreMode, kRadialBlurCentreScreen);
    EXPECT_EQ(slot.m_request->flags & kRadialBlurPinCentre, 0u);
}

TEST_F(RequestTest, LightGroupFadeWeightsAndEnd) {
    ASSERT_TRUE(fades.SetLast(allocator, 4, 1.0f, 2.0f, 1.0f, 0.8f, 0.5f));
    struct Step {
        float before; // elapsed time when applied
        float weight;
    };
    float t = 0.0f;
    for (const Step& s : {Step{0.5f, 0.5f}, Step{2.0f, 1.0f}, Step{3.5f, 0.5f}}) {
        fades.m_first->elapsed = s.before;
        t = s.before;
        ApplyLightGroupFadeRequest(fades, allocator, 0.25f, view);
        EXPECT_FLOAT_EQ(view.Params.LightGroupSaturationFade, s.weight * 0.8f) << t;
        EXPECT_FLOAT_EQ(view.Params.LightGroupLumiScale, 1.0f - s.weight + s.weight * 0.5f) << t;
        EXPECT_EQ(view.Params.LightGroupSaturationFadeTargetGroupMask, 4u);
        EXPECT_EQ(fades.m_first->elapsed, s.before + 0.25f);
    }
    fades.m_first->elapsed = 4.01f;
    ApplyLightGroupFadeRequest(fades, allocator, 0.25f, view);
    EXPECT_EQ(fades.m_first, nullptr);
    EXPECT_EQ(fades.m_flags & kRequestFlagEnded, kRequestFlagEnded);
    ApplyLightGroupFadeRequest(fades, allocator, 0.25f, view);
    EXPECT_EQ(view.Params.LightGroupLumiScale, 1.0f);
    EXPECT_EQ(view.Params.LightGroupSaturationFade, 0.0f);
    EXPECT_EQ(fades.m_flags, 0u);
}

TEST_F(RequestTest, PushingAppendsOverwritesAndSurvivesAllocationFailure) {
    ASSERT_NE(fades.Push(allocator, 1, 1, 1, 1, 0, 1, true), nullptr);
    ASSERT_NE(fades.Push(allocator, 2, 1, 1, 1, 0, 1, true), nullptr);
    ASSERT_NE(fades.Push(allocator, 3, 1, 1, 1, 0, 1, false), nullptr);
    EXPECT_EQ(fades.m_first->targetGroupMask, 1u);
    EXPECT_EQ(fades.m_first->next->targetGroupMask, 3u);
    allocator.FailAfter(0, qhgl::test::CTestAllocator::EFail::FromThenOn);
    EXPECT_EQ(fades.Push(allocator, 4, 1, 1, 1, 0, 1, true), nullptr);
    EXPECT_EQ(focus.Push(allocator, 0, 0, 0, -1, true, 7), nullptr);
    EXPECT_EQ(focus.m_first, nullptr);
    EXPECT_EQ(fades.m_first->next->next, nullptr);
    allocator.FailAfter(-1);
}

TEST_F(RequestTest, LensFocusTagsAndFrameHeldRequests) {
    ASSERT_NE(focus.Push(allocator, 1, 0, 5, -1, true, kLensFocusUntagged), nullptr);
    ASSERT_NE(focus.Push(allocator, 2, 0, 5, -1, true, 7), nullptr);
    ASSERT_NE(focus.Push(allocator, 3, 0, 5, -1, true, 9), nullptr);
    LensFocusRequest* seven = focus.Push(allocator, 4, 0, 5, -1, true, 7);
    EXPECT_EQ(seven, focus.m_first->next);
    EXPECT_EQ(seven->fStopIndex, 4u);
    EXPECT_EQ(Tags(), (std::vector<s32>{-1, 7, 9}));
    // Without append the last request is overwritten and keeps its tag.
    focus.Push(allocator, 5, 0, 5, -1, false, 3);
    EXPECT_EQ(Tags(), (std::vector<s32>{-1, 7, 9}));
    focus.RemoveByTag(allocator, kLensFocusUntagged);
    EXPECT_EQ(Tags(), (std::vector<s32>{-1, 7, 9}));
    focus.RemoveByTag(allocator, 7);
    EXPECT_EQ(Tags(), (std::vector<s32>{-1, 9}));
    focus.Cancel(allocator);

    // A frame-held request pushed twice before a view is one request; not pushed again, it goes.
    focus.Push(allocator, 25, 10, 0, -1, true, kLensFocusFrameHeld);
    focus.Push(allocator, 25, 10, 0, -1, true, kLensFocusFrameHeld);
    EXPECT_EQ(Tags(), (std::vector<s32>{kLensFocusFrameHeld}));
    view.Params.LensSimulationDOFFlag = 0x20;
    ApplyLensFocusRequest(focus, allocator, 0.1f, view);
    EXPECT_EQ(view.Params.LensSimulationFStop, 45.0f);
    EXPECT_EQ(view.Params.LensSimulationDOFFlag, 0x12);
    EXPECT_NEAR(view.Params.LensSimulationObjectDistance, 10.0f, 1e-6f);
    view.Params.LensSimulationFStop = 0.0f;
    ApplyLensFocusRequest(focus, allocator, 0.1f, view);
    EXPECT_EQ(focus.m_first, nullptr);
    EXPECT_EQ(view.Params.LensSimulationFStop, 0.0f);
}

TEST_F(RequestTest, LensFocusDepthOfFieldTypes) {
    struct Case {
        u32 type;
        s32 before;
        s32 after;
    };
    for (const Case& c : {Case{3, 0x37, 0x33}, Case{6, 0x37, 0x02}, Case{10, 0x20, 0x12},
                          Case{16, 0x00, 0x34}, Case{17, 0x25, 0x25}}) {
        focus.SetLast(allocator, 0, c.type, 20.0f);
        view.Params.LensSimulationDOFFlag = c.before;
        ApplyLensFocusRequest(focus, allocator, 0.0f, view);
        EXPECT_EQ(view.Params.LensSimulationDOFFlag, c.after) << c.type;
        EXPECT_EQ(view.Params.LensSimulationFStop, 1.4f);
    }
    // A request past its time limit stays queued but writes nothing.
    focus.Push(allocator, 3, 0, 20.0f, 0.5f, false, 0);
    focus.m_first->elapsed = 0.6f;
    ApplyLensFocusRequest(focus, allocator, 0.0f, view);
    EXPECT_EQ(view.Params.LensSimulationFStop, 1.4f);
    EXPECT_NE(focus.m_first, nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
