// The sampled texture kinds ("Plane" and "Cube" of base kind "Texture", "Volume") with the texture settings
// every texture kind shares, and the four kinds that name the device's default and current targets.
#pragma once

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace qhgl {
struct S_TEXTURE;
}

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kPlaneTextureKindHash = TypeHash("TypeInfo::Object::Render::Texture::Plane");
inline constexpr std::uint32_t kCubeTextureKindHash = TypeHash("TypeInfo::Object::Render::Texture::Cube");
inline constexpr std::uint32_t kVolumeTextureKindHash = TypeHash("TypeInfo::Object::Render::Texture::Volume");
inline constexpr std::uint32_t kDefaultColorKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::DefaultColor");
inline constexpr std::uint32_t kCurrentColorKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::CurrentColor");
inline constexpr std::uint32_t kDefaultDepthKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::DefaultDepth");
inline constexpr std::uint32_t kCurrentDepthKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::CurrentDepth");

// The texture settings with their defaults.
struct STextureSettings {
    std::int32_t width = 16, height = 16, depth = 16;
    float mipLodBias = 0.0f;
    std::uint8_t levelNum = 1, minMipLevel = 0, pixelFormat = 1, colorSpace = 1, usage = 0;
    std::uint8_t addressU = 1, addressV = 1, addressW = 1;
    std::uint8_t magFilter = 1, minFilter = 1, mipFilter = 2, anisoSampleNum = 0, locationHint = 0;
};

// The device usage of the "Usage" property: 0 and 1 as given, anything else 2.
constexpr std::uint32_t DeviceTextureUsage(std::uint8_t usage) {
    return usage <= 1 ? usage : 2u;
}
// Writes the sampling fields of the settings into a texture record, each without touching the others; the
// W address only for kinds that have it. sRGB reading is set separately.
void ApplySamplerSettings(const STextureSettings& settings, bool withAddressW, qhgl::S_TEXTURE* record);

// Registers the sampled texture kinds, the four target kinds and "Static", "StaticForSLE" and "Video".
ResultWord RegisterTextureKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
