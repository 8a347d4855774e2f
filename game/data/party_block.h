// The party block of the save record: six line-up presets of four characters, the controlled slots,
// the current preset, the umbrane stock list and the section flags.
#pragma once

#include <cstdint>

namespace party_offset {
inline constexpr uint32_t kPresets = 0;     // 6 x 4 s8, above 15 = empty
inline constexpr uint32_t kStockIds = 24;   // 10 x s16
inline constexpr uint32_t kPartyOrder = 44; // 2 x s8
inline constexpr uint32_t kStockIndex = 46;
inline constexpr uint32_t kSectionByte = 47;
inline constexpr uint32_t kCurrentPreset = 48; // 0..5
inline constexpr uint32_t kReform = 49;
inline constexpr uint32_t kSectionFlags = 52; // u32
} // namespace party_offset

// The game environment's first-entry override (line-up 0 while it holds), as its owner sets it; without
// it there is no override. A parameter query set here answers in place of the loaded parameter blocks.
using PartyOverrideQuery = bool (*)();
void SetPartyOverrideQuery(PartyOverrideQuery query);
using GameParameterQuery = int32_t (*)(int32_t table, int32_t entry);
void SetGameParameterQuery(GameParameterQuery query);
// A game parameter through the query, else from the loaded blocks (0 before they exist).
int32_t QueryGameParameter(int32_t table, int32_t entry);

int32_t GetRecordValueUnlessEnvOverride(const uint8_t* block);
int32_t GetSelectedRowByte(const uint8_t* block, int32_t position);
// Position 0..3 of the character in a line-up (above 5: the selected one), or -1.
int32_t FindPartySlot(const uint8_t* block, int32_t character, int32_t preset);
bool IsInCurrentParty(const uint8_t* block, int32_t character);
bool IsInPartyPreset(const uint8_t* block, int32_t character, int32_t preset);
int32_t CountPresetMembers(const uint8_t* block, int32_t preset);
bool IsPresetFull(const uint8_t* block, int32_t preset);
// False when the character may not join (its playable row lacks flag 0x2), is in already, or it is full.
bool AddToPreset(uint8_t* block, int32_t character, int32_t preset);
// Empties the position and moves the later members up; false for a bad position, line-up or member.
bool RemoveFromLineup(uint8_t* block, int32_t position, int32_t preset);
bool RemoveFromPreset(uint8_t* block, int32_t position, int32_t preset);
// Empties a line-up 0..5.
bool ResetLineup(uint8_t* block, int32_t preset);
// Exchanges positions 0 and s (1..3) of the selected line-up.
void SwapPartySlots(uint8_t* block, int32_t s);
int32_t GetPartyOrder(const uint8_t* block, int32_t index);
void SetPartyOrder(uint8_t* block, int32_t index, int32_t value);
void ClearPartySectionFlags(uint8_t* block);
// Byte 47: the low byte of game parameter table 5 entry 73 (on) or 72 (off).
void SetPartySectionByte(uint8_t* block, bool on);
