// Button-assignment table repair.
#include "app/platform/assign_table_checks.h"

#include "app/platform/key_config.h"
#include "app/platform/pad_manager.h"

namespace {

constexpr uint8_t kDInputDefaults[kLogicalButtonCount] = {
    128, 129, 130, 131, 9, 13, 10, 11, 4, 5, 1, 2, 0, 3, 6, 7, 132, 133, 135, 134, 136, 137, 139, 138};
constexpr uint8_t kKeyboardSet1[kLogicalButtonCount] = {45, 47, 44, 46, 3,  2,  11, 18, 42, 29, 57, 49,
                                                        48, 35, 15, 56, 32, 30, 17, 31, 38, 36, 23, 37};
constexpr uint8_t kKeyboardExtraDefaults[4] = {20, 4, 5, 54};
constexpr uint8_t kReservedKeys[] = {28,  14,  200, 208, 203, 205, 1,   58,  41,  112,
                                     148, 197, 69,  70,  121, 123, 181, 55,  74,  78,
                                     83,  156, 183, 115, 199, 201, 207, 209, 210, 211};

int32_t KeyboardLayoutIndex() {
    CPadManager* manager = CPadManager::GetInstance();
    return manager != nullptr && manager->GetKeyboard() != nullptr ? manager->GetKeyboard()->GetLayoutIndex()
                                                                   : -1;
}

// A DirectInput code stays when it is the default code of a logical button whose default pad code is not
// a fixed button.
bool IsKeptDInputCode(uint8_t code) {
    for (uint32_t d = 0; d < kLogicalButtonCount; ++d) {
        if (kDInputDefaults[d] == code && !IsFixedLogicalButton(d)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsReservedKeyCode(uint32_t code) {
    if (code > 255 || (code >= 219 && code <= 254)) {
        return true;
    }
    for (uint8_t reserved : kReservedKeys) {
        if (reserved == code) {
            return true;
        }
    }
    return code == 13 && KeyboardLayoutIndex() == 5;
}

uint8_t GetAssignCode(const CKeyConfig* table, uint32_t row, uint32_t logical) {
    return row <= 6 && logical <= 23 ? table->bytes[row * kLogicalButtonCount + logical] : kNotAssigned;
}

void SetAssignCode(CKeyConfig* table, uint32_t row, uint32_t logical, uint8_t code) {
    if (row <= 6 && logical <= 23) {
        table->bytes[row * kLogicalButtonCount + logical] = code;
    }
}

uint32_t GetButtonAssignSize() {
    return CKeyConfig::kSize;
}

bool IsMouseCodeOutOfRange(uint32_t code) {
    return code > 9;
}

void RepairButtonAssign(CKeyConfig* table) {
    if (table == nullptr) {
        return;
    }
    for (uint32_t l = 0; l < kLogicalButtonCount; ++l) {
        for (uint32_t c = 0; c < 2; ++c) {
            uint8_t& pad = table->bytes[c * kLogicalButtonCount + l];
            uint8_t& dinput = table->bytes[(2 + c) * kLogicalButtonCount + l];
            if (IsFixedLogicalButton(l)) {
                pad = static_cast<uint8_t>(l);
                dinput = kDInputDefaults[l];
            } else {
                if (pad >= kLogicalButtonCount || IsFixedLogicalButton(pad)) {
                    pad = static_cast<uint8_t>(l);
                }
                if (!IsKeptDInputCode(dinput)) {
                    dinput = kDInputDefaults[l];
                }
            }
            uint8_t& key = table->bytes[(4 + c) * kLogicalButtonCount + l];
            if (IsReservedKeyCode(key)) {
                key = kKeyboardSet1[l];
            }
        }
    }
    for (uint32_t e = 0; e < 4; ++e) {
        for (uint32_t c = 0; c < 2; ++c) {
            uint8_t& key = table->bytes[CKeyConfig::kKeyboardExtra + 4 * c + e];
            if (IsReservedKeyCode(key)) {
                key = kKeyboardExtraDefaults[e];
            }
        }
    }
}
