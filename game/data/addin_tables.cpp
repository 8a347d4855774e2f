// Creation and loading of the in-place tables.
#include "game/data/addin_tables.h"

#include <cstring>

void CreateAddInTables() {
#define QH_CREATE_TABLE(Table, FileId, Language) Table::CreateInstance();
    QH_ADDIN_SINGLETON_TABLES(QH_CREATE_TABLE)
#undef QH_CREATE_TABLE
    CAllItemModelResourceTable::CreateInstance();
    CAllPartsModelResourceTable::CreateInstance();
    CAllWeaponModelResourceTable::CreateInstance();
}

void LoadAddInTablesForLanguage(int32_t language) {
    const int32_t languageOffset = language >= 0 && language < 8 ? language : 0;
#define QH_LOAD_TABLE(Table, FileId, Language)                                                               \
    if (Table* table = Table::GetInstance()) {                                                               \
        table->Load((FileId) + ((Language) ? languageOffset : 0));                                           \
    }
    QH_ADDIN_SINGLETON_TABLES(QH_LOAD_TABLE)
#undef QH_LOAD_TABLE
    if (auto* table = CAllItemModelResourceTable::GetInstance()) {
        table->Load(kFileId_ITEM_MODEL);
    }
    if (auto* table = CAllPartsModelResourceTable::GetInstance()) {
        table->Load(kFileId_PARTS_MODEL);
    }
    if (auto* table = CAllWeaponModelResourceTable::GetInstance()) {
        table->Load(kFileId_WEAPON_MODEL);
    }
}

void DestroyAddInTables() {
#define QH_DESTROY_TABLE(Table, FileId, Language) Table::DestroyInstance();
    QH_ADDIN_SINGLETON_TABLES(QH_DESTROY_TABLE)
#undef QH_DESTROY_TABLE
    CAllItemModelResourceTable::DestroyInstance();
    CAllPartsModelResourceTable::DestroyInstance();
    CAllWeaponModelResourceTable::DestroyInstance();
}

CAllSequenceCharacterFixData::CAllSequenceCharacterFixData() : m_index(E_SORTED_KEY::UNSIGNED32, true) {
    m_index.Init(nullptr, 500);
}

void CAllSequenceCharacterFixData::OnBound() {
    if (m_index.GetEntryCount() > 0) {
        m_index.Clear();
        m_index.Init(nullptr, 500);
    }
    for (auto it = begin(); !(it == end()); ++it) {
        CSequenceCharacterFixData* row = *it;
        if (row == nullptr) {
            continue;
        }
        const uint32_t key = ReadRowField<uint32_t>(row->GetBytes(), 0);
        if (key == 0) {
            continue;
        }
        void** cell = m_index.TakeValueCell();
        if (cell == nullptr) {
            break;
        }
        S_SORTED_ENTRY entry{};
        entry.single.key = key;
        entry.single.value = cell;
        if (m_index.Add(entry)) {
            *cell = row;
        } else {
            m_index.ReturnValueCell(cell); // the first row of a key wins
        }
    }
}

CSequenceCharacterFixData* CAllSequenceCharacterFixData::FindByKey(uint32_t key) const {
    S_SORTED_ENTRY probe{};
    probe.single.key = key;
    const S_SORTED_ENTRY* entry = m_index.Find(probe);
    if (entry == nullptr || entry->single.value == nullptr) {
        return nullptr;
    }
    return static_cast<CSequenceCharacterFixData*>(*static_cast<void**>(entry->single.value));
}

CAllSequenceSpecialExpressionFixData::CAllSequenceSpecialExpressionFixData() : m_index(E_SORTED_KEY::TRIPLE) {
    m_index.Init(nullptr, 100);
}

void CAllSequenceSpecialExpressionFixData::OnBound() {
    if (m_index.GetEntryCount() > 0) {
        m_index.Clear();
        m_index.Init(nullptr, 100);
    }
    for (auto it = begin(); !(it == end()); ++it) {
        const CSequenceSpecialExpressionFixData* row = *it;
        if (row == nullptr) {
            continue;
        }
        S_SORTED_ENTRY entry{};
        for (int i = 0; i < 3; ++i) {
            entry.triple.key[i] = ReadRowField<int16_t>(row->GetBytes(), 2 + 2 * i);
        }
        if (entry.triple.key[0] == -1 || entry.triple.key[1] == -1) {
            continue;
        }
        entry.triple.value = ReadRowField<int16_t>(row->GetBytes(), 8);
        m_index.Add(entry);
    }
}

bool CAllSequenceSpecialExpressionFixData::FindByKey(S_SORTED_ENTRY* entry) const {
    return m_index.FindCopy(entry);
}

CAllSequenceSpecialNeckBendFixData::CAllSequenceSpecialNeckBendFixData() : m_index(E_SORTED_KEY::SIGNED32) {
    m_index.Init(nullptr, 512);
}

