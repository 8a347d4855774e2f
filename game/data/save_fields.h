// Placements of the live save record's smaller fields that the game systems read and write, with the
// accessors of the counters and bit sets the achievement tracker keeps. Offsets are absolute bytes.
#pragma once

#include <cstdint>

#include "game/data/save_record.h"

namespace save_field {
// Between the safe-room bytes and the main goal row.
inline constexpr uint32_t kReachedBits = 467424;     // 600 bits
inline constexpr uint32_t kVisitedStages = 467500;   // 200 bits
inline constexpr uint32_t kVisitedSections = 467528; // 200 bits
// After the selection record.
inline constexpr uint32_t kUnlockWords =
    472520; // 32 x u32 unlock words: word 0 bit 16 cooking, bit 18 requests; word 1 bit 10 hideout tutorials;
            // word 25 fusion-recipe unlocks
inline constexpr uint32_t kShopUnlockBits = 472648;    // 10 groups of 256 group-flag bits (shop levels)
inline constexpr uint32_t kAnnouncedArts = 472968;     // 256 bits
inline constexpr uint32_t kCompletedRequests = 473000; // 100 bits, bit n = request n
inline constexpr uint32_t kSeenRequests = 473016;      // 100 bits
inline constexpr uint32_t kLearnedRecipes = 473032;    // 150 bits
inline constexpr uint32_t kCookedRecipes = 473052;     // 150 bits (the collection flags)
inline constexpr uint32_t kNewRecipes = 473072;        // 150 bits
inline constexpr uint32_t kViewedEvents = 473092;      // 1000 bits
inline constexpr uint32_t kUnlockedTutorials = 473220; // 200 bits
inline constexpr uint32_t kViewedTutorials = 473248;   // 200 bits (viewed in the list)
inline constexpr uint32_t kClearedBattles = 473276;    // 800 bits
inline constexpr uint32_t kProgressBits = 473376;      // 100 bits
inline constexpr uint32_t kNewGoodsSeen =
    473392; // 2,530 bits by stock slot (weapons, armour, accessories, items)
inline constexpr uint32_t kBattleMusicUnlocks = 473712; // u32, bit per battle music 0..31
inline constexpr uint32_t kOptionWord = 473716; // u32: 0x10 umbrane drop, 0x1000 gauge gains, 0x4000 numbers
inline constexpr uint32_t kRewardSettings = 473720;       // u32: bit 4 umbrane rewards
inline constexpr uint32_t kStoryStateWord = 473724;       // u32
inline constexpr uint32_t kFlagWordPair = 473728;         // 2 x u32
inline constexpr uint32_t kFeatureWord = 473736;          // u32: bit 14 party follow-up search
inline constexpr uint32_t kAchievementCounters = 473740;  // 6 x u16 A..F, each at most 9,999
inline constexpr uint32_t kKindCounters = 473752;         // 350 x u16 per unit kind (enemy defeats)
inline constexpr uint32_t kBoughtCounts = 474452;         // 1000 x s8
inline constexpr uint32_t kRestockCountdowns = 475452;    // 1000 x s8
inline constexpr uint32_t kInterviewPercent = 476452;     // u8
inline constexpr uint32_t kInterviewPortrait = 476453;    // u8
inline constexpr uint32_t kCurrentHideout = 476454;       // s16 0..15
inline constexpr uint32_t kCurrentPlace = 476456;         // u8 0..9
inline constexpr uint32_t kStayPlace = 476457;            // u8 0..9
inline constexpr uint32_t kStoredTalkId = 476460;         // s32
inline constexpr uint32_t kDateSituation = 476464;        // s16 0..199
inline constexpr uint32_t kPlaceWords = 476468;           // 2 x u16, bit i: place i available
inline constexpr uint32_t kTimeOfDay = 476472;            // u8
inline constexpr uint32_t kDungeonIndex = 476473;         // u8 0..9
inline constexpr uint32_t kDistrict = 476474;             // u8
inline constexpr uint32_t kArea = 476475;                 // u8
inline constexpr uint32_t kJailIndex = 476476;            // u8
inline constexpr uint32_t kCampKey = 476477;              // u8
inline constexpr uint32_t kStageFlag = 476478;            // u8
inline constexpr uint32_t kHideoutEffect = 476479;        // u8
inline constexpr uint32_t kHideoutCounter = 476480;       // u16
inline constexpr uint32_t kMenuFlags = 476482;            // u8: bit 0 map select
inline constexpr uint32_t kNavigator = 476483;            // u8: bits 0, 4
inline constexpr uint32_t kRecipeStage = 476484;          // s8
inline constexpr uint32_t kFullRoster = 476486;           // 2 x u8
inline constexpr uint32_t kFirstControl = 476488;         // u8
inline constexpr uint32_t kThreatLevel = 476489;          // s8
inline constexpr uint32_t kStorySwitches = 476490;        // 2 x u8
inline constexpr uint32_t kCurrentRequest = 476492;       // u8
inline constexpr uint32_t kCurrentWarpRequest = 476493;   // u8
inline constexpr uint32_t kRequestTutorial = 476494;      // u8: bit 0
inline constexpr uint32_t kScenarioValue = 476495;        // u8
inline constexpr uint32_t kScenarioValueChanged = 476496; // u8
inline constexpr uint32_t kStageSave = 476497;            // u8
inline constexpr uint32_t kMeterOn = 476498;              // u8
inline constexpr uint32_t kMeterValue = 476499;           // u8 0..100
inline constexpr uint32_t kValue32 = 476500;              // s32
inline constexpr uint32_t kStateTable600 = 476504;        // 600 x s8 0..3
inline constexpr uint32_t kBits500 = 477104;              // 500 bits
// The game progress's own fields (the story chain position is the story work section's).
inline constexpr uint32_t kStoryProgressValue = 477168; // s32, never lowered by the progress
inline constexpr uint32_t kStorySeenBits = 477172;      // 500 bits, bit n: story n seen
inline constexpr uint32_t kEventGate = 477236;          // u8: 0 passes over steps that are not always applied
inline constexpr uint32_t kStoryRestart = 477237;       // u8: the next story start keeps the start area
inline constexpr uint32_t kStoryCounter = 477238;       // u8 0..9
inline constexpr uint32_t kStoryMasks = 477240;         // 2 x u16, bits 0..9 used
inline constexpr uint32_t kPlacedFieldsEnd = 477248;
} // namespace save_field
static_assert(save_field::kUnlockWords >= save_offset::kSelectionRecord + 16);
static_assert(save_field::kPlacedFieldsEnd <= save_offset::kSelectedRequest);
static_assert(save_field::kVisitedSections + 28 <= save_offset::kMainGoalRow);

