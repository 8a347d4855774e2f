// Frame timers: delays, kinds, suspension, removal of unregistered timers, capacity.
#include "app/application/frame_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/application/frame_interval.h"
#include "app/game/main_game.h"
#include "engine/core/system.h"

namespace {

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system = qhgl::AcquireSystem(nullptr, nullptr);
        ASSERT_TRUE(CFrameTimerUpdater::CreateInstance());
        m_updater = CFrameTimerUpdater::GetInstance();
        CMain::GetInstance().ResetForTest();
        SetFrameInterval(2);
    }
    void TearDown() override {
        SetFrameInterval(1);
        CMain::GetInstance().ResetForTest();
        CFrameTimerUpdater::DestroyInstance();
        m_system->Release();
    }
    qhgl::CSystem* m_system = nullptr;
    CFrameTimerUpdater* m_updater = nullptr;
};

TEST_F(FrameTimerTest, DelayIsSpentBeforeTheCountGrows) {
    CFrameTimer timer{0, 1, 0.0f, -1.0f, 3.0f};
    ASSERT_TRUE(m_updater->AddTimer(&timer));
    EXPECT_FALSE(m_updater->AddTimer(&timer));
    m_updater->Update();
    EXPECT_EQ(timer.delay, 1.0f);
    EXPECT_EQ(timer.count, 0.0f);
    m_updater->Update();
    EXPECT_EQ(timer.delay, -1.0f);
    EXPECT_EQ(timer.count, 0.0f);
    m_updater->Update();
    EXPECT_EQ(timer.count, 2.0f);
}

TEST_F(FrameTimerTest, KindsFollowGameplaySuspensionAndRegistration) {
    CFrameTimer scaled{0, 1};
    CFrameTimer gameplay{2, 1};
    CFrameTimer unscaled{7, 1};
    CFrameTimer manual{6, 0};
    CFrameTimer dropped{1, 0};
    for (CFrameTimer* timer : {&scaled, &gameplay, &unscaled, &manual, &dropped}) {
        ASSERT_TRUE(m_updater->AddTimer(timer));
    }
    m_updater->Update();
    EXPECT_EQ(scaled.count, 2.0f);
    EXPECT_EQ(gameplay.count, 0.0f); // no gameplay
    EXPECT_EQ(unscaled.count, 2.0f);
    EXPECT_FALSE(m_updater->IsListed(&dropped));
    EXPECT_TRUE(m_updater->IsListed(&manual));
    m_updater->SetGameplay(true);
    CMain::GetInstance().SetFocusPause(true);
    m_updater->Update();
    EXPECT_EQ(scaled.count, 2.0f);   // suspended
    EXPECT_EQ(gameplay.count, 0.0f); // suspended
    EXPECT_EQ(unscaled.count, 4.0f); // unscaled time still passes
    CMain::GetInstance().SetFocusPause(false);
    m_updater->Update();
    EXPECT_EQ(gameplay.count, 2.0f);
    gameplay.registered = 0;
    m_updater->Update();
    EXPECT_FALSE(m_updater->IsListed(&gameplay));
}

TEST_F(FrameTimerTest, ListHoldsAtMost5120Timers) {
    std::vector<CFrameTimer> timers(CFrameTimerUpdater::kCapacity + 1);
    for (int32_t i = 0; i < CFrameTimerUpdater::kCapacity; ++i) {
        ASSERT_TRUE(m_updater->AddTimer(&timers[i]));
    }
    EXPECT_FALSE(m_updater->AddTimer(&timers.back()));
    EXPECT_TRUE(m_updater->RemoveTimer(&timers[0]));
    EXPECT_FALSE(m_updater->RemoveTimer(&timers[0]));
    EXPECT_EQ(m_updater->GetCount(), CFrameTimerUpdater::kCapacity - 1);
}

} // namespace
