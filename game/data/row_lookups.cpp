// Lookups by id and readers of row fields asked by the game systems.
#include "game/data/row_lookups.h"

#include <atomic>

#include "game/data/app_data.h"
#include "game/data/band_ops.h"
#include "game/data/chara_save_data.h"
#include "game/data/options.h"
#include "game/data/personal_data.h"
#include "game/data/row_accessors.h"
#include "game/data/save_data_manager.h"
#include "game/data/save_fields.h"
#include "game/data/save_record.h"
#include "game/data/unit_tables.h"

namespace {

template <typename T, typename Row> T At(const Row* row, uint32_t offset) {
    return ReadRowField<T>(row->GetBytes(), offset);
}

template <typename Table, typename Id> auto* Lookup(int32_t id) {
    Table* table = Table::GetInstance();
    return table != nullptr ? table->FindById(static_cast<Id>(id)) : nullptr;
}

// A gimmick type's parent row; null at the end of the chain.
const CGimmickTypeFixData* Parent(const CGimmickTypeFixData* row) {
    const uint16_t parent = At<uint16_t>(row, 2);
    return parent < 200 ? GetGimmickTypeRowById(parent) : nullptr;
}

std::atomic<ConditionRandomFunction> g_conditionRandom{nullptr};
std::atomic<IPhoneMessageQueue*> g_phoneQueue{nullptr};
std::atomic<PhoneMessageViewer> g_phoneViewer{nullptr};
std::atomic<UnitTypeOfUnitQuery> g_unitTypeQuery{nullptr};
std::atomic<ActorUnitKeyQuery> g_actorUnitKeyQuery{nullptr};

const CUnitTypeFixData* UnitTypeOf(const CUnit* unit) {
    const UnitTypeOfUnitQuery query = g_unitTypeQuery.load(std::memory_order_acquire);
    return unit != nullptr && query != nullptr ? Lookup<CAllUnitTypeFixData, E_UNITTYPE_DATA_ID>(query(unit))
                                               : nullptr;
}

int32_t ConditionRate(const CConditionData* row, const CUnit* unit, int32_t use) {
    const CUnitTypeFixData* type = UnitTypeOf(unit);
    if (row == nullptr || type == nullptr) {
        return 0;
    }
    const CConditionTypeData* conditionType =
        Lookup<CAllConditionTypeData, E_CONDITION_TYPE_ID>(At<int16_t>(row, 2));
    if (conditionType == nullptr || At<int8_t>(conditionType, 9) != use) {
        return 0;
    }
    const int32_t index = At<int8_t>(conditionType, 8);
    const CResistFixData* resist = Lookup<CAllResistFixData, E_RESIST_ID>(At<int16_t>(type, 22));
    if (index < 0 || index > 19 || resist == nullptr) {
        return 0;
    }
    const int32_t value = At<int16_t>(resist, 2 + 2 * static_cast<uint32_t>(index));
    if (value < 0 || value > 100) {
        return 0;
    }
    return (At<uint8_t>(row, 33) & 0x20) != 0 && value < 100 ? 0 : value;
}

int32_t Spread(const CConditionData* row, uint32_t parameterOffset, int32_t amount) {
    if (row == nullptr) {
        return amount;
    }
    const int64_t q = At<uint16_t>(row, parameterOffset);
    int64_t r = static_cast<int64_t>(amount) * q / 100;
    r = r < 0 ? -r : r;
    // The random stream takes a 32-bit range; a wider spread is cut to it.
    if (2 * r + 1 > INT32_MAX) {
        r = (INT32_MAX - 1) / 2;
    }
    const ConditionRandomFunction random = g_conditionRandom.load(std::memory_order_acquire);
    int64_t draw = random != nullptr ? random(6, static_cast<int32_t>(2 * r + 1), 0) : r;
    draw = draw < 0 ? 0 : draw > 2 * r ? 2 * r : draw;
    int64_t result = static_cast<int64_t>(amount) + draw - r;
    if (amount > 0 && result < 2) {
        result = 1;
    }
    return static_cast<int32_t>(result < INT32_MIN ? INT32_MIN : result > INT32_MAX ? INT32_MAX : result);
}

// The (personal id, second id) pair that a unit key's body model names; false without one.
bool PersonalIdsOfUnit(const S_UNIT_KEY& key, int32_t* personalId, int32_t* secondId) {
    const CUnitTypeFixData* type = UnitDataTableRow(&key);
    if (type == nullptr) {
        return false;
    }
    const CBodyModelResourceData* body =
        Lookup<CAllBodyModelResourceData, E_BODY_MODEL_ID>(At<int16_t>(type, 12));
    if (body == nullptr) {
        return false;
    }
    *personalId = At<int16_t>(body, 0);
    *secondId = At<int16_t>(body, 6);
    return true;
}

// Chains longer than the table are loops.
constexpr int32_t kChainLimit = 200;

int32_t SpeechField(int32_t type, int32_t id, uint32_t talkOffset, int32_t generalOffset) {
    const uint8_t* bytes = nullptr;
    switch (type) {
    case 0:
        bytes = GetSpeechTalkFixData(id) != nullptr ? GetSpeechTalkFixData(id)->GetBytes() : nullptr;
        break;
    case 1:
        if (generalOffset < 0) {
            return -1;
        }
        if (const CGeneralSpeechFixData* row = GetGeneralSpeechFixData(id)) {
            return At<int16_t>(row, static_cast<uint32_t>(generalOffset));
        }
        return -1;
    case 2:
        bytes = GetRealSpeechTalkFixData(id) != nullptr ? GetRealSpeechTalkFixData(id)->GetBytes() : nullptr;
        break;
    case 6:
        bytes = GetSystemTalkFixData(id) != nullptr ? GetSystemTalkFixData(id)->GetBytes() : nullptr;
        break;
    default:
        return -1;
    }
    return bytes != nullptr ? ReadRowField<int16_t>(bytes, talkOffset) : -1;
}

int32_t VoiceAt(const CVoicePatternPlayableFixData* row, uint32_t first, int32_t i) {
    return row != nullptr && i >= 0 && i <= 2 ? At<int16_t>(row, first + 2 * static_cast<uint32_t>(i)) : -1;
}

} // namespace

