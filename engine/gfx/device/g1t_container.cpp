// Size rules of the texture container's pixel data.
#include "engine/gfx/device/g1t_container.h"

#include "engine/gfx/device/pixel_format.h"

#include <algorithm>

namespace qhgl {
namespace {

u32 RoundUp4(u32 v) {
    return (v + 3) & ~3u;
}

// The device reads whole 4x4 blocks of a compressed format even where the container stores less.
u32 DeviceBytes(s32 format, u32 width, u32 height) {
    const u32 b = GetBitsPerPixel(format);
    if (IsCompressedFormat(format))
        return RoundUp4(width) * b / 2 * (RoundUp4(height) / 4);
    return width * b / 8 * height;
}

} // namespace

bool IsAcceptedG1TVersion(u32 version) {
    switch (version) {
    case 0x30303230u:
    case 0x30303330u:
    case 0x30303430u:
    case 0x30303530u:
    case 0x30303630u:
    case 0x30303631u:
    case 0x30303632u:
    case 0x30303633u:
    case 0x30303634u:
        return true;
    default:
        return false;
    }
}

S_G1T_LEVEL_SIZE G1T2DLevelSize(s32 format, u32 width, u32 height) {
    const u32 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    if (IsCompressedFormat(format)) {
        s.rowPitch = RoundUp4(width) * b / 2;
        s.fileBytes = u64(s.rowPitch) * RoundUp4(height) / 4;
    } else {
        s.rowPitch = width * b / 8;
        s.fileBytes = u64(s.rowPitch) * height;
    }
    s.slicePitch = std::max<u32>(u32(s.fileBytes), DeviceBytes(format, width, height));
    return s;
}

S_G1T_LEVEL_SIZE G1TFaceLevelSize(s32 format, u32 edge) {
    const u32 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    s.fileBytes = u64(edge) * edge * b / 8;
    s.rowPitch = IsCompressedFormat(format) ? RoundUp4(edge) * b / 2 : edge * b / 8;
    s.slicePitch = std::max<u32>(u32(s.fileBytes), DeviceBytes(format, edge, edge));
    return s;
}

S_G1T_LEVEL_SIZE G1TVolumeSliceSize(s32 format, u32 width, u32 height) {
    const u32 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    if (IsCompressedFormat(format)) {
        s.fileBytes = u64(width) * b / 2 * height / 4;
        s.rowPitch = RoundUp4(width) * b / 2;
    } else {
        s.fileBytes = u64(width) * height * b / 8;
        s.rowPitch = width * b / 8;
    }
    s.slicePitch = std::max<u32>(u32(s.fileBytes), DeviceBytes(format, width, height));
    return s;
}

} // namespace qhgl
