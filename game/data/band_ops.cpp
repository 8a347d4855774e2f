// Band (bond) operations over the band, band-level and band-panel tables.
#include "game/data/band_ops.h"

#include <cstring>

#include "game/data/addin_tables.h"
#include "game/data/chara_status.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_record.h"
#include "game/data/save_record_ops.h"

namespace {

constexpr int32_t kPanelEntries = 20;

const CBandFixData* BandRow(int32_t entry) {
    const CAllBandFixData* table = CAllBandFixData::GetInstance();
    return table != nullptr && entry >= 0 && entry < kBandEntryCount ? table->FindById(E_BAND_ID{entry})
                                                                     : nullptr;
}

// Cumulative experience at which row `index` (level index) begins; false without that row.
bool LevelThreshold(int32_t index, int32_t* threshold) {
    const CAllBandLevelFixData* table = CAllBandLevelFixData::GetInstance();
    const CBandLevelFixData* row = table != nullptr && index >= 0 && index < kBandLevelCount
                                       ? table->FindById(E_BAND_LEVEL{index})
                                       : nullptr;
    if (row == nullptr) {
        return false;
    }
    *threshold = ReadRowField<int32_t>(row->GetBytes(), 0);
    return true;
}

int32_t LevelOf(uint32_t experience) {
    int32_t level = -1;
    for (int32_t i = 0; i < kBandLevelCount; ++i) {
        int32_t threshold = 0;
        if (!LevelThreshold(i, &threshold) || static_cast<int64_t>(threshold) > experience) {
            break;
        }
        level = i;
    }
    return level;
}

int32_t LevelBondPoints(int32_t level) {
    const CAllBandLevelFixData* table = CAllBandLevelFixData::GetInstance();
    const CBandLevelFixData* row = table != nullptr ? table->FindById(E_BAND_LEVEL{level}) : nullptr;
    return row != nullptr ? ReadRowField<int16_t>(row->GetBytes(), 6) : 0;
}

uint32_t Raised(uint32_t base, int32_t amount, int32_t bonusKind) {
    int64_t raised = amount;
    if (amount > 0) {
        raised += static_cast<int64_t>(amount) * GetFirstCharacterBonus(bonusKind) / 100;
    }
    int64_t sum = static_cast<int64_t>(base) + raised;
    return static_cast<uint32_t>(sum < 0 ? 0 : sum > kBandMaxExperience ? kBandMaxExperience : sum);
}

bool ConditionHolds(const S_BOND_RECORD* record, const CBandFixData* row, int32_t c) {
    const uint8_t kind = ReadRowField<uint8_t>(row->GetBytes(), 6 + 4 * static_cast<uint32_t>(c));
    const int32_t value = ReadRowField<int16_t>(row->GetBytes(), 8 + 4 * static_cast<uint32_t>(c));
    switch (kind) {
    case 1:
        return GetBondLevel(record) >= value;
    case 2:
        return value >= 0 && value < 32 && (record->conditionBits >> value & 1u) != 0;
    default:
        return true;
    }
}

void GrantConditions(S_BOND_RECORD* record, const CBandFixData* row) {
    for (int32_t c = 0; c < 2; ++c) {
        const int32_t value = ReadRowField<int16_t>(row->GetBytes(), 8 + 4 * static_cast<uint32_t>(c));
        if (ReadRowField<uint8_t>(row->GetBytes(), 6 + 4 * static_cast<uint32_t>(c)) == 2 && value >= 0 &&
            value < 32) {
            record->conditionBits |= 1u << value;
        }
    }
}

int32_t PanelEntry(const CBandPanelFixData* row, int32_t i) {
    return ReadRowField<int16_t>(row->GetBytes(), 2 + 2 * static_cast<uint32_t>(i));
}

} // namespace

S_BOND_RECORD* GetBondRecord(SaveDataRecord* save) {
    return save != nullptr ? reinterpret_cast<S_BOND_RECORD*>(save->At(save_offset::kBondRecord)) : nullptr;
}

const S_BOND_RECORD* GetBondRecord(const SaveDataRecord* save) {
    return save != nullptr ? reinterpret_cast<const S_BOND_RECORD*>(save->At(save_offset::kBondRecord))
                           : nullptr;
}

int32_t GetBandCost(int32_t entry) {
    const CBandFixData* row = BandRow(entry);
    return row != nullptr ? ReadRowField<int16_t>(row->GetBytes(), 2) : 0;
}

bool IsBandAcquired(const S_BOND_RECORD* record, int32_t entry) {
    return record != nullptr && entry >= 0 && entry < kBandEntryCount &&
           (record->acquired[entry / 32] >> (entry % 32) & 1u) != 0;
}

int32_t GetBondLevel(const S_BOND_RECORD* record) {
    return record != nullptr ? LevelOf(record->experience) : -1;
}

int32_t GetBondExpToNext(const S_BOND_RECORD* record) {
    int32_t next = 0;
    if (record == nullptr || !LevelThreshold(GetBondLevel(record) + 1, &next)) {
        return 0;
    }
    const int64_t left = static_cast<int64_t>(next) - record->experience;
    return left > 0 ? static_cast<int32_t>(left) : 0;
}