CConditionData* GetConditionRow(int32_t id) {
    return Lookup<CAllConditionData, E_CONDITION_ID>(id);
}
CRewardFixData* GetItemRecord(int32_t id) {
    return GetRewardFixData(id);
}
CWeaponFixData* LookupIdTable500(int32_t id) {
    return Lookup<CAllWeaponFixData, E_WEAPON_ID>(id);
}
CSkillFixData* LookupIdTable700(int32_t id) {
    return Lookup<CAllSkillFixData, E_SKILL_ID>(id);
}
CArmorFixData* GetArmorFixData(int32_t id) {
    return Lookup<CAllArmorFixData, E_ARMOR_ID>(id);
}
CUnitParamFixData* GetUnitParamFixData(int32_t id) {
    return Lookup<CAllUnitParamFixData, E_UNIT_PARAM_ID>(id);
}
CGimmickTypeFixData* GetGimmickTypeRowById(int32_t id) {
    return Lookup<CAllGimmickTypeFixData, GIMMICK_TYPE>(id);
}
CStageFixData* GetStageFixRow(int32_t id) {
    return Lookup<CAllStageFixData, E_STAGE_ID>(id);
}
CStageConnectFixData* FindStageConnectRowById(int32_t id) {
    return Lookup<CAllStageConnectFixData, E_STAGE_CONNECT_ID>(id);
}

CSafeRoomFixData* LookupTableEntryById(int32_t id) {
    return Lookup<CAllSafeRoomFixData, E_SAFE_ROOM_ID>(id);
}
CPlayingRewardFixData* GetMasterArtsEntry(int32_t index) {
    return GetPlayingRewardFixData(index);
}

int32_t CUnitTypeSeCueTable::GetCue(int32_t key) {
    const CBodyModelResourceData* row = Lookup<CAllBodyModelResourceData, E_BODY_MODEL_ID>(key);
    return row != nullptr ? At<int16_t>(row, 110) : -1;
}

int32_t GetItemModelScale(int32_t model) {
    const auto* row = Lookup<CAllItemModelResourceTable, E_ITEM_MODEL_ID>(model);
    return row != nullptr ? At<uint8_t>(row, 6) : -1;
}

