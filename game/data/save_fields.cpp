// Accessors of the save record's counters and bit sets.
#include "game/data/save_fields.h"

namespace {

bool TestBit(const SaveDataRecord* save, uint32_t at, int32_t bit, int32_t count) {
    return save != nullptr && bit >= 0 && bit < count &&
           (save->Get<uint32_t>(at + 4 * static_cast<uint32_t>(bit / 32)) >> (bit % 32) & 1u) != 0;
}

void SetBit(SaveDataRecord* save, uint32_t at, int32_t bit, int32_t count, bool on) {
    if (save == nullptr || bit < 0 || bit >= count) {
        return;
    }
    const uint32_t word = at + 4 * static_cast<uint32_t>(bit / 32);
    const uint32_t mask = 1u << (bit % 32);
    const uint32_t value = save->Get<uint32_t>(word);
    save->Set<uint32_t>(word, on ? value | mask : value & ~mask);
}

} // namespace

int32_t GetAchievementCounter(const SaveDataRecord* save, int32_t counter) {
    return save != nullptr && counter >= 0 && counter < kAchievementCounterCount
               ? save->Get<uint16_t>(save_field::kAchievementCounters + 2 * static_cast<uint32_t>(counter))
               : 0;
}

bool IncrementAchievementCounter(SaveDataRecord* save, int32_t counter) {
    if (save == nullptr || counter < 0 || counter >= kAchievementCounterCount) {
        return false;
    }
    const uint32_t at = save_field::kAchievementCounters + 2 * static_cast<uint32_t>(counter);
    const uint16_t value = save->Get<uint16_t>(at);
    if (value >= kAchievementCounterMax) {
        return false;
    }
    save->Set<uint16_t>(at, static_cast<uint16_t>(value + 1));
    return true;
}

int32_t GetUnitKindCounter(const SaveDataRecord* save, int32_t kind) {
    return save != nullptr && kind >= 0 && kind < kUnitKindCount
               ? save->Get<uint16_t>(save_field::kKindCounters + 2 * static_cast<uint32_t>(kind))
               : 0;
}

void IncrementUnitKindCounter(SaveDataRecord* save, int32_t kind) {
    if (save != nullptr && kind >= 0 && kind < kUnitKindCount) {
        const uint32_t at = save_field::kKindCounters + 2 * static_cast<uint32_t>(kind);
        const uint16_t value = save->Get<uint16_t>(at);
        if (value < UINT16_MAX) {
            save->Set<uint16_t>(at, static_cast<uint16_t>(value + 1));
        }
    }
}

bool IsRequestCompleted(const SaveDataRecord* save, int32_t request) {
    return TestBit(save, save_field::kCompletedRequests, request, 100);
}

void SetRequestCompleted(SaveDataRecord* save, int32_t request, bool on) {
    SetBit(save, save_field::kCompletedRequests, request, 100, on);
}

bool IsCollectionFlagSet(const SaveDataRecord* save, int32_t recipe) {
    return TestBit(save, save_field::kCookedRecipes, recipe, 150);
}

void SetCollectionFlag(SaveDataRecord* save, int32_t recipe, bool on) {
    SetBit(save, save_field::kCookedRecipes, recipe, 150, on);
}

int32_t GetMoney(const SaveDataRecord* save) {
    return save != nullptr ? save->Get<int32_t>(save_offset::kWallet + wallet_offset::kMoney) : 0;
}

void SetMoney(SaveDataRecord* save, int32_t money) {
    if (save != nullptr) {
        save->Set<int32_t>(save_offset::kWallet + wallet_offset::kMoney, money < 0         ? 0
                                                                         : money > 9999999 ? 9999999
                                                                                           : money);
    }
}

int32_t GetStoryProgressValue(const SaveDataRecord* save) {
    return save != nullptr ? save->Get<int32_t>(save_field::kStoryProgressValue) : 0;
}

void SetStoryProgressValue(SaveDataRecord* save, int32_t value) {
    if (save != nullptr) {
        save->Set<int32_t>(save_field::kStoryProgressValue, value);
    }
}

bool IsStorySeen(const SaveDataRecord* save, int32_t story) {
    return TestBit(save, save_field::kStorySeenBits, story, kStoryIdCount);
}

void SetStorySeen(SaveDataRecord* save, int32_t story) {
    SetBit(save, save_field::kStorySeenBits, story, kStoryIdCount, true);
}

bool GetEventGate(const SaveDataRecord* save) {
    return save != nullptr && save->Get<uint8_t>(save_field::kEventGate) != 0;
}

bool TakeStoryRestart(SaveDataRecord* save) {
    if (save == nullptr) {
        return false;
    }
    const bool set = save->Get<uint8_t>(save_field::kStoryRestart) != 0;
    save->Set<uint8_t>(save_field::kStoryRestart, 0);
    return set;
}

int32_t GetStoryCounter(const SaveDataRecord* save) {
    return save != nullptr ? save->Get<uint8_t>(save_field::kStoryCounter) : 0;
}

void SetStoryCounter(SaveDataRecord* save, int32_t value) {
    if (save != nullptr && value >= 0 && value < kStoryMaskBits) {
        save->Set<uint8_t>(save_field::kStoryCounter, static_cast<uint8_t>(value));
    }
}

uint32_t GetStoryMask(const SaveDataRecord* save, int32_t mask) {
    return save != nullptr && (mask == 0 || mask == 1)
               ? save->Get<uint16_t>(save_field::kStoryMasks + 2 * static_cast<uint32_t>(mask))
               : 0;
}

void SetStoryMaskBit(SaveDataRecord* save, int32_t mask, int32_t bit) {
    if (save == nullptr || (mask != 0 && mask != 1) || bit < 0 || bit >= kStoryMaskBits) {
        return;
    }
    const uint32_t at = save_field::kStoryMasks + 2 * static_cast<uint32_t>(mask);
    save->Set<uint16_t>(at, static_cast<uint16_t>(save->Get<uint16_t>(at) | (1u << bit)));
}
