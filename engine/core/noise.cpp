// Gradient noise.
#include "engine/core/noise.h"

#include <cmath>
#include <utility>

namespace qhgl {
namespace {

// 32 directions from the centre of a 4D cube to the middles of its edges' faces: one zero component,
// the others +-1.
constexpr s8 kGradients[32][4] = {
    {0, 1, 1, 1},   {0, 1, 1, -1},   {0, 1, -1, 1},  {0, 1, -1, -1},  {0, -1, 1, 1},  {0, -1, 1, -1},
    {0, -1, -1, 1}, {0, -1, -1, -1}, {1, 0, 1, 1},   {1, 0, 1, -1},   {1, 0, -1, 1},  {1, 0, -1, -1},
    {-1, 0, 1, 1},  {-1, 0, 1, -1},  {-1, 0, -1, 1}, {-1, 0, -1, -1}, {1, 1, 0, 1},   {1, 1, 0, -1},
    {1, -1, 0, 1},  {1, -1, 0, -1},  {-1, 1, 0, 1},  {-1, 1, 0, -1},  {-1, -1, 0, 1}, {-1, -1, 0, -1},
    {1, 1, 1, 0},   {1, 1, -1, 0},   {1, -1, 1, 0},  {1, -1, -1, 0},  {-1, 1, 1, 0},  {-1, 1, -1, 0},
    {-1, -1, 1, 0}, {-1, -1, -1, 0},
};

f32 Fade(f32 t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
f32 Lerp(f32 a, f32 b, f32 t) {
    return a + t * (b - a);
}

u32 Hash(const u8* table, u32 i, u32 j, u32 k, u32 l) {
    u32 h = table[i & 255];
    h = table[(h + j) & 255];
    h = table[(h + k) & 255];
    return table[(h + l) & 255];
}

f32 Corner(const u8* table, const u32 cell[4], const f32 offset[4], u32 corner) {
    f32 d[4];
    u32 c[4];
    for (int axis = 0; axis < 4; ++axis) {
        const u32 bit = (corner >> axis) & 1u;
        c[axis] = cell[axis] + bit;
        d[axis] = offset[axis] - static_cast<f32>(bit);
    }
    const s8* g = kGradients[Hash(table, c[0], c[1], c[2], c[3]) & 31];
    return ((g[0] * d[0] + g[1] * d[1]) + g[2] * d[2]) + g[3] * d[3];
}

} // namespace

void InitNoisePermutation(u8* table, u32 seed) {
    if (!table) {
        return;
    }
    for (u32 i = 0; i < kNoisePermutationSize; ++i) {
        table[i] = static_cast<u8>(i);
    }
    u32 x = seed;
    for (u32 i = 0; i < kNoisePermutationSize; ++i) {
        x = x * 69069u + 1u;
        std::swap(table[i], table[(x >> 16) & 255]);
    }
}

f32 GradientNoise4(const u8* table, f32 x, f32 y, f32 z, f32 w) {
    if (!table) {
        return 0.0f;
    }
    const f32 point[4] = {x, y, z, w};
    u32 cell[4];
    f32 offset[4];
    f32 fade[4];
    for (int axis = 0; axis < 4; ++axis) {
        const f32 base = std::floor(point[axis]);
        if (!std::isfinite(base)) {
            return 0.0f;
        }
        // Lattice coordinates wrap at 256 (fmod keeps huge values exact and in range; negatives wrap
        // through the signed cast).
        cell[axis] = static_cast<u32>(static_cast<s32>(std::fmod(base, 256.0f))) & 255u;
        offset[axis] = point[axis] - base;
        fade[axis] = Fade(offset[axis]);
    }
    f32 values[16];
    for (u32 corner = 0; corner < 16; ++corner) {
        values[corner] = Corner(table, cell, offset, corner);
    }
    // Blend along x, then y, z and w: each pass halves the corner list.
    u32 count = 16;
    for (int axis = 0; axis < 4; ++axis) {
        count /= 2;
        for (u32 i = 0; i < count; ++i) {
            values[i] = Lerp(values[2 * i], values[2 * i + 1], fade[axis]);
        }
    }
    return values[0];
}

f32 FractalNoise4(const u8* table, f32 x, f32 y, f32 z, f32 w, s32 octaves, f32 persistence) {
    f32 sum = 0.0f;
    f32 amplitude = 1.0f;
    for (s32 octave = 0; octave < octaves; ++octave) {
        sum += GradientNoise4(table, x, y, z, w) * amplitude;
        amplitude *= persistence;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
        w *= 2.0f;
    }
    return sum;
}

} // namespace qhgl
