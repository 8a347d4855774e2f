// Writes texture containers from a description of their textures, with pixel data generated to the
// container's size rules unless given.
#pragma once

#include "engine/gfx/device/g1t_container.h"

#include <cstdint>
#include <vector>

namespace qhgl::test {

struct S_G1T_EXTRA_RECORD {
    int16_t id = 0;
    std::vector<uint32_t> words;
};

struct S_G1T_TEXTURE_SPEC {
    uint32_t kind = 0;
    uint32_t mips = 1;
    int32_t format = 1;
    uint32_t log2Width = 2, log2Height = 2, log2Depth = 0;
    uint32_t h1 = 0;       // sampler bits; the writer sets bit 28 when `extended` is on
    bool extended = false; // write an extended header (size ext.size, default 12; 20 carries sizes)
    S_G1T_EXTENDED ext;
    std::vector<S_G1T_EXTRA_RECORD> extraRecords;
    // Pixel data as stored; when empty the writer generates the exact size, each level filled with the
    // byte (level + 1) x 16 + slice or face index.
    std::vector<uint8_t> data;
};

struct S_G1T_FILE_SPEC {
    uint32_t version = kG1TVersion0600;
    uint32_t platform = 0;
    uint32_t headerPadding = 0; // bytes between the fixed header and the offset table
    std::vector<S_G1T_TEXTURE_SPEC> textures;
};

uint32_t MakeG1TVersion(const char digits[4]);
// The whole container.
std::vector<uint8_t> WriteG1T(const S_G1T_FILE_SPEC& file);
// The pixel data of one texture as the writer generates it.
std::vector<uint8_t> GenerateG1TData(const S_G1T_TEXTURE_SPEC& texture);
// The fill byte of a level and slice (or face, counted over cubes) in generated data.
inline uint8_t G1TFillByte(uint32_t level, uint32_t slice) {
    return uint8_t((level + 1) * 16 + slice);
}

} // namespace qhgl::test
