// The compiled blobs of the device's built-in 2D programs, written at build time by qh_shaderblobs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qhgl::blobs {

extern const uint8_t kBuiltin2DVertexShader[];
extern const size_t kBuiltin2DVertexShaderSize;
extern const uint8_t kBuiltin2DPixelShader0[];
extern const size_t kBuiltin2DPixelShader0Size;
extern const uint8_t kBuiltin2DPixelShader1[];
extern const size_t kBuiltin2DPixelShader1Size;
extern const uint8_t kBuiltin2DPixelShader2[];
extern const size_t kBuiltin2DPixelShader2Size;
extern const uint8_t kBuiltin2DPixelShader3[];
extern const size_t kBuiltin2DPixelShader3Size;
extern const uint8_t kBuiltin2DPixelShader4[];
extern const size_t kBuiltin2DPixelShader4Size;
extern const uint8_t kBuiltin2DPixelShader6[];
extern const size_t kBuiltin2DPixelShader6Size;
extern const uint8_t kBuiltin2DPixelShader7[];
extern const size_t kBuiltin2DPixelShader7Size;
extern const uint8_t kBuiltin2DPixelShader8[];
extern const size_t kBuiltin2DPixelShader8Size;
extern const uint8_t kBuiltin2DPixelShader9[];
extern const size_t kBuiltin2DPixelShader9Size;

} // namespace qhgl::blobs
