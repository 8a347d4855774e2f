// Format table of the recording device, built once from the documented format numbering.
#include "platform/d3d11/format_table.h"

#include <array>

namespace plat::d3d11 {
namespace {

constexpr uint32_t kTex = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_TEXTURE3D |
                          D3D11_FORMAT_SUPPORT_TEXTURECUBE | D3D11_FORMAT_SUPPORT_SHADER_LOAD |
                          D3D11_FORMAT_SUPPORT_SHADER_SAMPLE | D3D11_FORMAT_SUPPORT_MIP;
constexpr uint32_t kRender = D3D11_FORMAT_SUPPORT_RENDER_TARGET | D3D11_FORMAT_SUPPORT_BLENDABLE |
                             D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET |
                             D3D11_FORMAT_SUPPORT_MULTISAMPLE_LOAD;
constexpr uint32_t kBuffer = D3D11_FORMAT_SUPPORT_BUFFER | D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER;

struct S_ROW {
    uint32_t first, last; // inclusive range of formats sharing one family
    uint32_t bits;
    uint32_t kind; // 0 colour, 1 block compressed, 2 depth family
};

// Families in format order; the first member of each family is its typeless format.
constexpr S_ROW kFamilies[] = {
    {1, 4, 128, 0},  {5, 8, 96, 0},    {9, 14, 64, 0},   {15, 18, 64, 0},   {19, 22, 64, 2}, {23, 25, 32, 0},
    {26, 26, 32, 0}, {27, 32, 32, 0},  {33, 38, 32, 0},  {39, 43, 32, 2},   {44, 47, 32, 2}, {48, 52, 16, 0},
    {53, 59, 16, 2}, {60, 64, 8, 0},   {65, 65, 8, 0},   {66, 66, 1, 0},    {67, 67, 32, 0}, {68, 68, 32, 0},
    {69, 69, 32, 0}, {70, 72, 64, 1},  {73, 75, 128, 1}, {76, 78, 128, 1},  {79, 81, 64, 1}, {82, 84, 128, 1},
    {85, 85, 16, 0}, {86, 86, 16, 0},  {87, 87, 32, 0},  {88, 88, 32, 0},   {89, 89, 32, 0}, {90, 91, 32, 0},
    {92, 93, 32, 0}, {94, 96, 128, 1}, {97, 99, 128, 1}, {115, 115, 16, 0},
};

std::array<S_FORMAT_INFO, 128> BuildTable() {
    std::array<S_FORMAT_INFO, 128> t{};
    for (const S_ROW& row : kFamilies) {
        for (uint32_t f = row.first; f <= row.last; ++f) {
            S_FORMAT_INFO& i = t[f];
            i.known = true;
            i.family = DXGI_FORMAT(row.first);
            i.bits = row.bits;
            i.compressed = row.kind == 1;
            i.support = kTex;
        }
    }
    for (uint32_t f : {1u,  5u,  9u,  15u, 19u, 23u, 27u, 33u, 39u, 44u, 48u,
                       53u, 60u, 70u, 73u, 76u, 79u, 82u, 90u, 92u, 94u, 97u})
        t[f].typeless = true;
    for (uint32_t f = 0; f < 128; ++f)
        if (t[f].known && !t[f].compressed && !t[f].typeless)
            t[f].support |= kRender | kBuffer;
    // Single-format families that do have a typeless partner are the BGRA ones: fix their family.
    for (uint32_t f : {87u}) {
        t[f].family = DXGI_FORMAT_B8G8R8A8_TYPELESS;
    }
    t[88].family = DXGI_FORMAT_B8G8R8X8_TYPELESS;
    for (uint32_t f : {29u, 72u, 75u, 78u, 91u, 93u, 99u})
        t[f].srgb = true;
    for (uint32_t f : {20u, 40u, 45u, 55u}) {
        t[f].depth = true;
        t[f].support = D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_TEXTURECUBE |
                       D3D11_FORMAT_SUPPORT_DEPTH_STENCIL | D3D11_FORMAT_SUPPORT_MULTISAMPLE_RENDERTARGET |
                       D3D11_FORMAT_SUPPORT_MIP;
    }
    t[20].stencil = t[45].stencil = true;
    for (uint32_t f : {19u, 44u})
        t[f].support &= ~uint32_t(D3D11_FORMAT_SUPPORT_TEXTURE3D);
    for (uint32_t f : {21u, 22u, 46u, 47u})
        t[f].support = kTex & ~D3D11_FORMAT_SUPPORT_TEXTURE3D;
    // Index formats.
    t[DXGI_FORMAT_R16_UINT].support |= D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER;
    t[DXGI_FORMAT_R32_UINT].support |= D3D11_FORMAT_SUPPORT_IA_INDEX_BUFFER;
    for (uint32_t f : {87u, 91u, 28u, 29u, 24u})
        t[f].support |= D3D11_FORMAT_SUPPORT_DISPLAY;
    return t;
}

const std::array<S_FORMAT_INFO, 128>& Table() {
    static const std::array<S_FORMAT_INFO, 128> table = BuildTable();
    return table;
}

} // namespace

const S_FORMAT_INFO& FormatInfo(DXGI_FORMAT format) {
    static const S_FORMAT_INFO unknown{};
    return uint32_t(format) < 128 ? Table()[format] : unknown;
}

uint32_t RowPitch(DXGI_FORMAT format, uint32_t width) {
    const S_FORMAT_INFO& i = FormatInfo(format);
    if (i.compressed)
        return ((width + 3) / 4) * (i.bits / 8);
    return (width * i.bits + 7) / 8;
}

uint32_t RowCount(DXGI_FORMAT format, uint32_t height) {
    return FormatInfo(format).compressed ? (height + 3) / 4 : height;
}

bool SameFamily(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat) {
    const S_FORMAT_INFO& r = FormatInfo(resourceFormat);
    const S_FORMAT_INFO& v = FormatInfo(viewFormat);
    if (!r.known || !v.known)
        return false;
    if (resourceFormat == viewFormat)
        return true;
    // A typed resource accepts only its own format; a typeless one any member of its family.
    return r.typeless && r.family == v.family;
}

} // namespace plat::d3d11
