// Defaults, published layouts and whole-block operations of the camera parameter block.
#include "engine/scene/camera/camera_parameter_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "engine/core/hash.h"

namespace wexo::impl_qhgl {
namespace {

// The kinds that publish a field.
constexpr qhgl::u8 kOrthoKind = 1;
constexpr qhgl::u8 kPerspectiveKind = 2;

struct S_SHARED_FIELD {
    S_CAMERA_BLOCK_FIELD field;
    qhgl::u8 kinds;
};

constexpr S_SHARED_FIELD FieldOf(qhgl::u8 kinds, const char* name, u32 typeCode, std::size_t offset) {
    return S_SHARED_FIELD{{name, typeCode, qhgl::ComputeNameHash(name), static_cast<u32>(offset)}, kinds};
}
constexpr S_SHARED_FIELD Field(const char* name, u32 typeCode, std::size_t offset) {
    return FieldOf(kOrthoKind | kPerspectiveKind, name, typeCode, offset);
}
constexpr S_SHARED_FIELD OrthoField(const char* name, u32 typeCode, std::size_t offset) {
    return FieldOf(kOrthoKind, name, typeCode, offset);
}
constexpr S_SHARED_FIELD PerspectiveField(const char* name, u32 typeCode, std::size_t offset) {
    return FieldOf(kPerspectiveKind, name, typeCode, offset);
}

// Every field either kind publishes, in enumeration order. The two layouts differ only in the projection
// fields (an orthographic window against a field of view) and in the three low-resolution effect scales and
// mix thresholds that only "Perspective" publishes; each such field is marked with its kind.
constexpr S_SHARED_FIELD kCameraLayoutFields[] = {
    Field("FocalLength", 0x88000001u, offsetof(CameraParameterBlock, FocalLength)),
    Field("Near", 0x88000001u, offsetof(CameraParameterBlock, Near)),
    Field("Far", 0x88000001u, offsetof(CameraParameterBlock, Far)),
    OrthoField("Width", 0x88000001u, offsetof(CameraParameterBlock, Width)),
    OrthoField("Height", 0x88000001u, offsetof(CameraParameterBlock, Height)),
    OrthoField("Scale", 0x88000001u, offsetof(CameraParameterBlock, Scale)),
    PerspectiveField("FieldOfView", 0x88000001u, offsetof(CameraParameterBlock, FieldOfView)),
    PerspectiveField("Aspect", 0x88000001u, offsetof(CameraParameterBlock, Aspect)),
    Field("Roll", 0x88000001u, offsetof(CameraParameterBlock, Roll)),
    Field("Aperture", 0x88000001u, offsetof(CameraParameterBlock, Aperture)),
    Field("Exposure", 0x88000001u, offsetof(CameraParameterBlock, Exposure)),
    Field("Gamma", 0x88000001u, offsetof(CameraParameterBlock, Gamma)),
    Field("LumiThreshold", 0x88000001u, offsetof(CameraParameterBlock, LumiThreshold)),
    Field("BloomWeight", 0x88000001u, offsetof(CameraParameterBlock, BloomWeight)),
    Field("StarWeight", 0x88000001u, offsetof(CameraParameterBlock, StarWeight)),
    Field("LensFlareWeight", 0x88000001u, offsetof(CameraParameterBlock, LensFlareWeight)),
    Field("ColorScale", 0x88000003u, offsetof(CameraParameterBlock, ColorScale)),
    Field("SaturationScale", 0x88000003u, offsetof(CameraParameterBlock, SaturationScale)),
    Field("StarLines", 0x84000001u, offsetof(CameraParameterBlock, StarLines)),
    Field("StarLength", 0x88000001u, offsetof(CameraParameterBlock, StarLength)),
    Field("StarAttenuation", 0x88000001u, offsetof(CameraParameterBlock, StarAttenuation)),
    Field("StarInclination", 0x88000001u, offsetof(CameraParameterBlock, StarInclination)),
    Field("ShadowEraseFarEnd", 0x88000001u, offsetof(CameraParameterBlock, ShadowEraseFarEnd)),
    Field("ShadowEraseFarStart", 0x88000001u, offsetof(CameraParameterBlock, ShadowEraseFarStart)),
    Field("ShadowCascadeStart", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascadeStart)),
    Field("ShadowLightGroupID", 0x84000001u, offsetof(CameraParameterBlock, ShadowLightGroupID)),
    Field("ShadowSlopeBias", 0x88000001u, offsetof(CameraParameterBlock, ShadowSlopeBias)),
    Field("ShadowmapType", 0x84000001u, offsetof(CameraParameterBlock, ShadowmapType)),
    Field("MiddleGray", 0x88000001u, offsetof(CameraParameterBlock, MiddleGray)),
    Field("ExposureRangeMin", 0x88000001u, offsetof(CameraParameterBlock, ExposureRangeMin)),
    Field("ExposureRangeMax", 0x88000001u, offsetof(CameraParameterBlock, ExposureRangeMax)),
    Field("AdaptedRate", 0x88000001u, offsetof(CameraParameterBlock, AdaptedRate)),
    Field("LumiMax", 0x88000001u, offsetof(CameraParameterBlock, LumiMax)),
    Field("StatisticalOceanSurfaceTextureSpeedZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureSpeedZ)),
    Field("HeightFogFadeInMode", 0x84000001u, offsetof(CameraParameterBlock, HeightFogFadeInMode)),
    Field("HeightFogFadeInStart", 0x88000001u, offsetof(CameraParameterBlock, HeightFogFadeInStart)),
    Field("HeightFogFadeInEnd", 0x88000001u, offsetof(CameraParameterBlock, HeightFogFadeInEnd)),
    Field("HeightFogLayer0Mode", 0x84000001u, offsetof(CameraParameterBlock, HeightFogLayer0Mode)),
    Field("HeightFogLayer0Start", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer0Start)),
    Field("HeightFogLayer0End", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer0End)),
    Field("HeightFogLayer0Color", 0x88000004u, offsetof(CameraParameterBlock, HeightFogLayer0Color)),
    Field("HeightFogLayer1Mode", 0x84000001u, offsetof(CameraParameterBlock, HeightFogLayer1Mode)),
    Field("HeightFogLayer1Start", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer1Start)),
    Field("HeightFogLayer1End", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer1End)),
    Field("HeightFogLayer1Color", 0x88000004u, offsetof(CameraParameterBlock, HeightFogLayer1Color)),
    Field("DistanceFogMode", 0x84000001u, offsetof(CameraParameterBlock, DistanceFogMode)),
    Field("DistanceFogStart", 0x88000001u, offsetof(CameraParameterBlock, DistanceFogStart)),
    Field("DistanceFogEnd", 0x88000001u, offsetof(CameraParameterBlock, DistanceFogEnd)),
    Field("DistanceFogColor", 0x88000004u, offsetof(CameraParameterBlock, DistanceFogColor)),
    Field("LimbDarkeningStart", 0x88000001u, offsetof(CameraParameterBlock, LimbDarkeningStart)),
    Field("LimbDarkeningEnd", 0x88000001u, offsetof(CameraParameterBlock, LimbDarkeningEnd)),
    Field("LimbDarkeningWeight", 0x88000001u, offsetof(CameraParameterBlock, LimbDarkeningWeight)),
    Field("SkyPlaneLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, SkyPlaneLightGroupID)),
    Field("DistanceFogPower", 0x88000001u, offsetof(CameraParameterBlock, DistanceFogPower)),
    Field("LightAdaptedScale", 0x88000001u, offsetof(CameraParameterBlock, LightAdaptedScale)),
    Field("DarkAdaptedScale", 0x88000001u, offsetof(CameraParameterBlock, DarkAdaptedScale)),
    Field("CloudColor", 0x88000004u, offsetof(CameraParameterBlock, CloudColor)),
    Field("CloudDensity", 0x88000001u, offsetof(CameraParameterBlock, CloudDensity)),
    Field("CloudWindX", 0x88000001u, offsetof(CameraParameterBlock, CloudWindX)),
    Field("CloudWindZ", 0x88000001u, offsetof(CameraParameterBlock, CloudWindZ)),
    Field("CloudLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, CloudLightGroupID)),
    Field("CloudTextureType", 0x85000001u, offsetof(CameraParameterBlock, CloudTextureType)),
    Field("StatisticalOceanLightGroupID", 0x85000001u,
          offsetof(CameraParameterBlock, StatisticalOceanLightGroupID)),
    Field("StatisticalOceanVerticalDiffuse", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanVerticalDiffuse)),
    Field("StatisticalOceanHorizonalDiffuse", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanHorizonalDiffuse)),
    Field("StatisticalOceanSurfaceDiffuseMax", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceDiffuseMax)),
    Field("StatisticalOceanSpecular", 0x88000003u, offsetof(CameraParameterBlock, StatisticalOceanSpecular)),
    Field("StatisticalOceanSpecularDecay", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSpecularDecay)),
    Field("StatisticalOceanRefractionIndex", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRefractionIndex)),
    Field("StatisticalOceanRefractionTransparencyHalfReductionLength", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRefractionTransparencyHalfReductionLength)),
    Field("StatisticalOceanReflectionTremor", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanReflectionTremor)),
    Field("StatisticalOceanReflectionIntensity", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanReflectionIntensity)),
    Field("StatisticalOceanSurfaceEffectFovScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceEffectFovScale)),
    Field("StatisticalOceanSurfaceWaterLevel", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceWaterLevel)),
    Field("StatisticalOceanSurfaceWindX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceWindX)),
    Field("StatisticalOceanSurfaceWindZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceWindZ)),
    Field("StatisticalOceanAmplitude", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanAmplitude)),
    Field("StatisticalOceanChoppyFactor", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanChoppyFactor)),
    Field("StatisticalOceanSmallWavesSupressLength", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSmallWavesSupressLength)),
    Field("StatisticalOceanGravity", 0x88000001u, offsetof(CameraParameterBlock, StatisticalOceanGravity)),
    Field("StatisticalOceanGradationTime", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanGradationTime)),
    Field("StatisticalOceanSurfaceTextureSpeedX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureSpeedX)),
    Field("EdgeThickness", 0x88000001u, offsetof(CameraParameterBlock, EdgeThickness)),
    Field("EdgeStrengthNM", 0x88000001u, offsetof(CameraParameterBlock, EdgeStrengthNM)),
    Field("EdgeStrengthDP", 0x88000001u, offsetof(CameraParameterBlock, EdgeStrengthDP)),
    Field("EdgeDistanceThreshold", 0x88000001u, offsetof(CameraParameterBlock, EdgeDistanceThreshold)),
    Field("StatisticalOceanSurfaceTextureRGBScaler", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureRGBScaler)),
    Field("StatisticalOceanSurfaceTextureAScaler", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureAScaler)),
    Field("StatisticalOceanSurfaceTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureScaleX)),
    Field("StatisticalOceanSurfaceTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanSurfaceTextureScaleZ)),
    Field("StatisticalOceanNormalTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanNormalTextureScaleX)),
    Field("StatisticalOceanNormalTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanNormalTextureScaleZ)),
    Field("StatisticalOceanFlatDistance", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanFlatDistance)),
    Field("FXAAEdgeThreshold", 0x88000001u, offsetof(CameraParameterBlock, FXAAEdgeThreshold)),
    Field("FXAAEdgeThresholdMin", 0x88000001u, offsetof(CameraParameterBlock, FXAAEdgeThresholdMin)),
    Field("FXAAEdgeSharpness", 0x88000001u, offsetof(CameraParameterBlock, FXAAEdgeSharpness)),
    Field("FXAAPixelRange", 0x88000001u, offsetof(CameraParameterBlock, FXAAPixelRange)),
    Field("FadeInOutWeight", 0x88000001u, offsetof(CameraParameterBlock, FadeInOutWeight)),
    Field("StarsTransparency0", 0x88000001u, offsetof(CameraParameterBlock, StarsTransparency0)),
    Field("StarsTransparency1", 0x88000001u, offsetof(CameraParameterBlock, StarsTransparency1)),
    Field("StarsTransparency2", 0x88000001u, offsetof(CameraParameterBlock, StarsTransparency2)),
    Field("StarsTransparency3", 0x88000001u, offsetof(CameraParameterBlock, StarsTransparency3)),
    Field("StarsScale0", 0x88000001u, offsetof(CameraParameterBlock, StarsScale0)),
    Field("StarsScale1", 0x88000001u, offsetof(CameraParameterBlock, StarsScale1)),
    Field("StarsScale2", 0x88000001u, offsetof(CameraParameterBlock, StarsScale2)),
    Field("StarsScale3", 0x88000001u, offsetof(CameraParameterBlock, StarsScale3)),
    Field("StarsBlurWeight", 0x88000001u, offsetof(CameraParameterBlock, StarsBlurWeight)),
    Field("StarsBlinkSpeed", 0x88000001u, offsetof(CameraParameterBlock, StarsBlinkSpeed)),
    Field("GustTargetQuaternion", 0x88000004u, offsetof(CameraParameterBlock, GustTargetQuaternion)),
    Field("GustPower", 0x88000001u, offsetof(CameraParameterBlock, GustPower)),
    Field("GustPowerRandom", 0x88000001u, offsetof(CameraParameterBlock, GustPowerRandom)),
    Field("GustPowerToMaxTime", 0x88000001u, offsetof(CameraParameterBlock, GustPowerToMaxTime)),
    Field("GustPowerToIntervalTime", 0x88000001u, offsetof(CameraParameterBlock, GustPowerToIntervalTime)),
    Field("GustPowerMaxTime", 0x88000001u, offsetof(CameraParameterBlock, GustPowerMaxTime)),
    Field("GustIntervalPower", 0x88000001u, offsetof(CameraParameterBlock, GustIntervalPower)),
    Field("GustIntervalTime", 0x88000001u, offsetof(CameraParameterBlock, GustIntervalTime)),
    Field("GustIntervalTimeRandom", 0x88000001u, offsetof(CameraParameterBlock, GustIntervalTimeRandom)),
    Field("S4Weight", 0x88000001u, offsetof(CameraParameterBlock, S4Weight)),
    Field("WorldPosition", 0x88000003u, offsetof(CameraParameterBlock, WorldPosition)),
    Field("WorldQuaternion", 0x88000004u, offsetof(CameraParameterBlock, WorldQuaternion)),
    Field("ShadowLightSize", 0x88000001u, offsetof(CameraParameterBlock, ShadowLightSize)),
    Field("AnamorphicBloomWeight", 0x88000001u, offsetof(CameraParameterBlock, AnamorphicBloomWeight)),
    Field("AnamorphicStarWeight", 0x88000001u, offsetof(CameraParameterBlock, AnamorphicStarWeight)),
    Field("AnamorphicStarLength", 0x88000001u, offsetof(CameraParameterBlock, AnamorphicStarLength)),
    Field("AnamorphicAttenuation", 0x88000004u, offsetof(CameraParameterBlock, AnamorphicAttenuation)),
    Field("LightShaftLightDistance", 0x88000001u, offsetof(CameraParameterBlock, LightShaftLightDistance)),
    Field("LightShaftColor", 0x88000003u, offsetof(CameraParameterBlock, LightShaftColor)),
    Field("LightShaftLength", 0x88000001u, offsetof(CameraParameterBlock, LightShaftLength)),
    Field("LightShaftNoiseScale", 0x88000001u, offsetof(CameraParameterBlock, LightShaftNoiseScale)),
    Field("LightShaftNoiseFrequency", 0x88000001u, offsetof(CameraParameterBlock, LightShaftNoiseFrequency)),
    Field("LightShaftNoiseWeight", 0x88000001u, offsetof(CameraParameterBlock, LightShaftNoiseWeight)),
    Field("LightShaftLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, LightShaftLightGroupID)),
    Field("LightShaftLightSceneType", 0x85000001u, offsetof(CameraParameterBlock, LightShaftLightSceneType)),
    Field("CloudParticleColor", 0x88000004u, offsetof(CameraParameterBlock, CloudParticleColor)),
    Field("CloudParticleNum", 0x85000001u, offsetof(CameraParameterBlock, CloudParticleNum)),
    Field("CloudParticleWindX", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleWindX)),
    Field("CloudParticleWindZ", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleWindZ)),
    Field("CloudParticleFadeoutScaler", 0x88000001u,
          offsetof(CameraParameterBlock, CloudParticleFadeoutScaler)),
    Field("CloudParticleLightGroupID", 0x85000001u,
          offsetof(CameraParameterBlock, CloudParticleLightGroupID)),
    Field("CloudParticleEmissive", 0x88000003u, offsetof(CameraParameterBlock, CloudParticleEmissive)),
    Field("CloudParticleRenderType", 0x85000001u, offsetof(CameraParameterBlock, CloudParticleRenderType)),
    Field("CloudParticleExistRange", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleExistRange)),
    Field("CloudParticleExtinctRange", 0x88000001u,
          offsetof(CameraParameterBlock, CloudParticleExtinctRange)),
    Field("CloudParticleViewRange", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleViewRange)),
    Field("CloudParticleScale", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleScale)),
    Field("CloudParticleMaxNum", 0x85000001u, offsetof(CameraParameterBlock, CloudParticleMaxNum)),
    Field("SkyDomeLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, SkyDomeLightGroupID)),
    Field("SkyDomeWorldPosition", 0x88000003u, offsetof(CameraParameterBlock, SkyDomeWorldPosition)),
    Field("SkyDomeWorldQuaternion", 0x88000004u, offsetof(CameraParameterBlock, SkyDomeWorldQuaternion)),
    Field("SkyDomeWorldScale", 0x88000003u, offsetof(CameraParameterBlock, SkyDomeWorldScale)),
    Field("HeightFogSkyOption", 0x84000001u, offsetof(CameraParameterBlock, HeightFogSkyOption)),
    Field("DOFHexInclination", 0x88000001u, offsetof(CameraParameterBlock, DOFHexInclination)),
    Field("DOFHexScale", 0x88000001u, offsetof(CameraParameterBlock, DOFHexScale)),
    Field("DOFType", 0x84000001u, offsetof(CameraParameterBlock, DOFType)),
    Field("ClusterNearestZ", 0x88000001u, offsetof(CameraParameterBlock, ClusterNearestZ)),
    Field("ClusterFarLimitZ", 0x88000001u, offsetof(CameraParameterBlock, ClusterFarLimitZ)),
    Field("RLRMaxRaySamples", 0x84000001u, offsetof(CameraParameterBlock, RLRMaxRaySamples)),
    Field("RLRSampleFadeStart", 0x88000001u, offsetof(CameraParameterBlock, RLRSampleFadeStart)),
    Field("RLRPixelsPerStep", 0x84000001u, offsetof(CameraParameterBlock, RLRPixelsPerStep)),
    Field("RLRViewFadeStart", 0x88000001u, offsetof(CameraParameterBlock, RLRViewFadeStart)),
    Field("RLRViewFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, RLRViewFadeEnd)),
    Field("RLRDepthFadeStart", 0x88000001u, offsetof(CameraParameterBlock, RLRDepthFadeStart)),
    Field("RLRDepthFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, RLRDepthFadeEnd)),
    Field("RLREdgeFadeRange", 0x88000001u, offsetof(CameraParameterBlock, RLREdgeFadeRange)),
    Field("CloudOffsetY", 0x88000001u, offsetof(CameraParameterBlock, CloudOffsetY)),
    Field("CloudRenderType", 0x85000001u, offsetof(CameraParameterBlock, CloudRenderType)),
    Field("Cloud2ndWindX", 0x88000001u, offsetof(CameraParameterBlock, Cloud2ndWindX)),
    Field("Cloud2ndWindZ", 0x88000001u, offsetof(CameraParameterBlock, Cloud2ndWindZ)),
    Field("CloudNoiseScale", 0x88000001u, offsetof(CameraParameterBlock, CloudNoiseScale)),
    Field("CloudAttenuationScale", 0x88000001u, offsetof(CameraParameterBlock, CloudAttenuationScale)),
    Field("CloudDecalMapFrequencyX", 0x88000001u, offsetof(CameraParameterBlock, CloudDecalMapFrequencyX)),
    Field("CloudDensityMapFrequencyX", 0x88000001u,
          offsetof(CameraParameterBlock, CloudDensityMapFrequencyX)),
    Field("CloudDensityNoiseMapFrequencyX", 0x88000001u,
          offsetof(CameraParameterBlock, CloudDensityNoiseMapFrequencyX)),
    Field("CloudDecalMapFrequencyZ", 0x88000001u, offsetof(CameraParameterBlock, CloudDecalMapFrequencyZ)),
    Field("CloudDensityMapFrequencyZ", 0x88000001u,
          offsetof(CameraParameterBlock, CloudDensityMapFrequencyZ)),
    Field("CloudDensityNoiseMapFrequencyZ", 0x88000001u,
          offsetof(CameraParameterBlock, CloudDensityNoiseMapFrequencyZ)),
    Field("SnowQuaternion", 0x88000004u, offsetof(CameraParameterBlock, SnowQuaternion)),
    Field("SnowAlbedo", 0x88000003u, offsetof(CameraParameterBlock, SnowAlbedo)),
    Field("SnowReflectance", 0x88000001u, offsetof(CameraParameterBlock, SnowReflectance)),
    Field("SnowGlossiness", 0x88000001u, offsetof(CameraParameterBlock, SnowGlossiness)),
    Field("SnowDirFadeStart", 0x88000001u, offsetof(CameraParameterBlock, SnowDirFadeStart)),
    Field("SnowDirFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, SnowDirFadeEnd)),
    Field("SnowHeightFadeStart", 0x88000001u, offsetof(CameraParameterBlock, SnowHeightFadeStart)),
    Field("SnowHeightFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, SnowHeightFadeEnd)),
    Field("SnowRateScale", 0x88000001u, offsetof(CameraParameterBlock, SnowRateScale)),
    Field("SnowNormalMapScaleX", 0x88000001u, offsetof(CameraParameterBlock, SnowNormalMapScaleX)),
    Field("SnowNormalMapScaleZ", 0x88000001u, offsetof(CameraParameterBlock, SnowNormalMapScaleZ)),
    Field("SnowNormalMapOffsetX", 0x88000001u, offsetof(CameraParameterBlock, SnowNormalMapOffsetX)),
    Field("SnowNormalMapOffsetZ", 0x88000001u, offsetof(CameraParameterBlock, SnowNormalMapOffsetZ)),
    Field("SnowMaskMapScaleX", 0x88000001u, offsetof(CameraParameterBlock, SnowMaskMapScaleX)),
    Field("SnowMaskMapScaleZ", 0x88000001u, offsetof(CameraParameterBlock, SnowMaskMapScaleZ)),
    Field("SnowMaskMapOffsetX", 0x88000001u, offsetof(CameraParameterBlock, SnowMaskMapOffsetX)),
    Field("SnowMaskMapOffsetZ", 0x88000001u, offsetof(CameraParameterBlock, SnowMaskMapOffsetZ)),
    Field("SnowNormalBlurDepthThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, SnowNormalBlurDepthThreshold)),
    Field("SnowOcclusionRate", 0x88000001u, offsetof(CameraParameterBlock, SnowOcclusionRate)),
    Field("CloudParticleThickness", 0x88000001u, offsetof(CameraParameterBlock, CloudParticleThickness)),
    Field("ReflectiveShadowmapType", 0x84000001u, offsetof(CameraParameterBlock, ReflectiveShadowmapType)),
    Field("TimeOfDay", 0x88000001u, offsetof(CameraParameterBlock, TimeOfDay)),
    Field("Weather", 0x88000001u, offsetof(CameraParameterBlock, Weather)),
    Field("SnowNormalBlurSamplingNum", 0x84000001u,
          offsetof(CameraParameterBlock, SnowNormalBlurSamplingNum)),
    Field("SSAORadius", 0x88000001u, offsetof(CameraParameterBlock, SSAORadius)),
    Field("SSAOMaxRadiusRate", 0x88000001u, offsetof(CameraParameterBlock, SSAOMaxRadiusRate)),
    Field("SSAOContrast", 0x88000001u, offsetof(CameraParameterBlock, SSAOContrast)),
    Field("SSAOMaxOcclusion", 0x88000001u, offsetof(CameraParameterBlock, SSAOMaxOcclusion)),
    Field("SSAOAngleBias", 0x88000001u, offsetof(CameraParameterBlock, SSAOAngleBias)),
    Field("SSAOQuality", 0x84000001u, offsetof(CameraParameterBlock, SSAOQuality)),
    Field("SSAOResolution", 0x84000001u, offsetof(CameraParameterBlock, SSAOResolution)),
    Field("SSAOUseNormal", 0x84000001u, offsetof(CameraParameterBlock, SSAOUseNormal)),
    Field("SSAOUseViewDepth", 0x84000001u, offsetof(CameraParameterBlock, SSAOUseViewDepth)),
    Field("SSAORayNum", 0x84000001u, offsetof(CameraParameterBlock, SSAORayNum)),
    Field("SSAOStepNum", 0x84000001u, offsetof(CameraParameterBlock, SSAOStepNum)),
    Field("SSAOBlurSize", 0x84000001u, offsetof(CameraParameterBlock, SSAOBlurSize)),
    Field("SSAOBlurSharpness", 0x88000001u, offsetof(CameraParameterBlock, SSAOBlurSharpness)),
    Field("SSAOBlurLinearFilter", 0x84000001u, offsetof(CameraParameterBlock, SSAOBlurLinearFilter)),
    Field("SSAOBlurAtHalfSize", 0x84000001u, offsetof(CameraParameterBlock, SSAOBlurAtHalfSize)),
    Field("ShadowSampleNum", 0x85000001u, offsetof(CameraParameterBlock, ShadowSampleNum)),
    Field("LPVDisplacement", 0x88000001u, offsetof(CameraParameterBlock, LPVDisplacement)),
    Field("LPVLightScale", 0x88000001u, offsetof(CameraParameterBlock, LPVLightScale)),
    Field("LPVFluxAmp", 0x88000001u, offsetof(CameraParameterBlock, LPVFluxAmp)),
    Field("LPVOcclusionAmp", 0x88000001u, offsetof(CameraParameterBlock, LPVOcclusionAmp)),
    Field("LPVReflectAmp", 0x88000001u, offsetof(CameraParameterBlock, LPVReflectAmp)),
    Field("LPVCascadeScale", 0x88000001u, offsetof(CameraParameterBlock, LPVCascadeScale)),
    Field("LPVSHBlendFactor", 0x88000001u, offsetof(CameraParameterBlock, LPVSHBlendFactor)),
    Field("ShadowCascade2Start", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascade2Start)),
    Field("ShadowCascade3Start", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascade3Start)),
    Field("ReflectiveShadowmapCasterCamFar", 0x88000001u,
          offsetof(CameraParameterBlock, ReflectiveShadowmapCasterCamFar)),
    Field("LPVBoxelSize", 0x88000001u, offsetof(CameraParameterBlock, LPVBoxelSize)),
    Field("ReflectiveShadowmapCasterCamEyeTranslation", 0x88000001u,
          offsetof(CameraParameterBlock, ReflectiveShadowmapCasterCamEyeTranslation)),
    Field("ReflectiveShadowmapCasterCamNear", 0x88000001u,
          offsetof(CameraParameterBlock, ReflectiveShadowmapCasterCamNear)),
    Field("SkyDomeType", 0x85000001u, offsetof(CameraParameterBlock, SkyDomeType)),
    Field("S4SamplingNum", 0x84000001u, offsetof(CameraParameterBlock, S4SamplingNum)),
    Field("S4BlurCollectionType", 0x84000001u, offsetof(CameraParameterBlock, S4BlurCollectionType)),
    Field("RippleRateScale", 0x88000001u, offsetof(CameraParameterBlock, RippleRateScale)),
    Field("RippleReflectance", 0x88000001u, offsetof(CameraParameterBlock, RippleReflectance)),
    Field("RippleGlossinessFade", 0x88000001u, offsetof(CameraParameterBlock, RippleGlossinessFade)),
    Field("RippleEraseStart", 0x88000001u, offsetof(CameraParameterBlock, RippleEraseStart)),
    Field("RippleEraseEnd", 0x88000001u, offsetof(CameraParameterBlock, RippleEraseEnd)),
    Field("RippleSlopeFadeRange", 0x88000001u, offsetof(CameraParameterBlock, RippleSlopeFadeRange)),
    Field("RippleFlowSpeedX", 0x88000001u, offsetof(CameraParameterBlock, RippleFlowSpeedX)),
    Field("RippleFlowSpeedZ", 0x88000001u, offsetof(CameraParameterBlock, RippleFlowSpeedZ)),
    Field("RippleBlendSpeed", 0x88000001u, offsetof(CameraParameterBlock, RippleBlendSpeed)),
    Field("RippleScale", 0x88000001u, offsetof(CameraParameterBlock, RippleScale)),
    Field("LPVWidth", 0x84000001u, offsetof(CameraParameterBlock, LPVWidth)),
    Field("LPVHeight", 0x84000001u, offsetof(CameraParameterBlock, LPVHeight)),
    Field("LPVDepth", 0x84000001u, offsetof(CameraParameterBlock, LPVDepth)),
    Field("LPVIterationNum", 0x84000001u, offsetof(CameraParameterBlock, LPVIterationNum)),
    Field("ReflectiveShadowmapSize", 0x84000001u, offsetof(CameraParameterBlock, ReflectiveShadowmapSize)),
    Field("LPVInterpolateRange", 0x88000001u, offsetof(CameraParameterBlock, LPVInterpolateRange)),
    Field("LPVAmdMergeType", 0x84000001u, offsetof(CameraParameterBlock, LPVAmdMergeType)),
    Field("LPVAmdMergeStart", 0x88000001u, offsetof(CameraParameterBlock, LPVAmdMergeStart)),
    Field("LPVAmdMergeEnd", 0x88000001u, offsetof(CameraParameterBlock, LPVAmdMergeEnd)),
    Field("LPVAmdMergeStartRate", 0x88000001u, offsetof(CameraParameterBlock, LPVAmdMergeStartRate)),
    Field("LensSimulationObjectDistance", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationObjectDistance)),
    Field("LensSimulationInfiniteFocalLength", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationInfiniteFocalLength)),
    Field("LensSimulationFStop", 0x88000001u, offsetof(CameraParameterBlock, LensSimulationFStop)),
    Field("LensSimulationExposureDial", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationExposureDial)),
    Field("LensSimulationShutterSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationShutterSpeed)),
    Field("LensSimulationColorTemperature", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationColorTemperature)),
    Field("LensSimulationColorSaturation", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationColorSaturation)),
    Field("SSAOSnapToPixel", 0x84000001u, offsetof(CameraParameterBlock, SSAOSnapToPixel)),
    Field("SSAOSuppressHalo", 0x84000001u, offsetof(CameraParameterBlock, SSAOSuppressHalo)),
    Field("LPVInjectionType", 0x84000001u, offsetof(CameraParameterBlock, LPVInjectionType)),
    Field("LPVInjectionWeight", 0x88000001u, offsetof(CameraParameterBlock, LPVInjectionWeight)),
    Field("CloudShadingType", 0x84000001u, offsetof(CameraParameterBlock, CloudShadingType)),
    Field("CloudRayTraceNum", 0x84000001u, offsetof(CameraParameterBlock, CloudRayTraceNum)),
    Field("CloudThickness", 0x88000001u, offsetof(CameraParameterBlock, CloudThickness)),
    Field("CloudAttenuationDistance", 0x88000001u, offsetof(CameraParameterBlock, CloudAttenuationDistance)),
    Field("LensSimulationSunRadius", 0x88000001u, offsetof(CameraParameterBlock, LensSimulationSunRadius)),
    Field("CloudHeightTargetSize", 0x84000001u, offsetof(CameraParameterBlock, CloudHeightTargetSize)),
    Field("LensSimulationAnamorphicFlag", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationAnamorphicFlag)),
    Field("EffectColorScaler", 0x88000004u, offsetof(CameraParameterBlock, EffectColorScaler)),
    Field("CloudHeightNoiseChangeSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseChangeSpeed)),
    Field("CloudHeightNoiseScale", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightNoiseScale)),
    Field("CloudHeightSharpness", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightSharpness)),
    Field("CloudScatteringAttenuationScale", 0x88000001u,
          offsetof(CameraParameterBlock, CloudScatteringAttenuationScale)),
    Field("CloudViewRange", 0x88000001u, offsetof(CameraParameterBlock, CloudViewRange)),
    Field("CloudMaxRayTraceDeltaUV", 0x88000001u, offsetof(CameraParameterBlock, CloudMaxRayTraceDeltaUV)),
    Field("DecalBlendNum", 0x84000001u, offsetof(CameraParameterBlock, DecalBlendNum)),
    Field("PatternMapScaleX", 0x88000001u, offsetof(CameraParameterBlock, PatternMapScaleX)),
    Field("PatternMapScaleZ", 0x88000001u, offsetof(CameraParameterBlock, PatternMapScaleZ)),
    Field("PatternMapSpeedX", 0x88000001u, offsetof(CameraParameterBlock, PatternMapSpeedX)),
    Field("PatternMapSpeedZ", 0x88000001u, offsetof(CameraParameterBlock, PatternMapSpeedZ)),
    Field("CloudShadowCasterType", 0x84000001u, offsetof(CameraParameterBlock, CloudShadowCasterType)),
    Field("CloudHeightNoiseSeedOctave", 0x84000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseSeedOctave)),
    Field("CloudHeightNoiseSeedPersistence", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseSeedPersistence)),
    Field("CloudHeightNoiseSeedFreqScaleU", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseSeedFreqScaleU)),
    Field("CloudHeightNoiseSeedFreqScaleV", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseSeedFreqScaleV)),
    Field("CloudHeightNoiseSeedScale", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightNoiseSeedScale)),
    Field("LensSimulationExtensionFlag", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationExtensionFlag)),
    Field("StatisticalOceanAlbedo", 0x88000004u, offsetof(CameraParameterBlock, StatisticalOceanAlbedo)),
    Field("StatisticalOceanReflectance", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanReflectance)),
    Field("StatisticalOceanGlossiness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanGlossiness)),
    Field("VideoFrames", 0x85000001u, offsetof(CameraParameterBlock, VideoFrames)),
    Field("FPS", 0x85000001u, offsetof(CameraParameterBlock, FPS)),
    Field("RLRResolution", 0x84000001u, offsetof(CameraParameterBlock, RLRResolution)),
    Field("BiasForShadowBiasAccessory", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForShadowBiasAccessory)),
    Field("EventCustomFlag", 0x85000001u, offsetof(CameraParameterBlock, EventCustomFlag)),
    Field("RLRExtMergeThreshold", 0x88000001u, offsetof(CameraParameterBlock, RLRExtMergeThreshold)),
    Field("RLRAvoidPenetrationType", 0x84000001u, offsetof(CameraParameterBlock, RLRAvoidPenetrationType)),
    Field("CloudHeightMultiChannelNoiseSeedOctave0", 0x84000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedOctave0)),
    Field("CloudHeightMultiChannelNoiseSeedOctave1", 0x84000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedOctave1)),
    Field("CloudHeightMultiChannelNoiseSeedOctave2", 0x84000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedOctave2)),
    Field("CloudHeightMultiChannelNoiseSeedOctave3", 0x84000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedOctave3)),
    Field("CloudHeightMultiChannelNoiseSeedPersistence0", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedPersistence0)),
    Field("CloudHeightMultiChannelNoiseSeedPersistence1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedPersistence1)),
    Field("CloudHeightMultiChannelNoiseSeedPersistence2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedPersistence2)),
    Field("CloudHeightMultiChannelNoiseSeedPersistence3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedPersistence3)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleU0", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleU0)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleU1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleU1)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleU2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleU2)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleU3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleU3)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleV0", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleV0)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleV1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleV1)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleV2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleV2)),
    Field("CloudHeightMultiChannelNoiseSeedFreqScaleV3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedFreqScaleV3)),
    Field("CloudHeightMultiChannelNoiseSeedScale0", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedScale0)),
    Field("CloudHeightMultiChannelNoiseSeedScale1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedScale1)),
    Field("CloudHeightMultiChannelNoiseSeedScale2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedScale2)),
    Field("CloudHeightMultiChannelNoiseSeedScale3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudHeightMultiChannelNoiseSeedScale3)),
    Field("CloudHeightScale0", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightScale0)),
    Field("CloudHeightScale1", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightScale1)),
    Field("CloudHeightScale2", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightScale2)),
    Field("CloudHeightScale3", 0x88000001u, offsetof(CameraParameterBlock, CloudHeightScale3)),
    Field("CloudRayTraceLayerNum", 0x84000001u, offsetof(CameraParameterBlock, CloudRayTraceLayerNum)),
    Field("ShadowCascade1SlopeBias", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascade1SlopeBias)),
    Field("BiasForShadowCascade1BiasAccessory", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForShadowCascade1BiasAccessory)),
    Field("ShadowCascade2SlopeBias", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascade2SlopeBias)),
    Field("BiasForShadowCascade2BiasAccessory", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForShadowCascade2BiasAccessory)),
    Field("ShadowCascade3SlopeBias", 0x88000001u, offsetof(CameraParameterBlock, ShadowCascade3SlopeBias)),
    Field("BiasForShadowCascade3BiasAccessory", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForShadowCascade3BiasAccessory)),
    Field("ShadowSlopeBiasType", 0x84000001u, offsetof(CameraParameterBlock, ShadowSlopeBiasType)),
    Field("SubShadowmapResolution", 0x85000001u, offsetof(CameraParameterBlock, SubShadowmapResolution)),
    Field("SubShadowSlopeBias1", 0x88000001u, offsetof(CameraParameterBlock, SubShadowSlopeBias1)),
    Field("BiasForSubShadowBiasAccessory1", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForSubShadowBiasAccessory1)),
    Field("SubShadowSlopeBias2", 0x88000001u, offsetof(CameraParameterBlock, SubShadowSlopeBias2)),
    Field("BiasForSubShadowBiasAccessory2", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForSubShadowBiasAccessory2)),
    Field("SubShadowSlopeBias3", 0x88000001u, offsetof(CameraParameterBlock, SubShadowSlopeBias3)),
    Field("BiasForSubShadowBiasAccessory3", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForSubShadowBiasAccessory3)),
    Field("SubShadowSlopeBias4", 0x88000001u, offsetof(CameraParameterBlock, SubShadowSlopeBias4)),
    Field("BiasForSubShadowBiasAccessory4", 0x88000001u,
          offsetof(CameraParameterBlock, BiasForSubShadowBiasAccessory4)),
    Field("CloudMultiChannelWindScale0", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelWindScale0)),
    Field("CloudMultiChannelWindScale1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelWindScale1)),
    Field("CloudMultiChannelWindScale2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelWindScale2)),
    Field("CloudMultiChannelWindScale3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelWindScale3)),
    Field("DOFDistantBlurZThreshold", 0x88000001u, offsetof(CameraParameterBlock, DOFDistantBlurZThreshold)),
    Field("DOFDistantBlurIntensity", 0x88000001u, offsetof(CameraParameterBlock, DOFDistantBlurIntensity)),
    Field("CloudMultiChannelHeightSharpness1", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelHeightSharpness1)),
    Field("CloudMultiChannelHeightSharpness2", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelHeightSharpness2)),
    Field("CloudMultiChannelHeightSharpness3", 0x88000001u,
          offsetof(CameraParameterBlock, CloudMultiChannelHeightSharpness3)),
    Field("GrassPigmentScaler", 0x88000001u, offsetof(CameraParameterBlock, GrassPigmentScaler)),
    Field("GrassPigmentDiffuseColorScaler", 0x88000001u,
          offsetof(CameraParameterBlock, GrassPigmentDiffuseColorScaler)),
    Field("LPVScatterInj", 0x88000001u, offsetof(CameraParameterBlock, LPVScatterInj)),
    Field("GustDelayTimeRange", 0x88000001u, offsetof(CameraParameterBlock, GustDelayTimeRange)),
    Field("CloudCircleColor", 0x88000003u, offsetof(CameraParameterBlock, CloudCircleColor)),
    Field("CloudCircleShadingSmoothing", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleShadingSmoothing)),
    Field("CloudCircleShadingContrast", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleShadingContrast)),
    Field("CloudCircleBacklitShadingRange", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleBacklitShadingRange)),
    Field("CloudCircleCenterY", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleCenterY)),
    Field("CloudCircleRadius", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleRadius)),
    Field("CloudCircleHeight", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleHeight)),
    Field("CloudCircleTextureScrollU", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleTextureScrollU)),
    Field("CloudCircleTextureScrollV", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleTextureScrollV)),
    Field("CloudCircleTextureFreqU", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleTextureFreqU)),
    Field("CloudCircleTextureFreqV", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleTextureFreqV)),
    Field("CloudCircleThickness", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleThickness)),
    Field("CloudCircleAttenuationDistance", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleAttenuationDistance)),
    Field("CloudCircleMaxRayTraceDeltaUV", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleMaxRayTraceDeltaUV)),
    Field("CloudCircleScatteringAttenuationScale", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleScatteringAttenuationScale)),
    Field("CloudCircleFadeInStartV", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleFadeInStartV)),
    Field("CloudCircleFadeInEndV", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleFadeInEndV)),
    Field("CloudCircleFadeOutStartV", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleFadeOutStartV)),
    Field("CloudCircleFadeOutEndV", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleFadeOutEndV)),
    Field("CloudCircleMaxDensity", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleMaxDensity)),
    Field("CloudCircleTransparency", 0x88000001u, offsetof(CameraParameterBlock, CloudCircleTransparency)),
    Field("CloudCircleHeightNoiseSeedPersistence", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleHeightNoiseSeedPersistence)),
    Field("CloudCircleHeightNoiseSeedFreqScaleU", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleHeightNoiseSeedFreqScaleU)),
    Field("CloudCircleHeightNoiseSeedFreqScaleV", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleHeightNoiseSeedFreqScaleV)),
    Field("CloudCircleHeightNoiseSeedScale", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleHeightNoiseSeedScale)),
    Field("CloudCircleHeightNoiseSeedOctave", 0x84000001u,
          offsetof(CameraParameterBlock, CloudCircleHeightNoiseSeedOctave)),
    Field("CloudCircleRayTraceNum", 0x84000001u, offsetof(CameraParameterBlock, CloudCircleRayTraceNum)),
    Field("CloudCircleLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, CloudCircleLightGroupID)),
    Field("CloudCircleBottomShadingThickness", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleBottomShadingThickness)),
    Field("CloudCircleBottomShadingSharpness", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleBottomShadingSharpness)),
    Field("CloudCircleBottomShadingAttenuation", 0x88000001u,
          offsetof(CameraParameterBlock, CloudCircleBottomShadingAttenuation)),
    Field("CloudCircleBottomColor", 0x88000003u, offsetof(CameraParameterBlock, CloudCircleBottomColor)),
    Field("LensSimulationTemporalAAVelocityWeight", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationTemporalAAVelocityWeight)),
    Field("LensSimulationTemporalAADepthDiffThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationTemporalAADepthDiffThreshold)),
    Field("LensSimulationTemporalAABaseWeight", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationTemporalAABaseWeight)),
    Field("LensSimulationTemporalAAEnable", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationTemporalAAEnable)),
    Field("StatisticalOceanTextureWaveAmplitude", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveAmplitude)),
    Field("StatisticalOceanTextureWaveLength", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveLength)),
    Field("StatisticalOceanTextureWaveWidth", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveWidth)),
    Field("StatisticalOceanTextureWaveScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveScale)),
    Field("StatisticalOceanTextureWaveSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveSpeed)),
    Field("StatisticalOceanTextureWaveScatter", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveScatter)),
    Field("StatisticalOceanTextureWaveKurtosis", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveKurtosis)),
    Field("StatisticalOceanShaderAccessory", 0x85000001u,
          offsetof(CameraParameterBlock, StatisticalOceanShaderAccessory)),
    Field("StatisticalOceanShoalingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanShoalingScale)),
    Field("StatisticalOceanBubbleShoalingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleShoalingScale)),
    Field("StatisticalOceanBubbleDepth", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleDepth)),
    Field("StatisticalOceanWaveTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveTextureScaleX)),
    Field("StatisticalOceanWaveTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveTextureScaleZ)),
    Field("StatisticalOceanBubbleTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleTextureScaleX)),
    Field("StatisticalOceanBubbleTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleTextureScaleZ)),
    Field("StatisticalOceanHeightMapTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanHeightMapTextureScaleX)),
    Field("StatisticalOceanHeightMapTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanHeightMapTextureScaleZ)),
    Field("StatisticalOceanHeightMapTextureOffsetX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanHeightMapTextureOffsetX)),
    Field("StatisticalOceanHeightMapTextureOffsetZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanHeightMapTextureOffsetZ)),
    Field("StatisticalOceanCrestLightIntensity", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanCrestLightIntensity)),
    Field("StatisticalOceanTextureWaveDirectX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveDirectX)),
    Field("StatisticalOceanTextureWaveDirectZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanTextureWaveDirectZ)),
    Field("SkyPlaneGlowQuaternion", 0x88000004u, offsetof(CameraParameterBlock, SkyPlaneGlowQuaternion)),
    Field("SkyPlaneGlowColor", 0x88000003u, offsetof(CameraParameterBlock, SkyPlaneGlowColor)),
    Field("SkyPlaneGlowFade", 0x88000001u, offsetof(CameraParameterBlock, SkyPlaneGlowFade)),
    Field("SkyPlaneGlowStartAngle", 0x88000001u, offsetof(CameraParameterBlock, SkyPlaneGlowStartAngle)),
    Field("SkyPlaneGlowEndAngle", 0x88000001u, offsetof(CameraParameterBlock, SkyPlaneGlowEndAngle)),
    Field("SkyPlaneGlowType", 0x84000001u, offsetof(CameraParameterBlock, SkyPlaneGlowType)),
    Field("LensSimulationGhostScale", 0x88000001u, offsetof(CameraParameterBlock, LensSimulationGhostScale)),
    Field("LensSimulationHaloScale", 0x88000001u, offsetof(CameraParameterBlock, LensSimulationHaloScale)),
    Field("LensSimulationBloomScale", 0x88000001u, offsetof(CameraParameterBlock, LensSimulationBloomScale)),
    Field("LensSimulationVignettingFade", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationVignettingFade)),
    Field("StatisticalOceanWaveSurfaceBubbleColor", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleColor)),
    Field("StatisticalOceanWaveSurfaceBubbleColorA", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleColorA)),
    Field("StatisticalOceanWaveSurfaceBubbleReflectance", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleReflectance)),
    Field("StatisticalOceanWaveSurfaceBubbleGlossiness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleGlossiness)),
    Field("StatisticalOceanWaveSurfaceBubbleBeginPhase", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleBeginPhase)),
    Field("StatisticalOceanWaveSurfaceBubbleLength", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleLength)),
    Field("StatisticalOceanWaveSurfaceBubbleFadingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleFadingScale)),
    Field("StatisticalOceanWaveInnerBubbleColor", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleColor)),
    Field("StatisticalOceanWaveInnerBubbleColorA", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleColorA)),
    Field("StatisticalOceanWaveInnerBubbleReflectance", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleReflectance)),
    Field("StatisticalOceanWaveInnerBubbleGlossiness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleGlossiness)),
    Field("StatisticalOceanWaveInnerBubbleBeginPhase", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleBeginPhase)),
    Field("StatisticalOceanWaveInnerBubbleLength", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleLength)),
    Field("StatisticalOceanWaveInnerBubbleFadingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleFadingScale)),
    Field("StatisticalOceanWaveShoreBubbleColor", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleColor)),
    Field("StatisticalOceanWaveShoreBubbleColorA", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleColorA)),
    Field("StatisticalOceanWaveShoreBubbleReflectance", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleReflectance)),
    Field("StatisticalOceanWaveShoreBubbleGlossiness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleGlossiness)),
    Field("StatisticalOceanWaveShoreBubbleDisplacementScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleDisplacementScale)),
    Field("StatisticalOceanWaveShoreBubbleNormalScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleNormalScale)),
    Field("StatisticalOceanScatteringColor", 0x88000003u,
          offsetof(CameraParameterBlock, StatisticalOceanScatteringColor)),
    Field("StatisticalOceanScatteringPower", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanScatteringPower)),
    Field("StatisticalOceanWaveSurfaceBubbleAlphaThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleAlphaThreshold)),
    Field("StatisticalOceanWaveInnerBubbleAlphaThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleAlphaThreshold)),
    Field("StatisticalOceanWaveShoreBubbleGlossinessDumping", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleGlossinessDumping)),
    Field("StatisticalOceanWaveShoreBubbleAlphaThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleAlphaThreshold)),
    Field("HeightFogLayer0FlucVelocityScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0FlucVelocityScaler)),
    Field("HeightFogLayer0Fluc0EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc0EffectHeight)),
    Field("HeightFogLayer0Fluc0xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc0xScaler)),
    Field("HeightFogLayer0Fluc0xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc0xVelocity)),
    Field("HeightFogLayer0Fluc0zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc0zScaler)),
    Field("HeightFogLayer0Fluc0zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc0zVelocity)),
    Field("HeightFogLayer0Fluc1EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc1EffectHeight)),
    Field("HeightFogLayer0Fluc1xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc1xScaler)),
    Field("HeightFogLayer0Fluc1xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc1xVelocity)),
    Field("HeightFogLayer0Fluc1zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc1zScaler)),
    Field("HeightFogLayer0Fluc1zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc1zVelocity)),
    Field("HeightFogLayer0Fluc2EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc2EffectHeight)),
    Field("HeightFogLayer0Fluc2xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc2xScaler)),
    Field("HeightFogLayer0Fluc2xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc2xVelocity)),
    Field("HeightFogLayer0Fluc2zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc2zScaler)),
    Field("HeightFogLayer0Fluc2zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc2zVelocity)),
    Field("HeightFogLayer0Fluc3EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc3EffectHeight)),
    Field("HeightFogLayer0Fluc3xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc3xScaler)),
    Field("HeightFogLayer0Fluc3xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc3xVelocity)),
    Field("HeightFogLayer0Fluc3zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc3zScaler)),
    Field("HeightFogLayer0Fluc3zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer0Fluc3zVelocity)),
    Field("StatisticalOceanBubbleSpawnScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleSpawnScale)),
    Field("StatisticalOceanBubbleSpawnInterval", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleSpawnInterval)),
    Field("StatisticalOceanBubbleSpeedScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleSpeedScale)),
    Field("StatisticalOceanBubblePower", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubblePower)),
    Field("StatisticalOceanBubbleLifeSpan", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanBubbleLifeSpan)),
    Field("HeightFogLayer1FadeInMode", 0x84000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1FadeInMode)),
    Field("HeightFogLayer1FadeInStart", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1FadeInStart)),
    Field("HeightFogLayer1FadeInEnd", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer1FadeInEnd)),
    Field("HeightFogLayer1FlucVelocityScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1FlucVelocityScaler)),
    Field("HeightFogLayer1Fluc0EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc0EffectHeight)),
    Field("HeightFogLayer1Fluc0xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc0xScaler)),
    Field("HeightFogLayer1Fluc0xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc0xVelocity)),
    Field("HeightFogLayer1Fluc0zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc0zScaler)),
    Field("HeightFogLayer1Fluc0zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc0zVelocity)),
    Field("HeightFogLayer1Fluc1EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc1EffectHeight)),
    Field("HeightFogLayer1Fluc1xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc1xScaler)),
    Field("HeightFogLayer1Fluc1xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc1xVelocity)),
    Field("HeightFogLayer1Fluc1zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc1zScaler)),
    Field("HeightFogLayer1Fluc1zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc1zVelocity)),
    Field("HeightFogLayer1Fluc2EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc2EffectHeight)),
    Field("HeightFogLayer1Fluc2xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc2xScaler)),
    Field("HeightFogLayer1Fluc2xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc2xVelocity)),
    Field("HeightFogLayer1Fluc2zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc2zScaler)),
    Field("HeightFogLayer1Fluc2zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc2zVelocity)),
    Field("HeightFogLayer1Fluc3EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc3EffectHeight)),
    Field("HeightFogLayer1Fluc3xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc3xScaler)),
    Field("HeightFogLayer1Fluc3xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc3xVelocity)),
    Field("HeightFogLayer1Fluc3zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc3zScaler)),
    Field("HeightFogLayer1Fluc3zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer1Fluc3zVelocity)),
    Field("HeightFogLayer2FadeInMode", 0x84000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2FadeInMode)),
    Field("HeightFogLayer2FadeInStart", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2FadeInStart)),
    Field("HeightFogLayer2FadeInEnd", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer2FadeInEnd)),
    Field("HeightFogLayer2Mode", 0x84000001u, offsetof(CameraParameterBlock, HeightFogLayer2Mode)),
    Field("HeightFogLayer2Start", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer2Start)),
    Field("HeightFogLayer2End", 0x88000001u, offsetof(CameraParameterBlock, HeightFogLayer2End)),
    Field("HeightFogLayer2Color", 0x88000004u, offsetof(CameraParameterBlock, HeightFogLayer2Color)),
    Field("HeightFogLayer2FlucVelocityScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2FlucVelocityScaler)),
    Field("HeightFogLayer2Fluc0EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc0EffectHeight)),
    Field("HeightFogLayer2Fluc0xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc0xScaler)),
    Field("HeightFogLayer2Fluc0xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc0xVelocity)),
    Field("HeightFogLayer2Fluc0zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc0zScaler)),
    Field("HeightFogLayer2Fluc0zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc0zVelocity)),
    Field("HeightFogLayer2Fluc1EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc1EffectHeight)),
    Field("HeightFogLayer2Fluc1xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc1xScaler)),
    Field("HeightFogLayer2Fluc1xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc1xVelocity)),
    Field("HeightFogLayer2Fluc1zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc1zScaler)),
    Field("HeightFogLayer2Fluc1zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc1zVelocity)),
    Field("HeightFogLayer2Fluc2EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc2EffectHeight)),
    Field("HeightFogLayer2Fluc2xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc2xScaler)),
    Field("HeightFogLayer2Fluc2xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc2xVelocity)),
    Field("HeightFogLayer2Fluc2zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc2zScaler)),
    Field("HeightFogLayer2Fluc2zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc2zVelocity)),
    Field("HeightFogLayer2Fluc3EffectHeight", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc3EffectHeight)),
    Field("HeightFogLayer2Fluc3xScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc3xScaler)),
    Field("HeightFogLayer2Fluc3xVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc3xVelocity)),
    Field("HeightFogLayer2Fluc3zScaler", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc3zScaler)),
    Field("HeightFogLayer2Fluc3zVelocity", 0x88000001u,
          offsetof(CameraParameterBlock, HeightFogLayer2Fluc3zVelocity)),
    Field("ShadowCascadeRectLeft", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascadeRectLeft)),
    Field("ShadowCascadeRectTop", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascadeRectTop)),
    Field("ShadowCascadeRectWidth", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascadeRectWidth)),
    Field("ShadowCascadeRectHeight", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascadeRectHeight)),
    Field("ShadowCascade1RectLeft", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade1RectLeft)),
    Field("ShadowCascade1RectTop", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade1RectTop)),
    Field("ShadowCascade1RectWidth", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade1RectWidth)),
    Field("ShadowCascade1RectHeight", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade1RectHeight)),
    Field("ShadowCascade2RectLeft", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade2RectLeft)),
    Field("ShadowCascade2RectTop", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade2RectTop)),
    Field("ShadowCascade2RectWidth", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade2RectWidth)),
    Field("ShadowCascade2RectHeight", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade2RectHeight)),
    Field("ShadowCascade3RectLeft", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade3RectLeft)),
    Field("ShadowCascade3RectTop", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade3RectTop)),
    Field("ShadowCascade3RectWidth", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade3RectWidth)),
    Field("ShadowCascade3RectHeight", 0x84000001u, offsetof(CameraParameterBlock, ShadowCascade3RectHeight)),
    Field("ShadowCascadeRectResolveType", 0x84000001u,
          offsetof(CameraParameterBlock, ShadowCascadeRectResolveType)),
    Field("VolumetricFogScatterScale", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogScatterScale)),
    Field("VolumetricFogKeyLightShadowmapType", 0x84000001u,
          offsetof(CameraParameterBlock, VolumetricFogKeyLightShadowmapType)),
    Field("VolumetricFogFarDistance", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogFarDistance)),
    Field("VolumetricFogDustScale", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogDustScale)),
    Field("VolumetricFogAltitude", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogAltitude)),
    Field("VolumetricFogTemporalFactor", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogTemporalFactor)),
    Field("VolumetricFogResolutionX", 0x84000001u, offsetof(CameraParameterBlock, VolumetricFogResolutionX)),
    Field("VolumetricFogResolutionZ", 0x84000001u, offsetof(CameraParameterBlock, VolumetricFogResolutionZ)),
    Field("VolumetricFogDustSpeed", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogDustSpeed)),
    Field("VolumetricFogDustQuaternion", 0x88000004u,
          offsetof(CameraParameterBlock, VolumetricFogDustQuaternion)),
    Field("ShadowExponent", 0x88000001u, offsetof(CameraParameterBlock, ShadowExponent)),
    Field("VolumetricFogKeyLightScatterScale", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogKeyLightScatterScale)),
    Field("VolumetricFogKeyLightG", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogKeyLightG)),
    Field("ShadowmapCubicResolution", 0x84000001u, offsetof(CameraParameterBlock, ShadowmapCubicResolution)),
    Field("ShadowmapPlanarResolution", 0x84000001u,
          offsetof(CameraParameterBlock, ShadowmapPlanarResolution)),
    Field("RLRReflectFarPlaneType", 0x84000001u, offsetof(CameraParameterBlock, RLRReflectFarPlaneType)),
    Field("VolumetricFogCustomSMResolution", 0x84000001u,
          offsetof(CameraParameterBlock, VolumetricFogCustomSMResolution)),
    Field("VolumetricFogCustomSMSlopeBias", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogCustomSMSlopeBias)),
    Field("VolumetricFogCustomSMBiasForShadowBiasAccessory", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogCustomSMBiasForShadowBiasAccessory)),
    Field("ShadowmapExponentSource", 0x84000001u, offsetof(CameraParameterBlock, ShadowmapExponentSource)),
    Field("ShadowExponentBlurSize", 0x88000001u, offsetof(CameraParameterBlock, ShadowExponentBlurSize)),
    Field("VolumetricFogDustWindFade", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogDustWindFade)),
    Field("LensSimulationLowLuminanceBloomingFix", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationLowLuminanceBloomingFix)),
    Field("SkyRenderType", 0x84000001u, offsetof(CameraParameterBlock, SkyRenderType)),
    Field("Sky2ExposureScaleSource", 0x84000001u, offsetof(CameraParameterBlock, Sky2ExposureScaleSource)),
    Field("Sky2ExposureScale", 0x88000001u, offsetof(CameraParameterBlock, Sky2ExposureScale)),
    Field("Sky2PlaneSunSizeScale", 0x88000001u, offsetof(CameraParameterBlock, Sky2PlaneSunSizeScale)),
    Field("Sky2PlaneSunRadianceScale", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2PlaneSunRadianceScale)),
    Field("Sky2PlaneMoonSizeScale", 0x88000001u, offsetof(CameraParameterBlock, Sky2PlaneMoonSizeScale)),
    Field("Sky2PlaneMoonRadianceScale", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2PlaneMoonRadianceScale)),
    Field("Sky2PlaneMilkyWayRadianceScale", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2PlaneMilkyWayRadianceScale)),
    Field("Sky2StarDiameterTexel", 0x88000001u, offsetof(CameraParameterBlock, Sky2StarDiameterTexel)),
    Field("Sky2StarBlinkSpeed", 0x88000001u, offsetof(CameraParameterBlock, Sky2StarBlinkSpeed)),
    Field("GrassLightGroupID", 0x85000001u, offsetof(CameraParameterBlock, GrassLightGroupID)),
    Field("SSAOEndRadius", 0x88000001u, offsetof(CameraParameterBlock, SSAOEndRadius)),
    Field("SSAOLerpStart", 0x88000001u, offsetof(CameraParameterBlock, SSAOLerpStart)),
    Field("SSAOLerpEnd", 0x88000001u, offsetof(CameraParameterBlock, SSAOLerpEnd)),
    Field("LayeredBRDFLy1Ior0", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Ior0)),
    Field("LayeredBRDFLy1Ior1", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Ior1)),
    Field("LayeredBRDFLy1Ior2", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Ior2)),
    Field("LayeredBRDFLy1Ior3", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Ior3)),
    Field("LayeredBRDFLy1Glossiness0", 0x88000001u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Glossiness0)),
    Field("LayeredBRDFLy1Glossiness1", 0x88000001u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Glossiness1)),
    Field("LayeredBRDFLy1Glossiness2", 0x88000001u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Glossiness2)),
    Field("LayeredBRDFLy1Glossiness3", 0x88000001u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Glossiness3)),
    Field("LayeredBRDFLy1Absorbance0", 0x88000003u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Absorbance0)),
    Field("LayeredBRDFLy1Absorbance1", 0x88000003u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Absorbance1)),
    Field("LayeredBRDFLy1Absorbance2", 0x88000003u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Absorbance2)),
    Field("LayeredBRDFLy1Absorbance3", 0x88000003u,
          offsetof(CameraParameterBlock, LayeredBRDFLy1Absorbance3)),
    Field("LayeredBRDFLy2IorR0", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorR0)),
    Field("LayeredBRDFLy2IorR1", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorR1)),
    Field("LayeredBRDFLy2IorR2", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorR2)),
    Field("LayeredBRDFLy2IorR3", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorR3)),
    Field("LayeredBRDFLy2IorI0", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorI0)),
    Field("LayeredBRDFLy2IorI1", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorI1)),
    Field("LayeredBRDFLy2IorI2", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorI2)),
    Field("LayeredBRDFLy2IorI3", 0x88000003u, offsetof(CameraParameterBlock, LayeredBRDFLy2IorI3)),
    Field("LayeredBRDFLy1Thickness0", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Thickness0)),
    Field("LayeredBRDFLy1Thickness1", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Thickness1)),
    Field("LayeredBRDFLy1Thickness2", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Thickness2)),
    Field("LayeredBRDFLy1Thickness3", 0x88000001u, offsetof(CameraParameterBlock, LayeredBRDFLy1Thickness3)),
    Field("LPVLocalLightScale", 0x88000001u, offsetof(CameraParameterBlock, LPVLocalLightScale)),
    Field("S4Strength", 0x88000004u, offsetof(CameraParameterBlock, S4Strength)),
    Field("LPVLocalLightScatterInj", 0x88000001u, offsetof(CameraParameterBlock, LPVLocalLightScatterInj)),
    Field("LPVPeripheryFadeRange", 0x88000001u, offsetof(CameraParameterBlock, LPVPeripheryFadeRange)),
    Field("LPVPeripheryFadeFactor", 0x88000001u, offsetof(CameraParameterBlock, LPVPeripheryFadeFactor)),
    Field("StatisticalOceanWaveSurfaceBubbleBanishingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleBanishingScale)),
    Field("StatisticalOceanWaveInnerBubbleBanishingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleBanishingScale)),
    Field("StatisticalOceanWaveShoreBubbleBanishingScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleBanishingScale)),
    Field("CausticsTextureSizeX", 0x88000001u, offsetof(CameraParameterBlock, CausticsTextureSizeX)),
    Field("CausticsTextureSizeZ", 0x88000001u, offsetof(CameraParameterBlock, CausticsTextureSizeZ)),
    Field("CausticsRangeHigh", 0x88000001u, offsetof(CameraParameterBlock, CausticsRangeHigh)),
    Field("CausticsRangeLow", 0x88000001u, offsetof(CameraParameterBlock, CausticsRangeLow)),
    Field("CausticsFadingLengthHigh", 0x88000001u, offsetof(CameraParameterBlock, CausticsFadingLengthHigh)),
    Field("CausticsFadingLengthLow", 0x88000001u, offsetof(CameraParameterBlock, CausticsFadingLengthLow)),
    Field("CausticsMaxPower", 0x88000001u, offsetof(CameraParameterBlock, CausticsMaxPower)),
    Field("CausticsRaycastCount", 0x88000001u, offsetof(CameraParameterBlock, CausticsRaycastCount)),
    Field("CausticsClearly", 0x88000001u, offsetof(CameraParameterBlock, CausticsClearly)),
    Field("CausticsPower", 0x88000001u, offsetof(CameraParameterBlock, CausticsPower)),
    Field("CausticsCastAngleAjust", 0x88000001u, offsetof(CameraParameterBlock, CausticsCastAngleAjust)),
    Field("CausticsVirtualDepth", 0x88000001u, offsetof(CameraParameterBlock, CausticsVirtualDepth)),
    Field("CausticsEndDepth", 0x88000001u, offsetof(CameraParameterBlock, CausticsEndDepth)),
    Field("CausticsThreshold", 0x88000001u, offsetof(CameraParameterBlock, CausticsThreshold)),
    Field("StatisticalOceanPresetID", 0x85000001u, offsetof(CameraParameterBlock, StatisticalOceanPresetID)),
    Field("TerrainTessellationMaxDistance", 0x88000001u,
          offsetof(CameraParameterBlock, TerrainTessellationMaxDistance)),
    Field("TerrainTessellationDivisionFactor", 0x88000001u,
          offsetof(CameraParameterBlock, TerrainTessellationDivisionFactor)),
    Field("VolumetricFogWarmupFrameNum", 0x84000001u,
          offsetof(CameraParameterBlock, VolumetricFogWarmupFrameNum)),
    Field("StatisticalOceanWaveSurfaceBubbleAnimationSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleAnimationSpeed)),
    Field("StatisticalOceanWaveInnerBubbleAnimationSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleAnimationSpeed)),
    Field("StatisticalOceanWaveShoreBubbleAnimationSpeed", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleAnimationSpeed)),
    Field("RainDropAlbedo", 0x88000003u, offsetof(CameraParameterBlock, RainDropAlbedo)),
    Field("RainDropReflectance", 0x88000001u, offsetof(CameraParameterBlock, RainDropReflectance)),
    Field("RainDropGlossiness", 0x88000001u, offsetof(CameraParameterBlock, RainDropGlossiness)),
    Field("RainDropRefractiveIndex", 0x88000001u, offsetof(CameraParameterBlock, RainDropRefractiveIndex)),
    Field("RainDropTransparency", 0x88000001u, offsetof(CameraParameterBlock, RainDropTransparency)),
    Field("RainDropMaxDrawRange", 0x88000001u, offsetof(CameraParameterBlock, RainDropMaxDrawRange)),
    Field("RainDropHeightRange", 0x88000001u, offsetof(CameraParameterBlock, RainDropHeightRange)),
    Field("RainDropBottom", 0x88000001u, offsetof(CameraParameterBlock, RainDropBottom)),
    Field("RainDropPrecipitation", 0x88000001u, offsetof(CameraParameterBlock, RainDropPrecipitation)),
    Field("FXAAEnable", 0x85000001u, offsetof(CameraParameterBlock, FXAAEnable)),
    Field("GrassWindPowerScaler", 0x88000001u, offsetof(CameraParameterBlock, GrassWindPowerScaler)),
    Field("RainDropSizeWidthScale", 0x88000001u, offsetof(CameraParameterBlock, RainDropSizeWidthScale)),
    Field("RainDropSizeHeightScale", 0x88000001u, offsetof(CameraParameterBlock, RainDropSizeHeightScale)),
    Field("RainDropSplashSizeWidthScale", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashSizeWidthScale)),
    Field("RainDropSplashSizeHeightScale", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashSizeHeightScale)),
    Field("RainDropRippleSizeScale", 0x88000001u, offsetof(CameraParameterBlock, RainDropRippleSizeScale)),
    Field("RainDropNormalDisplacementScale", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropNormalDisplacementScale)),
    Field("RainDropShutterSpeedScale", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropShutterSpeedScale)),
    Field("RainDropLightGroupID", 0x84000001u, offsetof(CameraParameterBlock, RainDropLightGroupID)),
    Field("RainDropRippleDecalAlbedoBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleDecalAlbedoBlendWeight)),
    Field("RainDropRippleDecalNormalBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleDecalNormalBlendWeight)),
    Field("RainDropRippleDecalReflectanceBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleDecalReflectanceBlendWeight)),
    Field("RainDropRippleDecalGlossinessBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleDecalGlossinessBlendWeight)),
    Field("RainDropRippleDecalFade", 0x88000001u, offsetof(CameraParameterBlock, RainDropRippleDecalFade)),
    Field("RainDropRippleFadeEndAngle", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleFadeEndAngle)),
    Field("RainDropRippleFadeStartAngle", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleFadeStartAngle)),
    Field("RainDropSplashAlbedo", 0x88000003u, offsetof(CameraParameterBlock, RainDropSplashAlbedo)),
    Field("RainDropSplashReflectance", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashReflectance)),
    Field("RainDropSplashGlossiness", 0x88000001u, offsetof(CameraParameterBlock, RainDropSplashGlossiness)),
    Field("RainDropSplashRefractiveIndex", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashRefractiveIndex)),
    Field("RainDropSplashTransparency", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashTransparency)),
    Field("RainDropSplashMaterialSpan", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashMaterialSpan)),
    Field("RainDropCollisionProbability", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropCollisionProbability)),
    Field("RainDropCollisionDepth", 0x88000001u, offsetof(CameraParameterBlock, RainDropCollisionDepth)),
    Field("RainDropAngleRange", 0x88000001u, offsetof(CameraParameterBlock, RainDropAngleRange)),
    Field("RainDropHeightMaskScaleX", 0x88000001u, offsetof(CameraParameterBlock, RainDropHeightMaskScaleX)),
    Field("RainDropHeightMaskScaleZ", 0x88000001u, offsetof(CameraParameterBlock, RainDropHeightMaskScaleZ)),
    Field("RainDropHeightMaskOffsetX", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropHeightMaskOffsetX)),
    Field("RainDropHeightMaskOffsetZ", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropHeightMaskOffsetZ)),
    Field("RippleHeightMaskScaleX", 0x88000001u, offsetof(CameraParameterBlock, RippleHeightMaskScaleX)),
    Field("RippleHeightMaskScaleZ", 0x88000001u, offsetof(CameraParameterBlock, RippleHeightMaskScaleZ)),
    Field("RippleHeightMaskOffsetX", 0x88000001u, offsetof(CameraParameterBlock, RippleHeightMaskOffsetX)),
    Field("RippleHeightMaskOffsetZ", 0x88000001u, offsetof(CameraParameterBlock, RippleHeightMaskOffsetZ)),
    Field("RainDropRippleSlopeFadeRange", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropRippleSlopeFadeRange)),
    Field("RainDropSplashLifeSpan", 0x88000001u, offsetof(CameraParameterBlock, RainDropSplashLifeSpan)),
    Field("RainDropRippleLifeSpan", 0x88000001u, offsetof(CameraParameterBlock, RainDropRippleLifeSpan)),
    Field("GustRandomDirRange", 0x88000001u, offsetof(CameraParameterBlock, GustRandomDirRange)),
    Field("GustRandomDirIntensity", 0x88000001u, offsetof(CameraParameterBlock, GustRandomDirIntensity)),
    Field("Sky2StarShowerSpeed", 0x88000001u, offsetof(CameraParameterBlock, Sky2StarShowerSpeed)),
    Field("Sky2StarShowerMeteorIncidents", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2StarShowerMeteorIncidents)),
    Field("Sky2StarShowerMeteorIncidentsFade", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2StarShowerMeteorIncidentsFade)),
    Field("Sky2StarShowerShutterSpeedScale", 0x88000001u,
          offsetof(CameraParameterBlock, Sky2StarShowerShutterSpeedScale)),
    Field("Sky2StarShowerPeakRa", 0x88000001u, offsetof(CameraParameterBlock, Sky2StarShowerPeakRa)),
    Field("Sky2StarShowerPeakDe", 0x88000001u, offsetof(CameraParameterBlock, Sky2StarShowerPeakDe)),
    Field("ShadowMaxSampleRadius", 0x88000001u, offsetof(CameraParameterBlock, ShadowMaxSampleRadius)),
    Field("StatisticalOceanWaveSurfaceBubbleTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleTextureScaleX)),
    Field("StatisticalOceanWaveSurfaceBubbleTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleTextureScaleZ)),
    Field("StatisticalOceanWaveInnerBubbleTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleTextureScaleX)),
    Field("StatisticalOceanWaveInnerBubbleTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleTextureScaleZ)),
    Field("StatisticalOceanWaveSurfaceBubbleWaterTransparencyDampScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleWaterTransparencyDampScale)),
    Field("StatisticalOceanWaveInnerBubbleWaterTransparencyDampScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleWaterTransparencyDampScale)),
    Field("StatisticalOceanWaveShoreBubbleWaterTransparencyDampScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleWaterTransparencyDampScale)),
    Field("StatisticalOceanWaveSurfaceBubbleNormalThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleNormalThreshold)),
    Field("StatisticalOceanWaveInnerBubbleNormalThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleNormalThreshold)),
    Field("StatisticalOceanWaveShoreBubbleNormalThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleNormalThreshold)),
    Field("DecalFastSamplingType", 0x84000001u, offsetof(CameraParameterBlock, DecalFastSamplingType)),
    Field("StatisticalOceanWaveAndBubbleMaskTextureScaleX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveAndBubbleMaskTextureScaleX)),
    Field("StatisticalOceanWaveAndBubbleMaskTextureScaleZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveAndBubbleMaskTextureScaleZ)),
    Field("StatisticalOceanWaveSurfaceBubbleMaskFadingSpan", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleMaskFadingSpan)),
    Field("StatisticalOceanWaveSurfaceBubbleMaskScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleMaskScale)),
    Field("StatisticalOceanWaveInnerBubbleMaskFadingSpan", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleMaskFadingSpan)),
    Field("StatisticalOceanWaveInnerBubbleMaskScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleMaskScale)),
    Field("StatisticalOceanWaveHeightFadingSpan", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveHeightFadingSpan)),
    Field("StatisticalOceanWaveHeightScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveHeightScale)),
    Field("StatisticalOceanWaveAndBubbleMaskMapID", 0x84000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveAndBubbleMaskMapID)),
    Field("VolumetricCloudGodRayType", 0x84000001u,
          offsetof(CameraParameterBlock, VolumetricCloudGodRayType)),
    Field("VolumetricCloudAltitude", 0x88000001u, offsetof(CameraParameterBlock, VolumetricCloudAltitude)),
    Field("VolumetricCloudMinWetness", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudMinWetness)),
    Field("VolumetricCloudMinRaySampleNum", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudMinRaySampleNum)),
    Field("VolumetricCloudMaxRaySampleNum", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudMaxRaySampleNum)),
    Field("VolumetricCloudMaxCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudMaxCoverage)),
    Field("VolumetricCloudThickness", 0x88000001u, offsetof(CameraParameterBlock, VolumetricCloudThickness)),
    Field("VolumetricCloudStartDensity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudStartDensity)),
    Field("VolumetricCloudMinType", 0x88000001u, offsetof(CameraParameterBlock, VolumetricCloudMinType)),
    Field("VolumetricCloudGodRayDensity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudGodRayDensity)),
    Field("VolumetricCloudGodRayDecay", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudGodRayDecay)),
    Field("VolumetricCloudGodRaySampleNum", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudGodRaySampleNum)),
    Field("VolumetricCloudGodRayWeight", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudGodRayWeight)),
    Field("VolumetricCloudLowCostLevel", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLowCostLevel)),
    Field("VolumetricCloudLightingSampleNum", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLightingSampleNum)),
    Field("VolumetricCloudLightingDistance", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLightingDistance)),
    Field("VolumetricCloudBaseErodeScale", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudBaseErodeScale)),
    Field("VolumetricCloudDetailErodeScale", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailErodeScale)),
    Field("VolumetricCloudHgEccentricity0", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudHgEccentricity0)),
    Field("VolumetricCloudHgEccentricity1", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudHgEccentricity1)),
    Field("VolumetricCloudHgBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudHgBlendWeight)),
    Field("VolumetricCloudHgPower", 0x88000001u, offsetof(CameraParameterBlock, VolumetricCloudHgPower)),
    Field("VolumetricCloudBaseTexSize", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudBaseTexSize)),
    Field("VolumetricCloudBaseTexOffset", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudBaseTexOffset)),
    Field("VolumetricCloudBaseTexSpeed", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudBaseTexSpeed)),
    Field("VolumetricCloudMaxDetailTexSize", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudMaxDetailTexSize)),
    Field("VolumetricCloudDetailTexOffset", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailTexOffset)),
    Field("VolumetricCloudMaxDetailTexSpeed", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudMaxDetailTexSpeed)),
    Field("VolumetricCloudDistortTexSize", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudDistortTexSize)),
    Field("VolumetricCloudDistortTexOffset", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudDistortTexOffset)),
    Field("VolumetricCloudDistortTexSpeed", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudDistortTexSpeed)),
    Field("VolumetricCloudDistortScale", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudDistortScale)),
    Field("VolumetricCloudLightGroupID", 0x85000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLightGroupID)),
    Field("RippleHeightMaskTolerance", 0x88000001u,
          offsetof(CameraParameterBlock, RippleHeightMaskTolerance)),
    Field("SnowDropFragmentSizeWidthScale", 0x88000001u,
          offsetof(CameraParameterBlock, SnowDropFragmentSizeWidthScale)),
    Field("SnowDropFragmentSizeHeightScale", 0x88000001u,
          offsetof(CameraParameterBlock, SnowDropFragmentSizeHeightScale)),
    Field("SnowDropTemperature", 0x88000001u, offsetof(CameraParameterBlock, SnowDropTemperature)),
    Field("RainDropSplashEmitAngle", 0x88000001u, offsetof(CameraParameterBlock, RainDropSplashEmitAngle)),
    Field("RainDropSplashNormalBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashNormalBlendWeight)),
    Field("RainDropSplashIncidenceBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashIncidenceBlendWeight)),
    Field("RainDropSplashCorrectionBlendWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashCorrectionBlendWeight)),
    Field("RainDropSplashCorrectionQuaternion", 0x88000004u,
          offsetof(CameraParameterBlock, RainDropSplashCorrectionQuaternion)),
    Field("RainDropClipNearRange", 0x88000001u, offsetof(CameraParameterBlock, RainDropClipNearRange)),
    Field("RainDropHeightMode", 0x85000001u, offsetof(CameraParameterBlock, RainDropHeightMode)),
    Field("StatisticalOceanRippleScale", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleScale)),
    Field("StatisticalOceanRippleRadius", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleRadius)),
    Field("StatisticalOceanRippleFrequency", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleFrequency)),
    Field("StatisticalOceanRippleLifetime", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleLifetime)),
    Field("StatisticalOceanRippleTessellationFactor", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleTessellationFactor)),
    Field("StatisticalOceanRippleWindScaler", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRippleWindScaler)),
    Field("RLRRayMarchType", 0x84000001u, offsetof(CameraParameterBlock, RLRRayMarchType)),
    Field("RLRContactHardeningType", 0x84000001u, offsetof(CameraParameterBlock, RLRContactHardeningType)),
    Field("RLRWeightSourceLevelLimit", 0x88000001u,
          offsetof(CameraParameterBlock, RLRWeightSourceLevelLimit)),
    Field("RLRLODCollectionStartWeight", 0x88000001u,
          offsetof(CameraParameterBlock, RLRLODCollectionStartWeight)),
    Field("RLRLODCollectedMostDetailLevel", 0x88000001u,
          offsetof(CameraParameterBlock, RLRLODCollectedMostDetailLevel)),
    Field("RLRSkipMaskType", 0x84000001u, offsetof(CameraParameterBlock, RLRSkipMaskType)),
    Field("RLRSkipMaskThreshold", 0x88000001u, offsetof(CameraParameterBlock, RLRSkipMaskThreshold)),
    Field("SkylightMonthDay", 0x88000001u, offsetof(CameraParameterBlock, SkylightMonthDay)),
    Field("SkylightDateTime", 0x88000001u, offsetof(CameraParameterBlock, SkylightDateTime)),
    Field("SkylightLongitude", 0x88000001u, offsetof(CameraParameterBlock, SkylightLongitude)),
    Field("SkylightLatitude", 0x88000001u, offsetof(CameraParameterBlock, SkylightLatitude)),
    Field("SkylightAltitude", 0x88000001u, offsetof(CameraParameterBlock, SkylightAltitude)),
    Field("SkylightNorthDir", 0x88000001u, offsetof(CameraParameterBlock, SkylightNorthDir)),
    Field("SkylightMoonAge", 0x88000001u, offsetof(CameraParameterBlock, SkylightMoonAge)),
    Field("StatisticalOceanRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanRoughness)),
    Field("StatisticalOceanDiffuseTransparency", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanDiffuseTransparency)),
    Field("StatisticalOceanWaveSurfaceBubbleRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveSurfaceBubbleRoughness)),
    Field("StatisticalOceanWaveInnerBubbleRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveInnerBubbleRoughness)),
    Field("StatisticalOceanWaveShoreBubbleRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanWaveShoreBubbleRoughness)),
    Field("VolumetricCloudResolution", 0x84000001u,
          offsetof(CameraParameterBlock, VolumetricCloudResolution)),
    Field("LPVUpdateFrequency", 0x84000001u, offsetof(CameraParameterBlock, LPVUpdateFrequency)),
    Field("SkylightAmbientUpdateFreq", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAmbientUpdateFreq)),
    Field("SkylightAmbientInterpolateSpan", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAmbientInterpolateSpan)),
    Field("SkylightAmbientUpdateTrigger", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightAmbientUpdateTrigger)),
    Field("SkylightCloudShadowType", 0x84000001u, offsetof(CameraParameterBlock, SkylightCloudShadowType)),
    Field("VolumetricCloudCirrusTexSize", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusTexSize)),
    Field("VolumetricCloudCirrusTexSpeed", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusTexSpeed)),
    Field("VolumetricCloudCirrusDistortTexSize", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusDistortTexSize)),
    Field("VolumetricCloudCirrusDistortTexSpeed", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusDistortTexSpeed)),
    Field("VolumetricCloudCirrusDistortScale", 0x88000002u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusDistortScale)),
    Field("SkylightCloudy", 0x88000001u, offsetof(CameraParameterBlock, SkylightCloudy)),
    Field("SkylightTemperature", 0x88000001u, offsetof(CameraParameterBlock, SkylightTemperature)),
    Field("SkylightHumidity", 0x88000001u, offsetof(CameraParameterBlock, SkylightHumidity)),
    Field("SkylightPrecipitation", 0x88000001u, offsetof(CameraParameterBlock, SkylightPrecipitation)),
    Field("SkylightCloudShadowFade", 0x88000001u, offsetof(CameraParameterBlock, SkylightCloudShadowFade)),
    Field("RainDropLinearRoughness", 0x88000001u, offsetof(CameraParameterBlock, RainDropLinearRoughness)),
    Field("RainDropAtDistance", 0x88000001u, offsetof(CameraParameterBlock, RainDropAtDistance)),
    Field("RainDropDiffTrans", 0x88000001u, offsetof(CameraParameterBlock, RainDropDiffTrans)),
    Field("RainDropSplashLinearRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, RainDropSplashLinearRoughness)),
    Field("RainDropSplashAtDistance", 0x88000001u, offsetof(CameraParameterBlock, RainDropSplashAtDistance)),
    Field("RainDropSplashDiffTrans", 0x88000001u, offsetof(CameraParameterBlock, RainDropSplashDiffTrans)),
    Field("SnowDropReflectance", 0x88000001u, offsetof(CameraParameterBlock, SnowDropReflectance)),
    Field("SnowDropGlossiness", 0x88000001u, offsetof(CameraParameterBlock, SnowDropGlossiness)),
    Field("SnowDropLinearRoughness", 0x88000001u, offsetof(CameraParameterBlock, SnowDropLinearRoughness)),
    Field("SkylightAmbientGgxFilterSampleNum", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightAmbientGgxFilterSampleNum)),
    Field("VolumetricCloudEndDensity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudEndDensity)),
    Field("VolumetricCloudCirrusAltitude", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusAltitude)),
    Field("VolumetricCloudCirrusStartCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusStartCoverage)),
    Field("VolumetricCloudCirrusEndCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusEndCoverage)),
    Field("VolumetricCloudCirrusStartDensity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusStartDensity)),
    Field("VolumetricCloudCirrusEndDensity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusEndDensity)),
    Field("VolumetricCloudCirrusType", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudCirrusType)),
    Field("GrassVertexDisplacementBufferRange", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementBufferRange)),
    Field("GrassVertexDisplacementFadeStart", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementFadeStart)),
    Field("GrassVertexDisplacementBendRate", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementBendRate)),
    Field("GrassVertexDisplacementBendLimit", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementBendLimit)),
    Field("GrassVertexDisplacementBendChangeRate", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementBendChangeRate)),
    Field("GrassVertexDisplacementRecoveryChagneRate", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementRecoveryChagneRate)),
    Field("GrassVertexDisplacementDirChangeThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, GrassVertexDisplacementDirChangeThreshold)),
    Field("VolumetricCloudLowLayerFadeStartHumidity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLowLayerFadeStartHumidity)),
    Field("VolumetricCloudLowLayerFadeEndHumidity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudLowLayerFadeEndHumidity)),
    Field("VolumetricCloudHighLayerFadeStartHumidity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudHighLayerFadeStartHumidity)),
    Field("VolumetricCloudHighLayerFadeEndHumidity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudHighLayerFadeEndHumidity)),
    Field("VolumetricCloudMaxType", 0x88000001u, offsetof(CameraParameterBlock, VolumetricCloudMaxType)),
    Field("VolumetricCloudMaxWetness", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudMaxWetness)),
    Field("RippleMaxRatePrecipitation", 0x88000001u,
          offsetof(CameraParameterBlock, RippleMaxRatePrecipitation)),
    Field("SnowDropRefractiveIndex", 0x88000001u, offsetof(CameraParameterBlock, SnowDropRefractiveIndex)),
    Field("SnowDropAtDistance", 0x88000001u, offsetof(CameraParameterBlock, SnowDropAtDistance)),
    Field("SnowDropDiffTrans", 0x88000001u, offsetof(CameraParameterBlock, SnowDropDiffTrans)),
    Field("RippleFadeInTimeSpan", 0x88000001u, offsetof(CameraParameterBlock, RippleFadeInTimeSpan)),
    Field("RippleFadeOutTimeSpan", 0x88000001u, offsetof(CameraParameterBlock, RippleFadeOutTimeSpan)),
    Field("SkylightFoggy", 0x88000001u, offsetof(CameraParameterBlock, SkylightFoggy)),
    Field("SnowRateTemperature", 0x88000001u, offsetof(CameraParameterBlock, SnowRateTemperature)),
    Field("SnowDirFadeStartTemperature", 0x88000001u,
          offsetof(CameraParameterBlock, SnowDirFadeStartTemperature)),
    Field("SnowDirFadeEndTemperature", 0x88000001u,
          offsetof(CameraParameterBlock, SnowDirFadeEndTemperature)),
    Field("SnowLinearRoughness", 0x88000001u, offsetof(CameraParameterBlock, SnowLinearRoughness)),
    Field("SkylightFogStartHumidity", 0x88000001u, offsetof(CameraParameterBlock, SkylightFogStartHumidity)),
    Field("SkylightFogEndHumidity", 0x88000001u, offsetof(CameraParameterBlock, SkylightFogEndHumidity)),
    Field("SkylightFogRayleighStartPower", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogRayleighStartPower)),
    Field("SkylightFogRayleighEndPower", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogRayleighEndPower)),
    Field("SkylightFogStartStableMiePower", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogStartStableMiePower)),
    Field("SkylightFogEndStableMiePower", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogEndStableMiePower)),
    Field("SkylightKeyLightTransitionSpan", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightKeyLightTransitionSpan)),
    Field("SkylightKeyLightTransitionSuppresion", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightKeyLightTransitionSuppresion)),
    Field("SkylightTimeSpanPerDay", 0x88000001u, offsetof(CameraParameterBlock, SkylightTimeSpanPerDay)),
    Field("SkylightAutoDateTimeStepType", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightAutoDateTimeStepType)),
    Field("RippleFlowSpeedSlope", 0x88000001u, offsetof(CameraParameterBlock, RippleFlowSpeedSlope)),
    Field("RipplePaintBaseLayerRatio", 0x88000001u,
          offsetof(CameraParameterBlock, RipplePaintBaseLayerRatio)),
    Field("RippleFadeInSpotMaskScale", 0x88000001u,
          offsetof(CameraParameterBlock, RippleFadeInSpotMaskScale)),
    Field("RippleDirFadeStart", 0x88000001u, offsetof(CameraParameterBlock, RippleDirFadeStart)),
    Field("RippleDirFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, RippleDirFadeEnd)),
    Field("RippleFadeOutSpotMaskScale", 0x88000001u,
          offsetof(CameraParameterBlock, RippleFadeOutSpotMaskScale)),
    Field("SkylightHazy", 0x88000001u, offsetof(CameraParameterBlock, SkylightHazy)),
    Field("SkylightFogDistanceShrinkage", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogDistanceShrinkage)),
    Field("RippleLinearRoughness", 0x88000001u, offsetof(CameraParameterBlock, RippleLinearRoughness)),
    Field("RippleDirPaintFadeStart", 0x88000001u, offsetof(CameraParameterBlock, RippleDirPaintFadeStart)),
    Field("RippleDirPaintFadeEnd", 0x88000001u, offsetof(CameraParameterBlock, RippleDirPaintFadeEnd)),
    Field("SkylightFogBaseDistance", 0x88000001u, offsetof(CameraParameterBlock, SkylightFogBaseDistance)),
    Field("SkylightFogMieHeight", 0x88000001u, offsetof(CameraParameterBlock, SkylightFogMieHeight)),
    Field("SkylightFogRayleighHeight", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogRayleighHeight)),
    Field("VolumetricCloudWetnessStartHumidity", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudWetnessStartHumidity)),
    Field("SkylightHeightHazy", 0x88000001u, offsetof(CameraParameterBlock, SkylightHeightHazy)),
    Field("SkylightFogMaxPowerScaleByHeightHazy", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogMaxPowerScaleByHeightHazy)),
    Field("SkylightFogMaxHeightShrinkByHeightHazy", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogMaxHeightShrinkByHeightHazy)),
    Field("SkylightFogMieSaturationScale", 0x88000003u,
          offsetof(CameraParameterBlock, SkylightFogMieSaturationScale)),
    Field("SkylightFogRayleighSaturationScale", 0x88000003u,
          offsetof(CameraParameterBlock, SkylightFogRayleighSaturationScale)),
    Field("SkylightSkyClearly", 0x88000001u, offsetof(CameraParameterBlock, SkylightSkyClearly)),
    Field("LensSimulationDOFFlag", 0x84000001u, offsetof(CameraParameterBlock, LensSimulationDOFFlag)),
    Field("SkylightCameraLightIntensityScale", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightCameraLightIntensityScale)),
    Field("SkylightCameraLightColorFade", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightCameraLightColorFade)),
    Field("SkylightFogMaxDistanceToSky", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightFogMaxDistanceToSky)),
    Field("SkylightAmbientGroundType", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightAmbientGroundType)),
    Field("SkylightAmbientGroundAlbedo", 0x88000003u,
          offsetof(CameraParameterBlock, SkylightAmbientGroundAlbedo)),
    Field("SkylightAmbientGroundReflectance", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAmbientGroundReflectance)),
    Field("SkylightAmbientGroundLinearRoughness", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAmbientGroundLinearRoughness)),
    Field("SkylightMoonColorTemperature", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightMoonColorTemperature)),
    Field("PatternMapElevation", 0x88000001u, offsetof(CameraParameterBlock, PatternMapElevation)),
    Field("PatternMapAzimuth", 0x88000001u, offsetof(CameraParameterBlock, PatternMapAzimuth)),
    Field("PatternMapRoll", 0x88000001u, offsetof(CameraParameterBlock, PatternMapRoll)),
    Field("LensSimulationMinBrightness", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationMinBrightness)),
    Field("LensSimulationMaxBrightness", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationMaxBrightness)),
    Field("LensSimulationLowBrightnessPercent", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationLowBrightnessPercent)),
    Field("LensSimulationHighBrightnessPercent", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationHighBrightnessPercent)),
    Field("LensSimulationAberraType", 0x84000001u, offsetof(CameraParameterBlock, LensSimulationAberraType)),
    Field("LensSimulationAberraAmount", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationAberraAmount)),
    Field("LensSimulationBloomThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationBloomThreshold)),
    Field("LensSimulationBloomThresholdSoftKnee", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationBloomThresholdSoftKnee)),
    Field("LensSimulationBloomRadius", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationBloomRadius)),
    Field("LensSimulationLensFlareThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationLensFlareThreshold)),
    Field("LensSimulationLdrGradingIntensity", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationLdrGradingIntensity)),
    Field("VolumetricFogLPVScale", 0x88000001u, offsetof(CameraParameterBlock, VolumetricFogLPVScale)),
    Field("LensSimulationSpriteDOFThreshold", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationSpriteDOFThreshold)),
    Field("SkylightSpecularOcclusionType", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightSpecularOcclusionType)),
    Field("LensSimulationGhostNum", 0x84000001u, offsetof(CameraParameterBlock, LensSimulationGhostNum)),
    Field("VolumetricCloudMinDetailTexSize", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudMinDetailTexSize)),
    Field("VolumetricCloudMinDetailTexSpeed", 0x88000003u,
          offsetof(CameraParameterBlock, VolumetricCloudMinDetailTexSpeed)),
    Field("VolumetricCloudDetailTexSizeMaxCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailTexSizeMaxCoverage)),
    Field("VolumetricCloudDetailTexSizeMinCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailTexSizeMinCoverage)),
    Field("VolumetricCloudDetailTexSpeedMaxCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailTexSpeedMaxCoverage)),
    Field("VolumetricCloudDetailTexSpeedMinCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricCloudDetailTexSpeedMinCoverage)),
    Field("LensSimulationLutTransitionSpan", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationLutTransitionSpan)),
    Field("StatisticalOceanNormalMapNoiseSizeX", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanNormalMapNoiseSizeX)),
    Field("StatisticalOceanNormalMapNoiseSizeZ", 0x88000001u,
          offsetof(CameraParameterBlock, StatisticalOceanNormalMapNoiseSizeZ)),
    Field("LensSimulationDiaphragmBladeCounts", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationDiaphragmBladeCounts)),
    Field("SkylightAttenuateAmbSaturationStartCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAttenuateAmbSaturationStartCoverage)),
    Field("SkylightAttenuateAmbSaturationEndCoverage", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightAttenuateAmbSaturationEndCoverage)),
    Field("ShadowmapKeyLightResolution", 0x84000001u,
          offsetof(CameraParameterBlock, ShadowmapKeyLightResolution)),
    Field("SkylightKeyLightSunMargin", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightKeyLightSunMargin)),
    Field("SkylightAmbientDORate", 0x88000001u, offsetof(CameraParameterBlock, SkylightAmbientDORate)),
    Field("SkylightAmbientDODirectivity", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightAmbientDODirectivity)),
    Field("SkylightLocalDecayStart", 0x88000001u, offsetof(CameraParameterBlock, SkylightLocalDecayStart)),
    Field("SkylightLocalDecayPower", 0x88000001u, offsetof(CameraParameterBlock, SkylightLocalDecayPower)),
    Field("SkylightScatteringFogLocalDecayStart", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightScatteringFogLocalDecayStart)),
    Field("SkylightScatteringFogLocalDecayEnd", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightScatteringFogLocalDecayEnd)),
    Field("VolumetricFogLocalLightScatterScale", 0x88000001u,
          offsetof(CameraParameterBlock, VolumetricFogLocalLightScatterScale)),
    Field("LensSimulationDOFCompareBrightness", 0x84000001u,
          offsetof(CameraParameterBlock, LensSimulationDOFCompareBrightness)),
    Field("EffectLowResoRenderLevel", 0x84000001u, offsetof(CameraParameterBlock, EffectLowResoRenderLevel)),
    Field("LocalWindBufferRange", 0x88000001u, offsetof(CameraParameterBlock, LocalWindBufferRange)),
    Field("SkylightSpecularOcclusionStepSize", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightSpecularOcclusionStepSize)),
    Field("SkylightSpecularOcclusionStepNum", 0x84000001u,
          offsetof(CameraParameterBlock, SkylightSpecularOcclusionStepNum)),
    Field("RadialBlurAmount", 0x88000001u, offsetof(CameraParameterBlock, RadialBlurAmount)),
    Field("RadialBlurCenterX", 0x88000001u, offsetof(CameraParameterBlock, RadialBlurCenterX)),
    Field("RadialBlurCenterY", 0x88000001u, offsetof(CameraParameterBlock, RadialBlurCenterY)),
    Field("RadialBlurDistanceExp", 0x88000001u, offsetof(CameraParameterBlock, RadialBlurDistanceExp)),
    Field("RadialBlurWeightDecay", 0x88000001u, offsetof(CameraParameterBlock, RadialBlurWeightDecay)),
    Field("RadialBlurSampleNum", 0x84000001u, offsetof(CameraParameterBlock, RadialBlurSampleNum)),
    Field("RadialBlurProcessType", 0x84000001u, offsetof(CameraParameterBlock, RadialBlurProcessType)),
    Field("RenderResolutionRatio", 0x88000001u, offsetof(CameraParameterBlock, RenderResolutionRatio)),
    Field("FrameCaptureTarget", 0x85000004u, offsetof(CameraParameterBlock, FrameCaptureTarget)),
    Field("SDFSpecularMaxRayLength", 0x88000001u, offsetof(CameraParameterBlock, SDFSpecularMaxRayLength)),
    Field("SDFSpecularRayAngle", 0x88000001u, offsetof(CameraParameterBlock, SDFSpecularRayAngle)),
    Field("SDFSpecularOccScale", 0x88000001u, offsetof(CameraParameterBlock, SDFSpecularOccScale)),
    Field("SDFDiffuseMaxRayLength", 0x88000001u, offsetof(CameraParameterBlock, SDFDiffuseMaxRayLength)),
    Field("SDFDiffuseRayAngle", 0x88000001u, offsetof(CameraParameterBlock, SDFDiffuseRayAngle)),
    Field("SDFDiffuseOccScale", 0x88000001u, offsetof(CameraParameterBlock, SDFDiffuseOccScale)),
    Field("SDFCellEpsilon", 0x88000001u, offsetof(CameraParameterBlock, SDFCellEpsilon)),
    Field("SDFRaymarchNum", 0x84000001u, offsetof(CameraParameterBlock, SDFRaymarchNum)),
    Field("TerrainDeformBufferRange", 0x88000001u, offsetof(CameraParameterBlock, TerrainDeformBufferRange)),
    Field("TerrainDeformMax", 0x88000001u, offsetof(CameraParameterBlock, TerrainDeformMax)),
    Field("TerrainDeformHeightMin", 0x88000001u, offsetof(CameraParameterBlock, TerrainDeformHeightMin)),
    Field("TerrainDeformHeightMax", 0x88000001u, offsetof(CameraParameterBlock, TerrainDeformHeightMax)),
    Field("GrassPigmentBlendType", 0x84000001u, offsetof(CameraParameterBlock, GrassPigmentBlendType)),
    PerspectiveField("EffectLowResoScale1", 0x88000001u, offsetof(CameraParameterBlock, EffectLowResoScale1)),
    PerspectiveField("EffectLowResoScale2", 0x88000001u, offsetof(CameraParameterBlock, EffectLowResoScale2)),
    PerspectiveField("EffectLowResoScale3", 0x88000001u, offsetof(CameraParameterBlock, EffectLowResoScale3)),
    Field("EffectRenderLevelTableIsEnableDependsAppSetting", 0x85000001u,
          offsetof(CameraParameterBlock, EffectRenderLevelTableIsEnableDependsAppSetting)),
    Field("EffectRenderLevelTable0", 0x85000001u, offsetof(CameraParameterBlock, EffectRenderLevelTable0)),
    Field("EffectRenderLevelTable1", 0x85000001u, offsetof(CameraParameterBlock, EffectRenderLevelTable1)),
    Field("EffectRenderLevelTable2", 0x85000001u, offsetof(CameraParameterBlock, EffectRenderLevelTable2)),
    Field("EffectRenderLevelTable3", 0x85000001u, offsetof(CameraParameterBlock, EffectRenderLevelTable3)),
    Field("LightGroupSaturationFade", 0x88000001u, offsetof(CameraParameterBlock, LightGroupSaturationFade)),
    Field("LightGroupSaturationFadeTargetGroupMask", 0x85000001u,
          offsetof(CameraParameterBlock, LightGroupSaturationFadeTargetGroupMask)),
    Field("LightGroupLumiScale", 0x88000001u, offsetof(CameraParameterBlock, LightGroupLumiScale)),
    Field("FXAAType", 0x84000001u, offsetof(CameraParameterBlock, FXAAType)),
    Field("FXAAQualityEdgeThreshold", 0x88000001u, offsetof(CameraParameterBlock, FXAAQualityEdgeThreshold)),
    Field("FXAAQualityEdgeThresholdMin", 0x88000001u,
          offsetof(CameraParameterBlock, FXAAQualityEdgeThresholdMin)),
    Field("FXAAQualitySubpixSharpness", 0x88000001u,
          offsetof(CameraParameterBlock, FXAAQualitySubpixSharpness)),
    Field("FXAAQualityLevel", 0x84000001u, offsetof(CameraParameterBlock, FXAAQualityLevel)),
    Field("FXAAQualityPerformance", 0x84000001u, offsetof(CameraParameterBlock, FXAAQualityPerformance)),
    Field("DecalDisableGBuffer", 0x84000001u, offsetof(CameraParameterBlock, DecalDisableGBuffer)),
    Field("EffectLowResoCustomFlagsIsEnableDependsAppSetting", 0x85000001u,
          offsetof(CameraParameterBlock, EffectLowResoCustomFlagsIsEnableDependsAppSetting)),
    Field("EffectLowResoCustomFlags1", 0x85000001u,
          offsetof(CameraParameterBlock, EffectLowResoCustomFlags1)),
    Field("EffectLowResoCustomFlags2", 0x85000001u,
          offsetof(CameraParameterBlock, EffectLowResoCustomFlags2)),
    Field("EffectLowResoCustomFlags3", 0x85000001u,
          offsetof(CameraParameterBlock, EffectLowResoCustomFlags3)),
    PerspectiveField("EffectMixResoThreshold1", 0x88000001u,
                     offsetof(CameraParameterBlock, EffectMixResoThreshold1)),
    PerspectiveField("EffectMixResoThreshold2", 0x88000001u,
                     offsetof(CameraParameterBlock, EffectMixResoThreshold2)),
    PerspectiveField("EffectMixResoThreshold3", 0x88000001u,
                     offsetof(CameraParameterBlock, EffectMixResoThreshold3)),
    Field("ThinSurfaceBSDFResolution", 0x84000001u,
          offsetof(CameraParameterBlock, ThinSurfaceBSDFResolution)),
    Field("ThinSurfaceBSDFDepthFilterType", 0x84000001u,
          offsetof(CameraParameterBlock, ThinSurfaceBSDFDepthFilterType)),
    Field("OOCCSpecularMaxRayLength", 0x88000001u, offsetof(CameraParameterBlock, OOCCSpecularMaxRayLength)),
    Field("OOCCSpecularOccScale", 0x88000001u, offsetof(CameraParameterBlock, OOCCSpecularOccScale)),
    Field("OOCCDiffuseMaxRayLength", 0x88000001u, offsetof(CameraParameterBlock, OOCCDiffuseMaxRayLength)),
    Field("OOCCDiffuseOccScale", 0x88000001u, offsetof(CameraParameterBlock, OOCCDiffuseOccScale)),
    Field("OcclusionSystemTarget", 0x84000001u, offsetof(CameraParameterBlock, OcclusionSystemTarget)),
    Field("SkylightCameraLightElevation", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightCameraLightElevation)),
    Field("SkylightCameraLightAzimuth", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightCameraLightAzimuth)),
    Field("OOCCSpecularMinAngle", 0x88000001u, offsetof(CameraParameterBlock, OOCCSpecularMinAngle)),
    Field("TerrainTerrain2DetailZ", 0x88000001u, offsetof(CameraParameterBlock, TerrainTerrain2DetailZ)),
    Field("TerrainTerrain2FarStartZ", 0x88000001u, offsetof(CameraParameterBlock, TerrainTerrain2FarStartZ)),
    Field("TerrainTerrain2FarEndZ", 0x88000001u, offsetof(CameraParameterBlock, TerrainTerrain2FarEndZ)),
    Field("TerrainTessellationScreenDisplacementFadeX", 0x88000001u,
          offsetof(CameraParameterBlock, TerrainTessellationScreenDisplacementFadeX)),
    Field("TerrainTessellationScreenDisplacementFadeY", 0x88000001u,
          offsetof(CameraParameterBlock, TerrainTessellationScreenDisplacementFadeY)),
    Field("SkylightKeyLightHueScale", 0x88000001u, offsetof(CameraParameterBlock, SkylightKeyLightHueScale)),
    Field("SkylightKeyLightSaturationScale", 0x88000001u,
          offsetof(CameraParameterBlock, SkylightKeyLightSaturationScale)),
    Field("SkylightSunLightHueSaturation", 0x88000002u,
          offsetof(CameraParameterBlock, SkylightSunLightHueSaturation)),
    Field("SkylightMoonLightHueSaturation", 0x88000002u,
          offsetof(CameraParameterBlock, SkylightMoonLightHueSaturation)),
    Field("TerrainDepthPrePassEnable", 0x85000001u,
          offsetof(CameraParameterBlock, TerrainDepthPrePassEnable)),
    Field("ShadowLightReferID", 0x84000001u, offsetof(CameraParameterBlock, ShadowLightReferID)),
    Field("LensSimulationCrossFilterWeight", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationCrossFilterWeight)),
    Field("LensSimulationCrossFilterLength", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationCrossFilterLength)),
    Field("LensSimulationCrossFilterAttenuation", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationCrossFilterAttenuation)),
    Field("LensSimulationCrossFilterInclination", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationCrossFilterInclination)),
    Field("LensSimulationCrossFilterAberration", 0x88000001u,
          offsetof(CameraParameterBlock, LensSimulationCrossFilterAberration)),
    Field("ColorGradingHdrTvNit", 0x85000001u, offsetof(CameraParameterBlock, ColorGradingHdrTvNit)),
    Field("ColorGradingBaseTvNit", 0x85000001u, offsetof(CameraParameterBlock, ColorGradingBaseTvNit)),
    Field("ColorGradingTonemapType", 0x85000001u, offsetof(CameraParameterBlock, ColorGradingTonemapType)),
    Field("ColorGradingNeutralBlackIn", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralBlackIn)),
    Field("ColorGradingNeutralBlackOut", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralBlackOut)),
    Field("ColorGradingNeutralWhiteIn", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralWhiteIn)),
    Field("ColorGradingNeutralWhiteOut", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralWhiteOut)),
    Field("ColorGradingNeutralWhiteLevel", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralWhiteLevel)),
    Field("ColorGradingNeutralWhiteClip", 0x88000001u,
          offsetof(CameraParameterBlock, ColorGradingNeutralWhiteClip)),
    Field("Tree2WindScaler", 0x88000001u, offsetof(CameraParameterBlock, Tree2WindScaler)),
    Field("EffectWindScaler", 0x88000001u, offsetof(CameraParameterBlock, EffectWindScaler)),
    Field("SimpleOcclusionAttenuation", 0x88000001u,
          offsetof(CameraParameterBlock, SimpleOcclusionAttenuation)),
    Field("SimpleOcclusionRadius", 0x88000001u, offsetof(CameraParameterBlock, SimpleOcclusionRadius)),
    Field("HeightFogAccessorySkyOption", 0x84000001u,
          offsetof(CameraParameterBlock, HeightFogAccessorySkyOption)),
    Field("LocalLightFlickerRate", 0x88000001u, offsetof(CameraParameterBlock, LocalLightFlickerRate)),
    Field("LocalLightFlickerScale", 0x88000001u, offsetof(CameraParameterBlock, LocalLightFlickerScale)),
};

