// Table of the engine pixel format codes.
#include "engine/gfx/device/pixel_format.h"

#include <array>

namespace qhgl {
namespace {

using namespace plat::d3d11;

struct S_ENTRY {
    S_FORMAT_VIEWS views;
    u32 bits = 0;
};

constexpr u64 kDepthLow = 0x1800180380020ull;
constexpr u64 kDepthHigh = 0x20070000000cc00ull;
constexpr u64 kCompressedLow = 0x701c0ull;
constexpr u64 kCompressedHigh = 0x7fffcf0180ull;

S_ENTRY Make(u32 res, u32 srv, u32 srvSrgb, u32 rtv, u32 rtvSrgb, u32 bits) {
    return {{res, srv, srvSrgb, rtv, rtvSrgb, srv}, bits};
}

std::array<S_ENTRY, kPixelFormatCount> Build() {
    std::array<S_ENTRY, kPixelFormatCount> t{};
    const u32 U = DXGI_FORMAT_UNKNOWN;
    t[0] = Make(DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
                DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 32);
    t[1] = Make(DXGI_FORMAT_B8G8R8A8_TYPELESS, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB,
                DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, 32);
    t[2] = Make(DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT, U, DXGI_FORMAT_R32_FLOAT, U, 32);
    t[3] = Make(DXGI_FORMAT_R16G16B16A16_TYPELESS, DXGI_FORMAT_R16G16B16A16_FLOAT, U,
                DXGI_FORMAT_R16G16B16A16_FLOAT, U, 64);
    t[4] = Make(DXGI_FORMAT_R32G32B32A32_TYPELESS, DXGI_FORMAT_R32G32B32A32_FLOAT, U,
                DXGI_FORMAT_R32G32B32A32_FLOAT, U, 128);
    t[5] = Make(DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, U,
                DXGI_FORMAT_D24_UNORM_S8_UINT, U, 32);
    t[6] = Make(DXGI_FORMAT_BC1_TYPELESS, DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB,
                DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB, 4);
    t[7] = Make(DXGI_FORMAT_BC2_TYPELESS, DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB,
                DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB, 8);
    t[8] = Make(DXGI_FORMAT_BC3_TYPELESS, DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB,
                DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB, 8);
    for (int i = 0; i < 5; ++i)
        t[9 + i] = t[i];
    t[15] = Make(DXGI_FORMAT_A8_UNORM, DXGI_FORMAT_A8_UNORM, U, DXGI_FORMAT_A8_UNORM, U, 8);
    for (int i = 0; i < 3; ++i)
        t[16 + i] = t[6 + i];
    t[19] = t[5];
    t[20] = t[21] = Make(DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R16_UNORM, U, DXGI_FORMAT_D16_UNORM, U, 16);
    t[22] = t[23] = Make(DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R16_UNORM, U, DXGI_FORMAT_R16_UNORM, U, 16);
    t[24] = t[15];
    t[25] = t[28] =
        Make(DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G6R5_UNORM, U, DXGI_FORMAT_B5G6R5_UNORM, U, 16);
    t[26] = t[29] =
        Make(DXGI_FORMAT_B5G5R5A1_UNORM, DXGI_FORMAT_B5G5R5A1_UNORM, U, DXGI_FORMAT_B5G5R5A1_UNORM, U, 16);
    t[33] = t[34] =
        Make(DXGI_FORMAT_B8G8R8X8_TYPELESS, DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM_SRGB,
             DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM_SRGB, 32);
    t[35] = Make(DXGI_FORMAT_R16G16_TYPELESS, DXGI_FORMAT_R16G16_UNORM, U, DXGI_FORMAT_R16G16_UNORM, U, 32);
    t[36] = Make(DXGI_FORMAT_R16G16_TYPELESS, DXGI_FORMAT_R16G16_UNORM, U, DXGI_FORMAT_R16G16_UNORM, U, 32);
    t[42] = Make(DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UNORM, U, DXGI_FORMAT_R8_UNORM, U, 8);
    t[64] = t[66] = Make(DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM, U,
                         DXGI_FORMAT_R10G10B10A2_UNORM, U, 32);
    t[65] = t[67] = Make(DXGI_FORMAT_R16G16B16A16_TYPELESS, DXGI_FORMAT_R16G16B16A16_UNORM, U,
                         DXGI_FORMAT_R16G16B16A16_UNORM, U, 64);
    t[70] = Make(DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8_UNORM, U, DXGI_FORMAT_R8G8_UNORM, U, 16);
    t[76] = t[77] =
        Make(DXGI_FORMAT_R32G32_TYPELESS, DXGI_FORMAT_R32G32_FLOAT, U, DXGI_FORMAT_R32G32_FLOAT, U, 64);
    t[78] = t[79] = Make(DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT, U, DXGI_FORMAT_D32_FLOAT, U, 32);
    t[89] = t[6];
    t[90] = t[7];
    t[91] = t[8];
    t[92] = Make(DXGI_FORMAT_BC4_TYPELESS, DXGI_FORMAT_BC4_UNORM, U, DXGI_FORMAT_BC4_UNORM, U, 4);
    t[93] = Make(DXGI_FORMAT_BC5_TYPELESS, DXGI_FORMAT_BC5_UNORM, U, DXGI_FORMAT_BC5_UNORM, U, 8);
    t[94] = Make(DXGI_FORMAT_BC6H_TYPELESS, DXGI_FORMAT_BC6H_UF16, U, DXGI_FORMAT_BC6H_UF16, U, 8);
    t[95] = Make(DXGI_FORMAT_BC7_TYPELESS, DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB,
                 DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB, 8);
    for (int i = 0; i < 7; ++i)
        t[96 + i] = t[89 + i];
    t[103] = t[116] =
        Make(DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UINT, U, DXGI_FORMAT_R8G8B8A8_UINT, U, 32);
    t[104] = t[117] = Make(DXGI_FORMAT_R8G8_TYPELESS, DXGI_FORMAT_R8G8_UINT, U, DXGI_FORMAT_R8G8_UINT, U, 16);
    t[105] = t[118] =
        Make(DXGI_FORMAT_R16G16_TYPELESS, DXGI_FORMAT_R16G16_FLOAT, U, DXGI_FORMAT_R16G16_FLOAT, U, 32);
    t[106] = t[119] = Make(DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R16_FLOAT, U, DXGI_FORMAT_R16_FLOAT, U, 16);
    t[107] = t[120] =
        Make(DXGI_FORMAT_R11G11B10_FLOAT, DXGI_FORMAT_R11G11B10_FLOAT, U, DXGI_FORMAT_R11G11B10_FLOAT, U, 32);
    t[108] = Make(DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS, U,
                  DXGI_FORMAT_D32_FLOAT_S8X24_UINT, U, 64);
    t[114] = t[42];
    t[115] = t[70];
    t[27].bits = t[30].bits = 16;
    t[31].bits = t[32].bits = 32;
    return t;
}

const std::array<S_ENTRY, kPixelFormatCount>& Table() {
    static const std::array<S_ENTRY, kPixelFormatCount> table = Build();
    return table;
}

bool InMask(s32 format, u64 low, u64 high) {
    if (format < 0 || format > 127)
        return false;
    return format < 64 ? (low >> format) & 1 : (high >> (format - 64)) & 1;
}

} // namespace

S_FORMAT_VIEWS GetFormatViews(s32 format) {
    return format >= 0 && format < kPixelFormatCount ? Table()[format].views : S_FORMAT_VIEWS{};
}

u32 GetBitsPerPixel(s32 format) {
    return format >= 0 && format < kPixelFormatCount ? Table()[format].bits : 0;
}

bool IsDepthFormat(s32 format) {
    return InMask(format, kDepthLow, kDepthHigh);
}

bool IsCompressedFormat(s32 format) {
    return InMask(format, kCompressedLow, kCompressedHigh);
}

u32 GetStencilViewFormat(s32 format) {
    if (format == 5 || format == 19)
        return DXGI_FORMAT_X24_TYPELESS_G8_UINT;
    if (format == 108 || format == 109)
        return DXGI_FORMAT_X32_TYPELESS_G8X24_UINT;
    return DXGI_FORMAT_UNKNOWN;
}

} // namespace qhgl