CStoryFixData* GetProgressTableEntry(CAllStoryFixData* table, int32_t index) {
    return table != nullptr && index >= 0 && index <= 63 ? table->GetAt(index) : nullptr;
}

int32_t GetStageRowField38(int32_t stage) {
    const CStageFixData* row = GetStageFixRow(stage);
    return row != nullptr ? At<int8_t>(row, 38) : -1;
}

bool GimmickTypeHasFlag(const CGimmickTypeFixData* row, int32_t flag) {
    if (row == nullptr || flag < 0 || flag > 31) {
        return false;
    }
    if (flag == 0 || flag == 1 || flag == 5) {
        for (int32_t step = 0; step < kChainLimit; ++step) {
            const CGimmickTypeFixData* parent = Parent(row);
            if (parent == nullptr) {
                break;
            }
            row = parent;
        }
    }
    return (At<uint32_t>(row, 72) >> flag & 1u) != 0;
}

bool GimmickKindHasFlag(const CGimmickTypeFixData* row, int32_t flag) {
    return GimmickTypeHasFlag(row, flag);
}

int32_t GetGimmickKind(const CGimmickTypeFixData* row) {
    if (row == nullptr) {
        return -1;
    }
    int32_t kind = At<int16_t>(row, 12);
    for (int32_t step = 0; kind == 99 && step < kChainLimit; ++step) {
        row = Parent(row);
        if (row == nullptr) {
            break;
        }
        kind = At<int16_t>(row, 12);
    }
    return kind;
}

int32_t GimmickTypeSaveKind(const CGimmickTypeFixData* row) {
    for (int32_t step = 0; row != nullptr && step < kChainLimit; ++step) {
        const int32_t kind = At<int16_t>(row, 14);
        if (kind >= 0 && kind <= 5) {
            return kind;
        }
        row = Parent(row);
    }
    return -1;
}

int32_t GetBattleScenarioFileId(const CBtlFixData* row) {
    const int32_t number = row != nullptr ? At<int16_t>(row, 36) : -1;
    return number >= 0 ? 13003 + number : -1;
}
int32_t GetChapterScenarioFileId(const CBtlSnFixData* row) {
    const int32_t number = row != nullptr ? At<int16_t>(row, 38) : -1;
    return number >= 0 ? 12503 + number : -1;
}
int32_t GetBtlSnStage(const CBtlSnFixData* row, int32_t entry) {
    return GetStoryRowStage(row, entry);
}
bool IsMovieFlagged(const CMovieFixData* row) {
    return row != nullptr && At<uint8_t>(row, 2) == 1;
}

int32_t GetSpeechSpeaker(int32_t type, int32_t id) {
    return SpeechField(type, id, 2, 2);
}
int32_t GetSpeechVariant(int32_t type, int32_t id) {
    return SpeechField(type, id, 6, -1);
}
int32_t GetSpeechVoice(int32_t type, int32_t id) {
    return SpeechField(type, id, 8, 6);
}

int32_t GetRecipeIngredient(const CRecipeFixData* row, int32_t k) {
    if (row == nullptr || k < 0 || k > 4) {
        return -1;
    }
    const int32_t item = At<int16_t>(row, 14 + 2 * static_cast<uint32_t>(k));
    return item >= 0 && item < 1650 ? item : -1;
}
int32_t GetRecipeRequiredCount(const CRecipeFixData* row, int32_t k) {
    return row != nullptr && k >= 0 && k <= 4 ? At<uint8_t>(row, 24 + static_cast<uint32_t>(k)) : 0;
}

int32_t GetGreetingVoice(const CVoicePatternPlayableFixData* row, int32_t i) {
    return VoiceAt(row, 2, i);
}
int32_t GetQuantityVoice(const CVoicePatternPlayableFixData* row, int32_t i) {
    return VoiceAt(row, 8, i);
}
int32_t GetAfterCookVoice(const CVoicePatternPlayableFixData* row, int32_t i) {
    return VoiceAt(row, 14, i);
}

uint16_t* CopyLevelField(const CPlayableCharaSaveData* record, uint16_t* slot) {
    if (record == nullptr) {
        *slot = 0;
        return slot;
    }
    return record->GetLevel(slot);
}
uint16_t* GetCharacterLevel(const CPlayableCharaSaveData* record, uint16_t* slot) {
    return CopyLevelField(record, slot);
}
int32_t GetBondPoints(const S_BOND_RECORD* record) {
    return record != nullptr ? record->points : 0;
}

