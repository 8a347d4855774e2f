// Size rules of the texture container's pixel data.
#include "engine/gfx/device/g1t_container.h"

#include "engine/gfx/device/pixel_format.h"

#include <algorithm>

namespace qhgl {
namespace {

u64 RoundUp4(u32 v) {
    return (u64(v) + 3) & ~u64(3);
}

// The device reads whole 4x4 blocks of a compressed format even where the container stores less.
u64 DeviceBytes(s32 format, u32 width, u32 height) {
    const u64 b = GetBitsPerPixel(format);
    if (IsCompressedFormat(format))
        return RoundUp4(width) * b / 2 * (RoundUp4(height) / 4);
    return u64(width) * b / 8 * height;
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
    const u64 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    if (IsCompressedFormat(format)) {
        s.rowPitch = RoundUp4(width) * b / 2;
        s.fileBytes = s.rowPitch * (RoundUp4(height) / 4);
    } else {
        s.rowPitch = u64(width) * b / 8;
        s.fileBytes = s.rowPitch * height;
    }
    s.slicePitch = std::max(s.fileBytes, DeviceBytes(format, width, height));
    return s;
}

S_G1T_LEVEL_SIZE G1TFaceLevelSize(s32 format, u32 edge) {
    const u64 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    s.fileBytes = u64(edge) * edge * b / 8;
    s.rowPitch = IsCompressedFormat(format) ? RoundUp4(edge) * b / 2 : u64(edge) * b / 8;
    s.slicePitch = std::max(s.fileBytes, DeviceBytes(format, edge, edge));
    return s;
}

S_G1T_LEVEL_SIZE G1TVolumeSliceSize(s32 format, u32 width, u32 height) {
    const u64 b = GetBitsPerPixel(format);
    S_G1T_LEVEL_SIZE s;
    if (IsCompressedFormat(format)) {
        s.fileBytes = u64(width) * b / 2 * height / 4;
        s.rowPitch = RoundUp4(width) * b / 2;
    } else {
        s.fileBytes = u64(width) * height * b / 8;
        s.rowPitch = u64(width) * b / 8;
    }
    s.slicePitch = std::max(s.fileBytes, DeviceBytes(format, width, height));
    return s;
}

const char* G1TErrorText(E_G1T_ERROR error) {
    switch (error) {
    case E_G1T_ERROR::None:
        return "ok";
    case E_G1T_ERROR::NoStream:
        return "no stream or no output";
    case E_G1T_ERROR::HeaderTruncated:
        return "container header truncated";
    case E_G1T_ERROR::BadMagic:
        return "container tag missing";
    case E_G1T_ERROR::UnsupportedVersion:
        return "unsupported container version";
    case E_G1T_ERROR::UnsupportedPlatform:
        return "unsupported platform code";
    case E_G1T_ERROR::BadHeaderSize:
        return "header size below the fixed header";
    case E_G1T_ERROR::TooManyTextures:
        return "texture count above the limit";
    case E_G1T_ERROR::ExtraBlockTooLarge:
        return "extra-record block above the limit";
    case E_G1T_ERROR::OffsetTableTruncated:
        return "offset table truncated";
    case E_G1T_ERROR::BadOffsetTable:
        return "offsets closer than a texture header";
    case E_G1T_ERROR::ExtraBlockTruncated:
        return "extra-record block truncated";
    case E_G1T_ERROR::TextureHeaderTruncated:
        return "texture header truncated";
    case E_G1T_ERROR::BadExtendedHeader:
        return "extended texture header size out of range";
    case E_G1T_ERROR::NoMipLevels:
        return "texture without mip levels";
    case E_G1T_ERROR::UnknownFormat:
        return "format code without a device format";
    case E_G1T_ERROR::SizeOutOfRange:
        return "texture size or slice count out of range";
    case E_G1T_ERROR::PitchTooLarge:
        return "level pitch above 32 bits";
    case E_G1T_ERROR::DataTruncated:
        return "pixel data truncated";
    case E_G1T_ERROR::ExtraRecordOutsideBlock:
        return "extra record runs past its block";
    case E_G1T_ERROR::RecordMismatch:
        return "container does not match the texture records";
    case E_G1T_ERROR::OutOfMemory:
        return "out of memory";
    case E_G1T_ERROR::DeviceRefused:
        return "the device refused the texture";
    }
    return "unknown";
}

} // namespace qhgl
