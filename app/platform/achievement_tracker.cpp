// Achievement tracker: request, collect and unlock, and the event functions.
#include "app/platform/achievement_tracker.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "app/platform/store_client.h"
#include "game/data/addin_tables.h"
#include "game/data/band_ops.h"
#include "game/data/party_block.h"
#include "game/data/row_accessors.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"

namespace {

CAchievementTracker* g_tracker = nullptr;

void RequestRow(uint32_t row) {
    if (g_tracker != nullptr) {
        g_tracker->Request(row);
    }
}

enum E_COUNTER : int32_t { kCounterA = 0, kCounterB, kCounterC, kCounterD, kCounterE, kCounterF };
constexpr int32_t kAchievementParameterSet = 5;

SaveDataRecord* LiveSave() {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    return manager != nullptr ? manager->GetSaveData() : nullptr;
}

// A threshold of game parameter set 5; 0 or less means the set is not loaded, and then no threshold is
// ever reached (missing data must not unlock an achievement).
int32_t AchievementParameter(int32_t entry) {
    const int32_t value = QueryGameParameter(kAchievementParameterSet, entry);
    return value > 0 ? value : INT32_MAX;
}

// Adds one to a counter (never beyond 9,999) and requests the row once the count reaches its threshold;
// counting goes on after the row is set.
void CountAndRequest(int32_t counter, int32_t thresholdEntry, uint32_t row) {
    SaveDataRecord* save = LiveSave();
    if (save == nullptr) {
        return;
    }
    IncrementAchievementCounter(save, counter);
    if (GetAchievementCounter(save, counter) >= AchievementParameter(thresholdEntry)) {
        RequestRow(row);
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

void OnCounterA() {
    CountAndRequest(kCounterA, 90, 14);
}
void OnCounterB() {
    CountAndRequest(kCounterB, 91, 15);
}
void OnCounterD() {
    CountAndRequest(kCounterD, 94, 23);
}
void OnCounterE() {
    CountAndRequest(kCounterE, 97, 40);
}
void OnCounterF() {
    CountAndRequest(kCounterF, 99, 45);
}

void OnEnemyKnockout(int32_t kindCode, int32_t, const uint8_t* objectFlags, bool flag) {
    if (objectFlags == nullptr || LiveSave() == nullptr) {
        return;
    }
    if (kindCode == 160) {
        // The sum runs over the kinds the unit-type manager lists; that manager is not part of the
        // program yet, so there is nothing to sum and row 17 is not requested.
    } else if (kindCode == 161) {
        RequestRow(18);
    }
    if ((*objectFlags & 0x02) != 0 && flag) {
        CountAndRequest(kCounterC, 92, 16);
    }
}

void OnRequestReported() {
    const SaveDataRecord* save = LiveSave();
    if (save == nullptr) {
        return;
    }
    if (IsRequestCompleted(save, 0)) {
        RequestRow(38);
    }
    bool all = true;
    for (int32_t request = 53; request <= 61; ++request) {
        all = all && IsRequestCompleted(save, request);
    }
    if (all) {
        RequestRow(25);
    }
    int32_t completed = 0;
    for (int32_t request = 0; request < 100; ++request) {
        completed += IsRequestCompleted(save, request) ? 1 : 0;
    }
    if (completed >= 50) {
        RequestRow(39);
    }
}

void OnUmbraneRegistered() {
    const SaveDataRecord* save = LiveSave();
    if (save == nullptr) {
        return;
    }
    for (uint32_t umbrane = 0; umbrane < 77; ++umbrane) {
        if (save->Get<uint8_t>(SaveDataRecord::UmbraneRecord(umbrane) + umbrane_offset::kRegistered) == 0) {
            return;
        }
    }
    RequestRow(19);
}

void OnBandPanelsChecked() {
    const SaveDataRecord* save = LiveSave();
    const CAllBandPanelFixData* panels = CAllBandPanelFixData::GetInstance();
    const S_BOND_RECORD* bond = save != nullptr ? GetBondRecord(save) : nullptr;
    if (bond == nullptr || panels == nullptr) {
        return;
    }
    for (int32_t panel = 0; panel < kBandPanelCount; ++panel) {
        const CBandPanelFixData* row = panels->FindById(E_BAND_PANEL_ID{panel});
        if (row == nullptr) {
            return;
        }
        for (int32_t index = 0; index < 20; ++index) {
            // Ids are read as unsigned: a row ends early at any id past the last band (-1 too).
            const int32_t band = GetBandPanelId(row, index);
            if (band < 0 || band > 499) {
                break;
            }
            if (!IsBandAcquired(bond, band)) {
                return;
            }
        }
    }
    RequestRow(21);
}

void OnCharacterLevelChanged() {
    const SaveDataRecord* save = LiveSave();
    if (g_tracker == nullptr || save == nullptr) {
        return;
    }
    // Read once and kept; while the parameters are not loaded there is no threshold to reach.
    if (g_tracker->m_levelThreshold == 0) {
        const int32_t value = QueryGameParameter(kAchievementParameterSet, 95);
        if (value <= 0) {
            return;
        }
        g_tracker->m_levelThreshold = std::clamp(value, 1, 99);
    }
    const int32_t threshold = g_tracker->m_levelThreshold;
    for (uint32_t character = 0; character < 10; ++character) {
        if (save->Get<uint16_t>(SaveDataRecord::CharaRecord(character) + chara_offset::kLevel) < threshold) {
            return;
        }
    }
    RequestRow(24);
}

// The playing-reward rows' character slot is not in the row layout the program reads yet: nothing is
// requested.
void OnPlayingRewardChanged(uint32_t) {}
void OnCollectionChanged() {
    const SaveDataRecord* save = LiveSave();
    if (save == nullptr) {
        return;
    }
    RequestRow(41);
    int32_t count = 0;
    for (int32_t recipe = 0; recipe < 150; ++recipe) {
        count += IsCollectionFlagSet(save, recipe) ? 1 : 0;
    }
    if (count >= AchievementParameter(98)) {
        RequestRow(42);
    }
}