void CAllSequenceSpecialNeckBendFixData::OnBound() {
    if (m_index.GetEntryCount() > 0) {
        m_index.Clear();
        m_index.Init(nullptr, 512);
    }
    for (auto it = begin(); !(it == end()); ++it) {
        CSequenceSpecialNeckBendFixData* row = *it;
        if (row == nullptr || (ReadRowField<uint8_t>(row->GetBytes(), 26) & 1) == 0) {
            continue;
        }
        const int32_t key = ReadRowField<int32_t>(row->GetBytes(), 0);
        if (key == kReservedKey) {
            continue;
        }
        S_SORTED_ENTRY entry{};
        entry.single.key = static_cast<uint32_t>(key);
        entry.single.value = row;
        m_index.Add(entry);
    }
}

bool CAllSequenceSpecialNeckBendFixData::FindByKey(S_SORTED_ENTRY* entry) const {
    return m_index.FindCopy(entry);
}

namespace {

template <typename Row> int32_t RowField16(const Row* row, uint32_t offset) {
    return ReadRowField<int16_t>(row->GetBytes(), offset);
}

// Calls `visit(row)` for each bound row of a table in slot order.
template <typename Table, typename Visit> void ForEachRow(Table& table, Visit visit) {
    for (auto it = table.begin(); !(it == table.end()); ++it) {
        if (*it != nullptr) {
            visit(*it);
        }
    }
}

} // namespace

void CAllGeneralSpeechCategoryFixData::Clear() {
    IAllAddInDataBase::Clear();
    plat::CCriticalSectionGuard guard(m_groupLock);
    m_groupCategories.Reset();
}

void CAllGeneralSpeechCategoryFixData::OnBound() {
    plat::CCriticalSectionGuard guard(m_groupLock);
    m_groupCategories.Reset();
    ForEachRow(*this, [&](const CGeneralSpeechCategoryFixData* row) {
        for (uint32_t g = 0; g < 10; ++g) {
            m_groupCategories.Add(RowField16(row, 2 + 2 * g), static_cast<int32_t>(row->GetId()));
        }
    });
}

int32_t CAllGeneralSpeechCategoryFixData::GetGroupCategoryCount(int32_t group) const {
    plat::CCriticalSectionGuard guard(m_groupLock);
    return m_groupCategories.Count(group);
}

int32_t CAllGeneralSpeechCategoryFixData::GetGroupCategory(int32_t group, int32_t index) const {
    plat::CCriticalSectionGuard guard(m_groupLock);
    return m_groupCategories.Get(group, index);
}

void CAllGeneralSpeechSetFlowFixData::Clear() {
    IAllAddInDataBase::Clear();
    m_setFlows.Reset();
}

void CAllGeneralSpeechSetFlowFixData::OnBound() {
    m_setFlows.Reset();
    ForEachRow(*this, [&](const CGeneralSpeechSetFlowFixData* row) {
        m_setFlows.Add(RowField16(row, 2), static_cast<int32_t>(row->GetId()));
    });
}

void CAllGeneralSpeechSetGroupFixData::Clear() {
    IAllAddInDataBase::Clear();
    m_groupSets.Reset();
}

void CAllGeneralSpeechSetGroupFixData::OnBound() {
    m_groupSets.Reset();
    if (CAllGeneralSpeechSetFixData* sets = CAllGeneralSpeechSetFixData::GetInstance()) {
        ForEachRow(*sets, [&](const CGeneralSpeechSetFixData* row) {
            m_groupSets.Add(RowField16(row, 2), static_cast<int32_t>(row->GetId()));
        });
    }
}

void CAllRequestTermsFixData::Clear() {
    IAllAddInDataBase::Clear();
    m_requestTerms.Reset();
}

void CAllRequestTermsFixData::OnBound() {
    m_requestTerms.Reset();
    ForEachRow(*this, [&](const CRequestTermsFixData* row) {
        m_requestTerms.Add(ReadRowField<int8_t>(row->GetBytes(), 18), static_cast<int32_t>(row->GetId()));
    });
}

void CNPCPositionPatternData::OnBind() {
    m_enabled = Field<uint8_t>(2);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        for (uint32_t v = 0; v < 3; ++v) {
            m_offsets[slot][v] = Field<int16_t>(4 + 6 * slot + 2 * v);
        }
    }
}

bool CNPCPositionPatternData::GetFollowerOffset(int32_t slot, int32_t* x, int32_t* z, int32_t* yaw) const {
    if (slot < 0 || slot > 2 || x == nullptr || z == nullptr || yaw == nullptr) {
        return false;
    }
    *x = m_offsets[slot][0];
    *z = m_offsets[slot][1];
    *yaw = m_offsets[slot][2];
    return true;
}

void CAllSafeRoomFixData::Clear() {
    IAllAddInDataBase::Clear();
    for (S_STAGE_ROOMS& stage : m_stages) {
        stage = S_STAGE_ROOMS{};
    }
}

void CAllSafeRoomFixData::OnBound() {
    for (S_STAGE_ROOMS& stage : m_stages) {
        stage = S_STAGE_ROOMS{};
    }
    ForEachRow(*this, [&](const CSafeRoomFixData* row) {
        const int32_t stage = RowField16(row, 16);
        const int32_t room = static_cast<int32_t>(row->GetId());
        if (stage < 0 || stage >= 200 || RowField16(row, 14) < 0 || room < 0 || room >= 200) {
            return;
        }
        S_STAGE_ROOMS& rooms = m_stages[stage];
        if (rooms.count < 8) {
            rooms.rooms[rooms.count++] = static_cast<uint8_t>(room);
        } else if (rooms.extra == 255) {
            rooms.extra = static_cast<uint8_t>(room);
        }
    });
}

