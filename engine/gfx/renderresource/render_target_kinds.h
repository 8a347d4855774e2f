// The render-target texture kinds: "Plane" and "Cube" of base kind "RenderTarget", "Array" and
// "CubeArray". Each keeps its texture's level, face and slice targets in one list beside the texture;
// "Plane" and "Array" sizes of 0 or less follow the renderer's screen size.
#pragma once

#include "engine/gfx/renderresource/render_resource_kind.h"

namespace wexo::impl_qhgl {

inline constexpr std::uint32_t kPlaneTargetKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::Plane");
inline constexpr std::uint32_t kCubeTargetKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::Cube");
inline constexpr std::uint32_t kArrayTargetKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::Array");
inline constexpr std::uint32_t kCubeArrayTargetKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::CubeArray");
static_assert(kPlaneTargetKindHash == 0x72233E17u && kCubeTargetKindHash == 0xF4ADC3E6u);
static_assert(kArrayTargetKindHash == 0xD8272294u && kCubeArrayTargetKindHash == 0x04F7DD1Fu);
inline constexpr std::uint32_t kSurfaceKindHash =
    TypeHash("TypeInfo::Object::Render::Texture::RenderTarget::Surface");
static_assert(kSurfaceKindHash == 0x0F841DE8u);

// Holder flags.
constexpr std::uint32_t kTargetHolderArray = 1u << 0;
constexpr std::uint32_t kTargetHolderDerivedLevels = 1u << 1;
constexpr std::uint32_t kTargetHolderSliceTargets = 1u << 2;
constexpr std::uint32_t kTargetHolderScreenRelative = 1u << 3;
constexpr std::uint32_t kTargetHolderNeverInternalCopy = 1u << 4;

// A size property against the screen: 0 the screen size, -n the screen size shifted right by n.
std::int32_t ResolveScreenRelativeSize(std::int32_t value, std::uint32_t screen);
// 1 + floor(log2(max(width, height))), 1 for sizes below 2.
std::uint32_t DerivedLevelCount(std::uint32_t width, std::uint32_t height);
// "OutputColorSpace" 0 and 1 as given; any other value follows "ColorSpace" (0, 1, else 2).
std::uint32_t OutputColourMode(std::uint8_t outputColorSpace, std::uint8_t colorSpace);

// The render-target texture holder. With an alias link every query answers for the holder at the end of
// the link chain (render_target_refresh.h); a linked object that is not a render target breaks the chain.
class CRenderTargetTextureResource final : public CTextureResource {
public:
    std::uint32_t GetTargetCount() const override;
    qhgl::CResource* GetTexture() override;
    qhgl::S_TEXTURE* GetTextureRecord() override { return DeviceTextureRecord(GetTexture()); }
    // Null while a noise object fills the texture, or for an index beyond the count.
    qhgl::CResource* GetTarget(std::uint32_t index) override;
    qhgl::CResource* TakeDeviceObject() override {
        qhgl::CResource* texture = m_texture;
        m_texture = nullptr;
        return texture;
    }
    // The holder this one's alias link leads to directly: null without a link or when the linked object
    // holds no render-target payload.
    CRenderTargetTextureResource* Linked() const;

    std::uint32_t m_levelWord = 0; // bits 0-22 targets, 23-30 alternative records, 31 noise content valid
    std::int16_t m_requestedWidth = 0, m_requestedHeight = 0;
    std::int16_t m_screenWidth = 0, m_screenHeight = 0;
    std::uint32_t m_flags = 0; // bits above; bits 8-15 the pixel format
    std::uint32_t m_state = 7;
    // Whole-texture noise parameters last drawn: (octave as integer, persistence, frequency U, V), (scale),
    // (four offsets).
    alignas(16) float m_noiseCache[12] = {};
    // Per-index parameters: five blocks of one value in four lanes, then the offsets; the lanes of the first
    // block double as the drawn flags of indexes 0-3 (-1).
    alignas(16) float m_indexNoiseCache[24] = {};
    qhgl::CResource* m_texture = nullptr;
    qhgl::CResource** m_targets = nullptr;
    CObject* m_alias = nullptr;
    CObject* m_noiseObject = nullptr;
    void** m_alternativeRecords = nullptr;
};

// Registers the four kinds and "Surface" (a bare render target without a texture to sample).
ResultWord RegisterRenderTargetKinds(CEngine* engine);

} // namespace wexo::impl_qhgl
