// Button-assignment table: defaults, lookups, edits and "inputmap.dat".
#include "app/platform/key_config.h"

#include <cstring>

#include "app/game/main_game.h"
#include "app/platform/save_file_io.h"
#include "platform/fs/file.h"

namespace {

constexpr uint32_t kRowXInput = 0;
constexpr uint32_t kRowDInput = 2;
constexpr uint32_t kRowKeyboard = 4;
constexpr uint32_t kRowMouse = 6;

constexpr uint8_t kDInputDefaults[kLogicalButtonCount] = {
    128, 129, 130, 131, 9, 13, 10, 11, 4, 5, 1, 2, 0, 3, 6, 7, 132, 133, 135, 134, 136, 137, 139, 138};
constexpr uint8_t kKeyboardSet1[kLogicalButtonCount] = {45, 47, 44, 46, 3,  2,  11, 18, 42, 29, 57, 49,
                                                        48, 35, 15, 56, 32, 30, 17, 31, 38, 36, 23, 37};
constexpr uint8_t kKeyboardSet2[kLogicalButtonCount] = {45, 47, 44, 46, 3,  2,  11, 22, 35, 42, 57,  38,
                                                        36, 23, 15, 24, 32, 30, 17, 31, 27, 39, 145, 146};
constexpr uint8_t kKeyboardExtraDefaults[4] = {20, 4, 5, 54};

ButtonAssignRepair g_repair = nullptr;

uint8_t* Row(CKeyConfig* table, uint32_t row) {
    return table->bytes + row * kLogicalButtonCount;
}
const uint8_t* Row(const CKeyConfig* table, uint32_t row) {
    return table->bytes + row * kLogicalButtonCount;
}

// Exchanges logical buttons 10 and 11 of a menu row when the language is Japanese.
void ApplyMenuSwap(uint8_t* row) {
    if (IsJapaneseLanguage()) {
        const uint8_t confirm = row[10];
        row[10] = row[11];
        row[11] = confirm;
    }
}

void ResetPadRows(CKeyConfig* table) {
    for (uint32_t context = 0; context < 2; ++context) {
        for (uint32_t i = 0; i < kLogicalButtonCount; ++i) {
            Row(table, kRowXInput + context)[i] = static_cast<uint8_t>(i);
        }
        std::memcpy(Row(table, kRowDInput + context), kDInputDefaults, kLogicalButtonCount);
    }
    ApplyMenuSwap(Row(table, kRowXInput + 1));
    ApplyMenuSwap(Row(table, kRowDInput + 1));
}

void ResetKeyboardRows(CKeyConfig* table, const uint8_t* set) {
    std::memcpy(Row(table, kRowKeyboard), set, kLogicalButtonCount);
    std::memcpy(Row(table, kRowKeyboard + 1), set, kLogicalButtonCount);
    ApplyMenuSwap(Row(table, kRowKeyboard + 1));
    std::memcpy(table->bytes + CKeyConfig::kKeyboardExtra, kKeyboardExtraDefaults, 4);
    std::memcpy(table->bytes + CKeyConfig::kKeyboardExtra + 4, kKeyboardExtraDefaults, 4);
}

void ResetMouseRow(CKeyConfig* table) {
    uint8_t* row = Row(table, kRowMouse);
    std::memset(row, kNotAssigned, kLogicalButtonCount);
    row[0] = 8;
    row[1] = 9;
    row[11] = 2;
    row[12] = 0;
    row[13] = 1;
    std::memset(table->bytes + CKeyConfig::kMouseExtra, kNotAssigned, 4);
}

// Rows 0 to 6 and both extra-action groups; bytes 168..183 and the reserved bytes are kept.
void FillDefaults(CKeyConfig* table) {
    ResetPadRows(table);
    ResetKeyboardRows(table, kKeyboardSet1);
    ResetMouseRow(table);
}

uint8_t Find(const uint8_t* row, uint32_t code) {
    for (uint32_t i = 0; i < kLogicalButtonCount; ++i) {
        if (row[i] == code) {
            return static_cast<uint8_t>(i);
        }
    }
    return kNotAssigned;
}

bool ValidSlot(uint32_t logical, uint32_t context) {
    return logical < kLogicalButtonCount && context <= 1;
}

} // namespace

void SetButtonAssignRepair(ButtonAssignRepair repair) {
    g_repair = repair;
}

void InitDefaultButtonAssign(CKeyConfig* table) {
    if (table == nullptr) {
        return;
    }
    FillDefaults(table);
    std::memset(table->bytes + CKeyConfig::kReserved, 0, CKeyConfig::kSize - CKeyConfig::kReserved);
}

