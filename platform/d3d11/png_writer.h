// Minimal PNG writer (8-bit RGBA, one zlib stream) for back-buffer snapshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::d3d11 {

// Encodes width x height RGBA pixels (rows top to bottom, 4 bytes per pixel) as a PNG file image.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgba);

// Writes the encoded image to path; false when the file cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba);

} // namespace plat::d3d11
