// Seeded permutation table and 4D gradient noise (single octave and fractal sum) over it.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

inline constexpr u32 kNoisePermutationSize = 256;

// Fills the table with 0..255, then for i = 0..255 advances x = x * 69069 + 1 (mod 2^32, x starting at
// the seed) and swaps entry i with entry (x >> 16) & 255.
void InitNoisePermutation(u8* table, u32 seed);

// 4D gradient noise: each of the 16 lattice corners around the point hashes through the table to one of
// 32 gradient directions (low 5 bits of the hash); the corner contributions are blended with the fade
// curve 6t^5 - 15t^4 + 10t^3. 0 at every lattice point.
f32 GradientNoise4(const u8* table, f32 x, f32 y, f32 z, f32 w);

// Sum over the octaves of GradientNoise4 * amplitude; the amplitude starts at 1 and is multiplied by the
// persistence after each octave, and the coordinates are doubled. 0 for no octaves.
f32 FractalNoise4(const u8* table, f32 x, f32 y, f32 z, f32 w, s32 octaves, f32 persistence);

} // namespace qhgl
