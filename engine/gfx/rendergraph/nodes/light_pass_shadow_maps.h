// What the light pass decides about its shadow maps on its own: the size classes and array indexes from the
// camera, the size-class resource table entry behind each of its shadow-map entries, the slices of the
// frame's shadow arrays with their shortage, the clear masks and caster pass codes, the cube cache's record
// places and the copy shaders' values.
#pragma once

#include <cstdint>

namespace wexo::impl_qhgl {

// Cubic: 0 for sizes 1-255, then one class per doubling up to 5 from 4096. Planar: 0 for 1-1023, 1 from
// 1024, 2 from 2048, 3 from 4096. -1 (no map) for a size below 1.
std::int32_t CubicShadowSizeClass(std::int32_t size);
std::int32_t PlanarShadowSizeClass(std::int32_t size);
// The shadow-map array of a size class holding `slices` slices: 16 x class + (slices - 1) / 16; -1 for no
// slices, no class, a view slot other than 0 or an index past `limit` (64 planar, 96 cubic).
std::int32_t ShadowArrayIndex(std::int32_t sizeClass, std::uint32_t slices, std::uint32_t viewSlot,
                              std::uint32_t limit);
constexpr std::uint32_t kPlanarShadowArrayLimit = 64;
constexpr std::uint32_t kCubicShadowArrayLimit = 96;

// The light pass's resolved shadow-map table: 340 entries named by the size-class resource table.
constexpr std::uint32_t kLightPassShadowEntryCount = 340;
// The size-class resource table entry behind node entry `entry`, or -1 past the table.
std::int32_t LightPassShadowResourceEntry(std::uint32_t entry);

// The slices of one shadow array in a frame: each in-array light takes the next one while any is left.
class CShadowSliceCursor {
public:
    explicit CShadowSliceCursor(std::uint32_t sliceCount) : m_count(sliceCount) {}
    // The next slice, or -1 when the array is full (a shortage) or there is no array.
    std::int32_t Take() { return m_next < m_count ? static_cast<std::int32_t>(m_next++) : -1; }
    std::uint32_t Taken() const { return m_next; }

private:
    std::uint32_t m_count;
    std::uint32_t m_next = 0;
};

// A shadow view's clear mask: every face (1 planar, 63 cube), or none when the previous light of the kind
// used the single map and drew no caster.
constexpr std::uint32_t ShadowClearMask(bool cube, bool previousSingleWithoutCasters) {
    return previousSingleWithoutCasters ? 0u : (cube ? 63u : 1u);
}
// Caster pass codes: 6 for spot lights; 8 for point lights with flag bit 3, else 7.
constexpr std::uint32_t SpotCasterPassCode() {
    return 6;
}
constexpr std::uint32_t PointCasterPassCode(std::uint8_t shadowFlags) {
    return (shadowFlags & 0x8u) != 0 ? 8u : 7u;
}
// Light shadow flags: bit 4 in array, bit 5 static.
constexpr bool ShadowInArray(std::uint8_t flags) {
    return (flags & 0x10u) != 0;
}
constexpr bool ShadowStatic(std::uint8_t flags) {
    return (flags & 0x20u) != 0;
}

// A cube cache slot's record in the cache texture's extra data: block id and record index (40-byte records:
// 32 bytes of projection data, the shadow value at byte 36).
struct S_CUBE_CACHE_RECORD {
    std::int16_t blockId;
    std::uint32_t index;
};
constexpr S_CUBE_CACHE_RECORD CubeCacheRecord(std::uint32_t slot) {
    return S_CUBE_CACHE_RECORD{static_cast<std::int16_t>(((slot >> 4) << 8) | 11u), slot & 15u};
}
constexpr std::uint32_t kCubeCacheRecordBytes = 40;

// The cubic copy shader's "s_controlParams" for face f of a cache slot: +1 for even faces, -1 for odd, the
// face, the slot.
void CubicCopyControlParams(std::uint32_t face, std::uint32_t slot, float (&params)[3]);
// The array face of face f of cube slice i.
constexpr std::uint32_t CubeArrayFace(std::uint32_t slice, std::uint32_t face) {
    return 6 * slice + face;
}
// The pop flags after a cache copy: 1 for one target, 3 with the exponential slice as a second target.
constexpr std::uint32_t CacheCopyPopFlags(bool withExponential) {
    return withExponential ? 3u : 1u;
}

} // namespace wexo::impl_qhgl
