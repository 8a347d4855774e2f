// Operations on the parts of the save record.
#include "game/data/save_record_ops.h"

#include <atomic>
#include <cstring>

#include "game/data/addin_tables.h"
#include "game/data/chara_save_data.h"
#include "game/data/save_record.h"

namespace {

std::atomic<BelongingsChangedHook> g_belongingsHook{nullptr};

// Progress block offsets (from the block's start, abs 540588).
constexpr uint32_t kProgressFlagWords = 88;
constexpr uint32_t kEventRecords = 100;
constexpr uint32_t kEventRecordSize = 16;
constexpr int32_t kEventRecordCount = 480;
constexpr uint32_t kAwaySet = 7782;
constexpr uint32_t kScenarioBlockId = 7784;

// Stock counters per kind: first counter and number of ids.
constexpr int32_t kStockStart[4] = {0, 500, 700, 880};
constexpr int32_t kStockSize[4] = {500, 200, 180, 1650};

uint32_t StorySlotOffset(int32_t slot) {
    return save_offset::kStorySlots + static_cast<uint32_t>(slot) * kStorySlotSize;
}

bool SlotInRange(int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(kStorySlotCount);
}

template <typename T> T Load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T> void Store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

uint8_t* EventRecord(uint8_t* progress, int32_t index) {
    return progress != nullptr && index >= 0 && index < kEventRecordCount
               ? progress + kEventRecords + static_cast<uint32_t>(index) * kEventRecordSize
               : nullptr;
}
const uint8_t* EventRecord(const uint8_t* progress, int32_t index) {
    return EventRecord(const_cast<uint8_t*>(progress), index);
}

bool StockSlot(int32_t kind, int32_t id, uint32_t* offset) {
    if (kind < 0 || kind > 3 || id < 0 || id >= kStockSize[kind]) {
        return false;
    }
    *offset = 2 * static_cast<uint32_t>(kStockStart[kind] + id);
    return true;
}

void NotifyBelongings(int32_t kind) {
    if (kind == E_STOCK_KIND_ITEM) {
        if (BelongingsChangedHook hook = g_belongingsHook.load(std::memory_order_acquire)) {
            hook();
        }
    }
}

// Records per stage; the stages come in this order in the record array.
int32_t StageRecordCount(int32_t stage) {
    struct S_RANGE {
        int16_t first;
        int16_t last;
        int16_t count;
    };
    static constexpr S_RANGE kRanges[] = {
        {0, 7, 512},   {8, 8, 0},       {9, 9, 256},     {10, 15, 512},   {16, 16, 256},   {17, 22, 512},
        {23, 23, 256}, {24, 24, 512},   {25, 31, 0},     {32, 41, 512},   {42, 43, 0},     {44, 68, 512},
        {69, 74, 0},   {75, 86, 512},   {87, 96, 0},     {97, 101, 512},  {102, 111, 0},   {112, 115, 512},
        {116, 117, 0}, {118, 118, 512}, {119, 120, 0},   {121, 122, 512}, {123, 123, 0},   {124, 124, 512},
        {125, 125, 0}, {126, 129, 256}, {130, 163, 128}, {164, 176, 0},   {177, 179, 512}, {180, 191, 128},
        {192, 199, 0},
    };
    for (const S_RANGE& range : kRanges) {
        if (stage >= range.first && stage <= range.last) {
            return range.count;
        }
    }
    return 0;
}

} // namespace

int32_t GetStoryRecord(const SaveDataRecord* save, int32_t slot) {
    return IsStorySlotValid(save, slot) ? save->Get<int16_t>(StorySlotOffset(slot) + 2) : -1;
}

int32_t GetNextStoryRecord(const SaveDataRecord* save, int32_t slot) {
    return IsStorySlotValid(save, slot) ? save->Get<int16_t>(StorySlotOffset(slot) + 4) : -1;
}

