// The render-state kinds "Blend", "DepthStencil", "Rasterizer", "MRT" and "Material": each packs its
// properties into one key and holds the renderer's interned value of it, so that equal settings share
// one value. The key layouts are fixed here and read by the passes.
#pragma once

#include <cstdint>

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kBlendKindHash = TypeHash("TypeInfo::Object::Render::State::Blend");
inline constexpr std::uint32_t kDepthStencilKindHash =
    TypeHash("TypeInfo::Object::Render::State::DepthStencil");
inline constexpr std::uint32_t kRasterizerKindHash = TypeHash("TypeInfo::Object::Render::State::Rasterizer");
inline constexpr std::uint32_t kMrtKindHash = TypeHash("TypeInfo::Object::Render::State::MRT");
inline constexpr std::uint32_t kMaterialKindHash = TypeHash("TypeInfo::Object::Render::State::Material");
static_assert(kBlendKindHash == 0x78E5679Du && kDepthStencilKindHash == 0xCD266273u);
static_assert(kRasterizerKindHash == 0x4B320191u && kMrtKindHash == 0x71C4FDFBu &&
              kMaterialKindHash == 0xC1242145u);

struct SBlendProperties {
    std::uint8_t enable = 0; // bit i: blending on render target i
    std::uint8_t srcBlend = 0, destBlend = 0, blendOp = 0;
    std::uint8_t srcBlendAlpha = 0, destBlendAlpha = 0, blendOpAlpha = 0;
    std::uint8_t writeMask = 0; // bit i: render target i written
};
std::uint64_t MakeBlendKey(const SBlendProperties& p);

struct SDepthStencilProperties {
    std::uint8_t flag = 0; // bit 0 depth write, bit 1 depth test, bit 2 stencil test
    std::uint8_t depthFunc = 3;
    std::uint8_t stencilReadMask = 0, stencilWriteMask = 0, stencilRef = 0;
    std::uint8_t frontFail = 0, frontDepthFail = 0, frontPass = 0, frontFunc = 7;
    std::uint8_t backFail = 0, backDepthFail = 0, backPass = 0, backFunc = 7;
};
std::uint64_t MakeDepthStencilKey(const SDepthStencilProperties& p);

struct SRasterizerProperties {
    std::uint8_t fillMode = 3;
    std::uint8_t cullMode = 3;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 1.0f;
};
std::uint64_t MakeRasterizerKey(const SRasterizerProperties& p);

struct SMaterialProperties {
    float diffuse[3] = {};
    float transparency = 0.0f;
    float ambient[3] = {};
    float specular[4] = {};
    float emission[3] = {};
    float alphaThreshold = 0.0f;
    std::uint32_t materialFlag = 0;
};
constexpr std::uint32_t kMaterialRecordSize = 80;
void MakeMaterialRecord(const SMaterialProperties& p, std::uint8_t out[kMaterialRecordSize]);
// Recomputes the hash at byte 68 after bytes of a record were changed: the name hash of its leading bytes up
// to the first zero (at most 66).
void RehashMaterialRecord(std::uint8_t record[kMaterialRecordSize]);

// Registers the five kinds; stops at the first refusal.
ResultWord RegisterRenderStateKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
