// The 324-byte button-assignment table: per device and context, the code assigned to each of the 24
// logical buttons, plus the extra actions. Written to and read from "inputmap.dat" byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t kLogicalButtonCount = 24;
inline constexpr uint8_t kNotAssigned = 255;

struct CKeyConfig {
    static constexpr size_t kSize = 324;
    // Row r (0..6) starts at r x 24: XInput play/menu, DirectInput play/menu, keyboard play/menu, mouse.
    static constexpr size_t kRowExtraSlots = 168; // 16 bytes nothing reads or writes
    static constexpr size_t kKeyboardExtra = 184; // 4 per context
    static constexpr size_t kMouseExtra = 192;    // 4
    static constexpr size_t kReserved = 196;      // 128, zero in a new table

    uint8_t bytes[kSize];

    static void ResetDefaults(CKeyConfig* table, int32_t kind);
    static uint8_t GetExtraActionKey(const CKeyConfig* table, uint32_t extra, uint32_t context);
    static uint8_t GetExtraActionMouseButton(const CKeyConfig* table, uint32_t extra);
    static void SetExtraActionKey(CKeyConfig* table, uint32_t extra, uint32_t key, uint32_t context);
    static void SetExtraActionMouseButton(CKeyConfig* table, uint32_t extra, uint32_t button);
    // Reads folder + name when it is exactly 324 bytes and valid, else fills the defaults. Returns true.
    static bool Load(CKeyConfig* table, const std::string& folder, const std::string& name);
    // True only when all 324 bytes were written and flushed; the previous file stays until then.
    static bool Save(const CKeyConfig* table, const std::string& folder, const std::string& name);
};
static_assert(sizeof(CKeyConfig) == 324);

void InitDefaultButtonAssign(CKeyConfig* table);
uint8_t GetPadButtonAssign(const CKeyConfig* table, uint32_t logical, uint32_t context);
uint8_t GetDInputButtonAssign(const CKeyConfig* table, uint32_t logical, uint32_t context);
uint8_t GetKeyboardButtonAssign(const CKeyConfig* table, uint32_t context, uint32_t logical);
uint8_t GetMouseButtonAssign(const CKeyConfig* table, uint32_t logical);
uint8_t FindPadLogicalButton(const CKeyConfig* table, uint32_t code, uint32_t context);
uint8_t FindDInputLogicalButton(const CKeyConfig* table, uint32_t code, uint32_t context);
uint8_t FindKeyboardLogicalButton(const CKeyConfig* table, uint32_t context, uint32_t key);
uint8_t FindMouseLogicalButton(const CKeyConfig* table, uint32_t button);
void SetPadButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context);
void SetDInputButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context);
void SetPadButtonAssignWithDInput(CKeyConfig* table, uint32_t logical, uint32_t code, uint32_t context);
void SetKeyboardButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context, uint32_t key);
void SetMouseButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t button);
void ClearPadButtonAssigns(CKeyConfig* table);
void ClearPadButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context);
void ClearDInputButtonAssigns(CKeyConfig* table);
void ClearDInputButtonAssign(CKeyConfig* table, uint32_t logical, uint32_t context);
void ClearKeyboardButtonAssigns(CKeyConfig* table, uint32_t context);
void ClearKeyboardButtonAssign(CKeyConfig* table, uint32_t context, uint32_t logical);
void RemoveKeyFromKeyboardAssign(CKeyConfig* table, uint32_t context, uint32_t key);
void ClearMouseButtonAssigns(CKeyConfig* table);
void ClearMouseButtonAssign(CKeyConfig* table, uint32_t logical);
void RemoveMouseButtonFromAssign(CKeyConfig* table, uint32_t button);
bool IsButtonAssignValid(const CKeyConfig* table);
bool IsPadCodeAssigned(const CKeyConfig* table, uint32_t code, uint32_t context);
bool IsKeyAssigned(const CKeyConfig* table, uint32_t context, uint32_t key);
bool IsMouseButtonAssigned(const CKeyConfig* table, uint32_t button);
uint8_t PadCodeToDInputCode(uint32_t code);
uint8_t DInputCodeToPadCode(uint32_t code);
bool IsFixedLogicalButton(uint32_t logical);

// Restores the fixed pad buttons and replaces keyboard codes that may not be assigned; installed by the
// DirectInput pad layer. Without it a loaded table is taken as it is.
using ButtonAssignRepair = void (*)(CKeyConfig* table);
void SetButtonAssignRepair(ButtonAssignRepair repair);
