// Bonus privileges.
#include "game/data/privileges.h"

#include <algorithm>
#include <string>

#include "game/data/dlc.h"
#include "game/data/row_accessors.h"
#include "game/data/save_data_manager.h"

namespace {

const CPrivilegeFixData* PrivilegeRow(int32_t privilege) {
    CAllPrivilegeFixData* table = CAllPrivilegeFixData::GetInstance();
    return table != nullptr && privilege >= 0 && privilege < kPrivilegeCount
               ? table->FindById(static_cast<E_PRIVILEGE_ID>(privilege))
               : nullptr;
}

bool IsGiven(int32_t privilege) {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    if (manager == nullptr) {
        return true;
    }
    const uint64_t given = manager->GetSaveData()->Get<uint64_t>(save_offset::kPrivilegeGiven);
    return (given >> privilege & 1u) != 0;
}

} // namespace

void CPrivilegeManager::UpdateAvailability() {
    m_available = 1; // privilege 0 needs no pack
    CAllDlcFixData* packs = CAllDlcFixData::GetInstance();
    if (packs == nullptr) {
        return;
    }
    const std::vector<std::string> installed = GetDlcMgr()->GetRegisteredPacks();
    for (int32_t privilege = 1; privilege < kPrivilegeCount; ++privilege) {
        const char* name = packs->GetTextById(privilege, 0);
        if (name[0] != 0 && std::find(installed.begin(), installed.end(), name) != installed.end()) {
            m_available |= uint64_t{1} << privilege;
        }
    }
}

bool CPrivilegeManager::IsAvailable(int32_t privilege) const {
    return privilege >= 0 && privilege < kPrivilegeCount && (m_available >> privilege & 1u) != 0;
}

void DestroyPrivilegeManager() {
    CPrivilegeManager::DestroyInstance();
}

void UpdatePrivilegeAvailability() {
    if (CPrivilegeManager* manager = CPrivilegeManager::GetInstance()) {
        manager->UpdateAvailability();
    }
}

bool IsPrivilegePending(int32_t privilege) {
    const CPrivilegeManager* manager = CPrivilegeManager::GetInstance();
    return manager != nullptr && manager->IsAvailable(privilege) && !IsGiven(privilege);
}

int32_t CountPendingPrivileges() {
    int32_t count = 0;
    for (int32_t privilege = 0; privilege < kPrivilegeCount; ++privilege) {
        count += IsPrivilegePending(privilege) ? 1 : 0;
    }
    return count;
}

int32_t GetPrivilegeItemKind(int32_t privilege, int32_t item) {
    return GetPrivilegeSlotKind(PrivilegeRow(privilege), item);
}

bool IsPrivilegeItemPending(int32_t privilege, int32_t item) {
    return GetPrivilegeItemKind(privilege, item) <= 6 && IsPrivilegePending(privilege);
}

bool GetPrivilegeItemValue(int32_t privilege, int32_t item, int32_t kind, int32_t* value, int32_t* count) {
    const CPrivilegeFixData* row = PrivilegeRow(privilege);
    if (row == nullptr || GetPrivilegeSlotKind(row, item) != kind) {
        return false;
    }
    if (value != nullptr) {
        *value = GetPrivilegeSlotFirst(row, item);
    }
    if (count != nullptr) {
        *count = GetPrivilegeSlotSecond(row, item);
    }
    return true;
}

void RecordPrivilegeGiven(int32_t privilege) {
    CSaveDataManager* manager = CSaveDataManager::GetInstance();
    if (manager == nullptr || privilege < 0 || privilege >= kPrivilegeCount) {
        return;
    }
    SaveDataRecord* save = manager->GetSaveData();
    for (uint32_t set = 0; set < 2; ++set) {
        const uint32_t at = save_offset::kPrivilegeGiven + 8 * set;
        save->Set<uint64_t>(at, save->Get<uint64_t>(at) | uint64_t{1} << privilege);
    }
}
