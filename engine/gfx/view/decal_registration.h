// Decals and road decals reaching the views: the four items of decal set 0 per decal (box, priority,
// parameters, animation), the parameter records in their physically based and basic forms, and the box
// item writer.
#pragma once

#include <cstdint>

#include "engine/gfx/view/view_registration.h"

namespace wexo::impl_qhgl {

// What the registration reads of a decal (the decal kind fills it). Texture indices are -1 for none.
struct S_DECAL_SOURCE {
    S_PLACEMENT placement; // P, Q and S (half extents)
    std::uint16_t Priority = 0;
    std::uint32_t kind = 0;                      // 2: physically based parameters
    std::int32_t textures[4] = {-1, -1, -1, -1}; // albedo, normal, reflectance, glossiness
    std::int32_t emissiveTexture = -1;
    std::int32_t BlendType = 0;
    float BlendWeight = 1.0f;
    float AlbedoScaler = 1.0f;
    float AlbedoOverlayScaler = 0.0f;
    float GeometryScaler = 1.0f;
    float BaseNormalScaler = 1.0f;
    float EmissiveScaler = 0.0f;
    std::int32_t IsEnableEmissive = 0;
    float TextureRepeatU = 1.0f;
    float TextureRepeatV = 1.0f;
    float NormalThreshold = 0.0f; // degrees
    float NormalFade = 0.0f;      // degrees
    float FalloffAlignedYAxis = 0.0f;
    std::int32_t AutoHDRScaleExporsure = 0;
    float BlendWeightAlbedo = 1.0f;
    float BlendWeightNormal = 1.0f;
    float BlendWeightReflectance = 1.0f;
    float BlendWeightGlossiness = 1.0f;
    float EmissiveAnimationFreq = 0.0f;
    float EmissiveAnimationRangeMin = 0.0f;
    float EmissiveAnimationRangeMax = 0.0f;
    float EmissiveAnimationStartPhase = 0.0f;
    float TextureAnimationSpeedU = 0.0f;
    float TextureAnimationSpeedV = 0.0f;
    std::int32_t TextureAnimationFlag = 0;
    float ParallaxScale = 0.0f;
    float ParallaxBias = 0.0f;
};

// A road: its own decal values (the placement unused) and its segments' placements.
struct S_DECAL_ROAD_SOURCE {
    S_DECAL_SOURCE values;
    float endBlend = 0.0f;
    const S_PLACEMENT* segments = nullptr;
    std::uint32_t segmentCount = 0;
};

inline constexpr std::uint32_t kDecalParametersPhysicallyBasedBytes = 148;
inline constexpr std::uint32_t kDecalParametersBasicBytes = 128;
inline constexpr std::uint32_t kDecalAnimationPhysicallyBasedBytes = 36;
inline constexpr std::uint32_t kDecalAnimationBasicBytes = 28;
// The falloff value's place, which a road segment's blend value takes.
inline constexpr std::uint32_t kDecalFalloffOffsetPhysicallyBased = 136;
inline constexpr std::uint32_t kDecalFalloffOffsetBasic = 120;

// The view frame's five decal channel slots: albedo, normal, reflectance, glossiness, emissive.
enum E_DECAL_CHANNEL : std::uint32_t {
    DECAL_ALBEDO,
    DECAL_NORMAL,
    DECAL_REFLECTANCE,
    DECAL_GLOSSINESS,
    DECAL_EMISSIVE,
    kDecalChannelCount
};

// The parameter record (148 or 128 bytes) from the decal's values, its inverse world matrix and the view
// frame's channel slots (null: a frame with every slot empty).
void BuildDecalParameters(const S_DECAL_SOURCE& decal, const float inverseWorld[16],
                          const void* const* channelSlots, std::uint8_t* out);
// The animation record (36 or 28 bytes) for the animation bits 17-19 of the frame's "VisiblityFlag".
void BuildDecalAnimation(const S_DECAL_SOURCE& decal, std::uint32_t animationBits, std::uint8_t* out);

// The 48-byte decal box: form 0 {P, 1, size, 0, Q}; form 1 {P, the rotation's three axes each scaled by its
// full size}.
void WriteDecalBoxItem(std::uint8_t* items, std::uint32_t form, std::uint32_t index,
                       const qhgl::S_VECTOR4& position, const qhgl::S_VECTOR4& fullSize,
                       const qhgl::S_QUATERNION& rotation);

// The decal-list feature module writes items 3 and 4 from the records; it installs its writers at
// start-up. Without them the two items stay zero.
using DecalItemWriter = void (*)(const std::uint8_t* record, bool physicallyBased, std::uint8_t* item);
void SetDecalItemWriters(DecalItemWriter parameters, DecalItemWriter animation);

std::uint32_t RegisterDecalToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                   const S_DECAL_SOURCE& decal);
std::uint32_t RegisterDecalRoadToViews(CViewObject* view, CEngine* engine, std::uint32_t mask,
                                       const S_DECAL_ROAD_SOURCE& road);

} // namespace wexo::impl_qhgl
