// Gradient noise: a 256-entry permutation of its own, twelve cube-edge gradients, quintic fade and a
// trilinear blend of the eight corner contributions.
#include "engine/physics/cloth/cloth_noise.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qhgl {

namespace {

// The permutation is a fixed shuffle of 0..255 (a Fisher-Yates walk driven by a 32-bit linear congruential
// sequence from a fixed seed), doubled so that corner lookups never wrap.
std::array<std::uint8_t, 512> MakePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) {
        p[i] = static_cast<std::uint8_t>(i);
    }
    std::uint32_t state = 0x2545F491u;
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
        const std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    std::array<std::uint8_t, 512> doubled{};
    for (int i = 0; i < 512; ++i) {
        doubled[i] = p[i & 255];
    }
    return doubled;
}

const std::array<std::uint8_t, 512>& Permutation() {
    static const std::array<std::uint8_t, 512> table = MakePermutation();
    return table;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t) {
    return a + t * (b - a);
}

// The dot product of the offset with one of the twelve cube-edge directions chosen by the hash.
float Gradient(int hash, float x, float y, float z) {
    switch (hash % 12) {
    case 0:
        return x + y;
    case 1:
        return -x + y;
    case 2:
        return x - y;
    case 3:
        return -x - y;
    case 4:
        return x + z;
    case 5:
        return -x + z;
    case 6:
        return x - z;
    case 7:
        return -x - z;
    case 8:
        return y + z;
    case 9:
        return -y + z;
    case 10:
        return y - z;
    default:
        return -y - z;
    }
}

} // namespace

float ClothGradientNoise(float x, float y, float z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return 0.0f;
    }
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const float fz = std::floor(z);
    // The lattice cell wraps every 256 units; fmod keeps huge coordinates from overflowing an int.
    const int xi = static_cast<int>(std::fmod(fx, 256.0f) + 256.0f) & 255;
    const int yi = static_cast<int>(std::fmod(fy, 256.0f) + 256.0f) & 255;
    const int zi = static_cast<int>(std::fmod(fz, 256.0f) + 256.0f) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x);
    const float v = Fade(y);
    const float w = Fade(z);
    const auto& p = Permutation();
    const int a = p[xi] + yi;
    const int aa = p[a] + zi;
    const int ab = p[a + 1] + zi;
    const int b = p[xi + 1] + yi;
    const int ba = p[b] + zi;
    const int bb = p[b + 1] + zi;
    return Lerp(Lerp(Lerp(Gradient(p[aa], x, y, z), Gradient(p[ba], x - 1, y, z), u),
                     Lerp(Gradient(p[ab], x, y - 1, z), Gradient(p[bb], x - 1, y - 1, z), u), v),
                Lerp(Lerp(Gradient(p[aa + 1], x, y, z - 1), Gradient(p[ba + 1], x - 1, y, z - 1), u),
                     Lerp(Gradient(p[ab + 1], x, y - 1, z - 1), Gradient(p[bb + 1], x - 1, y - 1, z - 1), u),
                     v),
                w);
}

} // namespace qhgl
