// The texture container layout: container header, texture header words and the extended texture header,
// with the size rules of the pixel data. Shared by the loader and the test writer.
#pragma once

#include "engine/core/types.h"

namespace qhgl {

inline constexpr u32 kG1TMagic = 0x47315447u; // file bytes "GT1G"
inline constexpr u32 kG1TVersion0500 = 0x30303530u;
inline constexpr u32 kG1TVersion0600 = 0x30303630u;
// Limits the loader puts on outside data before allocating for it.
inline constexpr u32 kG1TMaxTextures = 1u << 16;
inline constexpr u64 kG1TMaxExtraBytes = 64ull << 20;
inline constexpr u32 kG1TMaxExtendedSize = 1u << 16;
inline constexpr u32 kG1TMaxDimension = 16384;
inline constexpr u32 kG1TMaxSlices = 2048;
inline constexpr u32 kG1TMaxVolumeDimension = 2048; // the device's limit on each side of a volume
inline constexpr u64 kG1TMaxPitch = 0xFFFFFFFFu;    // row and slice pitches reach the device as 32 bits

// Why a texture container was refused: one reason per check. The loaders record the first reason of a
// failed load (CGraphicsDevice::LastG1TError) and log it once.
enum class E_G1T_ERROR : u8 {
    None,
    NoStream,
    HeaderTruncated,
    BadMagic,
    UnsupportedVersion,
    UnsupportedPlatform,
    BadHeaderSize,
    TooManyTextures,
    ExtraBlockTooLarge,
    OffsetTableTruncated,
    BadOffsetTable,
    ExtraBlockTruncated,
    TextureHeaderTruncated,
    BadExtendedHeader,
    NoMipLevels,
    UnknownFormat,
    SizeOutOfRange,
    PitchTooLarge,
    DataTruncated,
    ExtraRecordOutsideBlock,
    RecordMismatch,
    OutOfMemory,
    DeviceRefused,
};
const char* G1TErrorText(E_G1T_ERROR error);

struct S_G1T_HEADER {
    u32 magic = 0;
    u32 version = 0;
    u32 unused = 0;
    u32 headerSize = 0;
    u32 textureCount = 0;
    u32 platform = 0;
    u32 extraBytes = 0;
};

// Extended texture header, with the defaults used when a texture has none.
struct S_G1T_EXTENDED {
    u32 size = 12;
    u32 lodBiasWord = 0; // copied into the sampler key as a float
    u32 x = 0;           // bits 0-3 level-of-detail limit, 4-15 slices or cubes, 24 sRGB
    u32 width = 0;
    u32 height = 0;
    u8 present = 0; // the texture has an extended header (sizes from it only when size >= 20)
};

bool IsAcceptedG1TVersion(u32 version);

// Fields of texture header word 0.
inline u32 G1TKind(u32 h0) {
    return h0 & 0xF;
}
inline u32 G1TMips(u32 h0) {
    return (h0 >> 4) & 0xF;
}
inline s32 G1TFormat(u32 h0) {
    return s32((h0 >> 8) & 0x7F);
}
inline u32 G1TLog2Width(u32 h0) {
    return (h0 >> 16) & 0xF;
}
inline u32 G1TLog2Height(u32 h0) {
    return (h0 >> 20) & 0xF;
}
inline u32 G1TLog2Depth(u32 h0) {
    return (h0 >> 24) & 0xF;
}
inline u32 G1TExtraRecords(u32 h0) {
    return h0 >> 28;
}
inline u32 G1TSliceCount(const S_G1T_EXTENDED& e) {
    return (e.x >> 4) & 0xFFF;
}

// Bytes of one 2D slice (or face, or volume slice) of a level as the container stores it, and the row pitch
// the device reads it with.
// Computed in 64 bits: the loader refuses pitches above kG1TMaxPitch before using them.
struct S_G1T_LEVEL_SIZE {
    u64 fileBytes;
    u64 rowPitch;
    u64 slicePitch; // the bytes the device reads for the slice: at least whole blocks
};
S_G1T_LEVEL_SIZE G1T2DLevelSize(s32 format, u32 width, u32 height);
S_G1T_LEVEL_SIZE G1TFaceLevelSize(s32 format, u32 edge);
S_G1T_LEVEL_SIZE G1TVolumeSliceSize(s32 format, u32 width, u32 height);

} // namespace qhgl