// The fields one kind publishes, in order. A count other than N is not a constant expression and fails
// the build.
template <qhgl::u8 Kind, std::size_t N> constexpr std::array<S_CAMERA_BLOCK_FIELD, N> SelectLayout() {
    std::array<S_CAMERA_BLOCK_FIELD, N> layout{};
    std::size_t count = 0;
    for (const S_SHARED_FIELD& shared : kCameraLayoutFields) {
        if ((shared.kinds & Kind) != 0) {
            layout.at(count++) = shared.field;
        }
    }
    if (count != N) {
        throw "the layout's field count differs from the shared table";
    }
    return layout;
}

constexpr auto kOrthoLayout = SelectLayout<kOrthoKind, 998>();
constexpr auto kPerspectiveLayout = SelectLayout<kPerspectiveKind, 1003>();

} // namespace

std::span<const S_CAMERA_BLOCK_FIELD> GetOrthoBlockLayout() {
    return kOrthoLayout;
}

std::span<const S_CAMERA_BLOCK_FIELD> GetPerspectiveBlockLayout() {
    return kPerspectiveLayout;
}

void SetCameraParameterDefaults(CameraParameterBlock& block) {
    block.FocalLength = 0.0f;
    block.Near = 0.0f;
    block.Far = 0.0f;
    block.Roll = 0.0f;
    block.Aperture = 0.0f;
    block.Exposure = 1.0f;
    block.Gamma = 2.2f;
    block.LumiThreshold = 0.85f;
    block.LumiMax = 2.0f;
    block.BloomWeight = 0.0f;
    block.StarWeight = 0.0f;
    block.LensFlareWeight = 0.0f;
    block.ColorScale[0] = 1.0f;
    block.ColorScale[1] = 1.0f;
    block.ColorScale[2] = 1.0f;
    block.SaturationScale[0] = 1.0f;
    block.SaturationScale[1] = 1.0f;
    block.SaturationScale[2] = 1.0f;
    block.StarLines = 4;
    block.StarLength = 0.7f;
    block.StarAttenuation = 0.95f;
    block.StarInclination = 15.0f;
    block.MiddleGray = 0.18f;
    block.ExposureRangeMin = 0.1f;
    block.ExposureRangeMax = 4.0f;
    block.AdaptedRate = 0.025f;
    block.LightAdaptedScale = 0.5f;
    block.DarkAdaptedScale = 0.3f;
    block.SkylightCloudy = 0.5f;
    block.SkylightTemperature = 20.0f;
    block.SkylightHumidity = 0.4f;
    block.SkylightPrecipitation = 0.0f;
    block.SkylightFoggy = 0.0f;
    block.SkylightHazy = 0.0f;
    block.SkylightHeightHazy = 0.0f;
    block.SkylightSkyClearly = 0.0f;
    block.SkylightCameraLightIntensityScale = 0.0f;
    block.SkylightCameraLightColorFade = 1.0f;
    block.SkylightCameraLightElevation = 0.0f;
    block.SkylightCameraLightAzimuth = 0.0f;
    block.SkylightMonthDay = 1.0f;
    block.SkylightDateTime = -1.0f;
    block.SkylightLongitude = 0.0f;
    block.SkylightLatitude = 0.0f;
    block.SkylightAltitude = 8.0f;
    block.SkylightNorthDir = 0.0f;
    block.SkylightMoonAge = 0.5f;
    block.SkylightMoonColorTemperature = 6500;
    block.SkylightTimeSpanPerDay = 1000.0f;
    block.SkylightAttenuateAmbSaturationStartCoverage = 0.4f;
    block.SkylightAttenuateAmbSaturationEndCoverage = 0.8f;
    block.SkylightFogStartHumidity = 1.0f;
    block.SkylightFogEndHumidity = 1.0f;
    block.SkylightFogRayleighStartPower = 0.0f;
    block.SkylightFogRayleighEndPower = 1.0f;
    block.SkylightFogStartStableMiePower = 0.0f;
    block.SkylightFogEndStableMiePower = 0.00000022f;
    block.SkylightFogDistanceShrinkage = 1.0f;
    block.SkylightFogBaseDistance = 1000.0f;
    block.SkylightFogMieHeight = 1200.0f;
    block.SkylightFogRayleighHeight = 7994.0f;
    block.SkylightFogMaxPowerScaleByHeightHazy = 12.5f;
    block.SkylightFogMaxHeightShrinkByHeightHazy = 0.4f;
    block.SkylightFogMieSaturationScale[0] = 1.0f;
    block.SkylightFogMieSaturationScale[1] = 1.0f;
    block.SkylightFogMieSaturationScale[2] = 1.0f;
    block.SkylightFogRayleighSaturationScale[0] = 1.0f;
    block.SkylightFogRayleighSaturationScale[1] = 1.0f;
    block.SkylightFogRayleighSaturationScale[2] = 1.0f;
    block.SkylightFogMaxDistanceToSky = 0.0f;
    block.SkylightCloudShadowFade = 1.0f;
    block.SkylightAmbientUpdateFreq = 1.0f;
    block.SkylightAmbientInterpolateSpan = 1.0f;
    block.SkylightKeyLightTransitionSpan = 0.0f;
    block.SkylightKeyLightTransitionSuppresion = 4.0f;
    block.SkylightKeyLightSunMargin = 0.0046524f;
    block.SkylightKeyLightHueScale = 1.0f;
    block.SkylightKeyLightSaturationScale = 1.0f;
    block.SkylightSunLightHueSaturation[0] = 0.052418623f;
    block.SkylightSunLightHueSaturation[1] = 0.18701999f;
    block.SkylightMoonLightHueSaturation[0] = 0.04473355f;
    block.SkylightMoonLightHueSaturation[1] = 0.15760002f;
    block.SkylightAutoDateTimeStepType = 0;
    block.SkylightAmbientGgxFilterSampleNum = 1024;
    block.SkylightAmbientUpdateTrigger = 0;
    block.SkylightCloudShadowType = 0;
    block.SkylightSpecularOcclusionType = 0;
    block.SkylightSpecularOcclusionStepSize = 2;
    block.SkylightSpecularOcclusionStepNum = 1;
    block.SkylightAmbientDORate = 0.0f;
    block.SkylightAmbientDODirectivity = 0;
    block.SkylightAmbientGroundType = 0;
    block.SkylightAmbientGroundAlbedo[0] = 0.0f;
    block.SkylightAmbientGroundAlbedo[1] = 0.0f;
    block.SkylightAmbientGroundAlbedo[2] = 0.0f;
    block.SkylightAmbientGroundReflectance = 0.0f;
    block.SkylightAmbientGroundLinearRoughness = 0.0f;
    block.SkylightLocalDecayStart = 0.0f;
    block.SkylightLocalDecayPower = 1.0f;
    block.SkylightScatteringFogLocalDecayStart = 0.0f;
    block.SkylightScatteringFogLocalDecayEnd = 0.0f;
    block.TimeOfDay = 0.0f;
    block.Weather = 0.0f;
    block.FXAAEdgeThreshold = 0.5f;
    block.FXAAEdgeThresholdMin = 0.5f;
    block.FXAAEdgeSharpness = 8.0f;
    block.FXAAPixelRange = 2.0f;
    block.FXAAEnable = 0u;
    block.FXAAType = 0;
    block.FXAAQualityEdgeThreshold = 0.166f;
    block.FXAAQualityEdgeThresholdMin = 0.0833f;
    block.FXAAQualitySubpixSharpness = 0.75f;
    block.FXAAQualityLevel = 2;
    block.FXAAQualityPerformance = 3;
    block.CloudColor[0] = 1.0f;
    block.CloudColor[1] = 1.0f;
    block.CloudColor[2] = 1.0f;
    block.CloudColor[3] = 1.0f;
    block.CloudDensity = 0.0f;
    block.CloudWindX = 1000.0f;
    block.CloudWindZ = 500.0f;
    block.Cloud2ndWindX = 1000.0f;
    block.Cloud2ndWindZ = 500.0f;
    block.CloudOffsetY = 0.0f;
    block.CloudNoiseScale = 0.3f;
    block.CloudAttenuationScale = 0.7f;
    block.CloudDecalMapFrequencyX = 2.0f;
    block.CloudDensityMapFrequencyX = 2.0f;
    block.CloudDensityNoiseMapFrequencyX = 4.0f;
    block.CloudDecalMapFrequencyZ = 2.0f;
    block.CloudDensityMapFrequencyZ = 2.0f;
    block.CloudDensityNoiseMapFrequencyZ = 4.0f;
    block.CloudThickness = 1000.0f;
    block.CloudAttenuationDistance = 500.0f;
    block.CloudHeightNoiseChangeSpeed = 0.25f;
    block.CloudHeightNoiseScale = 0.1f;
    block.CloudHeightNoiseSeedPersistence = 0.5f;
    block.CloudHeightNoiseSeedFreqScaleU = 1.0f;
    block.CloudHeightNoiseSeedFreqScaleV = 1.0f;
    block.CloudHeightNoiseSeedScale = 1.5f;
    block.CloudHeightMultiChannelNoiseSeedPersistence0 = 0.5f;
    block.CloudHeightMultiChannelNoiseSeedPersistence1 = 0.5f;
    block.CloudHeightMultiChannelNoiseSeedPersistence2 = 0.5f;
    block.CloudHeightMultiChannelNoiseSeedPersistence3 = 0.5f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleU0 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleU1 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleU2 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleU3 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleV0 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleV1 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleV2 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedFreqScaleV3 = 1.0f;
    block.CloudHeightMultiChannelNoiseSeedScale0 = 1.5f;
    block.CloudHeightMultiChannelNoiseSeedScale1 = 1.5f;
    block.CloudHeightMultiChannelNoiseSeedScale2 = 1.5f;
    block.CloudHeightMultiChannelNoiseSeedScale3 = 1.5f;
    block.CloudMultiChannelWindScale0 = 1.0f;
    block.CloudMultiChannelWindScale1 = 1.0f;
    block.CloudMultiChannelWindScale2 = 1.0f;
    block.CloudMultiChannelWindScale3 = 1.0f;
    block.CloudHeightSharpness = 3.0f;
    block.CloudMultiChannelHeightSharpness1 = 3.0f;
    block.CloudMultiChannelHeightSharpness2 = 3.0f;
    block.CloudMultiChannelHeightSharpness3 = 3.0f;
    block.CloudHeightScale0 = 1.0f;
    block.CloudHeightScale1 = 1.0f;
    block.CloudHeightScale2 = 1.0f;
    block.CloudHeightScale3 = 1.0f;
    block.CloudScatteringAttenuationScale = 1.0f;
    block.CloudViewRange = 80000.0f;
    block.CloudMaxRayTraceDeltaUV = 0.02f;
    block.CloudLightGroupID = 0u;
    block.CloudTextureType = 1u;
    block.CloudRenderType = 1u;
    block.CloudShadingType = 0;
    block.CloudRayTraceNum = 16;
    block.CloudRayTraceLayerNum = 1;
    block.CloudHeightNoiseSeedOctave = 8;
    block.CloudHeightMultiChannelNoiseSeedOctave0 = 8;
    block.CloudHeightMultiChannelNoiseSeedOctave1 = 8;
    block.CloudHeightMultiChannelNoiseSeedOctave2 = 8;
    block.CloudHeightMultiChannelNoiseSeedOctave3 = 8;
    block.CloudHeightTargetSize = 0;
    block.CloudShadowCasterType = 0;
    block.CloudCircleColor[0] = 1.0f;
    block.CloudCircleColor[1] = 1.0f;
    block.CloudCircleColor[2] = 1.0f;
    block.CloudCircleBottomColor[0] = 0.0f;
    block.CloudCircleBottomColor[1] = 0.0f;
    block.CloudCircleBottomColor[2] = 0.0f;
    block.CloudCircleShadingSmoothing = 0.85f;
    block.CloudCircleShadingContrast = 3.3f;
    block.CloudCircleBacklitShadingRange = 1.0f;
    block.CloudCircleCenterY = 6000.0f;
    block.CloudCircleRadius = 64000.0f;
    block.CloudCircleHeight = 80000.0f;
    block.CloudCircleTextureFreqU = 1.0f;
    block.CloudCircleTextureFreqV = 1.0f;
    block.CloudCircleTextureScrollU = 1.0f;
    block.CloudCircleTextureScrollV = 500.0f;
    block.CloudCircleThickness = 80000.0f;
    block.CloudCircleAttenuationDistance = 20000.0f;
    block.CloudCircleMaxRayTraceDeltaUV = 0.02f;
    block.CloudCircleScatteringAttenuationScale = 1.0f;
    block.CloudCircleFadeInStartV = 0.0f;
    block.CloudCircleFadeInEndV = 0.15f;
    block.CloudCircleFadeOutStartV = 0.2f;
    block.CloudCircleFadeOutEndV = 1.0f;
    block.CloudCircleMaxDensity = 0.0f;
    block.CloudCircleTransparency = 0.05f;
    block.CloudCircleBottomShadingThickness = 0.94f;
    block.CloudCircleBottomShadingSharpness = 0.0f;
    block.CloudCircleBottomShadingAttenuation = 0.4f;
    block.CloudCircleHeightNoiseSeedPersistence = 0.4f;
    block.CloudCircleHeightNoiseSeedFreqScaleU = 0.15f;
    block.CloudCircleHeightNoiseSeedFreqScaleV = 0.2f;
    block.CloudCircleHeightNoiseSeedScale = 0.65f;
    block.CloudCircleHeightNoiseSeedOctave = 4;
    block.CloudCircleRayTraceNum = 16;
    block.CloudCircleLightGroupID = 0u;
    block.CloudParticleColor[0] = 1.0f;
    block.CloudParticleColor[1] = 1.0f;
    block.CloudParticleColor[2] = 1.0f;
    block.CloudParticleColor[3] = 1.0f;
    block.CloudParticleNum = 0u;
    block.CloudParticleWindX = 1000.0f;
    block.CloudParticleWindZ = 500.0f;
    block.CloudParticleFadeoutScaler = 0.1f;
    block.CloudParticleLightGroupID = 0u;
    block.CloudParticleEmissive[0] = 0.0f;
    block.CloudParticleEmissive[1] = 0.0f;
    block.CloudParticleEmissive[2] = 0.0f;
    block.CloudParticleRenderType = 0u;
    block.CloudParticleExistRange = 60000.0f;
    block.CloudParticleExtinctRange = 84852.81f;
    block.CloudParticleViewRange = 60000.0f;
    block.CloudParticleScale = 1.0f;
    block.CloudParticleThickness = 1.0f;
    block.CloudParticleMaxNum = 500u;
    block.VolumetricCloudAltitude = 150000.0f;
    block.VolumetricCloudMinWetness = 0.0f;
    block.VolumetricCloudMaxWetness = 0.4f;
    block.VolumetricCloudWetnessStartHumidity = 0.0f;
    block.VolumetricCloudMinRaySampleNum = 32u;
    block.VolumetricCloudMaxRaySampleNum = 256u;
    block.VolumetricCloudMaxCoverage = 1.0f;
    block.VolumetricCloudThickness = 500000.0f;
    block.VolumetricCloudStartDensity = 0.0f;
    block.VolumetricCloudEndDensity = 0.3f;
    block.VolumetricCloudMinType = 0.4f;
    block.VolumetricCloudMaxType = 0.4f;
    block.VolumetricCloudGodRayDensity = 0.8f;
    block.VolumetricCloudGodRayDecay = 0.9f;
    block.VolumetricCloudGodRaySampleNum = 32u;
    block.VolumetricCloudGodRayWeight = 0.1f;
    block.VolumetricCloudLowCostLevel = 0u;
    block.VolumetricCloudLightingSampleNum = 4u;
    block.VolumetricCloudLightingDistance = 60000.0f;
    block.VolumetricCloudHgEccentricity0 = 0.8f;
    block.VolumetricCloudHgEccentricity1 = -0.5f;
    block.VolumetricCloudHgBlendWeight = 0.5f;
    block.VolumetricCloudHgPower = 1.0f;
    block.VolumetricCloudBaseTexSize[0] = 2000000.0f;
    block.VolumetricCloudBaseTexSize[1] = 1500000.0f;
    block.VolumetricCloudBaseTexSize[2] = 2000000.0f;
    block.VolumetricCloudBaseTexOffset[0] = 0.0f;
    block.VolumetricCloudBaseTexOffset[1] = 0.0f;
    block.VolumetricCloudBaseTexOffset[2] = 0.0f;
    block.VolumetricCloudBaseTexSpeed[0] = 5000.0f;
    block.VolumetricCloudBaseTexSpeed[1] = 2000.0f;
    block.VolumetricCloudBaseTexSpeed[2] = 0.0f;
    block.VolumetricCloudBaseErodeScale = 1.0f;
    block.VolumetricCloudMaxDetailTexSize[0] = 150000.0f;
    block.VolumetricCloudMaxDetailTexSize[1] = 100000.0f;
    block.VolumetricCloudMaxDetailTexSize[2] = 150000.0f;
    block.VolumetricCloudMinDetailTexSize[0] = 75000.0f;
    block.VolumetricCloudMinDetailTexSize[1] = 50000.0f;
    block.VolumetricCloudMinDetailTexSize[2] = 75000.0f;
    block.VolumetricCloudDetailTexSizeMaxCoverage = 0.6f;
    block.VolumetricCloudDetailTexSizeMinCoverage = 0.2f;
    block.VolumetricCloudDetailTexOffset[0] = 0.0f;
    block.VolumetricCloudDetailTexOffset[1] = 0.0f;
    block.VolumetricCloudDetailTexOffset[2] = 0.0f;
    block.VolumetricCloudMaxDetailTexSpeed[0] = 7000.0f;
    block.VolumetricCloudMaxDetailTexSpeed[1] = -1000.0f;
    block.VolumetricCloudMaxDetailTexSpeed[2] = 500.0f;
    block.VolumetricCloudMinDetailTexSpeed[0] = 0.0f;
    block.VolumetricCloudMinDetailTexSpeed[1] = 0.0f;
    block.VolumetricCloudMinDetailTexSpeed[2] = 0.0f;
    block.VolumetricCloudDetailTexSpeedMaxCoverage = 0.6f;
    block.VolumetricCloudDetailTexSpeedMinCoverage = 0.2f;
    block.VolumetricCloudDetailErodeScale = 1.0f;
    block.VolumetricCloudDistortTexSize[0] = 20000.0f;
    block.VolumetricCloudDistortTexSize[1] = 20000.0f;
    block.VolumetricCloudDistortTexOffset[0] = 0.0f;
    block.VolumetricCloudDistortTexOffset[1] = 0.0f;
    block.VolumetricCloudDistortTexSpeed[0] = 2000.0f;
    block.VolumetricCloudDistortTexSpeed[1] = -500.0f;
    block.VolumetricCloudDistortScale[0] = 2000.0f;
    block.VolumetricCloudDistortScale[1] = 1500.0f;
    block.VolumetricCloudDistortScale[2] = 2000.0f;
    block.VolumetricCloudCirrusAltitude = 1000000.0f;
    block.VolumetricCloudCirrusStartCoverage = 0.5f;
    block.VolumetricCloudCirrusEndCoverage = 0.0f;
    block.VolumetricCloudCirrusStartDensity = 0.5f;
    block.VolumetricCloudCirrusEndDensity = 0.5f;
    block.VolumetricCloudCirrusType = 0.0f;
    block.VolumetricCloudCirrusTexSize[0] = 10000000.0f;
    block.VolumetricCloudCirrusTexSize[1] = 10000000.0f;
    block.VolumetricCloudCirrusTexSpeed[0] = 7500.0f;
    block.VolumetricCloudCirrusTexSpeed[1] = 0.0f;
    block.VolumetricCloudCirrusDistortTexSize[0] = 0.7f;
    block.VolumetricCloudCirrusDistortTexSize[1] = 0.7f;
    block.VolumetricCloudCirrusDistortTexSpeed[0] = 0.8f;
    block.VolumetricCloudCirrusDistortTexSpeed[1] = 0.8f;
    block.VolumetricCloudCirrusDistortScale[0] = 0.01f;
    block.VolumetricCloudCirrusDistortScale[1] = 0.01f;
    block.VolumetricCloudLowLayerFadeStartHumidity = 0.0f;
    block.VolumetricCloudLowLayerFadeEndHumidity = 0.0f;
    block.VolumetricCloudHighLayerFadeStartHumidity = 1.0f;
    block.VolumetricCloudHighLayerFadeEndHumidity = 1.0f;
    block.VolumetricCloudGodRayType = 0;
    block.VolumetricCloudResolution = 1;
    block.VolumetricCloudLightGroupID = 0u;
    block.LimbDarkeningStart = 0.7f;
    block.LimbDarkeningEnd = 0.9f;
    block.LimbDarkeningWeight = 0.0f;
    block.S4Weight = 0.012f;
    block.S4SamplingNum = 25;
    block.S4BlurCollectionType = 0;
    block.S4Strength[0] = 0.47f;
    block.S4Strength[1] = 0.41f;
    block.S4Strength[2] = 0.28f;
    block.S4Strength[3] = 0.0f;
    block.SkyPlaneGlowQuaternion[0] = -0.70710677f;
    block.SkyPlaneGlowQuaternion[1] = 0.0f;
    block.SkyPlaneGlowQuaternion[2] = 0.0f;
    block.SkyPlaneGlowQuaternion[3] = 0.70710677f;
    block.SkyPlaneGlowColor[0] = 1.0f;
    block.SkyPlaneGlowColor[1] = 0.0f;
    block.SkyPlaneGlowColor[2] = 0.0f;
    block.SkyPlaneGlowFade = 0.0f;
    block.SkyPlaneGlowStartAngle = 30.0f;
    block.SkyPlaneGlowEndAngle = 15.0f;
    block.Sky2ExposureScale = 1.0f;
    block.Sky2PlaneSunSizeScale = 1.0f;
    block.Sky2PlaneSunRadianceScale = 1.0f;
    block.Sky2PlaneMoonSizeScale = 1.0f;
    block.Sky2PlaneMoonRadianceScale = 1.0f;
    block.Sky2PlaneMilkyWayRadianceScale = 1.0f;
    block.Sky2StarDiameterTexel = 8.0f;
    block.Sky2StarBlinkSpeed = 1.0f;
    block.Sky2StarShowerPeakRa = 46.2f;
    block.Sky2StarShowerPeakDe = 57.4f;
    block.Sky2StarShowerSpeed = 59.0f;
    block.Sky2StarShowerMeteorIncidents = 0.0f;
    block.Sky2StarShowerMeteorIncidentsFade = 1.0f;
    block.Sky2StarShowerShutterSpeedScale = 1.0f;
    block.SkyPlaneGlowType = 0;
    block.SkyPlaneLightGroupID = 0u;
    block.SkyRenderType = 0;
    block.Sky2ExposureScaleSource = 0;
    block.HeightFogFadeInMode = 0;
    block.HeightFogFadeInStart = 100.0f;
    block.HeightFogFadeInEnd = 1100.0f;
    block.HeightFogLayer0Mode = 0;
    block.HeightFogLayer0Start = 100.0f;
    block.HeightFogLayer0End = 60.0f;
    block.HeightFogLayer0Color[0] = 0.5f;
    block.HeightFogLayer0Color[1] = 0.6f;
    block.HeightFogLayer0Color[2] = 0.7f;
    block.HeightFogLayer0Color[3] = 0.5f;
    block.HeightFogLayer1Mode = 0;
    block.HeightFogLayer1Start = 100.0f;
    block.HeightFogLayer1End = 60.0f;
    block.HeightFogLayer1Color[0] = 0.5f;
    block.HeightFogLayer1Color[1] = 0.6f;
    block.HeightFogLayer1Color[2] = 0.7f;
    block.HeightFogLayer1Color[3] = 0.5f;
    block.HeightFogSkyOption = 0;
    block.HeightFogAccessorySkyOption = 1;
    block.HeightFogLayer0FlucVelocityScaler = 1.0f;
    block.HeightFogLayer0Fluc0EffectHeight = 0.0f;
    block.HeightFogLayer0Fluc0xScaler = 1.0f;
    block.HeightFogLayer0Fluc0xVelocity = 0.0f;
    block.HeightFogLayer0Fluc0zScaler = 1.0f;
    block.HeightFogLayer0Fluc0zVelocity = 0.0f;
    block.HeightFogLayer0Fluc1EffectHeight = 0.0f;
    block.HeightFogLayer0Fluc1xScaler = 1.0f;
    block.HeightFogLayer0Fluc1xVelocity = 0.0f;
    block.HeightFogLayer0Fluc1zScaler = 1.0f;
    block.HeightFogLayer0Fluc1zVelocity = 0.0f;
    block.HeightFogLayer0Fluc2EffectHeight = 0.0f;
    block.HeightFogLayer0Fluc2xScaler = 1.0f;
    block.HeightFogLayer0Fluc2xVelocity = 0.0f;
    block.HeightFogLayer0Fluc2zScaler = 1.0f;
    block.HeightFogLayer0Fluc2zVelocity = 0.0f;
    block.HeightFogLayer0Fluc3EffectHeight = 0.0f;
    block.HeightFogLayer0Fluc3xScaler = 1.0f;
    block.HeightFogLayer0Fluc3xVelocity = 0.0f;
    block.HeightFogLayer0Fluc3zScaler = 1.0f;
    block.HeightFogLayer0Fluc3zVelocity = 0.0f;
    block.HeightFogLayer1FadeInMode = 0;
    block.HeightFogLayer1FadeInStart = 100.0f;
    block.HeightFogLayer1FadeInEnd = 1100.0f;
    block.HeightFogLayer1FlucVelocityScaler = 1.0f;
    block.HeightFogLayer1Fluc0EffectHeight = 0.0f;
    block.HeightFogLayer1Fluc0xScaler = 1.0f;
    block.HeightFogLayer1Fluc0xVelocity = 0.0f;
    block.HeightFogLayer1Fluc0zScaler = 1.0f;
    block.HeightFogLayer1Fluc0zVelocity = 0.0f;
    block.HeightFogLayer1Fluc1EffectHeight = 0.0f;
    block.HeightFogLayer1Fluc1xScaler = 1.0f;
    block.HeightFogLayer1Fluc1xVelocity = 0.0f;
    block.HeightFogLayer1Fluc1zScaler = 1.0f;
    block.HeightFogLayer1Fluc1zVelocity = 0.0f;
    block.HeightFogLayer1Fluc2EffectHeight = 0.0f;
    block.HeightFogLayer1Fluc2xScaler = 1.0f;
    block.HeightFogLayer1Fluc2xVelocity = 0.0f;
    block.HeightFogLayer1Fluc2zScaler = 1.0f;
    block.HeightFogLayer1Fluc2zVelocity = 0.0f;
    block.HeightFogLayer1Fluc3EffectHeight = 0.0f;
    block.HeightFogLayer1Fluc3xScaler = 1.0f;
    block.HeightFogLayer1Fluc3xVelocity = 0.0f;
    block.HeightFogLayer1Fluc3zScaler = 1.0f;
    block.HeightFogLayer1Fluc3zVelocity = 0.0f;
    block.HeightFogLayer2FadeInMode = 0;
    block.HeightFogLayer2FadeInStart = 100.0f;
    block.HeightFogLayer2FadeInEnd = 1100.0f;
    block.HeightFogLayer2Mode = 0;
    block.HeightFogLayer2Start = 100.0f;
    block.HeightFogLayer2End = 60.0f;
    block.HeightFogLayer2Color[0] = 0.5f;
    block.HeightFogLayer2Color[1] = 0.6f;
    block.HeightFogLayer2Color[2] = 0.7f;
    block.HeightFogLayer2Color[3] = 0.5f;
    block.HeightFogLayer2FlucVelocityScaler = 1.0f;
    block.HeightFogLayer2Fluc0EffectHeight = 0.0f;
    block.HeightFogLayer2Fluc0xScaler = 1.0f;
    block.HeightFogLayer2Fluc0xVelocity = 0.0f;
    block.HeightFogLayer2Fluc0zScaler = 1.0f;
    block.HeightFogLayer2Fluc0zVelocity = 0.0f;
    block.HeightFogLayer2Fluc1EffectHeight = 0.0f;
    block.HeightFogLayer2Fluc1xScaler = 1.0f;
    block.HeightFogLayer2Fluc1xVelocity = 0.0f;
    block.HeightFogLayer2Fluc1zScaler = 1.0f;
    block.HeightFogLayer2Fluc1zVelocity = 0.0f;
    block.HeightFogLayer2Fluc2EffectHeight = 0.0f;
    block.HeightFogLayer2Fluc2xScaler = 1.0f;
    block.HeightFogLayer2Fluc2xVelocity = 0.0f;
    block.HeightFogLayer2Fluc2zScaler = 1.0f;
    block.HeightFogLayer2Fluc2zVelocity = 0.0f;
    block.HeightFogLayer2Fluc3EffectHeight = 0.0f;
    block.HeightFogLayer2Fluc3xScaler = 1.0f;
    block.HeightFogLayer2Fluc3xVelocity = 0.0f;
    block.HeightFogLayer2Fluc3zScaler = 1.0f;
    block.HeightFogLayer2Fluc3zVelocity = 0.0f;
    block.DistanceFogMode = 0;
    block.DistanceFogStart = 1000.0f;
    block.DistanceFogEnd = 5500.0f;
    block.DistanceFogColor[0] = 1.0f;
    block.DistanceFogColor[1] = 1.0f;
    block.DistanceFogColor[2] = 1.0f;
    block.DistanceFogColor[3] = 1.0f;
    block.DistanceFogPower = 1.0f;
    block.ShadowEraseFarEnd = 1000.0f;
    block.ShadowEraseFarStart = 500.0f;
    block.ShadowCascadeStart = 2000.0f;
    block.ShadowCascade2Start = 0.0f;
    block.ShadowCascade3Start = 0.0f;
    block.ShadowLightGroupID = 0;
    block.ShadowLightReferID = 0;
    block.ShadowSlopeBias = 0.001f;
    block.BiasForShadowBiasAccessory = 0.001f;
    block.ShadowCascade1SlopeBias = 0.001f;
    block.BiasForShadowCascade1BiasAccessory = 0.001f;
    block.ShadowCascade2SlopeBias = 0.001f;
    block.BiasForShadowCascade2BiasAccessory = 0.001f;
    block.ShadowCascade3SlopeBias = 0.001f;
    block.BiasForShadowCascade3BiasAccessory = 0.001f;
    block.ShadowLightSize = 0.0f;
    block.ShadowMaxSampleRadius = -1.0f;
    block.ShadowExponent = 50.0f;
    block.ShadowExponentBlurSize = 7.0f;
    block.ShadowSampleNum = 4u;
    block.ShadowmapType = 6;
    block.ShadowSlopeBiasType = 0;
    block.ShadowCascadeRectLeft = 1;
    block.ShadowCascadeRectTop = 1;
    block.ShadowCascadeRectWidth = 2046;
    block.ShadowCascadeRectHeight = 2046;
    block.ShadowCascade1RectLeft = 1;
    block.ShadowCascade1RectTop = 2048;
    block.ShadowCascade1RectWidth = 2046;
    block.ShadowCascade1RectHeight = 2046;
    block.ShadowCascade2RectLeft = 2048;
    block.ShadowCascade2RectTop = 1;
    block.ShadowCascade2RectWidth = 2046;
    block.ShadowCascade2RectHeight = 2046;
    block.ShadowCascade3RectLeft = 2048;
    block.ShadowCascade3RectTop = 2048;
    block.ShadowCascade3RectWidth = 2046;
    block.ShadowCascade3RectHeight = 2046;
    block.ShadowCascadeRectResolveType = 0;
    block.ShadowmapKeyLightResolution = 0;
    block.ShadowmapCubicResolution = 256;
    block.ShadowmapPlanarResolution = 1024;
    block.ShadowmapExponentSource = 1;
    block.SubShadowmapResolution = 0u;
    block.SubShadowSlopeBias1 = 0.001f;
    block.BiasForSubShadowBiasAccessory1 = 0.001f;
    block.SubShadowSlopeBias2 = 0.001f;
    block.BiasForSubShadowBiasAccessory2 = 0.001f;
    block.SubShadowSlopeBias3 = 0.001f;
    block.BiasForSubShadowBiasAccessory3 = 0.001f;
    block.SubShadowSlopeBias4 = 0.001f;
    block.BiasForSubShadowBiasAccessory4 = 0.001f;
    block.StatisticalOceanLightGroupID = 0u;
    block.StatisticalOceanSurfaceTextureRGBScaler[0] = 1.0f;
    block.StatisticalOceanSurfaceTextureRGBScaler[1] = 1.0f;
    block.StatisticalOceanSurfaceTextureRGBScaler[2] = 1.0f;
    block.StatisticalOceanSurfaceTextureAScaler = 1.0f;
    block.StatisticalOceanVerticalDiffuse[0] = 0.0f;
    block.StatisticalOceanVerticalDiffuse[1] = 0.1f;
    block.StatisticalOceanVerticalDiffuse[2] = 0.4f;
    block.StatisticalOceanHorizonalDiffuse[0] = 0.2f;
    block.StatisticalOceanHorizonalDiffuse[1] = 0.3f;
    block.StatisticalOceanHorizonalDiffuse[2] = 0.7f;
    block.StatisticalOceanSurfaceDiffuseMax[0] = 0.1f;
    block.StatisticalOceanSurfaceDiffuseMax[1] = 0.1f;
    block.StatisticalOceanSurfaceDiffuseMax[2] = 0.1f;
    block.StatisticalOceanSpecular[0] = 1.0f;
    block.StatisticalOceanSpecular[1] = 1.0f;
    block.StatisticalOceanSpecular[2] = 1.0f;
    block.StatisticalOceanSpecularDecay = 256.0f;
    block.StatisticalOceanRefractionIndex = 1.33299f;
    block.StatisticalOceanRefractionTransparencyHalfReductionLength = 1000.0f;
    block.StatisticalOceanReflectionTremor = 0.1f;
    block.StatisticalOceanReflectionIntensity = 0.6f;
    block.StatisticalOceanSurfaceEffectFovScale = 1.0f;
    block.StatisticalOceanSurfaceWaterLevel = 0.0f;
    block.StatisticalOceanSurfaceWindX = 1000.0f;
    block.StatisticalOceanSurfaceWindZ = 1000.0f;
    block.StatisticalOceanAmplitude = 3000.0f;
    block.StatisticalOceanChoppyFactor = 4.0f;
    block.StatisticalOceanSmallWavesSupressLength = 10.0f;
    block.StatisticalOceanGravity = 980.0f;
    block.StatisticalOceanGradationTime = 10.0f;
    block.StatisticalOceanFlatDistance = 20000.0f;
    block.StatisticalOceanSurfaceTextureSpeedX = 0.01f;
    block.StatisticalOceanSurfaceTextureSpeedZ = 0.01f;
    block.StatisticalOceanSurfaceTextureScaleX = 3000.0f;
    block.StatisticalOceanSurfaceTextureScaleZ = 3000.0f;
    block.StatisticalOceanNormalTextureScaleX = 1000.0f;
    block.StatisticalOceanNormalTextureScaleZ = 50.0f;
    block.StatisticalOceanNormalMapNoiseSizeX = 10250.0f;
    block.StatisticalOceanNormalMapNoiseSizeZ = 10250.0f;
    block.StatisticalOceanAlbedo[0] = 0.0f;
    block.StatisticalOceanAlbedo[1] = 0.1f;
    block.StatisticalOceanAlbedo[2] = 0.6f;
    block.StatisticalOceanAlbedo[3] = 1.0f;
    block.StatisticalOceanReflectance[0] = 0.0f;
    block.StatisticalOceanReflectance[1] = 0.0f;
    block.StatisticalOceanReflectance[2] = 0.0f;
    block.StatisticalOceanGlossiness = 1.0f;
    block.StatisticalOceanRoughness = 1.0f;
    block.StatisticalOceanDiffuseTransparency = 1.0f;
    block.StatisticalOceanCrestLightIntensity = 0.0f;
    block.StatisticalOceanTextureWaveAmplitude = 0.0f;
    block.StatisticalOceanTextureWaveLength = 10000.0f;
    block.StatisticalOceanTextureWaveWidth = 3000.0f;
    block.StatisticalOceanTextureWaveScale = 1.0f;
    block.StatisticalOceanTextureWaveSpeed = 200.0f;
    block.StatisticalOceanTextureWaveKurtosis = 0.0f;
    block.StatisticalOceanTextureWaveScatter = 0.0f;
    block.StatisticalOceanTextureWaveDirectX = 1.0f;
    block.StatisticalOceanTextureWaveDirectZ = 0.0f;
    block.StatisticalOceanShoalingScale = 1.0f;
    block.StatisticalOceanBubbleShoalingScale = 1.0f;
    block.StatisticalOceanBubbleDepth = 1.0f;
    block.StatisticalOceanWaveTextureScaleX = 3000.0f;
    block.StatisticalOceanWaveTextureScaleZ = 3000.0f;
    block.StatisticalOceanWaveSurfaceBubbleTextureScaleX = 3000.0f;
    block.StatisticalOceanWaveSurfaceBubbleTextureScaleZ = 3000.0f;
    block.StatisticalOceanWaveInnerBubbleTextureScaleX = 3000.0f;
    block.StatisticalOceanWaveInnerBubbleTextureScaleZ = 3000.0f;
    block.StatisticalOceanBubbleTextureScaleX = 3000.0f;
    block.StatisticalOceanBubbleTextureScaleZ = 3000.0f;
    block.StatisticalOceanWaveAndBubbleMaskTextureScaleX = 50000.0f;
    block.StatisticalOceanWaveAndBubbleMaskTextureScaleZ = 50000.0f;
    block.StatisticalOceanHeightMapTextureScaleX = 64000.0f;
    block.StatisticalOceanHeightMapTextureScaleZ = 64000.0f;
    block.StatisticalOceanHeightMapTextureOffsetX = 0.0f;
    block.StatisticalOceanHeightMapTextureOffsetZ = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleColor[0] = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleColor[1] = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleColor[2] = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleColorA = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleReflectance[0] = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleReflectance[1] = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleReflectance[2] = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleGlossiness = 0.5f;
    block.StatisticalOceanWaveSurfaceBubbleRoughness = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleBeginPhase = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleLength = 1.57f;
    block.StatisticalOceanWaveSurfaceBubbleFadingScale = 1.0f;
    block.StatisticalOceanWaveSurfaceBubbleMaskFadingSpan = 3.0f;
    block.StatisticalOceanWaveSurfaceBubbleMaskScale = 1.0f;
    block.StatisticalOceanWaveInnerBubbleColor[0] = 1.0f;
    block.StatisticalOceanWaveInnerBubbleColor[1] = 1.0f;
    block.StatisticalOceanWaveInnerBubbleColor[2] = 1.0f;
    block.StatisticalOceanWaveInnerBubbleColorA = 1.0f;
    block.StatisticalOceanWaveInnerBubbleReflectance[0] = 0.0f;
    block.StatisticalOceanWaveInnerBubbleReflectance[1] = 0.0f;
    block.StatisticalOceanWaveInnerBubbleReflectance[2] = 0.0f;
    block.StatisticalOceanWaveInnerBubbleGlossiness = 0.5f;
    block.StatisticalOceanWaveInnerBubbleRoughness = 1.0f;
    block.StatisticalOceanWaveInnerBubbleBeginPhase = 0.0f;
    block.StatisticalOceanWaveInnerBubbleLength = 1.57f;
    block.StatisticalOceanWaveInnerBubbleFadingScale = 1.0f;
    block.StatisticalOceanWaveInnerBubbleMaskFadingSpan = 4.5f;
    block.StatisticalOceanWaveInnerBubbleMaskScale = 1.0f;
    block.StatisticalOceanWaveShoreBubbleColor[0] = 1.0f;
    block.StatisticalOceanWaveShoreBubbleColor[1] = 1.0f;
    block.StatisticalOceanWaveShoreBubbleColor[2] = 1.0f;
    block.StatisticalOceanWaveShoreBubbleColorA = 1.0f;
    block.StatisticalOceanWaveShoreBubbleReflectance[0] = 0.0f;
    block.StatisticalOceanWaveShoreBubbleReflectance[1] = 0.0f;
    block.StatisticalOceanWaveShoreBubbleReflectance[2] = 0.0f;
    block.StatisticalOceanWaveShoreBubbleGlossiness = 0.5f;
    block.StatisticalOceanWaveShoreBubbleRoughness = 1.0f;
    block.StatisticalOceanWaveShoreBubbleDisplacementScale = 0.4f;
    block.StatisticalOceanWaveShoreBubbleNormalScale = 1.0f;
    block.StatisticalOceanWaveHeightFadingSpan = 3.0f;
    block.StatisticalOceanWaveHeightScale = 1000.0f;
    block.StatisticalOceanWaveAndBubbleMaskMapID = 2;
    block.StatisticalOceanScatteringColor[0] = 0.0f;
    block.StatisticalOceanScatteringColor[1] = 0.0f;
    block.StatisticalOceanScatteringColor[2] = 0.0f;
    block.StatisticalOceanScatteringPower = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleAlphaThreshold = 0.0f;
    block.StatisticalOceanWaveInnerBubbleAlphaThreshold = 0.0f;
    block.StatisticalOceanWaveShoreBubbleGlossinessDumping = 500.0f;
    block.StatisticalOceanWaveShoreBubbleAlphaThreshold = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleBanishingScale = 0.0f;
    block.StatisticalOceanWaveInnerBubbleBanishingScale = 0.0f;
    block.StatisticalOceanWaveShoreBubbleBanishingScale = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleAnimationSpeed = 0.0f;
    block.StatisticalOceanWaveInnerBubbleAnimationSpeed = 0.0f;
    block.StatisticalOceanWaveShoreBubbleAnimationSpeed = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleWaterTransparencyDampScale = 0.0f;
    block.StatisticalOceanWaveInnerBubbleWaterTransparencyDampScale = 0.0f;
    block.StatisticalOceanWaveShoreBubbleWaterTransparencyDampScale = 0.0f;
    block.StatisticalOceanWaveSurfaceBubbleNormalThreshold = 0.0f;
    block.StatisticalOceanWaveInnerBubbleNormalThreshold = 0.0f;
    block.StatisticalOceanWaveShoreBubbleNormalThreshold = 0.0f;
    block.StatisticalOceanBubbleSpawnScale = 1000.0f;
    block.StatisticalOceanBubbleSpawnInterval = 1.0f;
    block.StatisticalOceanBubbleSpeedScale = 1.0f;
    block.StatisticalOceanBubblePower = 1.0f;
    block.StatisticalOceanBubbleLifeSpan = 10.0f;
    block.StatisticalOceanRippleScale = 20.0f;
    block.StatisticalOceanRippleRadius = 200.0f;
    block.StatisticalOceanRippleFrequency = 20.0f;
    block.StatisticalOceanRippleLifetime = 1.0f;
    block.StatisticalOceanRippleTessellationFactor = 4.0f;
    block.StatisticalOceanRippleWindScaler = 1.0f;
    block.StatisticalOceanShaderAccessory = 0u;
    block.StatisticalOceanPresetID = 0u;
    block.StatisticalOceanRampIndex = 0;
    block.StatisticalOceanRampSpecularFresnelSamplingNum = 1.0f;
    block.StatisticalOceanRampSpecularFresnelBias = 1.0f;
    block.StatisticalOceanRampAmbientSpecularFade = 0.0f;
    block.StatisticalOceanRampAmbientSpecularIntensity = 1.0f;
    block.CausticsTextureSizeX = 0.0f;
    block.CausticsTextureSizeZ = 0.0f;
    block.CausticsRangeHigh = 0.0f;
    block.CausticsRangeLow = 0.0f;
    block.CausticsFadingLengthHigh = 0.0f;
    block.CausticsFadingLengthLow = 0.0f;
    block.CausticsRaycastCount = 0.0f;
    block.CausticsClearly = 0.0f;
    block.CausticsPower = 0.0f;
    block.CausticsCastAngleAjust = 0.0f;
    block.CausticsVirtualDepth = 100.0f;
    block.CausticsEndDepth = 0.0f;
    block.CausticsThreshold = 0.0f;
    block.CausticsMaxPower = 0.0f;
    block.StarsTransparency0 = 0.0f;
    block.StarsTransparency1 = 0.0f;
    block.StarsTransparency2 = 0.0f;
    block.StarsTransparency3 = 0.0f;
    block.StarsScale0 = 1.0f;
    block.StarsScale1 = 2.0f;
    block.StarsScale2 = 4.0f;
    block.StarsScale3 = 8.0f;
    block.StarsBlurWeight = 10.0f;
    block.StarsBlinkSpeed = 0.02f;
    block.EdgeThickness = 0.0f;
    block.EdgeStrengthNM = 4.0f;
    block.EdgeStrengthDP = 100.0f;
    block.EdgeDistanceThreshold = 0.998f;
    block.ToonEdge2Thickness = 0.0f;
    block.ToonEdge2Color[0] = 0.0f;
    block.ToonEdge2Color[1] = 0.0f;
    block.ToonEdge2Color[2] = 0.0f;
    block.ToonEdge2Color[3] = 1.0f;
    block.SilhouetteFade = 0.0f;
    block.FadeInOutWeight = 0.0f;
    block.GustTargetQuaternion[0] = 0.0f;
    block.GustTargetQuaternion[1] = 0.38268343f;
    block.GustTargetQuaternion[2] = 0.0f;
    block.GustTargetQuaternion[3] = 0.9238795f;
    block.GustPower = 0.0f;
    block.GustPowerRandom = 0.0f;
    block.GustPowerToMaxTime = 3.0f;
    block.GustPowerToIntervalTime = 3.0f;
    block.GustPowerMaxTime = 8.0f;
    block.GustIntervalPower = 0.0f;
    block.GustIntervalTime = 7.0f;
    block.GustIntervalTimeRandom = 5.0f;
    block.GustRandomDirRange = 0.0f;
    block.GustRandomDirIntensity = 0.0f;
    block.GustDelayTimeRange = 0.0f;
    block.AnamorphicBloomWeight = 0.0f;
    block.AnamorphicStarWeight = 0.0f;
    block.AnamorphicStarLength = 0.7f;
    block.AnamorphicAttenuation[0] = 0.65f;
    block.AnamorphicAttenuation[1] = 0.45f;
    block.AnamorphicAttenuation[2] = 1.0f;
    block.AnamorphicAttenuation[3] = 1.0f;
    block.LightShaftLightDistance = 10000.0f;
    block.LightShaftColor[0] = 1.0f;
    block.LightShaftColor[1] = 1.0f;
    block.LightShaftColor[2] = 1.0f;
    block.LightShaftLength = 8.0f;
    block.LightShaftNoiseScale = 0.4f;
    block.LightShaftNoiseFrequency = 0.8f;
    block.LightShaftNoiseWeight = 1.0f;
    block.LightShaftLightGroupID = 0u;
    block.LightShaftLightSceneType = 1u;
    block.SkyDomeLightGroupID = 0u;
    block.SkyDomeType = 0u;
    block.SkyDomeWorldPosition[0] = 0.0f;
    block.SkyDomeWorldPosition[1] = 0.0f;
    block.SkyDomeWorldPosition[2] = 0.0f;
    block.SkyDomeWorldQuaternion[0] = 0.0f;
    block.SkyDomeWorldQuaternion[1] = 0.0f;
    block.SkyDomeWorldQuaternion[2] = 0.0f;
    block.SkyDomeWorldQuaternion[3] = 1.0f;
    block.SkyDomeWorldScale[0] = 1.0f;
    block.SkyDomeWorldScale[1] = 1.0f;
    block.SkyDomeWorldScale[2] = 1.0f;
    block.DOFHexInclination = 15.0f;
    block.DOFHexScale = 1.0f;
    block.DOFDistantBlurZThreshold = 1000.0f;
    block.DOFDistantBlurIntensity = 1.0f;
    block.DOFType = 0;
    block.ClusterNearestZ = 0.0f;
    block.ClusterFarLimitZ = 1000000000.0f;
    block.RLRMaxRaySamples = 0;
    block.RLRSampleFadeStart = 0.5f;
    block.RLRPixelsPerStep = 1;
    block.RLRViewFadeStart = -0.5f;
    block.RLRViewFadeEnd = 0.5f;
    block.RLRDepthFadeStart = 0.0f;
    block.RLRDepthFadeEnd = 100.0f;
    block.RLREdgeFadeRange = 0.1f;
    block.RLRResolution = 0;
    block.RLRExtMergeThreshold = 0.0f;
    block.RLRAvoidPenetrationType = 0;
    block.RLRReflectFarPlaneType = 0;
    block.RLRRayMarchType = 0;
    block.RLRContactHardeningType = 0;
    block.RLRWeightSourceLevelLimit = 0.0f;
    block.RLRLODCollectionStartWeight = 0.5f;
    block.RLRLODCollectedMostDetailLevel = 1.0f;
    block.RLRSkipMaskType = 0;
    block.RLRSkipMaskThreshold = 0.0f;
    block.ThinSurfaceBSDFResolution = -1;
    block.ThinSurfaceBSDFDepthFilterType = -1;
    block.SnowQuaternion[0] = 0.70710677f;
    block.SnowQuaternion[1] = 0.0f;
    block.SnowQuaternion[2] = 0.0f;
    block.SnowQuaternion[3] = 0.70710677f;
    block.SnowAlbedo[0] = 0.9f;
    block.SnowAlbedo[1] = 0.9f;
    block.SnowAlbedo[2] = 0.9f;
    block.SnowReflectance = 0.07f;
    block.SnowGlossiness = 0.3f;
    block.SnowLinearRoughness = 0.7f;
    block.SnowDirFadeStart = -1.0f;
    block.SnowDirFadeEnd = -0.2f;
    block.SnowHeightFadeStart = 1.0f;
    block.SnowHeightFadeEnd = 0.0f;
    block.SnowRateScale = 0.0f;
    block.SnowOcclusionRate = 0.0f;
    block.SnowNormalMapScaleX = 1.0f;
    block.SnowNormalMapScaleZ = 1.0f;
    block.SnowNormalMapOffsetX = 0.0f;
    block.SnowNormalMapOffsetZ = 0.0f;
    block.SnowMaskMapScaleX = 1.0f;
    block.SnowMaskMapScaleZ = 1.0f;
    block.SnowMaskMapOffsetX = 0.0f;
    block.SnowMaskMapOffsetZ = 0.0f;
    block.SnowNormalBlurDepthThreshold = 100.0f;
    block.SnowRateTemperature = 0.0f;
    block.SnowDirFadeStartTemperature = -10.0f;
    block.SnowDirFadeEndTemperature = -10.0f;
    block.SnowNormalBlurSamplingNum = 1;
    block.SSAORadius = 50.0f;
    block.SSAOEndRadius = -1.0f;
    block.SSAOLerpStart = 0.0f;
    block.SSAOLerpEnd = 0.0f;
    block.SSAOMaxRadiusRate = 0.1f;
    block.SSAOContrast = 0.0f;
    block.SSAOMaxOcclusion = 0.9f;
    block.SSAOAngleBias = 10.0f;
    block.SSAOQuality = 1;
    block.SSAOResolution = 0;
    block.SSAOUseNormal = 1;
    block.SSAOUseViewDepth = 0;
    block.SSAORayNum = 8;
    block.SSAOStepNum = 6;
    block.SSAOBlurSize = 13;
    block.SSAOBlurSharpness = 10.0f;
    block.SSAOBlurLinearFilter = 1;
    block.SSAOBlurAtHalfSize = 1;
    block.SSAOSnapToPixel = 1;
    block.SSAOSuppressHalo = 1;
    block.SimpleOcclusionAttenuation = 0.8f;
    block.SimpleOcclusionRadius = 10.0f;
    block.LPVWidth = 32;
    block.LPVHeight = 32;
    block.LPVDepth = 32;
    block.LPVBoxelSize = 400.0f;
    block.LPVCascadeScale = 1.0f;
    block.LPVDisplacement = 1.0f;
    block.LPVLightScale = 1.0f;
    block.LPVLocalLightScale = 1.0f;
    block.LPVFluxAmp = 1.0f;
    block.LPVOcclusionAmp = 1.0f;
    block.LPVReflectAmp = 1.0f;
    block.LPVSHBlendFactor = 0.3f;
    block.LPVInterpolateRange = 0.95f;
    block.LPVIterationNum = 9;
    block.LPVInjectionType = 0;
    block.LPVInjectionWeight = 1.0f;
    block.LPVScatterInj = 0.0f;
    block.LPVLocalLightScatterInj = 0.0f;
    block.LPVAmdMergeType = 0;
    block.LPVAmdMergeStart = 0.0f;
    block.LPVAmdMergeEnd = 1.0f;
    block.LPVAmdMergeStartRate = 0.0f;
    block.LPVPeripheryFadeRange = 0.0f;
    block.LPVPeripheryFadeFactor = 0.0f;
    block.LPVUpdateFrequency = 1;
    block.VolumetricFogScatterScale = 0.0f;
    block.VolumetricFogFarDistance = 5000.0f;
    block.VolumetricFogDustScale = 0.384f;
    block.VolumetricFogDustSpeed = 3.74f;
    block.VolumetricFogDustQuaternion[0] = 0.0f;
    block.VolumetricFogDustQuaternion[1] = 0.0f;
    block.VolumetricFogDustQuaternion[2] = 0.0f;
    block.VolumetricFogDustQuaternion[3] = 1.0f;
    block.VolumetricFogDustWindFade = 0.0f;
    block.VolumetricFogAltitude = 120000.0f;
    block.VolumetricFogTemporalFactor = 0.0f;
    block.VolumetricFogLocalLightScatterScale = 0.0f;
    block.VolumetricFogKeyLightScatterScale = 1.0f;
    block.VolumetricFogKeyLightG = 0.5f;
    block.VolumetricFogCustomSMSlopeBias = 0.0f;
    block.VolumetricFogCustomSMBiasForShadowBiasAccessory = 0.0f;
    block.VolumetricFogKeyLightShadowmapType = 7;
    block.VolumetricFogResolutionX = 160;
    block.VolumetricFogResolutionZ = 64;
    block.VolumetricFogCustomSMResolution = 1024;
    block.VolumetricFogWarmupFrameNum = 0;
    block.VolumetricFogLPVScale = 0.0f;
    block.LayeredBRDFLy1Thickness0 = 1.0f;
    block.LayeredBRDFLy1Thickness1 = 1.0f;
    block.LayeredBRDFLy1Thickness2 = 1.0f;
    block.LayeredBRDFLy1Thickness3 = 1.0f;
    block.LayeredBRDFLy1Ior0 = 1.0f;
    block.LayeredBRDFLy1Ior1 = 1.0f;
    block.LayeredBRDFLy1Ior2 = 1.0f;
    block.LayeredBRDFLy1Ior3 = 1.0f;
    block.LayeredBRDFLy1Glossiness0 = 1.0f;
    block.LayeredBRDFLy1Glossiness1 = 1.0f;
    block.LayeredBRDFLy1Glossiness2 = 1.0f;
    block.LayeredBRDFLy1Glossiness3 = 1.0f;
    block.LayeredBRDFLy1Absorbance0[0] = 0.5f;
    block.LayeredBRDFLy1Absorbance0[1] = 0.5f;
    block.LayeredBRDFLy1Absorbance0[2] = 0.5f;
    block.LayeredBRDFLy1Absorbance1[0] = 0.5f;
    block.LayeredBRDFLy1Absorbance1[1] = 0.5f;
    block.LayeredBRDFLy1Absorbance1[2] = 0.5f;
    block.LayeredBRDFLy1Absorbance2[0] = 0.5f;
    block.LayeredBRDFLy1Absorbance2[1] = 0.5f;
    block.LayeredBRDFLy1Absorbance2[2] = 0.5f;
    block.LayeredBRDFLy1Absorbance3[0] = 0.5f;
    block.LayeredBRDFLy1Absorbance3[1] = 0.5f;
    block.LayeredBRDFLy1Absorbance3[2] = 0.5f;
    block.LayeredBRDFLy2IorR0[0] = 1.0f;
    block.LayeredBRDFLy2IorR0[1] = 1.0f;
    block.LayeredBRDFLy2IorR0[2] = 1.0f;
    block.LayeredBRDFLy2IorR1[0] = 1.0f;
    block.LayeredBRDFLy2IorR1[1] = 1.0f;
    block.LayeredBRDFLy2IorR1[2] = 1.0f;
    block.LayeredBRDFLy2IorR2[0] = 1.0f;
    block.LayeredBRDFLy2IorR2[1] = 1.0f;
    block.LayeredBRDFLy2IorR2[2] = 1.0f;
    block.LayeredBRDFLy2IorR3[0] = 1.0f;
    block.LayeredBRDFLy2IorR3[1] = 1.0f;
    block.LayeredBRDFLy2IorR3[2] = 1.0f;
    block.LayeredBRDFLy2IorI0[0] = 0.0f;
    block.LayeredBRDFLy2IorI0[1] = 0.0f;
    block.LayeredBRDFLy2IorI0[2] = 0.0f;
    block.LayeredBRDFLy2IorI1[0] = 0.0f;
    block.LayeredBRDFLy2IorI1[1] = 0.0f;
    block.LayeredBRDFLy2IorI1[2] = 0.0f;
    block.LayeredBRDFLy2IorI2[0] = 0.0f;
    block.LayeredBRDFLy2IorI2[1] = 0.0f;
    block.LayeredBRDFLy2IorI2[2] = 0.0f;
    block.LayeredBRDFLy2IorI3[0] = 0.0f;
    block.LayeredBRDFLy2IorI3[1] = 0.0f;
    block.LayeredBRDFLy2IorI3[2] = 0.0f;
    block.RippleRateScale = 1.0f;
    block.RipplePaintBaseLayerRatio = 0.4f;
    block.RippleReflectance = 0.02f;
    block.RippleLinearRoughness = 0.0f;
    block.RippleGlossinessFade = 1.0f;
    block.RippleEraseStart = 2500.0f;
    block.RippleEraseEnd = 80000.0f;
    block.RippleSlopeFadeRange = 90.0f;
    block.RippleDirFadeStart = 135.0f;
    block.RippleDirFadeEnd = 100.0f;
    block.RippleDirPaintFadeStart = 0.0f;
    block.RippleDirPaintFadeEnd = 0.0f;
    block.RippleFlowSpeedX = 0.0015f;
    block.RippleFlowSpeedZ = 0.0015f;
    block.RippleFlowSpeedSlope = 100.0f;
    block.RippleBlendSpeed = 240.0f;
    block.RippleScale = 0.006f;
    block.RippleHeightMaskScaleX = 32000.0f;
    block.RippleHeightMaskScaleZ = 32000.0f;
    block.RippleHeightMaskOffsetX = 16000.0f;
    block.RippleHeightMaskOffsetZ = 16000.0f;
    block.RippleHeightMaskTolerance = 100.0f;
    block.RippleMaxRatePrecipitation = 10.0f;
    block.RippleFadeInSpotMaskScale = 200.0f;
    block.RippleFadeInTimeSpan = 20.0f;
    block.RippleFadeOutSpotMaskScale = 200.0f;
    block.RippleFadeOutTimeSpan = 20.0f;
    block.RainDropAlbedo[0] = 0.0f;
    block.RainDropAlbedo[1] = 0.0f;
    block.RainDropAlbedo[2] = 0.0f;
    block.RainDropReflectance = 0.2f;
    block.RainDropGlossiness = 0.5f;
    block.RainDropLinearRoughness = 0.5f;
    block.RainDropRefractiveIndex = 1.3334f;
    block.RainDropTransparency = 1000000.0f;
    block.RainDropAtDistance = 1000000.0f;
    block.RainDropDiffTrans = 0.9f;
    block.RainDropSplashAlbedo[0] = 1.0f;
    block.RainDropSplashAlbedo[1] = 1.0f;
    block.RainDropSplashAlbedo[2] = 1.0f;
    block.RainDropSplashReflectance = 1.0f;
    block.RainDropSplashGlossiness = 0.1f;
    block.RainDropSplashLinearRoughness = 0.9f;
    block.RainDropSplashRefractiveIndex = 1.3334f;
    block.RainDropSplashTransparency = 10.0f;
    block.RainDropSplashAtDistance = 10.0f;
    block.RainDropSplashDiffTrans = 0.1f;
    block.RainDropSplashMaterialSpan = 10000.0f;
    block.RainDropSplashLifeSpan = 0.15f;
    block.RainDropSplashEmitAngle = 90.0f;
    block.RainDropSplashNormalBlendWeight = 0.0f;
    block.RainDropSplashIncidenceBlendWeight = 0.0f;
    block.RainDropSplashCorrectionBlendWeight = 0.0f;
    block.RainDropSplashCorrectionQuaternion[0] = -0.70710677f;
    block.RainDropSplashCorrectionQuaternion[1] = 0.0f;
    block.RainDropSplashCorrectionQuaternion[2] = 0.0f;
    block.RainDropSplashCorrectionQuaternion[3] = 0.70710677f;
    block.RainDropClipNearRange = 0.0f;
    block.RainDropHeightMode = 0u;
    block.RainDropMaxDrawRange = 1500.0f;
    block.RainDropHeightRange = 8000.0f;
    block.RainDropBottom = 0.0f;
    block.RainDropHeightMaskScaleX = 32000.0f;
    block.RainDropHeightMaskScaleZ = 32000.0f;
    block.RainDropHeightMaskOffsetX = 16000.0f;
    block.RainDropHeightMaskOffsetZ = 16000.0f;
    block.RainDropPrecipitation = 0.0f;
    block.SnowDropTemperature = 20.0f;
    block.RainDropAngleRange = 35.0f;
    block.RainDropSizeWidthScale = 3.0f;
    block.RainDropSizeHeightScale = 3.0f;
    block.RainDropSplashSizeWidthScale = 3.0f;
    block.RainDropSplashSizeHeightScale = 3.0f;
    block.RainDropRippleSizeScale = 0.0f;
    block.RainDropRippleLifeSpan = 0.2f;
    block.RainDropRippleDecalAlbedoBlendWeight = 0.25f;
    block.RainDropRippleDecalNormalBlendWeight = 1.0f;
    block.RainDropRippleDecalReflectanceBlendWeight = 0.0f;
    block.RainDropRippleDecalGlossinessBlendWeight = 0.0f;
    block.RainDropRippleDecalFade = 1.0f;
    block.RainDropRippleFadeEndAngle = 30.0f;
    block.RainDropRippleFadeStartAngle = 0.0f;
    block.RainDropRippleSlopeFadeRange = 90.0f;
    block.RainDropNormalDisplacementScale = 1.0f;
    block.RainDropShutterSpeedScale = 1.0f;
    block.RainDropCollisionProbability = 1.0f;
    block.RainDropCollisionDepth = 50.0f;
    block.RainDropLightGroupID = 2;
    block.SnowDropFragmentSizeWidthScale = 1.0f;
    block.SnowDropFragmentSizeHeightScale = 1.0f;
    block.SnowDropReflectance = 0.2f;
    block.SnowDropGlossiness = 0.5f;
    block.SnowDropLinearRoughness = 0.2f;
    block.SnowDropRefractiveIndex = 1.3334f;
    block.SnowDropAtDistance = 1.0f;
    block.SnowDropDiffTrans = 0.2f;
    block.ReflectiveShadowmapCasterCamEyeTranslation = 0.0f;
    block.ReflectiveShadowmapCasterCamNear = -1.0f;
    block.ReflectiveShadowmapCasterCamFar = 500.0f;
    block.ReflectiveShadowmapType = -1;
    block.ReflectiveShadowmapSize = 256;
    block.RadialBlurAmount = 0.0f;
    block.RadialBlurCenterX = 0.0f;
    block.RadialBlurCenterY = 0.0f;
    block.RadialBlurDistanceExp = 3.0f;
    block.RadialBlurWeightDecay = 1.0f;
    block.RadialBlurSampleNum = 16;
    block.RadialBlurProcessType = 0;
    block.LensSimulationObjectDistance = 2500.0f;
    block.LensSimulationInfiniteFocalLength = 5.0f;
    block.LensSimulationFStop = 5.6f;
    block.LensSimulationExposureDial = 0.0f;
    block.LensSimulationShutterSpeed = 0.033f;
    block.LensSimulationColorTemperature = 6500;
    block.LensSimulationColorSaturation = 1.0f;
    block.LensSimulationSunRadius = 100.0f;
    block.LensSimulationAnamorphicFlag = 0;
    block.LensSimulationDOFFlag = 1;
    block.LensSimulationSpriteDOFThreshold = 0.1f;
    block.LensSimulationDOFCompareBrightness = 0;
    block.LensSimulationExtensionFlag = 0;
    block.LensSimulationTemporalAAVelocityWeight = 0.5f;
    block.LensSimulationTemporalAADepthDiffThreshold = 0.05f;
    block.LensSimulationTemporalAABaseWeight = 0.1f;
    block.LensSimulationTemporalAAEnable = 0;
    block.LensSimulationGhostScale = 1.0f;
    block.LensSimulationGhostNum = 16;
    block.LensSimulationDiaphragmBladeCounts = 6;
    block.LensSimulationHaloScale = 1.0f;
    block.LensSimulationBloomScale = 1.0f;
    block.LensSimulationBloomThreshold = 1.0f;
    block.LensSimulationBloomThresholdSoftKnee = 0.5f;
    block.LensSimulationBloomRadius = 4.0f;
    block.LensSimulationLensFlareThreshold = 0.85f;
    block.LensSimulationVignettingFade = 1.0f;
    block.LensSimulationLowLuminanceBloomingFix = 0;
    block.LensSimulationMinBrightness = -13.0f;
    block.LensSimulationMaxBrightness = 10.0f;
    block.LensSimulationLowBrightnessPercent = 20.0f;
    block.LensSimulationHighBrightnessPercent = 80.0f;
    block.LensSimulationAberraType = 0;
    block.LensSimulationAberraAmount = 0.0f;
    block.LensSimulationLdrGradingIntensity = 1.0f;
    block.LensSimulationLutTransitionSpan = 0.5f;
    block.LensSimulationCrossFilterWeight = 0.0f;
    block.LensSimulationCrossFilterLength = 0.7f;
    block.LensSimulationCrossFilterAttenuation = 0.7f;
    block.LensSimulationCrossFilterInclination = 20.0f;
    block.LensSimulationCrossFilterAberration = 0.0f;
    block.LensSimulationColorCorrectionLut1 = 0;
    block.LensSimulationColorCorrectionLut2 = 0;
    block.LensSimulationColorCorrectionInterpolationRate = 0.0f;
    block.LensSimulationColorCorrectionIntensity = 0.0f;
    block.ColorGradingHdrTvNit = 1000u;
    block.ColorGradingBaseTvNit = 300u;
    block.ColorGradingTonemapType = 2u;
    block.ColorGradingNeutralBlackIn = 0.0f;
    block.ColorGradingNeutralBlackOut = 0.0f;
    block.ColorGradingNeutralWhiteIn = 10.0f;
    block.ColorGradingNeutralWhiteOut = 10.0f;
    block.ColorGradingNeutralWhiteLevel = 5.3f;
    block.ColorGradingNeutralWhiteClip = 10.0f;
    block.LightGroupSaturationFade = 0.0f;
    block.LightGroupLumiScale = 1.0f;
    block.LightGroupSaturationFadeTargetGroupMask = 0u;
    block.DecalBlendNum = 1;
    block.DecalFastSamplingType = 0;
    block.DecalDisableGBuffer = 0;
    block.GrassPigmentScaler = 1.0f;
    block.GrassPigmentDiffuseColorScaler = 1.0f;
    block.GrassPigmentBlendType = 0;
    block.GrassLightGroupID = 2u;
    block.GrassWindPowerScaler = 0.0f;
    block.GrassVertexDisplacementBufferRange = 0.0f;
    block.GrassVertexDisplacementFadeStart = 0.5f;
    block.GrassVertexDisplacementBendRate = 1.0f;
    block.GrassVertexDisplacementBendLimit = 0.8f;
    block.GrassVertexDisplacementBendChangeRate = 0.1f;
    block.GrassVertexDisplacementRecoveryChagneRate = 0.05f;
    block.GrassVertexDisplacementDirChangeThreshold = 0.1f;
    block.LocalWindBufferRange = 0.0f;
    block.Tree2WindScaler = 1.0f;
    block.EffectWindScaler = 1.0f;
    block.TerrainTessellationMaxDistance = 5000.0f;
    block.TerrainTessellationDivisionFactor = 64.0f;
    block.TerrainTessellationScreenDisplacementFadeX = 0.0f;
    block.TerrainTessellationScreenDisplacementFadeY = 0.0f;
    block.TerrainDeformBufferRange = 0.0f;
    block.TerrainDeformMax = 0.0f;
    block.TerrainDeformHeightMin = -20000.0f;
    block.TerrainDeformHeightMax = 50000.0f;
    block.TerrainTerrain2DetailZ = 3000.0f;
    block.TerrainTerrain2FarStartZ = 30000.0f;
    block.TerrainTerrain2FarEndZ = 40000.0f;
    block.TerrainDepthPrePassEnable = 0u;
    block.EffectColorScaler[0] = 1.0f;
    block.EffectColorScaler[1] = 1.0f;
    block.EffectColorScaler[2] = 1.0f;
    block.EffectColorScaler[3] = 1.0f;
    block.EffectLowResoRenderLevel = -1;
    block.EffectRenderLevelTableIsEnableDependsAppSetting = 1u;
    block.EffectRenderLevelTable0 = 0u;
    block.EffectRenderLevelTable1 = 1u;
    block.EffectRenderLevelTable2 = 1u;
    block.EffectRenderLevelTable3 = 1u;
    block.EffectLowResoCustomFlagsIsEnableDependsAppSetting = 1u;
    block.EffectLowResoCustomFlags1 = 0u;
    block.EffectLowResoCustomFlags2 = 0u;
    block.EffectLowResoCustomFlags3 = 0u;
    block.EffectLowResoScale1 = 0.5f;
    block.EffectLowResoScale2 = 0.25f;
    block.EffectLowResoScale3 = 0.125f;
    block.EffectMixResoThreshold1 = 1.0f;
    block.EffectMixResoThreshold2 = 1.0f;
    block.EffectMixResoThreshold3 = 1.0f;
    block.PatternMapScaleX = 32000.0f;
    block.PatternMapScaleZ = 32000.0f;
    block.PatternMapSpeedX = 0.0f;
    block.PatternMapSpeedZ = 0.0f;
    block.PatternMapElevation = 0.0f;
    block.PatternMapAzimuth = 0.0f;
    block.PatternMapRoll = 0.0f;
    block.VideoFrames = 0xFFFFFFFFu;
    block.FPS = 60u;
    block.EventCustomFlag = 0u;
    block.FrameCaptureTarget[0] = 0u;
    block.FrameCaptureTarget[1] = 0u;
    block.FrameCaptureTarget[2] = 0u;
    block.FrameCaptureTarget[3] = 0u;
    block.RenderResolutionRatio = 0.0f;
    block.AuxWord0 = 0u;
    block.AuxWord1 = 0u;
    block.AuxWord2 = 0u;
    block.AuxWord3 = 0u;
    block.AuxWord4 = 0u;
    block.AuxFlag = false;
    block.ViewportX = 0.0f;
    block.ViewportY = 0.0f;
    block.ViewportWidth = 1.0f;
    block.ViewportHeight = 1.0f;
    block.StateFlags = 0u;
    block.SDFSpecularMaxRayLength = 10000.0f;
    block.SDFSpecularRayAngle = 40.0f;
    block.SDFSpecularOccScale = 1.0f;
    block.SDFDiffuseMaxRayLength = 1000.0f;
    block.SDFDiffuseRayAngle = 30.0f;
    block.SDFDiffuseOccScale = 1.0f;
    block.SDFCellEpsilon = 0.5f;
    block.SDFRaymarchNum = 8;
    block.OOCCSpecularMaxRayLength = 400.0f;
    block.OOCCSpecularOccScale = 1.0f;
    block.OOCCSpecularMinAngle = 0.0f;
    block.OOCCDiffuseMaxRayLength = 100.0f;
    block.OOCCDiffuseOccScale = 1.0f;
    block.OcclusionSystemTarget = 0;
    block.LocalLightFlickerRate = 1.0f;
    block.LocalLightFlickerScale = 1.0f;
    block.FieldOfView = 0.0f;
    block.Aspect = 0.0f;
    block.Width = 0.0f;
    block.Height = 0.0f;
    block.Scale = 0.0f;
    block.WorldPosition[0] = 0.0f;
    block.WorldPosition[1] = 0.0f;
    block.WorldPosition[2] = 0.0f;
    block.WorldQuaternion[0] = 0.0f;
    block.WorldQuaternion[1] = 0.0f;
    block.WorldQuaternion[2] = 0.0f;
    block.WorldQuaternion[3] = 0.0f;
    block.OptionFlags = 1u;
}

