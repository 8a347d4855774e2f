// Achievement conditions: game events become request bits, request bits become pending once, and
// pending achievements go to the achievement store one per frame, lowest row first.
#pragma once

#include <cstdint>

class CAchievementTracker {
public:
    void Collect();
    void RequestAndCollect(uint32_t row);
    void UnlockNext();
    void Request(uint32_t row);

    bool IsPending(uint32_t row) const { return Test(m_pending, row); }
    bool IsDone(uint32_t row) const { return Test(m_done, row); }
    bool IsRequested(uint32_t row) const { return Test(m_requested, row); }
    const uint32_t* GetRequestedWords() const { return m_requested; }
    // The level every playable character must reach, read from the parameters once they are loaded and
    // then kept; 0 until then.
    int32_t m_levelThreshold = 0;

private:
    static bool Test(const uint32_t* words, uint32_t row) {
        return row < 64 && (words[row / 32] & (1u << (row % 32))) != 0;
    }
    void MoveToPending(uint32_t row);

    uint32_t m_pending[2] = {};
    uint32_t m_done[2] = {};
    uint32_t m_requested[2] = {};
    uint8_t m_enabled = 1;
};

void CreateAchievementTracker();
void DestroyAchievementTracker();
CAchievementTracker* GetAchievementTracker();
void UpdateAchievementTracker();
// The save-data controller's hold flag: collection and unlocks wait while it is set. Without the
// controller it is never set.
bool IsSaveDataHoldSet();

// Event functions of the game.
void OnStoryProgressAchievement(int32_t storyStep);
void OnEventValueAchievement(int32_t value);
void OnRuleValueAchievement(int32_t value);
void OnBattleScreenAchievement();
void OnMenuValueAchievement(int32_t value);
void OnRuleRangeAchievement(int32_t value);
void OnBattleFinished();
void OnMenuAchievement();
void OnRoomAchievement();
void OnShopAchievement();
void OnSystemPageAchievement();
// Events whose conditions read the live save record (counters, completed requests, collection flags)
// and the thresholds of game parameter set 5; without a live record nothing is counted or requested.
// The unit-kind sum of a knock-out needs the unit-type manager's kind list, and the umbrane, band-panel,
// level and playing-reward conditions the game's tables and records: until those exist they request
// nothing.
void OnCounterA();
void OnCounterB();
void OnCounterD();
void OnCounterE();
void OnCounterF();
void OnRequestReported();
void OnUmbraneRegistered();
void OnBandPanelsChecked();
void OnCharacterLevelChanged();
void OnPlayingRewardChanged(uint32_t slot);
void OnCollectionChanged();
// A knocked-out enemy: kind code 160 sums the listed unit kinds' counters (row 17), 161 gives row 18;
// with bit 1 of the object's flags byte and `flag`, counter C counts (row 16). Nothing for a null object.
void OnEnemyKnockout(int32_t kindCode, int32_t ignored, const uint8_t* objectFlags, bool flag);
