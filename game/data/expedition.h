// The expedition block of the save record: 200 place records {s32 place id, f32 respawn wait, s32
// count}, the defeated-place bits and the expedition bytes.
#pragma once

#include <cstdint>

inline constexpr int32_t kPlaceRecordCount = 200;

// Limits from battle parameter block 14 (entry 9: the longest wait, entry 10: the count from which a
// place waits), read through the game parameter query of the party block.
bool AdvancePlaceRespawnWaits(uint8_t* block, float amount);
// Slot 0..199 holding the place, or 200 when none.
int32_t FindPlaceSlot(const uint8_t* block, int32_t placeId);
bool IsPlaceSlotWaiting(const uint8_t* block, int32_t slot);
bool HasPlaceSlotWaitEnded(const uint8_t* block, int32_t slot);
void ClearPlaceSlotWait(uint8_t* block, int32_t slot);
// At the end of a battle at a place: the count of every place below 900 that has not reached the limit
// goes up by one.
void UpdatePlaceRecords(uint8_t* block);
