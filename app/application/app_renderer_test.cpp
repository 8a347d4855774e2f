// The application renderer's hold loop (pumping until the hold is lifted), the single display update for
// repeated requests, the base steps around the application lock, and the counted pushes without a device.
#include "app/application/app_renderer.h"

#include <gtest/gtest.h>

#include "app/application/app_memory.h"
#include "app/application/engine_helpers.h"
#include "app/game/main_game.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace {

class CRecordingBase final : public IRendererSteps {
public:
    int32_t begins = 0;
    int32_t renders = 0;
    int32_t records = 0;
    bool BeginRender(void*, void*, void*) override { return ++begins, true; }
    void RenderFrame(void*, uint64_t, uint64_t, void*) override { ++renders; }
    void SubmitRecord(int32_t, uint64_t, uint64_t, const void*, void*) override { ++records; }
    bool DisplayTargetSize(uint32_t* width, uint32_t* height) override {
        *width = 1280;
        *height = 720;
        return hasTarget;
    }
    bool hasTarget = false;
};

struct S_RELEASE {
    CAppZevraRenderer* renderer;
    bool sawPumping;
};

uint32_t ReleaseHoldLater(void* argument) {
    auto* release = static_cast<S_RELEASE*>(argument);
    for (int32_t i = 0; i < 200 && !IsRendererPumping(release->renderer); ++i) {
        plat::Sleep(1);
    }
    release->sawPumping = IsRendererPumping(release->renderer);
    SetRendererHold(release->renderer, false);
    return 0;
}

class AppRendererTest : public ::testing::Test {
protected:
    void SetUp() override { CreateAppLock(); }
    void TearDown() override { DestroyAppLock(); }
};

TEST_F(AppRendererTest, HoldPumpsUntilLiftedThenRendersAroundTheLock) {
    CRecordingBase base;
    CAppZevraRenderer renderer(&base);
    EXPECT_EQ(GetApplicationRendererStateWord(), &renderer.GetStateWord());
    SetRendererHold(&renderer, true);
    S_RELEASE release{&renderer, false};
    plat::S_THREAD_START start;
    start.entry = &ReleaseHoldLater;
    start.argument = &release;
    start.name = "HoldRelease";
    start.suspended = false;
    std::unique_ptr<plat::CThread> thread = plat::CThread::Create(start);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(renderer.BeginRender(nullptr, nullptr, nullptr));
    thread->Join();
    EXPECT_TRUE(release.sawPumping);
    EXPECT_FALSE(IsRendererPumping(&renderer));
    EXPECT_EQ(base.begins, 1);
    renderer.OnRenderFrame(nullptr, 0, 0, nullptr);
    EXPECT_EQ(base.renders, 1);
    renderer.ForwardRecord(1, 2, 3, nullptr, nullptr);
    EXPECT_EQ(base.records, 1);
}

TEST_F(AppRendererTest, RepeatedDisplayRequestsApplyOnce) {
    CAppZevraRenderer renderer;
    EXPECT_EQ(RequestRendererDisplayUpdate(&renderer) & kRenderStateDisplayUpdate, 0u);
    EXPECT_NE(RequestRendererDisplayUpdate(&renderer) & kRenderStateDisplayUpdate, 0u);
    // Without a framework renderer the pre-render step answers false, but the lock is still taken.
    EXPECT_FALSE(renderer.BeginRender(nullptr, nullptr, nullptr));
    EXPECT_EQ(renderer.GetState() & kRenderStateDisplayUpdate, 0u);
    EXPECT_NE(CMain::GetInstance().GetRenderSettingsFlags() & 1u, 0u);
    renderer.OnRenderFrame(nullptr, 0, 0, nullptr);
}

TEST_F(AppRendererTest, RenderScaleWaitsForADisplayTarget) {
    CRecordingBase base;
    CAppZevraRenderer renderer(&base);
    CMain& main = CMain::GetInstance();
    main.RequestRenderSettings();
    renderer.BeginRender(nullptr, nullptr, nullptr);
    renderer.OnRenderFrame(nullptr, 0, 0, nullptr);
    EXPECT_NE(main.GetRenderSettingsFlags() & 1u, 0u); // retried next frame
    base.hasTarget = true;
    renderer.BeginRender(nullptr, nullptr, nullptr);
    renderer.OnRenderFrame(nullptr, 0, 0, nullptr);
    EXPECT_EQ(main.GetRenderSettingsFlags() & 1u, 0u);
    EXPECT_EQ(main.GetViewTargetWidth(), 1280u);
    EXPECT_EQ(main.GetViewTargetHeight(), 720u);
    // Without a framework the blank frames only poll and run the frame step.
    EXPECT_FALSE(main.PresentBlankFrames(2, true, true));
}

TEST_F(AppRendererTest, DeviceWrappersWithoutADevice) {
    EXPECT_FALSE(BeginClearedFrame(63, 0xFF000000u, 1.0f, 0));
    EXPECT_FALSE(IsClearedFrameOpen());
    EndClearedFrame();
    const int32_t depth = GetRenderTargetPushDepth();
    EXPECT_FALSE(PushDepthTargetCounted(nullptr, 0, 1.0f, 0));
    EXPECT_EQ(GetRenderTargetPushDepth(), depth);
    PopRenderTargetsCounted(0); // informational: goes below the pushes
    EXPECT_EQ(GetRenderTargetPushDepth(), depth - 1);
    EXPECT_FALSE(PlatformFrameCallback(nullptr, nullptr));
    SetRenderSwitches(5);
    EXPECT_EQ(GetRenderSwitch(0), 5u);
    EXPECT_EQ(GetRenderSwitch(1), 5u);
    EXPECT_EQ(GetMotionHeaderSize(), 24u);
}

} // namespace
