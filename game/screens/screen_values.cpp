// The palettes built once from their design values, and the fixed lookups.
#include "game/screens/screen_values.h"

#include <algorithm>
#include <cmath>

namespace {

struct SPalettes {
    SScreenColor basic[kBasicPaletteSize];
    SScreenColor extended[kExtendedPaletteSize];

    SPalettes() {
        extended[12].a = 0;
        // The design colours both palettes begin with; the other entries keep design value (0, 0, 0).
        const uint8_t design[4][3] = {{8, 8, 8}, {255, 255, 255}, {114, 197, 255}, {255, 66, 63}};
        for (int i = 0; i < 4; ++i) {
            basic[i] = Linear(design[i]);
            extended[i] = Linear(design[i]);
        }
    }
    // Linear colours for sRGB design values: trunc(255 x (v / 255)^2.2).
    static SScreenColor Linear(const uint8_t (&v)[3]) {
        SScreenColor colour;
        colour.r = ToLinear(v[0]);
        colour.g = ToLinear(v[1]);
        colour.b = ToLinear(v[2]);
        return colour;
    }
    static uint8_t ToLinear(uint8_t v) { return static_cast<uint8_t>(255.0 * std::pow(v / 255.0, 2.2)); }
};

const SPalettes& Palettes() {
    static const SPalettes palettes;
    return palettes;
}

} // namespace

SScreenColor GetBasicColor(int32_t index) {
    return index >= 0 && index < kBasicPaletteSize ? Palettes().basic[index] : SScreenColor{};
}

SScreenColor GetPaletteColor(int32_t index) {
    return index >= 0 && index < kExtendedPaletteSize ? Palettes().extended[index] : SScreenColor{};
}

int32_t GetPartyRowColorIndex(int32_t row) {
    return row >= 0 && row <= 9 ? 119 + row : -1;
}

int32_t GetGroupColorIndex(int32_t group) {
    static constexpr int32_t kGroups[3] = {129, 133, 137};
    return group >= 0 && group < 3 ? kGroups[group] : 141;
}

int32_t GetGroupShadeColorIndex(int32_t group, int32_t shade) {
    static constexpr int32_t kShades[3][4] = {
        {130, 131, 132, 141}, {134, 135, 136, 141}, {138, 139, 140, 141}};
    return group >= 0 && group < 3 && shade >= 0 && shade < 4 ? kShades[group][shade] : 141;
}

int32_t GetConditionIconId(int32_t position) {
    static constexpr int32_t kOrder[12] = {73, 11, 5, 9, 13, 14, 6, 8, 7, 4, 10, 12};
    return position >= 0 && position < 12 ? kOrder[position] : -1;
}

int32_t ClassifyHpRatio(float ratio, int32_t hp, const SHpWarningParams& params) {
    const auto toRatio = [](float percent) { return std::clamp(percent / 100.0f, 0.0f, 1.0f); };
    const auto toAmount = [](float amount) { return std::clamp(amount, 0.0f, 999999.0f); };
    const float low = toRatio(params.lowRatio);
    const float critical = toRatio(params.criticalRatio);
    const float lowAmount = toAmount(params.lowAmount);
    const float criticalAmount = toAmount(params.criticalAmount);
    const float amount = static_cast<float>(hp);
    if (ratio <= 0.0f || ratio <= critical || criticalAmount >= amount) {
        return 16;
    }
    if (ratio <= low || lowAmount >= amount) {
        return 15;
    }
    return 14;
}

int32_t CountDecimalDigits(int64_t value) {
    uint64_t magnitude = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int32_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

bool IsTwoWayInputCode(int32_t code) {
    return code == 14 || code == 15;
}

bool IsFourWayInputCode(int32_t code) {
    return code == 16 || code == 17;
}
