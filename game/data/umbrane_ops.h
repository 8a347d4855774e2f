// Umbrane learning, level-ups and experience, and the umbrane stock list of the party block.
#pragma once

#include <cstdint>

class CUmbraneSaveData;
class SaveDataRecord;

// The random source of fusion bonuses: an integer in 0..range-1 (the game's random utility sets it;
// without it a fixed-seed generator of this library answers).
using UmbraneRandomFunction = int32_t (*)(int32_t range);
void SetUmbraneRandomFunction(UmbraneRandomFunction function);
int32_t UmbraneRandom(int32_t range);

// Notice of a skill learned at a level-up (the notice window sets it; without it nothing is shown).
using UmbraneSkillNotice = void (*)(int32_t umbraneId, int32_t skill);
void SetUmbraneSkillNotice(UmbraneSkillNotice notice);

// Experience capped at 99,999,999; true when the level rose.
bool AddUmbraneExperience(CUmbraneSaveData* record, int32_t amount);
// Applies a level gain: learns the skills up to the record's level, with a notice per skill (or none).
// Answers the number of skills learned; 0 for a null record or an id outside 0..100.
int32_t ProcessUmbraneLevelUp(CUmbraneSaveData* record, int32_t umbraneId);
int32_t ProcessUmbraneLevelUpQuiet(CUmbraneSaveData* record, int32_t umbraneId);
// Up to 30 skills (below 700) that umbrane `beingId` has learned by `level`, in step order, -1 after;
// `out` untouched for an id above 100 or a level outside 1..99.
void GetBeingLearnedSkills(int32_t level, int32_t beingId, int16_t* out);

// Umbrane stock list of a party block: ten s16 ids at 24 (0..100 valid), current index 46, capacity 47.
int32_t FindIndexInByteList(const uint8_t* block, int32_t id);
int32_t CountEntriesBelow101(const uint8_t* block);
// Entry i (0..9): an id 0..100 resets that umbrane's held record of `save` (registered kept); the entry
// becomes -1 and the valid ids move to the front in order, the current index following its umbrane
// (0 when the current entry held none).
void RemoveStockEntry(uint8_t* block, SaveDataRecord* save, int32_t index);