int32_t CAllSafeRoomFixData::GetStageSafeRoomCount(int32_t stage) const {
    return stage >= 0 && stage < 200 ? m_stages[stage].count : 0;
}

int32_t CAllSafeRoomFixData::GetStageSafeRoom(int32_t stage, int32_t index) const {
    return stage >= 0 && stage < 200 && index >= 0 && index < m_stages[stage].count
               ? m_stages[stage].rooms[index]
               : 255;
}

int32_t CAllSafeRoomFixData::GetStageExtraSafeRoom(int32_t stage) const {
    return stage >= 0 && stage < 200 ? m_stages[stage].extra : 255;
}

CAllTreasurelFixData::CAllTreasurelFixData() {
    for (auto& set : m_slots) {
        for (int16_t& slot : set) {
            slot = -1;
        }
    }
}

void CAllTreasurelFixData::Clear() {
    IAllAddInDataBase::Clear();
    for (auto& set : m_slots) {
        for (int16_t& slot : set) {
            slot = -1;
        }
    }
}

void CAllTreasurelFixData::OnBound() {
    for (auto& set : m_slots) {
        for (int16_t& slot : set) {
            slot = -1;
        }
    }
    // Slots, not ids: a damaged file may give two rows one id.
    for (int32_t slot = 0; slot < GetCount(); ++slot) {
        const CTreasureFixData* row = GetAt(slot);
        if (row == nullptr) {
            continue;
        }
        const uint8_t set = ReadRowField<uint8_t>(row->GetBytes(), 2);
        const uint8_t index = ReadRowField<uint8_t>(row->GetBytes(), 3);
        if (set < 10 && index < 30 && m_slots[set][index] < 0) {
            m_slots[set][index] = static_cast<int16_t>(slot);
        }
    }
}

bool CAllTreasurelFixData::Remove(E_TREASURE_ID id) {
    const bool removed = IAllAddInDataBase::Remove(id);
    if (removed) {
        OnBound();
    }
    return removed;
}

CTreasureFixData* CAllTreasurelFixData::GetTreasureRow(int32_t set, int32_t index) const {
    if (set < 0 || set >= 10 || index < 0 || index >= 30 || m_slots[set][index] < 0) {
        return nullptr;
    }
    return const_cast<CAllTreasurelFixData*>(this)->GetAt(m_slots[set][index]);
}

void CAllUmbraneFixData::Clear() {
    IAllAddInDataBase::Clear();
    m_rankCount = 0;
}

void CAllUmbraneFixData::OnBound() {
    m_rankCount = 0;
    ForEachRow(*this, [&](const CUmbraneFixData* row) {
        const int32_t id = static_cast<int32_t>(row->GetId());
        if (m_rankCount >= 101) {
            return;
        }
        // Insertion in order of (base level, id).
        const int32_t level = RowField16(row, 10);
        int32_t at = m_rankCount;
        while (at > 0) {
            const CUmbraneFixData* before = FindById(static_cast<E_UMBRANE_ID>(m_ranks[at - 1]));
            const int32_t beforeLevel = before != nullptr ? RowField16(before, 10) : INT32_MIN;
            if (beforeLevel < level || (beforeLevel == level && m_ranks[at - 1] < id)) {
                break;
            }
            m_ranks[at] = m_ranks[at - 1];
            --at;
        }
        m_ranks[at] = static_cast<int16_t>(id);
        ++m_rankCount;
    });
}

void CAllBattleCommonPlaceFixData::Clear() {
    IAllAddInDataBase::Clear();
    std::memset(m_stageCount, 0, sizeof m_stageCount);
    std::memset(m_stageFirst, 0, sizeof m_stageFirst);
    m_orderCount = 0;
}

void CAllBattleCommonPlaceFixData::OnBound() {
    std::memset(m_stageCount, 0, sizeof m_stageCount);
    std::memset(m_stageFirst, 0, sizeof m_stageFirst);
    m_orderCount = 0;
    ForEachRow(*this, [&](const CBattleCommonPlaceFixData* row) {
        const int32_t stage = RowField16(row, 2);
        if (stage >= 0 && stage < 200) {
            ++m_stageCount[stage];
        }
    });
    int32_t next = 0;
    for (int32_t stage = 0; stage < 200; ++stage) {
        m_stageFirst[stage] = static_cast<int16_t>(next);
        next += m_stageCount[stage];
    }
    int16_t placed[200] = {};
    ForEachRow(*this, [&](const CBattleCommonPlaceFixData* row) {
        const int32_t stage = RowField16(row, 2);
        if (stage >= 0 && stage < 200) {
            m_order[m_stageFirst[stage] + placed[stage]++] = static_cast<int16_t>(row->GetId());
        }
    });
    m_orderCount = next;
}
