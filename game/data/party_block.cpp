// Party block operations.
#include "game/data/party_block.h"

#include <atomic>
#include <cstring>

#include "game/data/game_param_blocks.h"
#include "game/data/row_accessors.h"

namespace {

std::atomic<PartyOverrideQuery> g_override{nullptr};
std::atomic<GameParameterQuery> g_parameter{nullptr};

bool Overridden() {
    const PartyOverrideQuery query = g_override.load(std::memory_order_acquire);
    return query != nullptr && query();
}

int32_t SelectedPreset(const uint8_t* block) {
    if (Overridden()) {
        return 0;
    }
    const uint8_t preset = block[party_offset::kCurrentPreset];
    return preset <= 5 ? preset : 0;
}

bool IsMember(int8_t value) {
    return value >= 0 && value <= 15;
}

const int8_t* Preset(const uint8_t* block, int32_t preset) {
    return reinterpret_cast<const int8_t*>(block + party_offset::kPresets +
                                           4 * static_cast<uint32_t>(preset));
}
int8_t* Preset(uint8_t* block, int32_t preset) {
    return reinterpret_cast<int8_t*>(block + party_offset::kPresets + 4 * static_cast<uint32_t>(preset));
}

} // namespace

void SetPartyOverrideQuery(PartyOverrideQuery query) {
    g_override.store(query, std::memory_order_release);
}

void SetGameParameterQuery(GameParameterQuery query) {
    g_parameter.store(query, std::memory_order_release);
}

int32_t QueryGameParameter(int32_t table, int32_t entry) {
    const GameParameterQuery query = g_parameter.load(std::memory_order_acquire);
    return query != nullptr ? query(table, entry) : GetGameParam(table, entry);
}

int32_t GetRecordValueUnlessEnvOverride(const uint8_t* block) {
    return block != nullptr ? SelectedPreset(block) : 0;
}

int32_t GetSelectedRowByte(const uint8_t* block, int32_t position) {
    if (block == nullptr || position < 0 || position > 3) {
        return -1;
    }
    return Preset(block, SelectedPreset(block))[position];
}

int32_t FindPartySlot(const uint8_t* block, int32_t character, int32_t preset) {
    if (block == nullptr || character < 0 || character > 15) {
        return -1;
    }
    const int32_t line = preset < 0 || preset > 5 ? SelectedPreset(block) : (Overridden() ? 0 : preset);
    const int8_t* members = Preset(block, line);
    for (int32_t i = 0; i < 4; ++i) {
        if (members[i] == character) {
            return i;
        }
    }
    return -1;
}

bool IsInCurrentParty(const uint8_t* block, int32_t character) {
    return FindPartySlot(block, character, 6) >= 0;
}

bool IsInPartyPreset(const uint8_t* block, int32_t character, int32_t preset) {
    return FindPartySlot(block, character, preset) >= 0;
}

int32_t CountPresetMembers(const uint8_t* block, int32_t preset) {
    if (block == nullptr || preset < 0 || preset > 5) {
        return 0;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < 4; ++i) {
        count += IsMember(Preset(block, preset)[i]) ? 1 : 0;
    }
    return count;
}

bool IsPresetFull(const uint8_t* block, int32_t preset) {
    return CountPresetMembers(block, preset) >= 4;
}

bool AddToPreset(uint8_t* block, int32_t character, int32_t preset) {
    if (block == nullptr || character < 0 || character > 15 || preset < 0 || preset > 5) {
        return false;
    }
    const CPlayableCharacterFixData* row = FindPlayableCharacterByIndex(character);
    if (row == nullptr || (ReadRowField<uint8_t>(row->GetBytes(), 4) & 0x2) == 0) {
        return false;
    }
    int8_t* members = Preset(block, preset);
    for (int32_t i = 0; i < 4; ++i) {
        if (members[i] == character) {
            return false;
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        if (!IsMember(members[i])) {
            members[i] = static_cast<int8_t>(character);
            return true;
        }
    }
    return false;
}

bool RemoveFromLineup(uint8_t* block, int32_t position, int32_t preset) {
    if (block == nullptr || position < 0 || position > 3 || preset < 0 || preset > 5) {
        return false;
    }
    int8_t* members = Preset(block, preset);
    if (!IsMember(members[position])) {
        return false;
    }
    for (int32_t i = position; i < 3; ++i) {
        members[i] = members[i + 1];
    }
    members[3] = static_cast<int8_t>(0xFF);
    return true;
}

bool RemoveFromPreset(uint8_t* block, int32_t position, int32_t preset) {
    return RemoveFromLineup(block, position, preset);
}

bool ResetLineup(uint8_t* block, int32_t preset) {
    if (block == nullptr || preset < 0 || preset > 5) {
        return false;
    }
    std::memset(Preset(block, preset), 0xFF, 4);
    return true;
}

void SwapPartySlots(uint8_t* block, int32_t s) {
    if (block == nullptr || s < 1 || s > 3) {
        return;
    }
    int8_t* members = Preset(block, SelectedPreset(block));
    const int8_t first = members[0];
    members[0] = members[s];
    members[s] = first;
}

int32_t GetPartyOrder(const uint8_t* block, int32_t index) {
    if (block == nullptr || index < 0 || index > 1) {
        return -1;
    }
    return static_cast<int8_t>(block[party_offset::kPartyOrder + static_cast<uint32_t>(index)]);
}

void SetPartyOrder(uint8_t* block, int32_t index, int32_t value) {
    if (block != nullptr && index >= 0 && index <= 1) {
        block[party_offset::kPartyOrder + static_cast<uint32_t>(index)] = static_cast<uint8_t>(value);
    }
}

void ClearPartySectionFlags(uint8_t* block) {
    if (block != nullptr) {
        std::memset(block + party_offset::kSectionFlags, 0, 4);
    }
}

void SetPartySectionByte(uint8_t* block, bool on) {
    if (block == nullptr) {
        return;
    }
    block[party_offset::kSectionByte] = static_cast<uint8_t>(QueryGameParameter(5, on ? 73 : 72));
}
