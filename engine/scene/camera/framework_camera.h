// The framework camera: the render-side image of a camera object that views and passes copy, with the
// committed parameters, the values derived from them per frame, the lens state and borrowed references.
#pragma once

#include <cstdint>

#include "engine/scene/camera/camera.h"
#include "engine/scene/camera/camera_parameter_block.h"

namespace qhgl {
class CGraphicsDevice;
struct S_ENGINE_VIEWPORT;
} // namespace qhgl

namespace wexo {
class CObject;
}

namespace wexo::impl_qhgl {

// Objects a camera resolved at creation, lent to its framework camera without reference counting.
enum E_CAMERA_REFERENCE : std::uint32_t {
    CAMERA_REF_CloudDecalMap,
    CAMERA_REF_CloudDensityMap,
    CAMERA_REF_CloudDensityNoiseMap,
    CAMERA_REF_CloudHeightNoiseMap,
    CAMERA_REF_CloudCircleNoiseMap,
    CAMERA_REF_CloudCircleNormalMap,
    CAMERA_REF_CloudParticleNormalMap,
    CAMERA_REF_VolumetricCloudNoiseMap,
    CAMERA_REF_VolumetricCloudCirrusMap,
    CAMERA_REF_Sky2PlaneSTATableMap,
    CAMERA_REF_SkylightSTATableMap,
    CAMERA_REF_Sky2Controller,
    CAMERA_REF_Sky2EarthSurfaceMap,
    CAMERA_REF_Sky2MoonSurfaceMap,
    CAMERA_REF_Sky2MilkyWayMap,
    CAMERA_REF_Sky2StarMap,
    CAMERA_REF_StatisticalOceanSurfaceMap,
    CAMERA_REF_StatisticalOceanReflectMap,
    CAMERA_REF_StatisticalOceanWaveMap,
    CAMERA_REF_StatisticalOceanBubbleMap,
    CAMERA_REF_StatisticalOceanBubbleReflectanceMap,
    CAMERA_REF_StatisticalOceanHeightMap,
    CAMERA_REF_StatisticalOceanWaveAndBubbleMaskMap,
    CAMERA_REF_StatisticalOceanRippleTexture,
    CAMERA_REF_CausticsMap,
    CAMERA_REF_StarsMap0,
    CAMERA_REF_StarsMap1,
    CAMERA_REF_StarsMap2,
    CAMERA_REF_StarsMap3,
    CAMERA_REF_LightShaftNoiseMap,
    CAMERA_REF_SkyDomeDisplaysetFactory,
    CAMERA_REF_SnowNormalMap,
    CAMERA_REF_SnowMaskMap,
    CAMERA_REF_RippleNormalMap,
    CAMERA_REF_RippleHeightMaskMap,
    CAMERA_REF_RippleFadeInSpotMaskMap,
    CAMERA_REF_RippleFadeOutSpotMaskMap,
    CAMERA_REF_RainDropMap,
    CAMERA_REF_RainDropSplashMap,
    CAMERA_REF_RainDropHeightMaskMap,
    CAMERA_REF_SnowDropFragmentMap,
    CAMERA_REF_EffectCustomRefractionMap,
    CAMERA_REF_ShIrradianceVolume,
    CAMERA_REF_MultiProjectionMap,
    CAMERA_REF_MultiProjectionNormalMap,
    CAMERA_REF_MultiProjectionReflectanceMap,
    CAMERA_REF_MultiProjectionGlossinessMap,
    CAMERA_REF_MultiProjectionEmissiveMap,
    CAMERA_REF_DecalAlbedoMap,
    CAMERA_REF_DecalNormalMap,
    CAMERA_REF_DecalReflectanceMap,
    CAMERA_REF_DecalGlossinessMap,
    CAMERA_REF_DecalEmissiveMap,
    CAMERA_REF_EffectDecalAlbedoMap,
    CAMERA_REF_EffectDecalNormalMap,
    CAMERA_REF_EffectDecalReflectanceMap,
    CAMERA_REF_EffectDecalGlossinessMap,
    CAMERA_REF_EffectDecalEmissiveMap,
    CAMERA_REF_GrassPigmentMap,
    CAMERA_REF_LocalAmbientSpecularMap,
    CAMERA_REF_PostEffect3LensPreset,
    CAMERA_REF_PostEffect3HdrLut,
    CAMERA_REF_PostEffect3LdrLut,
    CAMERA_REF_HdrLutCurrent,
    CAMERA_REF_LdrLutCurrent,
    CAMERA_REF_HdrLutNext,
    CAMERA_REF_LdrLutNext,
    CAMERA_REF_PostEffect3ExternalDiaphragmImage,
    CAMERA_REF_PostEffect3ExternalStarBurstImage,
    CAMERA_REF_PostEffect2ColorCorrectionTexture,
    CAMERA_REF_IESLightProfilesMap,
    CAMERA_REF_CubicArrayShadowMap,
    CAMERA_REF_PlanarArrayShadowMap,
    CAMERA_REF_CubicArrayExponentialShadowMap,
    CAMERA_REF_PlanarArrayExponentialShadowMap,
    CAMERA_REF_MergedPatternMap,
    CAMERA_REF_OfflinePatternMap,
    CAMERA_REF_VideoStreamset,
    CAMERA_REF_SkylightDependingParams,
    CAMERA_REF_SDFTerrainHeightMap,
    CAMERA_REF_PlaceableLocationManager,
    CAMERA_REF_COUNT,
};
static_assert(CAMERA_REF_COUNT == 81);

// Atmospheric fog parameters of the sky derivation; 16-byte aligned because shaders read it as a whole.
struct alignas(16) AtmosphereFogRecord {
    float InScatterColor[4]; // w 0
    u32 Mode;                // 7 when filled, 0 without sky model or scattering
    float RayleighHeight;
    float MieHeight;
    float SkyModelConstant;
    float RayleighScattering[3];
    float RayleighW; // 1.0
    float MieScattering[3];
    float KeyLightAnisotropy;
    float BaseDistance;
    float DistanceShrink;
    u32 Unfilled[6];
};

constexpr int kLensStateFloatCount = 24;

struct CWEXOCamera : public qhgl::CCamera {
    // Zeroes the caustics group; the camera object clears the rest of the storage before constructing.
    CWEXOCamera();
    CWEXOCamera(const CWEXOCamera&) = default;
    CWEXOCamera& operator=(const CWEXOCamera&) = default;
    ~CWEXOCamera() override = default;