void SetStoryRecord(SaveDataRecord* save, int32_t slot, int32_t value) {
    if (IsStorySlotValid(save, slot)) {
        save->Set<int16_t>(StorySlotOffset(slot) + 2, static_cast<int16_t>(value));
    }
}

void SetNextStoryRecord(SaveDataRecord* save, int32_t slot, int32_t value) {
    if (IsStorySlotValid(save, slot)) {
        save->Set<int16_t>(StorySlotOffset(slot) + 4, static_cast<int16_t>(value));
    }
}

bool IsStorySlotValid(const SaveDataRecord* save, int32_t slot) {
    return save != nullptr && SlotInRange(slot) && GetRecordIdIfValid(save->At(StorySlotOffset(slot))) >= 0;
}

int32_t GetRecordIdIfValid(const uint8_t* record) {
    if (record == nullptr) {
        return -1;
    }
    const int8_t state = static_cast<int8_t>(record[8]);
    return state >= 0 && state < 64 ? Load<int16_t>(record) : -1;
}

void SetRecordId(uint8_t* record, int32_t value) {
    if (record != nullptr) {
        Store<int16_t>(record, static_cast<int16_t>(value));
    }
}

uint8_t* GetRecordBody(uint8_t* record) {
    return record != nullptr ? record + 8 : nullptr;
}

void ResetSaveStoryRecords(SaveDataRecord* save) {
    if (save == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < kSubGoalCount; ++i) {
        const uint32_t at = save_offset::kSubGoals + i * kGoalEntrySize;
        save->Set<int16_t>(at + 8, -1);
        save->Set<int16_t>(at + 10, 0);
        save->Set<int16_t>(at + 12, 0);
        save->Set<int16_t>(at + 14, 0);
        save->Set<uint32_t>(at + 16, 0);
        save->Set<int16_t>(at + 24, -1);
    }
}

void ClearEventStateBlock(uint8_t* block) {
    if (block != nullptr) {
        std::memset(block, 0, kEventStateSize + 2);
    }
}

void ClearScenarioSnapshotArea(uint8_t* block) {
    if (block != nullptr) {
        std::memset(block, 0, kEventStateSize + 4);
    }
}

bool TestProgressFlag(const uint8_t* progress, int32_t flag) {
    if (progress == nullptr || flag < 0 || flag > 36) {
        return false;
    }
    const uint32_t word =
        Load<uint32_t>(progress + kProgressFlagWords + 4 * static_cast<uint32_t>(flag / 32));
    return (word >> (flag % 32) & 1u) != 0;
}

void SetSystemSwitch(uint8_t* progress, int32_t flag, bool on) {
    if (progress == nullptr || flag < 0 || flag > 36) {
        return;
    }
    uint8_t* at = progress + kProgressFlagWords + 4 * static_cast<uint32_t>(flag / 32);
    uint32_t word = Load<uint32_t>(at);
    word = on ? word | (1u << (flag % 32)) : word & ~(1u << (flag % 32));
    Store<uint32_t>(at, word);
}

int32_t GetEventRunCount(const uint8_t* progress, int32_t index) {
    const uint8_t* record = EventRecord(progress, index);
    return record != nullptr ? Load<uint16_t>(record) : 0;
}
void SetEventRunCount(uint8_t* progress, int32_t index, int32_t count) {
    if (uint8_t* record = EventRecord(progress, index)) {
        Store<uint16_t>(record, static_cast<uint16_t>(count));
    }
}
bool IsEventFired(const uint8_t* progress, int32_t index) {
    const uint8_t* record = EventRecord(progress, index);
    return record != nullptr && record[2] == 1;
}
void SetEventFired(uint8_t* progress, int32_t index, bool on) {
    if (uint8_t* record = EventRecord(progress, index)) {
        record[2] = on ? 1 : 0;
    }
}
bool IsEventListed(const uint8_t* progress, int32_t index) {
    const uint8_t* record = EventRecord(progress, index);
    return record != nullptr && record[3] == 1;
}
void SetEventListed(uint8_t* progress, int32_t index, bool on) {
    if (uint8_t* record = EventRecord(progress, index)) {
        record[3] = on ? 1 : 0;
    }
}
bool IsEventValid(const uint8_t* progress, int32_t index) {
    const uint8_t* record = EventRecord(progress, index);
    return record != nullptr && record[4] == 1;
}
void SetEventValid(uint8_t* progress, int32_t index, bool on) {
    if (uint8_t* record = EventRecord(progress, index)) {
        record[4] = on ? 1 : 0;
    }
}

