// Per-format facts of the recording device: typeless family, element or block size, depth, sRGB and the
// support bits CheckFormatSupport answers.
#pragma once

#include "platform/d3d11/graphics_api.h"

namespace plat::d3d11 {

struct S_FORMAT_INFO {
    bool known = false;
    DXGI_FORMAT family = DXGI_FORMAT_UNKNOWN; // typeless format of the family (itself when it has none)
    uint32_t bits = 0;                        // bits per element, or per 4x4 block when compressed
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
    bool srgb = false;
    bool typeless = false;
    uint32_t support = 0;
};

const S_FORMAT_INFO& FormatInfo(DXGI_FORMAT format);

// Bytes of one row of blocks (or texels) and the number of such rows for a mip of the given size.
uint32_t RowPitch(DXGI_FORMAT format, uint32_t width);
uint32_t RowCount(DXGI_FORMAT format, uint32_t height);

// True when a view of viewFormat may be made over a resource of resourceFormat.
bool SameFamily(DXGI_FORMAT resourceFormat, DXGI_FORMAT viewFormat);

} // namespace plat::d3d11