int32_t GetBondLevelSpan(const S_BOND_RECORD* record) {
    if (record == nullptr) {
        return 0;
    }
    const int32_t level = GetBondLevel(record);
    int32_t current = 0;
    int32_t next = 0;
    if (!LevelThreshold(level + 1, &next) || (level >= 0 && !LevelThreshold(level, &current))) {
        return 0;
    }
    return next - current;
}

int32_t AddBandPoints(S_BOND_RECORD* record, int32_t points) {
    if (record == nullptr) {
        return 0;
    }
    const int32_t before = GetBondLevel(record);
    record->previousExperience = record->experience;
    record->experience = Raised(record->experience, points, kBandBonusKind);
    const int32_t after = GetBondLevel(record);
    for (int32_t level = before + 1; level <= after; ++level) {
        const int64_t sum = static_cast<int64_t>(record->points) + LevelBondPoints(level);
        record->points = static_cast<int32_t>(sum > kBandMaxExperience ? kBandMaxExperience : sum);
    }
    return after > before ? after - before : 0;
}

void AddExperienceWithBonus(S_BOND_RECORD* record, int32_t amount) {
    if (record != nullptr) {
        record->previousExperience = record->experience;
        record->experience = Raised(record->experience, amount, kExperienceBonusKind);
    }
}

bool AcquireBand(S_BOND_RECORD* record, int32_t entry, bool acquire) {
    const CBandFixData* row = BandRow(entry);
    if (record == nullptr || row == nullptr) {
        return false;
    }
    const int32_t cost = ReadRowField<int16_t>(row->GetBytes(), 2);
    uint32_t& word = record->acquired[entry / 32];
    const uint32_t bit = 1u << (entry % 32);
    if (acquire) {
        if ((word & bit) != 0 || record->points < cost) {
            return false;
        }
        record->points -= cost;
        word |= bit;
        return true;
    }
    if ((word & bit) == 0) {
        return false;
    }
    record->points += cost;
    word &= ~bit;
    return true;
}

bool IsBandEntryAvailable(const S_BOND_RECORD* record, int32_t entry) {
    const CBandFixData* row = BandRow(entry);
    return record != nullptr && row != nullptr && ConditionHolds(record, row, 0) &&
           ConditionHolds(record, row, 1);
}

bool IsBandPanelOpen(const SaveDataRecord* save, int32_t panel) {
    if (save == nullptr || panel < 0 || panel >= kBandPanelCount) {
        return false;
    }
    if (save->Get<uint8_t>(save_offset::kAllPanels) != 0) {
        return true;
    }
    if (panel >= 10 && panel <= 13) {
        return TestGameFlag(save, 28);
    }
    if (panel == 27) {
        return TestGameFlag(save, 16);
    }
    return true;
}

bool HasLearnableBondSkill(const SaveDataRecord* save) {
    const S_BOND_RECORD* record = GetBondRecord(save);
    const CAllBandPanelFixData* panels = CAllBandPanelFixData::GetInstance();
    if (record == nullptr || panels == nullptr || record->points <= 0 || !TestGameFlag(save, 9)) {
        return false;
    }
    for (int32_t p = 0; p < kBandPanelCount; ++p) {
        const CBandPanelFixData* panel = panels->FindById(E_BAND_PANEL_ID{p});
        if (panel == nullptr || !IsBandPanelOpen(save, p)) {
            continue;
        }
        for (int32_t i = 0; i < kPanelEntries; ++i) {
            const int32_t entry = PanelEntry(panel, i);
            if (entry < 0 || entry >= kBandEntryCount) {
                break;
            }
            if (!IsBandAcquired(record, entry) && BandRow(entry) != nullptr &&
                IsBandEntryAvailable(record, entry) && GetBandCost(entry) <= record->points) {
                return true;
            }
        }
    }
    return false;
}

void SaveBandOpened(SaveDataRecord* save, int32_t band) {
    const CBandFixData* row = BandRow(band);
    if (save != nullptr && row != nullptr) {
        GrantConditions(GetBondRecord(save), row);
    }
}

void UnlockBand(int32_t entry) {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    SaveDataRecord* save = manager != nullptr ? manager->GetSaveData() : nullptr;
    const CBandFixData* row = BandRow(entry);
    if (save == nullptr || row == nullptr) {
        return;
    }
    GrantConditions(GetBondRecord(save), row);
    const CAllBandPanelFixData* panels = CAllBandPanelFixData::GetInstance();
    for (int32_t p = 0; panels != nullptr && p < kBandPanelCount; ++p) {
        const CBandPanelFixData* panel = panels->FindById(E_BAND_PANEL_ID{p});
        for (int32_t i = 0; panel != nullptr && i < kPanelEntries; ++i) {
            const int32_t listed = PanelEntry(panel, i);
            if (listed < 0 || listed >= kBandEntryCount) {
                break;
            }
            if (listed == entry) {
                const int32_t flag = ReadRowField<int16_t>(panel->GetBytes(), 42);
                if (flag >= 0) {
                    SetGameFlag(save, flag, true);
                }
                return;
            }
        }
    }
}
