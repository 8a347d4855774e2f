// Graph host functions for scripts that draw their own 2D passes: blend, alpha-test and colour-write state
// kept in step with the device's caches, 2D sprites, the 2D shaders and texture stage, texture binding and
// size, and copies out of colour targets. They record into the graphics device's current display list.
#pragma once

#include <cstdint>

#include "engine/framework/result.h"
#include "engine/script/vm/cell.h"

namespace wexo {

namespace impl_qhgl {
constexpr std::uint32_t kRenderStateKindHash = TypeHash("TypeInfo::Object::Render::State");
constexpr std::uint32_t kTextureCategoryHash = TypeHash("TypeInfo::Object::Render::Texture");
constexpr std::uint32_t kRenderTargetObjectKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget");
// Resource kinds of the shaders a "State" object holds.
constexpr std::uint32_t kHighLevelVertexShaderKind = 23;
constexpr std::uint32_t kHighLevelPixelShaderKind = 24;
// Packs three blend factors, each into two adjacent nibbles with a lowest.
constexpr std::uint32_t PackBlendMode(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return ((((((c << 4) | c) << 4 | b) << 4 | b) << 4 | a) << 4) | a;
}
} // namespace impl_qhgl

namespace graph {

std::uint16_t EnableAlphaBlending(zop::CHostCallContext* context);
std::uint16_t IsEnableAlphaBlending(zop::CHostCallContext* context);
std::uint16_t SetAlphaBlendingMethod(zop::CHostCallContext* context);
std::uint16_t GetAlphaBlendingMethod(zop::CHostCallContext* context);
std::uint16_t EnableAlphaTest(zop::CHostCallContext* context);
std::uint16_t GetAlphaTestParam(zop::CHostCallContext* context);
std::uint16_t EnableRenderColor(zop::CHostCallContext* context);
std::uint16_t Draw2DSprite(zop::CHostCallContext* context);
std::uint16_t Set2DHLVertexShader(zop::CHostCallContext* context);
std::uint16_t Set2DTexOp(zop::CHostCallContext* context);
std::uint16_t SetTexture(zop::CHostCallContext* context);
std::uint16_t GetTextureSize(zop::CHostCallContext* context);
std::uint16_t CopyColorRenderTarget(zop::CHostCallContext* context);

} // namespace graph

} // namespace wexo

namespace wexo {

namespace graph {
// "dsii_" / "ddsii_" / "dddsii_": values; constant name; state object.
std::uint16_t SetHLVertexShaderParamFloat(zop::CHostCallContext* context);
std::uint16_t SetHLVertexShaderParamFloat2(zop::CHostCallContext* context);
std::uint16_t SetHLVertexShaderParamFloat3(zop::CHostCallContext* context);
std::uint16_t SetHLPixelShaderParamFloat(zop::CHostCallContext* context);
std::uint16_t SetHLPixelShaderParamFloat2(zop::CHostCallContext* context);
std::uint16_t SetHLPixelShaderParamFloat3(zop::CHostCallContext* context);
// "iiisii_": count (0: to the array's end); vector array and first element; name; state object.
std::uint16_t SetHLVertexShaderParamVectorArray(zop::CHostCallContext* context);
std::uint16_t SetHLPixelShaderParamVectorArray(zop::CHostCallContext* context);
} // namespace graph

namespace shader {
// The material shader of a "Shader" object: named parameters, indirect parameters and usage textures.
std::uint16_t SetParamFloatByName(zop::CHostCallContext* context);
std::uint16_t SetParamFloat2ByName(zop::CHostCallContext* context);
std::uint16_t SetParamFloat3ByName(zop::CHostCallContext* context);
std::uint16_t SetParamVectorByName(zop::CHostCallContext* context);
std::uint16_t SetParamMatrixByName(zop::CHostCallContext* context);
std::uint16_t SetParamVector4x3ByName(zop::CHostCallContext* context);
std::uint16_t SetIndirectParameter(zop::CHostCallContext* context);
std::uint16_t SetTextureFromUsage(zop::CHostCallContext* context);
} // namespace shader

} // namespace wexo
