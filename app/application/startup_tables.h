// The screens' colour palettes, filled once at start-up from their sRGB bytes as linear colours, with the
// fallback colour returned past the last entry.
#pragma once

#include <cstdint>

struct S_PALETTE_COLOR {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

inline constexpr uint32_t kPaletteACount = 27;
inline constexpr uint32_t kPaletteBCount = 143;
inline constexpr uint32_t kPaletteCCount = 40;

// Screen helpers and system screens.
const S_PALETTE_COLOR& GetPaletteAColor(uint32_t index);
// Battle screens.
const S_PALETTE_COLOR& GetPaletteBColor(uint32_t index);
const S_PALETTE_COLOR& GetPaletteCColor(uint32_t index);
const S_PALETTE_COLOR& GetPaletteFallbackColor();

// One sRGB byte as a linear byte: (c / 255)^2.2 * 255 in single precision, truncated.
uint8_t LinearFromSrgb(uint8_t c);