int32_t GetScenarioBlockId(const uint8_t* progress) {
    return progress != nullptr ? Load<uint16_t>(progress + kScenarioBlockId) : 0xFFFF;
}

void SetScenarioBlockId(uint8_t* progress, int32_t id) {
    if (progress != nullptr) {
        Store<uint16_t>(progress + kScenarioBlockId, static_cast<uint16_t>(id));
    }
}

bool TestAwayBit(const uint8_t* progress, int32_t character) {
    if (progress == nullptr || character < 0 || character > 15) {
        return false;
    }
    return (Load<uint16_t>(progress + kAwaySet) >> character & 1u) != 0;
}

void SetAwayBit(uint8_t* progress, int32_t character, bool on) {
    if (progress == nullptr || character < 0 || character > 15) {
        return;
    }
    uint16_t bits = Load<uint16_t>(progress + kAwaySet);
    bits = static_cast<uint16_t>(on ? bits | (1u << character) : bits & ~(1u << character));
    Store<uint16_t>(progress + kAwaySet, bits);
}

void SetBelongingsChangedHook(BelongingsChangedHook hook) {
    g_belongingsHook.store(hook, std::memory_order_release);
}

void AddItemStock(uint8_t* stock, int32_t kind, int32_t id, int32_t count) {
    uint32_t offset = 0;
    if (stock == nullptr || count <= 0 || !StockSlot(kind, id, &offset)) {
        return;
    }
    const int32_t now = Load<uint16_t>(stock + offset);
    const int32_t next = now + count > kStockCap ? kStockCap : now + count;
    Store<uint16_t>(stock + offset, static_cast<uint16_t>(next < now ? now : next));
    NotifyBelongings(kind);
}

void RemoveItemStock(uint8_t* stock, int32_t kind, int32_t id, int32_t count) {
    uint32_t offset = 0;
    if (stock == nullptr || count <= 0 || !StockSlot(kind, id, &offset)) {
        return;
    }
    const int32_t now = Load<uint16_t>(stock + offset);
    Store<uint16_t>(stock + offset, static_cast<uint16_t>(count >= now ? 0 : now - count));
    NotifyBelongings(kind);
}

int32_t GetItemStock(const uint8_t* stock, int32_t kind, int32_t id, bool includeWorn,
                     const SaveDataRecord* save) {
    uint32_t offset = 0;
    if (stock == nullptr || !StockSlot(kind, id, &offset)) {
        return 0;
    }
    int32_t count = Load<uint16_t>(stock + offset);
    if (includeWorn && save != nullptr && kind != E_STOCK_KIND_ITEM) {
        const uint32_t field = kind == E_STOCK_KIND_WEAPON  ? chara_offset::kWeapon
                               : kind == E_STOCK_KIND_ARMOR ? chara_offset::kArmor
                                                            : chara_offset::kAccessory;
        for (uint32_t c = 0; c < kPlayableCharaCount; ++c) {
            if (save->Get<int16_t>(SaveDataRecord::CharaRecord(c) + field) == id) {
                ++count;
            }
        }
    }
    return count > kStockCap ? kStockCap : count;
}

int32_t GetStageGimmickRecordCount(int32_t stage) {
    return stage >= 0 && stage <= 199 ? StageRecordCount(stage) : 0;
}