    // The record views draw with: the engine camera part and its dirty bytes, with this camera as source.
    void FillViewCamera(SViewCamera* out) const;

    // What the lighting passes read of ShadowmapType: the unsupported and missing kinds fall back.
    u32 GetEffectiveShadowmapType() const;

    // The committed parameter section. Lens, projection and placement (FocalLength to Scale, WorldPosition,
    // WorldQuaternion) reach the engine camera record instead and OptionFlags is not used; their copies here
    // are informative only. StateFlags and the radial-blur centre are not filled by the commit.
    CameraParameterBlock Params;

    // Values derived from the parameters by the commit and per view.
    s32 CommitStamp;
    float AmbientSaturationAttenuation;
    float HeldSunDirection[3];
    float SunDirection[3];
    float SunBaseColor[4];
    float SunLightColor[4];
    float SunFadeStartColor[3];
    float HeldMoonDirection[3];
    float MoonDirection[3];
    float MoonBaseColor[4];
    float MoonLightColor[4];
    float MoonFadeStartColor[3];
    AtmosphereFogRecord AtmosphereFog;
    u32 KeyLightState; // bits 0-30 state 0..5, bit 31 transition flag
    float KeyLightTimer;
    float KeyLightScale;
    float KeyLightFade;
    float VolumetricCloudWetness;
    float VolumetricCloudCoverage;
    float VolumetricCloudDensity;
    float VolumetricCloudType;
    float VolumetricCloudDetailTexSize[3];
    float VolumetricCloudDetailTexSpeed[3];
    float VolumetricCloudCirrusCoverage;
    float VolumetricCloudCirrusDensity;
    float SnowDirFadeStartValue;
    float SnowDirFadeEndValue;
    float SnowEnabled;
    float VolumetricFogScatterAmount;
    float RippleAmount;
    float RippleRateFactor;
    float RipplePaintRatio;
    float Precipitation;
    float Temperature;
    float HdrLutFadeTime; // -1 when idle
    float LdrLutFadeTime;
    float HdrLutFadeWeight; // 0..1 of the incoming LUT
    float LdrLutFadeWeight;
    s32 VariantSelector;
    s32 VariantSecondIndex;
    float VariantPairWeight;

    float LensState[kLensStateFloatCount];

    CObject* References[CAMERA_REF_COUNT];
};

// The framework camera a view camera record was filled from, or null.
inline const CWEXOCamera* GetViewCameraSource(const SViewCamera& camera) {
    return static_cast<const CWEXOCamera*>(camera.source);
}

// Moves each colour-grading LUT cross-fade by elapsed seconds (see the camera docs).
void AdvanceLutFades(CWEXOCamera& camera, float elapsed);

// Interpolates start to end over duration at time t and rounds to the nearest integer (halves up).
s32 InterpolateRounded(float t, float duration, s32 start, s32 end);

// Yaw and pitch of the viewing direction (from target to eye), radians.
void GetViewAngles(const CWEXOCamera& camera, float* yaw, float* pitch);

// Moves a copy of the camera to where the reflective shadow map is cast from and applies its clip distances.
void ApplyReflectiveShadowmapCasterCamera(CWEXOCamera& camera);

// The viewport a render resolution ratio gives a view of width x height: the current one with its size
// scaled (floored) when 0 < ratio < 1 and colour targets are bound; false (leave the viewport) otherwise.
bool ComputeScaledViewport(float ratio, std::int32_t width, std::int32_t height, bool hasColourTargets,
                           qhgl::S_ENGINE_VIEWPORT* viewport);
// Applies the camera's render resolution ratio to the device's current viewport.
void SetScaledViewport(const CWEXOCamera& camera, qhgl::CGraphicsDevice* device, std::int32_t width,
                       std::int32_t height);

} // namespace wexo::impl_qhgl
