// Values and colours screens show that need no game state: the two colour palettes, the colour index
// lists, the condition icon order, the HP state classification, digit counts and the input-code kinds.
#pragma once

#include <cstdint>

struct SScreenColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

inline constexpr int32_t kBasicPaletteSize = 27;
inline constexpr int32_t kExtendedPaletteSize = 143;

// Entry of the basic palette (0 to 26) or of the extended palette (0 to 142); opaque black outside.
SScreenColor GetBasicColor(int32_t index);
SScreenColor GetPaletteColor(int32_t index);
// Extended-palette indexes: party rows 0 to 9 give 119 to 128 (10 to 15: -1); groups 0 to 2 give 129,
// 133, 137 (others 141); group shades 0 to 3 of groups 0 to 2 (others 141).
int32_t GetPartyRowColorIndex(int32_t row);
int32_t GetGroupColorIndex(int32_t group);
int32_t GetGroupShadeColorIndex(int32_t group, int32_t shade);
// The unit condition shown at icon position 0 to 11; -1 past them.
int32_t GetConditionIconId(int32_t position);

// The HP warning parameters: ratios in percent and amounts.
struct SHpWarningParams {
    float lowRatio = 0.0f;
    float criticalRatio = 0.0f;
    float lowAmount = 0.0f;
    float criticalAmount = 0.0f;
};
// 16 critical, 15 low, 14 otherwise, for an HP ratio and HP amount. Ratios are taken over 100 and
// clamped to 0..1, amounts to 0..999999.
int32_t ClassifyHpRatio(float ratio, int32_t hp, const SHpWarningParams& params);
// Decimal digits of the magnitude; 1 for 0.
int32_t CountDecimalDigits(int64_t value);
// Input codes 14, 15 (two-way) and 16, 17 (four-way).
bool IsTwoWayInputCode(int32_t code);
bool IsFourWayInputCode(int32_t code);