void ClearSavedParameters(CameraParameterBlock& saved) {
    std::memset(&saved, 0, sizeof(saved));
}

namespace {

template <typename T> void Keep(T& field, const T& kept) {
    std::memcpy(&field, &kept, sizeof(T));
}

} // namespace

void CopySceneParameters(CameraParameterBlock& destination, const CameraParameterBlock& source,
                         const ISkylightGroundTable* groundTable, const float position[4]) {
    // Copy everything, then put back what the destination keeps: one flat copy is cheaper and safer than
    // a thousand field assignments, and only the exceptions need naming.
    const CameraParameterBlock kept = destination;
    destination = source;
    CameraParameterBlock& d = destination;

    Keep(d.FocalLength, kept.FocalLength);
    Keep(d.Near, kept.Near);
    Keep(d.Far, kept.Far);
    Keep(d.Roll, kept.Roll);
    Keep(d.Aperture, kept.Aperture);
    Keep(d.TimeOfDay, kept.TimeOfDay);
    Keep(d.Weather, kept.Weather);
    Keep(d.RadialBlurProcessType, kept.RadialBlurProcessType);
    Keep(d.LensSimulationExtensionFlag, kept.LensSimulationExtensionFlag);
    Keep(d.FieldOfView, kept.FieldOfView);
    Keep(d.Aspect, kept.Aspect);
    Keep(d.Width, kept.Width);
    Keep(d.Height, kept.Height);
    Keep(d.Scale, kept.Scale);
    Keep(d.WorldPosition, kept.WorldPosition);
    Keep(d.WorldQuaternion, kept.WorldQuaternion);
    Keep(d.AuxWord0, kept.AuxWord0);
    Keep(d.AuxWord1, kept.AuxWord1);
    Keep(d.AuxWord2, kept.AuxWord2);
    Keep(d.AuxWord3, kept.AuxWord3);
    Keep(d.AuxWord4, kept.AuxWord4);
    Keep(d.AuxFlag, kept.AuxFlag);
    Keep(d.ViewportX, kept.ViewportX);
    Keep(d.ViewportY, kept.ViewportY);
    Keep(d.ViewportWidth, kept.ViewportWidth);
    Keep(d.ViewportHeight, kept.ViewportHeight);
    Keep(d.StateFlags, kept.StateFlags);
    Keep(d.OptionFlags, kept.OptionFlags);

    // A radial blur is taken over only while the source runs one.
    if (!(source.RadialBlurProcessType > 0)) {
        Keep(d.RadialBlurAmount, kept.RadialBlurAmount);
        Keep(d.RadialBlurCenterX, kept.RadialBlurCenterX);
        Keep(d.RadialBlurCenterY, kept.RadialBlurCenterY);
        Keep(d.RadialBlurDistanceExp, kept.RadialBlurDistanceExp);
        Keep(d.RadialBlurWeightDecay, kept.RadialBlurWeightDecay);
        Keep(d.RadialBlurSampleNum, kept.RadialBlurSampleNum);
    }
    // A light-group fade is taken over only when the source targets some group.
    if (source.LightGroupSaturationFadeTargetGroupMask == 0) {
        Keep(d.LightGroupSaturationFade, kept.LightGroupSaturationFade);
        Keep(d.LightGroupLumiScale, kept.LightGroupLumiScale);
        Keep(d.LightGroupSaturationFadeTargetGroupMask, kept.LightGroupSaturationFadeTargetGroupMask);
    }
    if (source.EffectLowResoRenderLevel < 0) {
        Keep(d.EffectLowResoRenderLevel, kept.EffectLowResoRenderLevel);
    }
    // Tables that follow the application's settings stay with the destination.
    if (source.EffectRenderLevelTableIsEnableDependsAppSetting != 0) {
        Keep(d.EffectRenderLevelTable0, kept.EffectRenderLevelTable0);
        Keep(d.EffectRenderLevelTable1, kept.EffectRenderLevelTable1);
        Keep(d.EffectRenderLevelTable2, kept.EffectRenderLevelTable2);
        Keep(d.EffectRenderLevelTable3, kept.EffectRenderLevelTable3);
    }
    if (source.EffectLowResoCustomFlagsIsEnableDependsAppSetting != 0) {
        Keep(d.EffectLowResoCustomFlags1, kept.EffectLowResoCustomFlags1);
        Keep(d.EffectLowResoCustomFlags2, kept.EffectLowResoCustomFlags2);
        Keep(d.EffectLowResoCustomFlags3, kept.EffectLowResoCustomFlags3);
    }
    // A range of 0.5 or more, or negative, is brought back into 0..0.5.
    if (source.RLREdgeFadeRange >= 0.5f) {
        d.RLREdgeFadeRange = 0.5f;
    } else if (source.RLREdgeFadeRange < 0.0f) {
        d.RLREdgeFadeRange = 0.0f;
    }
    if (source.RenderResolutionRatio > 0.0f) {
        d.RenderResolutionRatio = std::min(source.RenderResolutionRatio, 2.0f);
    } else {
        d.RenderResolutionRatio = kept.RenderResolutionRatio;
    }

    // The ground under the position overrides the source's ground values where the table has a record.
    if (groundTable != nullptr && position != nullptr) {
        float albedo[4] = {};
        float reflectance = 0.0f;
        float roughness = 0.0f;
        if (groundTable->LookUpGroundRecord(position, albedo, &reflectance, &roughness)) {
            d.SkylightAmbientGroundAlbedo[0] = albedo[0];
            d.SkylightAmbientGroundAlbedo[1] = albedo[1];
            d.SkylightAmbientGroundAlbedo[2] = albedo[2];
            d.SkylightAmbientGroundReflectance = reflectance;
            d.SkylightAmbientGroundLinearRoughness = roughness;
        }
    }
}

} // namespace wexo::impl_qhgl
