// Expedition place records.
#include "game/data/expedition.h"

#include <cstring>

#include "game/data/party_block.h"

namespace {

constexpr uint32_t kPlaceRecordSize = 12;

struct S_PLACE {
    int32_t placeId;
    float wait;
    int32_t count;
};

S_PLACE Read(const uint8_t* block, int32_t slot) {
    S_PLACE place;
    std::memcpy(&place, block + static_cast<uint32_t>(slot) * kPlaceRecordSize, sizeof place);
    return place;
}

void Write(uint8_t* block, int32_t slot, const S_PLACE& place) {
    std::memcpy(block + static_cast<uint32_t>(slot) * kPlaceRecordSize, &place, sizeof place);
}

// Battle parameter block 14: entry 9 the longest wait, entry 10 the waiting count.
int32_t BattleParameter(int32_t entry) {
    return QueryGameParameter(14, entry);
}

static_assert(sizeof(S_PLACE) == kPlaceRecordSize);

} // namespace

bool AdvancePlaceRespawnWaits(uint8_t* block, float amount) {
    if (block == nullptr) {
        return false;
    }
    const float maximum = static_cast<float>(BattleParameter(9));
    const int32_t limit = BattleParameter(10);
    bool reached = false;
    for (int32_t slot = 0; slot < kPlaceRecordCount; ++slot) {
        S_PLACE place = Read(block, slot);
        if (place.placeId < 0 || place.placeId > 899 || place.count < limit || place.wait >= maximum) {
            continue;
        }
        place.wait = place.wait + amount >= maximum ? maximum : place.wait + amount;
        reached = reached || place.wait >= maximum;
        Write(block, slot, place);
    }
    return reached;
}

int32_t FindPlaceSlot(const uint8_t* block, int32_t placeId) {
    if (block == nullptr || placeId < 0) {
        return kPlaceRecordCount;
    }
    for (int32_t slot = 0; slot < kPlaceRecordCount; ++slot) {
        if (Read(block, slot).placeId == placeId) {
            return slot;
        }
    }
    return kPlaceRecordCount;
}

bool IsPlaceSlotWaiting(const uint8_t* block, int32_t slot) {
    if (block == nullptr || slot < 0 || slot >= kPlaceRecordCount) {
        return false;
    }
    const S_PLACE place = Read(block, slot);
    return place.placeId >= 0 && place.count >= BattleParameter(10) &&
           place.wait < static_cast<float>(BattleParameter(9));
}

bool HasPlaceSlotWaitEnded(const uint8_t* block, int32_t slot) {
    if (block == nullptr || slot < 0 || slot >= kPlaceRecordCount) {
        return false;
    }
    const S_PLACE place = Read(block, slot);
    return place.placeId >= 0 && place.count >= BattleParameter(10) &&
           place.wait >= static_cast<float>(BattleParameter(9));
}

void ClearPlaceSlotWait(uint8_t* block, int32_t slot) {
    if (block == nullptr || slot < 0 || slot >= kPlaceRecordCount) {
        return;
    }
    S_PLACE place = Read(block, slot);
    place.wait = 0.0f;
    place.count = 0;
    Write(block, slot, place);
}

void UpdatePlaceRecords(uint8_t* block) {
    if (block == nullptr) {
        return;
    }
    const int32_t limit = BattleParameter(10);
    for (int32_t slot = 0; slot < kPlaceRecordCount; ++slot) {
        S_PLACE place = Read(block, slot);
        if (place.placeId >= 0 && place.placeId < 900 && place.count >= 0 && place.count < limit) {
            ++place.count;
            Write(block, slot, place);
        }
    }
}
