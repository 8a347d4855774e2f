// Achievement tracker: request, collect and unlock, and the event functions.
#include "app/platform/achievement_tracker.h"

#include <new>

#include "app/platform/store_client.h"

namespace {

CAchievementTracker* g_tracker = nullptr;

void RequestRow(uint32_t row) {
    if (g_tracker != nullptr) {
        g_tracker->Request(row);
    }
}

} // namespace

bool IsSaveDataHoldSet() {
    return false;
}

void CAchievementTracker::MoveToPending(uint32_t row) {
    if (!Test(m_done, row)) {
        m_done[row / 32] |= 1u << (row % 32);
        m_pending[row / 32] |= 1u << (row % 32);
    }
}

void CAchievementTracker::Collect() {
    for (uint32_t row = 0; row < kAchievementCount && !IsSaveDataHoldSet(); ++row) {
        if (Test(m_requested, row)) {
            MoveToPending(row);
        }
    }
    m_requested[0] = 0;
    m_requested[1] = 0;
}

void CAchievementTracker::RequestAndCollect(uint32_t row) {
    if (row < kAchievementCount) {
        MoveToPending(row);
    }
}

void CAchievementTracker::UnlockNext() {
    if ((m_pending[0] == 0 && m_pending[1] == 0) || !IsAchievementStoreReady() || !IsAchievementStoreIdle()) {
        return;
    }
    for (uint32_t row = 0; row < kAchievementCount; ++row) {
        if (Test(m_pending, row)) {
            m_pending[row / 32] &= ~(1u << (row % 32));
            UnlockAchievement(row);
            return;
        }
    }
}

void CAchievementTracker::Request(uint32_t row) {
    if (row >= 1 && row <= 46 && m_enabled == 1) {
        m_requested[row / 32] |= 1u << (row % 32);
    }
}

void CreateAchievementTracker() {
    if (g_tracker == nullptr) {
        g_tracker = new (std::nothrow) CAchievementTracker();
    }
}

void DestroyAchievementTracker() {
    delete g_tracker;
    g_tracker = nullptr;
}

CAchievementTracker* GetAchievementTracker() {
    return g_tracker;
}

void UpdateAchievementTracker() {
    if (g_tracker != nullptr && !IsSaveDataHoldSet()) {
        g_tracker->Collect();
        g_tracker->UnlockNext();
    }
}

void OnStoryProgressAchievement(int32_t storyStep) {
    static constexpr int32_t kSteps[9][2] = {{50, 1},  {135, 2}, {175, 3}, {227, 4}, {300, 5},
                                             {324, 6}, {367, 7}, {410, 8}, {366, 11}};
    if (storyStep < 0 || storyStep > 999) {
        return;
    }
    for (const auto& step : kSteps) {
        if (step[0] == storyStep) {
            RequestRow(static_cast<uint32_t>(step[1]));
        }
    }
}

void OnEventValueAchievement(int32_t value) {
    if (value < 1000 && value == 28) {
        RequestRow(9);
    }
}

void OnRuleValueAchievement(int32_t value) {
    if (value < 800 && value == 114) {
        RequestRow(10);
    }
}

void OnBattleScreenAchievement() {
    RequestRow(12);
}

void OnMenuValueAchievement(int32_t value) {
    if (value >= 10 && value <= 16) {
        RequestRow(13);
    }
}

void OnRuleRangeAchievement(int32_t value) {
    if (value >= 601 && value <= 607) {
        RequestRow(44);
    }
}

void OnBattleFinished() {
    RequestRow(26);
    // Row 27 needs the boss placement table and the save record's boss flags, which are not loaded.
}

void OnMenuAchievement() {
    RequestRow(20);
}
void OnRoomAchievement() {
    RequestRow(22);
}
void OnShopAchievement() {
    RequestRow(43);
}
void OnSystemPageAchievement() {
    RequestRow(46);
}

// Without the save-data manager and its live record these events find nothing to count or check.
void OnCounterA() {}
void OnCounterB() {}
void OnCounterD() {}
void OnCounterE() {}
void OnCounterF() {}
void OnRequestReported() {}
void OnUmbraneRegistered() {}
void OnBandPanelsChecked() {}
void OnCharacterLevelChanged() {}
void OnPlayingRewardChanged(uint32_t) {}
void OnCollectionChanged() {}
