// Writes BMP images (bottom-up rows padded to 4 bytes, optional palette) for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace qhgl::test {

struct S_BMP_IMAGE_DESC {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 32;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette;
    // Top row first; for 32-bit images one 0xAARRGGBB value per pixel, for others one index per pixel.
    std::vector<std::uint32_t> pixels;
};

std::vector<std::uint8_t> WriteBmpImage(const S_BMP_IMAGE_DESC& image);

} // namespace qhgl::test
