// Flag words, the saturating difference and the language test.
#include "app/game/game_unit_helpers.h"

#include "app/game/main_game.h"

void SetFlag255(uint32_t (&words)[8], uint32_t flag, bool on) {
    if (flag > 254) {
        return;
    }
    const uint32_t bit = 1u << (flag & 31);
    if (on) {
        words[flag >> 5] |= bit;
    } else {
        words[flag >> 5] &= ~bit;
    }
}

bool TestFlag255(const uint32_t (&words)[8], uint32_t flag) {
    return flag <= 254 && (words[flag >> 5] & (1u << (flag & 31))) != 0;
}

int32_t SaturatingDifference(int32_t a, int32_t b, int32_t c) {
    const int64_t difference = static_cast<int64_t>(a) - b;
    return difference >= c && difference <= a ? static_cast<int32_t>(difference) : c;
}

bool IsWesternLanguage() {
    switch (CMain::GetInstance().GetLanguageIndex()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return true;
    default:
        return false;
    }
}
