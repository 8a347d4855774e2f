// Engine pixel format codes (0 to 124): their Direct3D resource and view formats, bits per pixel, the
// depth and block-compressed sets, and the records the texture hooks exchange.
#pragma once

#include "engine/gfx/device/device_types.h"

namespace qhgl {

inline constexpr s32 kPixelFormatCount = 125;

// Resource, shader view, sRGB shader view, target view, sRGB target view, unordered-access view.
struct S_FORMAT_VIEWS {
    u32 resource = 0;
    u32 shaderView = 0;
    u32 shaderViewSrgb = 0;
    u32 targetView = 0;
    u32 targetViewSrgb = 0;
    u32 uavView = 0;
};
static_assert(sizeof(S_FORMAT_VIEWS) == 24);

struct S_TARGET_DESC {
    s32 kind = 0; // 0 single 2D target, 3 2D array target
    u32 width = 0;
    u32 height = 0;
    u32 arraySize = 1;
    u32 mipCount = 1;
    s32 format = 0;
    u32 reserved = 0;
    s32 multisampleIndex = 0;
    u32 srgb = 0;
    u8 reservedByte = 0;
    u8 shaderReadable = 1;
    u8 unorderedAccess = 0;
};

struct S_TEXTURE2D_CREATE {
    d3d::ID3D11Device* device = nullptr;
    d3d::D3D11_TEXTURE2D_DESC desc;
    const d3d::D3D11_SUBRESOURCE_DATA* initialData = nullptr;
};

using FormatConversionHook = s32 (*)(S_FORMAT_VIEWS* out, const s32* format, void* userData);
using TargetDescriptionHook = s32 (*)(u8* needsReadableCopy, const S_TARGET_DESC* desc, void* userData);
using CreateTexture2DHook = d3d::HRESULT (*)(d3d::ID3D11Texture2D** out, const S_TEXTURE2D_CREATE* create,
                                             void* userData);

// The six formats of a code (all UNKNOWN for codes without a Direct3D format or out of range).
S_FORMAT_VIEWS GetFormatViews(s32 format);
u32 GetBitsPerPixel(s32 format);
bool IsDepthFormat(s32 format);
bool IsCompressedFormat(s32 format);
// Stencil shader-view format of depth codes; UNKNOWN for the others.
u32 GetStencilViewFormat(s32 format);

} // namespace qhgl