int32_t GetStageGimmickRecordStart(int32_t stage) {
    if (stage < 0 || stage > 199) {
        return -1;
    }
    int32_t start = 0;
    for (int32_t s = 0; s < stage; ++s) {
        start += StageRecordCount(s);
    }
    return start;
}

uint8_t* GetGimmickSaveRecord(SaveDataRecord* save, int32_t stage, int32_t number) {
    if (save == nullptr || number < 0 || number >= GetStageGimmickRecordCount(stage)) {
        return nullptr;
    }
    const uint32_t index = static_cast<uint32_t>(GetStageGimmickRecordStart(stage) + number);
    return save->At(save_offset::kGimmickRecords + index * kGimmickRecordSize);
}

uint8_t* GetAccessPointRecord(SaveDataRecord* save, int32_t row) {
    if (save == nullptr || row < 0 || row > 999) {
        return nullptr;
    }
    return save->At(save_offset::kAccessPoints + 4 * static_cast<uint32_t>(row));
}

uint8_t* FindAccessPointRecord(SaveDataRecord* save, int32_t row, int32_t stage, int32_t value) {
    uint8_t* record = GetAccessPointRecord(save, row);
    if (record == nullptr || stage < 0 || stage > 199 || value < 0) {
        return nullptr;
    }
    const bool free = record[0] == 0xFF;
    const bool same = record[0] == stage && record[1] == static_cast<uint8_t>(value);
    return free || same ? record : nullptr;
}

bool HasBonus(const S_BONUS_ARRAYS* arrays, int32_t n) {
    return arrays != nullptr && n >= 0 && n < kBonusCount && (arrays->base[n] != 0 || arrays->added[n] != 0);
}

int32_t GetBonusTotal(const S_BONUS_ARRAYS* arrays, int32_t n) {
    if (arrays == nullptr || n < 0 || n >= kBonusCount) {
        return 0;
    }
    return (arrays->base[n] + arrays->added[n]) / 100;
}

float GetBonusTotalF(const S_BONUS_ARRAYS* arrays, int32_t n) {
    if (arrays == nullptr || n < 0 || n >= kBonusCount) {
        return 0.0f;
    }
    return static_cast<float>(arrays->base[n] + arrays->added[n]) / 100.0f;
}

void AddCounterArrays(S_BONUS_SET* set, const S_BONUS_ARRAYS* arrays) {
    if (set == nullptr || arrays == nullptr || set->locked != 0) {
        return;
    }
    for (int32_t n = 0; n < kBonusCount; ++n) {
        set->arrays.base[n] += arrays->base[n];
        set->arrays.added[n] += arrays->added[n];
    }
}

void InitBonusSet(S_BONUS_SET* set) {
    if (set != nullptr) {
        std::memset(set, 0, sizeof(*set));
    }
}

void ClearUnitStatusSnapshot(UnitStatusSnapshot* snapshot) {
    if (snapshot != nullptr) {
        std::memset(snapshot->arrays.base, 0, sizeof(snapshot->arrays.base));
        snapshot->completed = 0;
    }
}

void ResetUnitStatusSnapshot(UnitStatusSnapshot* snapshot) {
    if (snapshot != nullptr) {
        std::memset(snapshot, 0, sizeof(*snapshot));
    }
}

void FinishUnitStatusSnapshot(UnitStatusSnapshot* snapshot) {
    if (snapshot != nullptr) {
        snapshot->completed = 1;
    }
}

void ClearAddedBonuses(S_BONUS_ARRAYS* arrays) {
    if (arrays != nullptr) {
        std::memset(arrays->added, 0, sizeof(arrays->added));
    }
}

void AddUnitBonus(S_BONUS_ARRAYS* arrays, int32_t type, int32_t value) {
    CAllBonusFixData* table = CAllBonusFixData::GetInstance();
    if (arrays == nullptr || type < 0 || type >= kBonusCount || table == nullptr) {
        return;
    }
    const CBonusFixData* row = table->FindById(static_cast<E_BONUS_TYPE>(type));
    if (row == nullptr) {
        return;
    }
    if (ReadRowField<uint8_t>(row->GetBytes(), 3) != 0) {
        arrays->added[type] += value * 100;
    } else {
        arrays->added[type] = value * 100;
    }
}

