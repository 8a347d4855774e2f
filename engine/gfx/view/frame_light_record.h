// The packed light record of a shader's light set and its filling from a view frame's light sources.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Capacity and used-count words share one packing: bits 0-3 directional entries, 4-7 point entries, 8-11
// spot entries, 12-14 hemisphere entries, bit 15 the ambient slot. The data area holds the directional
// entries (32 bytes: direction, colour), point entries (64), spot entries (96), hemisphere entries (48: a
// vector, the sky colour, the ground colour) and the ambient colour (16), in that order.
struct S_PACKED_LIGHT_RECORD {
    std::uint32_t capacity;
    std::uint32_t used;
    float* data;
};
inline std::uint32_t GetPackedDirectionalCount(std::uint32_t word) {
    return word & 0xFu;
}
inline std::uint32_t GetPackedPointCount(std::uint32_t word) {
    return word >> 4 & 0xFu;
}
inline std::uint32_t GetPackedSpotCount(std::uint32_t word) {
    return word >> 8 & 0xFu;
}
inline std::uint32_t GetPackedHemisphereCount(std::uint32_t word) {
    return word >> 12 & 0x7u;
}
inline bool HasPackedAmbient(std::uint32_t word) {
    return (word & 0x8000u) != 0;
}
// Float offsets of the parts of the data area for a capacity word.
std::uint32_t GetPackedHemisphereOffset(std::uint32_t capacity);
std::uint32_t GetPackedAmbientOffset(std::uint32_t capacity);
// Floats the data area holds for a capacity word.
std::uint32_t GetPackedLightDataFloats(std::uint32_t capacity);

// Seven directional entries (direction, colour) and the ambient colour of a view frame's lights.
struct S_LIGHT_SOURCE_ARRAY {
    float entries[7][8];
    float ambient[4];
};

// Byte positions in a light's material-scale block of the light scales.
inline constexpr std::uint32_t kKeyLight0ScaleOffset = 416;
inline constexpr std::uint32_t kAmbientLightScaleOffset = 432;
inline constexpr std::uint32_t kHemisphereLightScaleOffset = 436;

// Fills the record from the sources (a default key light and ambient without them), trimming trailing
// directional entries without colour, and applies the block's light scales unless its neutral mask says
// they are all 1. Nothing without a record.
void ApplyFrameLightRecord(S_PACKED_LIGHT_RECORD* record, const S_LIGHT_SOURCE_ARRAY* sources,
                           const std::uint8_t* block);

} // namespace wexo::impl_qhgl
