// Start values of a new save record.
#include "game/data/save_record.h"

#include <initializer_list>

namespace {

void ClearGoalEntry(SaveDataRecord* record, uint32_t entry) {
    record->Set<int16_t>(entry + 8, -1);  // no target stage
    record->Set<int16_t>(entry + 24, -1); // no goal text
}

} // namespace

void InitSaveDataRecord(SaveDataRecord* record) {
    std::memset(record->Bytes(), 0, kSaveRecordSize);

    for (uint32_t slot = 0; slot < kStorySlotCount; ++slot) {
        const uint32_t at = save_offset::kStorySlots + slot * kStorySlotSize;
        record->Set<int16_t>(at, -1);
        record->Set<int16_t>(at + 2, -1);
        record->Set<int16_t>(at + 4, -1);
        record->Set<uint8_t>(at + 8, 0xFF); // state 64 or above: not valid
    }
    ClearGoalEntry(record, save_offset::kMainGoal);
    for (uint32_t i = 0; i < kSubGoalCount; ++i) {
        ClearGoalEntry(record, save_offset::kSubGoals + i * kGoalEntrySize);
    }
    for (uint32_t i = 0; i < kActiveRequestCount; ++i) {
        const uint32_t at = save_offset::kActiveRequests + i * kActiveRequestSize;
        for (uint32_t term = 0; term < 5; ++term) {
            record->Set<int16_t>(at + term * 8, -1);
        }
        record->Set<int16_t>(at + 40, -1);
    }
    record->Set<int32_t>(save_offset::kMainGoalRow, -1);
    record->Set<uint8_t>(save_offset::kSelectedRequest, 0xFF);

    for (uint32_t i = 0; i < kGimmickRecordCount; ++i) {
        const uint32_t at = save_offset::kGimmickRecords + i * kGimmickRecordSize;
        record->Set<int16_t>(at, -1);
        record->Set<int16_t>(at + 2, -1);
        record->Set<int16_t>(at + 4, -1);
        record->Set<uint8_t>(at + 6, 0xFF);
    }
    for (uint32_t i = 0; i < kAccessPointCount; ++i) {
        record->Set<uint8_t>(save_offset::kAccessPoints + i * 4, 0xFF); // free
    }

    for (uint32_t c = 0; c < kPlayableCharaCount; ++c) {
        const uint32_t at = SaveDataRecord::CharaRecord(c);
        for (uint32_t equip : {chara_offset::kWeapon, chara_offset::kSecondEquip, chara_offset::kArmor,
                               chara_offset::kAccessory}) {
            record->Set<int16_t>(at + equip, -1);
        }
        record->Set<uint16_t>(at + chara_offset::kLevel, 1);
        record->Set<int16_t>(at + chara_offset::kCharacterIndex, static_cast<int16_t>(c));
        record->Set<int16_t>(at + chara_offset::kUmbraneIndex, -1);
        const float maxBounds[3] = {999.0f, 999.0f, 1000.0f};
        for (uint32_t g = 0; g < 3; ++g) {
            record->Set<float>(at + chara_offset::kGauges + g * chara_offset::kGaugeSize +
                                   chara_offset::kGaugeMaxBound,
                               maxBounds[g]);
        }
    }
    for (uint32_t u = 0; u < kUmbraneRecordCount; ++u) {
        for (uint32_t at : {SaveDataRecord::UmbraneRecord(u), SaveDataRecord::RosterRecord(u)}) {
            record->Set<uint16_t>(at + umbrane_offset::kLevel, 1);
            for (uint32_t s = 0; s < 8; ++s) {
                record->Set<int16_t>(at + umbrane_offset::kSkills + s * 2, -1);
            }
            record->Set<int16_t>(at + umbrane_offset::kUmbraneId, static_cast<int16_t>(u));
        }
    }

    // Party block: six empty presets, no controlled slots, an empty umbrane stock list.
    std::memset(record->At(save_offset::kPartyBlock), 0xFF, kPartyPresetCount * 4);
    record->Set<int8_t>(save_offset::kPartyBlock + 44, -1);
    record->Set<int8_t>(save_offset::kPartyBlock + 45, -1);
    for (uint32_t i = 0; i < 10; ++i) {
        record->Set<int16_t>(save_offset::kPartyBlock + 24 + i * 2, -1);
    }

    for (uint32_t i = 0; i < 16; ++i) {
        record->Set<int16_t>(save_offset::kShopSelection + 2 * i, -1);
    }
    record->Set<uint32_t>(save_offset::kProgressVersion, kSaveVersion);
    record->Set<uint16_t>(save_offset::kScenarioDataId, 0xFFFF);
    for (uint32_t p = 0; p < kPlacesPerExpedition; ++p) {
        record->Set<int32_t>(save_offset::kExpedition + p * 12, -1);
    }
}