void SetGameFlag(SaveDataRecord* save, int32_t flag, bool on) {
    if (save == nullptr || flag < 0 || flag > 254) {
        return;
    }
    const uint32_t at = save_offset::kFlagWords + 4 * static_cast<uint32_t>(flag / 32);
    const uint32_t word = save->Get<uint32_t>(at);
    save->Set<uint32_t>(at, on ? word | (1u << (flag % 32)) : word & ~(1u << (flag % 32)));
}

bool TestGameFlag(const SaveDataRecord* save, int32_t flag) {
    if (save == nullptr || flag < 0 || flag > 254) {
        return false;
    }
    return (save->Get<uint32_t>(save_offset::kFlagWords + 4 * static_cast<uint32_t>(flag / 32)) >>
                (flag % 32) &
            1u) != 0;
}

bool HasSystemFlag(const uint8_t* systemRecord, int32_t id) {
    return systemRecord != nullptr && id == 37 && (systemRecord[0] & 1u) != 0;
}

namespace {

uint32_t TalkLineByte(const S_TALK_LINE& line, uint8_t* bit) {
    const uint32_t base = line.type == 0 ? save_offset::kSeenSpeech0 : save_offset::kSeenSpeech2;
    *bit = static_cast<uint8_t>(1u << (line.id % 8));
    return base + static_cast<uint32_t>(line.id / 8);
}

bool TalkLineInRange(const S_TALK_LINE& line) {
    return (line.type == 0 || line.type == 2) && line.id >= 0 && line.id < 6000;
}

} // namespace

bool IsTalkLineRead(const SaveDataRecord* save, const S_TALK_LINE& line) {
    if (save == nullptr || !TalkLineInRange(line)) {
        return false;
    }
    uint8_t bit = 0;
    const uint32_t at = TalkLineByte(line, &bit);
    return (save->Get<uint8_t>(at) & bit) != 0;
}

void MarkTalkLineRead(SaveDataRecord* save, const S_TALK_LINE& line) {
    if (save == nullptr || !TalkLineInRange(line)) {
        return;
    }
    uint8_t bit = 0;
    const uint32_t at = TalkLineByte(line, &bit);
    save->Set<uint8_t>(at, static_cast<uint8_t>(save->Get<uint8_t>(at) | bit));
}

void DropInvalidRecordIds(uint8_t* records) {
    if (records == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < 20; ++i) {
        uint8_t* triple = records + 6 * i;
        const int16_t first = Load<int16_t>(triple);
        const int16_t last = Load<int16_t>(triple + 4);
        if (first >= 800 || last >= 800) {
            Store<int16_t>(triple, -1);
            Store<int16_t>(triple + 2, 0);
            Store<int16_t>(triple + 4, -1);
        }
    }
}

bool JoinCharacter(SaveDataRecord* save, int32_t character, bool add, bool eventGate) {
    CPlayableCharaSaveData* record = GetCharaRecord(save, static_cast<uint32_t>(character));
    if (record == nullptr || (record->m_flags & 0x1) != 0) {
        return false;
    }
    record->m_flags |= 0x1;
    if (!eventGate) {
        record->m_hp.value = record->m_hp.maximum;
        record->m_sp.value = record->m_sp.maximum;
    }
    if (add) {
        uint8_t* block = save->At(save_offset::kPartyBlock);
        const uint8_t preset = block[48] <= 5 ? block[48] : 0;
        int8_t* members = reinterpret_cast<int8_t*>(block + 4 * preset);
        for (int32_t i = 0; i < 4; ++i) {
            if (members[i] < 0 || members[i] > 15) {
                members[i] = static_cast<int8_t>(character);
                break;
            }
        }
    }
    return true;
}