void CKeyConfig::ResetDefaults(CKeyConfig* table, int32_t kind) {
    if (table == nullptr) {
        return;
    }
    switch (kind) {
    case 0:
        ResetPadRows(table);
        break;
    case 1:
        ResetKeyboardRows(table, kKeyboardSet1);
        break;
    case 2:
        ResetKeyboardRows(table, kKeyboardSet2);
        break;
    case 3:
        ResetMouseRow(table);
        break;
    case 4:
        ResetPadRows(table);
        ResetKeyboardRows(table, kKeyboardSet1);
        ResetMouseRow(table);
        break;
    default:
        break;
    }
}

uint8_t GetPadButtonAssign(const CKeyConfig* table, uint32_t logical, uint32_t context) {
    return ValidSlot(logical, context) ? Row(table, kRowXInput + context)[logical] : kNotAssigned;
}

uint8_t GetDInputButtonAssign(const CKeyConfig* table, uint32_t logical, uint32_t context) {
    return ValidSlot(logical, context) ? Row(table, kRowDInput + context)[logical] : kNotAssigned;
}

uint8_t GetKeyboardButtonAssign(const CKeyConfig* table, uint32_t context, uint32_t logical) {
    return ValidSlot(logical, context) ? Row(table, kRowKeyboard + context)[logical] : kNotAssigned;
}

uint8_t GetMouseButtonAssign(const CKeyConfig* table, uint32_t logical) {
    return logical < kLogicalButtonCount ? Row(table, kRowMouse)[logical] : kNotAssigned;
}

uint8_t CKeyConfig::GetExtraActionKey(const CKeyConfig* table, uint32_t extra, uint32_t context) {
    return extra <= 3 && context <= 1 ? table->bytes[kKeyboardExtra + 4 * context + extra] : kNotAssigned;
}

uint8_t CKeyConfig::GetExtraActionMouseButton(const CKeyConfig* table, uint32_t extra) {
    return extra <= 3 ? table->bytes[kMouseExtra + extra] : kNotAssigned;
}

uint8_t FindPadLogicalButton(const CKeyConfig* table, uint32_t code, uint32_t context) {
    return context <= 1 ? Find(Row(table, kRowXInput + context), code) : kNotAssigned;
}

uint8_t FindDInputLogicalButton(const CKeyConfig* table, uint32_t code, uint32_t context) {
    return context <= 1 ? Find(Row(table, kRowDInput + context), code) : kNotAssigned;
}

uint8_t FindKeyboardLogicalButton(const CKeyConfig* table, uint32_t context, uint32_t key) {
    return context <= 1 ? Find(Row(table, kRowKeyboard + context), key) : kNotAssigned;
}

uint8_t FindMouseLogicalButton(const CKeyConfig* table, uint32_t button) {
    return Find(Row(table, kRowMouse), button);
}

void SetPadButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context) {
    if (ValidSlot(logical, context) && (code < kLogicalButtonCount || code == kNotAssigned)) {
        Row(table, kRowXInput + context)[logical] = static_cast<uint8_t>(code);
    }
}

void SetDInputButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context) {
    if (ValidSlot(logical, context) && (code <= 147 || code == kNotAssigned)) {
        Row(table, kRowDInput + context)[logical] = static_cast<uint8_t>(code);
    }
}

void SetPadButtonAssignWithDInput(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context) {
    if (ValidSlot(logical, context) && (code < kLogicalButtonCount || code == kNotAssigned)) {
        Row(table, kRowXInput + context)[logical] = static_cast<uint8_t>(code);
        Row(table, kRowDInput + context)[logical] = PadCodeToDInputCode(code);
    }
}

void SetKeyboardButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context, uint32_t key) {
    if (ValidSlot(logical, context) && key <= 255) {
        Row(table, kRowKeyboard + context)[logical] = static_cast<uint8_t>(key);
    }
}

void SetMouseButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t button) {
    if (logical < kLogicalButtonCount && button <= 255) {
        Row(table, kRowMouse)[logical] = static_cast<uint8_t>(button);
    }
}

void CKeyConfig::SetExtraActionKey(CKeyConfig* table, uint32_t extra, uint32_t key, uint32_t context) {
    if (extra <= 3 && key <= 255 && context <= 1) {
        table->bytes[kKeyboardExtra + 4 * context + extra] = static_cast<uint8_t>(key);
    }
}

void CKeyConfig::SetExtraActionMouseButton(CKeyConfig* table, uint32_t extra, uint32_t button) {
    if (extra <= 3 && button <= 9) {
        table->bytes[kMouseExtra + extra] = static_cast<uint8_t>(button);
    }
}

void ClearPadButtonAssigns(CKeyConfig* table) {
    std::memset(Row(table, kRowXInput), kNotAssigned, 2 * kLogicalButtonCount);
}

void ClearPadButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context) {
    if (ValidSlot(logical, context)) {
        Row(table, kRowXInput + context)[logical] = kNotAssigned;
    }
}

void ClearDInputButtonAssigns(CKeyConfig* table) {
    std::memset(Row(table, kRowDInput), kNotAssigned, 2 * kLogicalButtonCount);
}

void ClearDInputButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context) {
    if (ValidSlot(logical, context)) {
        Row(table, kRowDInput + context)[logical] = kNotAssigned;
    }
}

void ClearKeyboardButtonAssigns(CKeyConfig* table, uint32_t context) {
    if (context <= 1) {
        std::memset(Row(table, kRowKeyboard + context), kNotAssigned, kLogicalButtonCount);
    }
}

void ClearKeyboardButtonAssign(CKeyConfig* table, uint32_t context, uint32_t logical) {
    if (ValidSlot(logical, context)) {
        Row(table, kRowKeyboard + context)[logical] = kNotAssigned;
    }
}

void RemoveKeyFromKeyboardAssign(CKeyConfig* table, uint32_t context, uint32_t key) {
    if (context > 1) {
        return;
    }
    uint8_t* row = Row(table, kRowKeyboard + context);
    for (uint32_t i = 0; i < kLogicalButtonCount; ++i) {
        if (row[i] == key) {
            row[i] = kNotAssigned;
        }
    }
    uint8_t* extras = table->bytes + CKeyConfig::kKeyboardExtra + 4 * context;
    for (uint32_t i = 0; i < 4; ++i) {
        if (extras[i] == key) {
            extras[i] = kNotAssigned;
        }
    }
}

void ClearMouseButtonAssigns(CKeyConfig* table) {
    std::memset(Row(table, kRowMouse), kNotAssigned, kLogicalButtonCount);
}

void ClearMouseButtonAssign(CKeyConfig* table, uint32_t logical) {
    if (logical < kLogicalButtonCount) {
        Row(table, kRowMouse)[logical] = kNotAssigned;
    }
}

void RemoveMouseButtonFromAssign(CKeyConfig* table, uint32_t button) {
    if (button > 9) {
        return;
    }
    uint8_t* row = Row(table, kRowMouse);
    for (uint32_t i = 0; i < kLogicalButtonCount; ++i) {
        if (row[i] == button) {
            row[i] = kNotAssigned;
        }
    }
    for (uint32_t i = 0; i < 4; ++i) {
        if (table->bytes[CKeyConfig::kMouseExtra + i] == button) {
            table->bytes[CKeyConfig::kMouseExtra + i] = kNotAssigned;
        }
    }
}

bool IsButtonAssignValid(const CKeyConfig* table) {
    for (uint32_t i = 0; i < 6 * kLogicalButtonCount; ++i) {
        if (table->bytes[i] == kNotAssigned) {
            return false;
        }
    }
    return true;
}

bool IsPadCodeAssigned(const CKeyConfig* table, uint32_t code, uint32_t context) {
    if (context > 1) {
        return false;
    }
    return Find(Row(table, kRowXInput + context), code) != kNotAssigned ||
           Find(Row(table, kRowDInput + context), PadCodeToDInputCode(code)) != kNotAssigned;
}

bool IsKeyAssigned(const CKeyConfig* table, uint32_t context, uint32_t key) {
    return FindKeyboardLogicalButton(table, context, key) != kNotAssigned;
}

bool IsMouseButtonAssigned(const CKeyConfig* table, uint32_t button) {
    return Find(Row(table, kRowMouse), button) != kNotAssigned;
}

uint8_t PadCodeToDInputCode(uint32_t code) {
    // Row 0's default is the identity, so the code is its own position.
    return code < kLogicalButtonCount ? kDInputDefaults[code] : kNotAssigned;
}

uint8_t DInputCodeToPadCode(uint32_t code) {
    return Find(kDInputDefaults, code);
}

bool IsFixedLogicalButton(uint32_t logical) {
    return logical <= 3 || logical >= 16;
}

bool CKeyConfig::Load(CKeyConfig* table, const std::string& folder, const std::string& name) {
    if (table == nullptr) {
        return true;
    }
    const std::string path = folder + name;
    bool read = false;
    plat::S_FILE_INFO info;
    if (plat::GetFileInfo(path, &info) == plat::E_FS_ERROR::OK && !info.isFolder && info.size == kSize) {
        plat::CFile file;
        uint8_t buffer[kSize];
        size_t got = 0;
        if (file.Open(path, plat::E_FILE_ACCESS::READ, plat::E_FILE_CREATE::OPEN_EXISTING) ==
                plat::E_FS_ERROR::OK &&
            file.Read(buffer, kSize, &got) == plat::E_FS_ERROR::OK && got == kSize) {
            std::memcpy(table->bytes, buffer, kSize);
            read = true;
        }
    }
    if (!read) {
        FillDefaults(table);
    }
    if (IsButtonAssignValid(table)) {
        if (g_repair != nullptr) {
            g_repair(table);
        }
    } else {
        FillDefaults(table);
    }
    return true;
}

bool CKeyConfig::Save(const CKeyConfig* table, const std::string& folder, const std::string& name) {
    if (table == nullptr || folder.empty() || name.empty()) {
        return false;
    }
    return WriteWholeFile(folder, name, table->bytes, kSize);
}