void GetConditionHitEffectId(const CConditionData* /*row*/, int32_t* id, int32_t* secondId) {
    if (id != nullptr) {
        *id = -1;
    }
    if (secondId != nullptr) {
        *secondId = -1;
    }
}

void GetPartEntryOffset(const CAttachData* entry, float out[3]) {
    for (int32_t i = 0; i < 3; ++i) {
        out[i] = entry != nullptr ? static_cast<float>(entry->m_values[i]) : 0.0f;
    }
}

void ChangePartDurability(CPartsParamData* entry, int32_t amount) {
    if (entry == nullptr) {
        return;
    }
    const int64_t maximum = entry->m_words[1] > 0 ? entry->m_words[1] : 0;
    const int64_t value = static_cast<int64_t>(entry->m_copyOfWord8) + amount;
    entry->m_copyOfWord8 = static_cast<int32_t>(value < 0 ? 0 : value > maximum ? maximum : value);
}

CStageSectionFixData* CAllStageSectionFixData::FindByPair(int32_t stage, int32_t area) {
    for (CStageSectionFixData* row : *this) {
        if (row != nullptr && At<int16_t>(row, 14) == stage && At<int16_t>(row, 16) == area) {
            return row;
        }
    }
    return nullptr;
}

CStageSectionFixData* CAllStageSectionFixData::FindBySectionId(int32_t sectionId) {
    for (CStageSectionFixData* row : *this) {
        if (row != nullptr && At<int16_t>(row, 12) == sectionId) {
            return row;
        }
    }
    return nullptr;
}

bool CAllCutInHelpTextFixData::CollectHelpPages(S_PAGE_LIST* list, int32_t tutorialId) {
    if (list == nullptr || tutorialId < 0 || tutorialId >= 200) {
        return false;
    }
    list->count = 0;
    for (int32_t slot = 0; slot < GetCount() && list->count < S_PAGE_LIST::kCapacity; ++slot) {
        const CCutInHelpTextFixData* row = GetAt(slot);
        if (row != nullptr && At<uint16_t>(row, 4) <= 255 && At<int16_t>(row, 6) == tutorialId) {
            list->pages[list->count++] = slot;
        }
    }
    return true;
}

int32_t ScaleByDifficulty(E_DIFFICULTY_SCALE kind, int32_t value, bool boss) {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    CAllDifficultyFixData* table = CAllDifficultyFixData::GetInstance();
    if (manager == nullptr || table == nullptr) {
        return value;
    }
    const int32_t difficulty = static_cast<int8_t>(manager->GetOptionBlock()[option_offset::kDifficulty]);
    const CDifficultyFixData* row = table->FindById(static_cast<E_DIFFICULTY_ID>(difficulty));
    if (row == nullptr) {
        return value;
    }
    int64_t add = 0;
    int64_t percent = 100;
    switch (kind) {
    case E_DIFFICULTY_SCALE::STAT:
        add = At<int16_t>(row, 2);
        percent = At<int16_t>(row, 4);
        break;
    case E_DIFFICULTY_SCALE::ATTACK:
        percent = At<int16_t>(row, 6);
        break;
    case E_DIFFICULTY_SCALE::DEFENSE:
        percent = At<int16_t>(row, 8);
        break;
    case E_DIFFICULTY_SCALE::HP:
        add = At<int16_t>(row, boss ? 14 : 10);
        percent = At<int16_t>(row, boss ? 16 : 12);
        break;
    }
    const int64_t result = (static_cast<int64_t>(value) + add) * percent / 100;
    return static_cast<int32_t>(result < INT32_MIN ? INT32_MIN : result > INT32_MAX ? INT32_MAX : result);
}

void SetConditionRandomFunction(ConditionRandomFunction function) {
    g_conditionRandom.store(function, std::memory_order_release);
}
int32_t RandomSpread(const CConditionData* row, int32_t amount, const CUnit* /*unit*/) {
    return Spread(row, 10, amount);
}
int32_t RandomSpreadPeriodic(const CConditionData* row, int32_t amount, const CUnit* /*unit*/) {
    return Spread(row, 14, amount);
}

