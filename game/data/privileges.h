// Bonus privileges: 64 privileges of the privilege table, each with up to twelve items; available when
// the downloadable pack of the same id is installed (privilege 0 always); handed out once per save.
#pragma once

#include <cstdint>

#include "game/data/singleton.h"

inline constexpr int32_t kPrivilegeCount = 64;
inline constexpr int32_t kPrivilegeItemCount = 12;

class CPrivilegeManager : public ISingleton<CPrivilegeManager> {
public:
    // Recomputes which privileges are available.
    void UpdateAvailability();
    bool IsAvailable(int32_t privilege) const;

private:
    uint64_t m_available = 0;
};

void DestroyPrivilegeManager();
void UpdatePrivilegeAvailability();
// Available and not yet handed out (0 without a manager or save data).
int32_t CountPendingPrivileges();
bool IsPrivilegePending(int32_t privilege);
// The item exists, has a kind 0..6 and the privilege is pending.
bool IsPrivilegeItemPending(int32_t privilege, int32_t item);
// Kind 0..6 of an item, 255 when there is none.
int32_t GetPrivilegeItemKind(int32_t privilege, int32_t item);
// The item's first and second values (-1 when there is no item of that kind).
bool GetPrivilegeItemValue(int32_t privilege, int32_t item, int32_t kind, int32_t* value, int32_t* count);
// Sets the privilege's bit in both handed-out sets of the live save record.
void RecordPrivilegeGiven(int32_t privilege);