// Offsets inside the wallet (abs 557128, 128 bytes).
namespace wallet_offset {
inline constexpr uint32_t kUmbranePoints = 0;  // s32 0..99,999,999
inline constexpr uint32_t kBandPoints = 4;     // s32 band-point counter
inline constexpr uint32_t kProgressPoints = 8; // s32 0..99,999,999
inline constexpr uint32_t kProgressCurrent = 12;
inline constexpr uint32_t kProgressBefore = 16;
inline constexpr uint32_t kPlaySeconds = 20; // u32
inline constexpr uint32_t kPlayFrames = 24;  // u32
inline constexpr uint32_t kMoney = 76;       // s32 0..9,999,999
inline constexpr uint32_t kMoneyBefore = 80; // s32, before the last battle reward
} // namespace wallet_offset

// Achievement counters A..F (0..5).
inline constexpr int32_t kAchievementCounterCount = 6;
inline constexpr int32_t kAchievementCounterMax = 9999;
inline constexpr int32_t kUnitKindCount = 350;

// 0 for a counter outside 0..5 or without a record.
int32_t GetAchievementCounter(const SaveDataRecord* save, int32_t counter);
// Adds one up to 9,999; false when it was there already (or the counter does not exist).
bool IncrementAchievementCounter(SaveDataRecord* save, int32_t counter);
// Per unit kind 0..349: 0 outside.
int32_t GetUnitKindCounter(const SaveDataRecord* save, int32_t kind);
// Adds one up to 65,535.
void IncrementUnitKindCounter(SaveDataRecord* save, int32_t kind);
// Completed requests (bit per request 0..99) and the collection flags (cooked recipes 0..149).
bool IsRequestCompleted(const SaveDataRecord* save, int32_t request);
void SetRequestCompleted(SaveDataRecord* save, int32_t request, bool on);
bool IsCollectionFlagSet(const SaveDataRecord* save, int32_t recipe);
void SetCollectionFlag(SaveDataRecord* save, int32_t recipe, bool on);
// The game progress's fields; every accessor takes a null record as "no save" (0, clear, nothing done).
inline constexpr int32_t kStoryIdCount = 500;
inline constexpr int32_t kStoryMaskBits = 10;
int32_t GetStoryProgressValue(const SaveDataRecord* save);
void SetStoryProgressValue(SaveDataRecord* save, int32_t value);
// Story ids 0..499; others read as not seen and are not stored.
bool IsStorySeen(const SaveDataRecord* save, int32_t story);
void SetStorySeen(SaveDataRecord* save, int32_t story);
bool GetEventGate(const SaveDataRecord* save);
// True when the restart byte was set; the byte is cleared either way.
bool TakeStoryRestart(SaveDataRecord* save);
// Counter values 0..9 and mask bits 0..9 of masks 0 and 1; anything else changes nothing.
int32_t GetStoryCounter(const SaveDataRecord* save);
void SetStoryCounter(SaveDataRecord* save, int32_t value);
uint32_t GetStoryMask(const SaveDataRecord* save, int32_t mask);
void SetStoryMaskBit(SaveDataRecord* save, int32_t mask, int32_t bit);
// Wallet money, kept within 0..9,999,999 by the setter.
int32_t GetMoney(const SaveDataRecord* save);
void SetMoney(SaveDataRecord* save, int32_t money);