bool IsBattleMusicUnlocked(int32_t id) {
    const SaveDataRecord* save = GetAppDataWork();
    return save != nullptr && id >= 0 && id < 32 &&
           (save->Get<uint32_t>(save_field::kBattleMusicUnlocks) >> id & 1u) != 0;
}

void SetPhoneMessageQueue(IPhoneMessageQueue* queue) {
    g_phoneQueue.store(queue, std::memory_order_release);
}

void SetPhoneMessageViewer(PhoneMessageViewer viewer) {
    g_phoneViewer.store(viewer, std::memory_order_release);
}

bool ShowSnsMessage(CAllSnsMesFixData* table, int32_t id) {
    const PhoneMessageViewer viewer = g_phoneViewer.load(std::memory_order_acquire);
    if (table == nullptr || viewer == nullptr || id < 0 || id >= 1000 ||
        table->FindById(static_cast<E_SNSMES_ID>(id)) == nullptr) {
        return false;
    }
    viewer(id);
    return true;
}

void CAllSnsMesFixData::QueueGroup(int32_t group) {
    IPhoneMessageQueue* queue = g_phoneQueue.load(std::memory_order_acquire);
    if (queue == nullptr) {
        return;
    }
    for (const CSnsFixData* row : *this) {
        const int32_t message = row != nullptr ? static_cast<int32_t>(row->GetId()) : -1;
        if (message >= 0 && message < 1000 && At<int16_t>(row, 6) == group) {
            queue->QueueMessage(message);
        }
    }
    queue->SetQueuedGroup(group);
}

bool CharaProfileTable::AddUser(const S_UNIT_KEY& key) {
    CAllPersonalData* table = CAllPersonalData::GetInstance();
    int32_t personalId = -1;
    int32_t secondId = -1;
    return table != nullptr && PersonalIdsOfUnit(key, &personalId, &secondId) && personalId >= 0 &&
           secondId >= 0 && table->Add(personalId, secondId);
}

bool CharaProfileTable::RemoveUser(const S_UNIT_KEY& key) {
    CAllPersonalData* table = CAllPersonalData::GetInstance();
    int32_t personalId = -1;
    int32_t secondId = -1;
    return table != nullptr && PersonalIdsOfUnit(key, &personalId, &secondId) && personalId >= 0 &&
           table->Remove(static_cast<E_PERSONAL_ID>(personalId));
}

void SetActorUnitKeyQuery(ActorUnitKeyQuery query) {
    g_actorUnitKeyQuery.store(query, std::memory_order_release);
}

CPersonalData* GetActorUnitRecord(ActorIndex actor) {
    const ActorUnitKeyQuery query = g_actorUnitKeyQuery.load(std::memory_order_acquire);
    CAllPersonalData* table = CAllPersonalData::GetInstance();
    S_UNIT_KEY key{-1, -1, -1};
    int32_t personalId = -1;
    int32_t secondId = -1;
    if (query == nullptr || table == nullptr || actor < 0 || actor >= kActorUnitSlots ||
        !query(actor, &key) || !PersonalIdsOfUnit(key, &personalId, &secondId) || personalId < 0 ||
        personalId > 255) {
        return nullptr;
    }
    return table->FindById(static_cast<E_PERSONAL_ID>(personalId));
}

void SetUnitTypeOfUnitQuery(UnitTypeOfUnitQuery query) {
    g_unitTypeQuery.store(query, std::memory_order_release);
}

int32_t SelectStanceColumn(const CUnit* unit, bool flag) {
    const CUnitTypeFixData* type = UnitTypeOf(unit);
    if (type == nullptr) {
        return -1;
    }
    if (At<uint8_t>(type, 20) == 2) {
        return 2;
    }
    const int32_t category = At<int16_t>(type, 10);
    return category == 1 || category == 4 ? (flag ? 1 : 0) : -1;
}

int32_t GetUnitConditionRate(const CConditionData* row, const CUnit* unit) {
    return ConditionRate(row, unit, 0);
}
int32_t GetUnitConditionRate2(const CConditionData* row, const CUnit* unit) {
    return ConditionRate(row, unit, 1);
}
