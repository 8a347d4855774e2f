// Checks that repair a loaded button-assignment table: fixed pad buttons back to their defaults, pad
// codes the pads cannot produce and keyboard keys the game reserves replaced by the defaults.
#pragma once

#include <cstdint>

struct CKeyConfig;

// Codes above 255, the reserved keyboard keys, and 13 while the keyboard's layout index is 5.
bool IsReservedKeyCode(uint32_t code);
void RepairButtonAssign(CKeyConfig* table);
uint8_t GetAssignCode(const CKeyConfig* table, uint32_t row, uint32_t logical);
void SetAssignCode(CKeyConfig* table, uint32_t row, uint32_t logical, uint8_t code);
uint32_t GetButtonAssignSize();
bool IsMouseCodeOutOfRange(uint32_t code);
