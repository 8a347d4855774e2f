// Camera property lists, built once from the published layouts with the creation-only properties inserted.
#include "engine/scene/camera/camera_property_list.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/hash.h"
#include "engine/scene/camera/camera_object.h"

namespace wexo::impl_qhgl {

const char kEmptyAnnotation[] = "";

namespace {

constexpr u32 kUint = 0x05000001u;
constexpr u32 kFloat = 0x08000001u;
constexpr u32 kSignedWord = 0x04000001u;
constexpr u32 kFloat4 = 0x08000004u;

// A property only the creation list has; a block field when `field` is set.
struct S_INSERTED {
    const char* name;
    u32 typeCode = kUint;
    bool field = false;
};

struct S_RUN {
    const char* before; // null: the end of the list
    std::vector<S_INSERTED> properties;
};

// Runs of inserted properties, each placed directly before the named layout property. Plain uint32 entries
// are name hashes of objects the camera holds.
const std::vector<S_RUN>& InsertedRuns() {
    static const std::vector<S_RUN> runs = {
        {"MiddleGray", {{"ListContainerObjectNameHash"}}},
        {"HeightFogFadeInMode", {{"FilmicTonemapWeight", kFloat}, {"FilmicTonemaLinearWhite", kFloat}}},
        {"StatisticalOceanLightGroupID", {{"CloudDecalMap"}, {"CloudDensityMap"}, {"CloudDensityNoiseMap"}}},
        {"LumiMax", {{"StatisticalOceanSurfaceMap"}, {"StatisticalOceanReflectMap"}}},
        {"StarsBlinkSpeed", {{"StarsMap0"}, {"StarsMap1"}, {"StarsMap2"}, {"StarsMap3"}}},
        {"LightShaftLightGroupID", {{"LightShaftNoiseMap"}}},
        {"CloudParticleEmissive", {{"CloudParticleNormalMap"}}},
        {"SkyDomeLightGroupID", {{"SkyDomeDisplaysetFactory"}}},
        {"SnowOcclusionRate", {{"SnowNormalMap"}, {"SnowMaskMap"}}},
        {"LPVCascadeScale", {{"LPVDiffuseScale", kFloat}}},
        {"LPVWidth", {{"RippleNormalMap"}}},
        {"LPVAmdMergeType", {{"ShIrradianceVolume"}}},
        {"LensSimulationObjectDistance",
         {{"MultiProjectionMap"},
          {"DecalAlbedoMap"},
          {"DecalNormalMap"},
          {"DecalReflectanceMap"},
          {"DecalGlossinessMap"}}},
        {"CloudShadingType", {{"PostEffect3LensPreset"}}},
        {"CloudHeightNoiseChangeSpeed", {{"CloudHeightNoiseMap"}}},
        {"DecalBlendNum", {{"IESLightProfilesMap"}}},
        {"PatternMapScaleX", {{"MergedPatternMap"}, {"OfflinePatternMap"}}},
        {"RLRResolution", {{"VideoStreamset"}}},
        {"ShadowCascade1SlopeBias",
         {{"MultiProjectionNormalMap"}, {"MultiProjectionReflectanceMap"}, {"MultiProjectionGlossinessMap"}}},
        {"DOFDistantBlurZThreshold", {{"MultiProjectionEmissiveMap"}}},
        {"GrassPigmentScaler", {{"GrassPigmentMap"}}},
        {"GustDelayTimeRange", {{"LocalAmbientSpecularMap"}}},
        {"CloudCircleBottomShadingThickness", {{"CloudCircleNoiseMap"}, {"CloudCircleNormalMap"}}},
        {"StatisticalOceanTextureWaveDirectX",
         {{"StatisticalOceanWaveMap"}, {"StatisticalOceanBubbleMap"}, {"StatisticalOceanHeightMap"}}},
        {"LensSimulationGhostScale", {{"StatisticalOceanBubbleReflectanceMap"}}},
        {"VolumetricFogScatterScale", {{"CubicArrayShadowMap"}, {"PlanarArrayShadowMap"}}},
        {"VolumetricFogFarDistance",
         {{"CubicArrayExponentialShadowMap"}, {"PlanarArrayExponentialShadowMap"}}},
        {"SkyRenderType", {{"Sky2PlaneSTATableMap"}}},
        {"Sky2ExposureScaleSource",
         {{"Sky2Controller"},
          {"Sky2EarthSurfaceMap"},
          {"Sky2MoonSurfaceMap"},
          {"Sky2MilkyWayMap"},
          {"Sky2StarMap"}}},
        {"StatisticalOceanPresetID", {{"CausticsMap"}}},
        {"RainDropAlbedo", {{"RainDropMap"}, {"RainDropSplashMap"}}},
        {"GrassWindPowerScaler", {{"EffectCustomRefractionMap"}}},
        {"RainDropHeightMaskScaleX", {{"RainDropHeightMaskMap"}}},
        {"RippleHeightMaskScaleX", {{"RippleHeightMaskMap"}}},
        {"Sky2StarShowerSpeed",
         {{"EffectDecalAlbedoMap"},
          {"EffectDecalNormalMap"},
          {"EffectDecalReflectanceMap"},
          {"EffectDecalGlossinessMap"}}},
        {"VolumetricCloudGodRayType", {{"StatisticalOceanWaveAndBubbleMaskMap"}}},
        {"RippleHeightMaskTolerance", {{"VolumetricCloudNoiseMap"}}},
        {"SnowDropFragmentSizeWidthScale", {{"SnowDropFragmentMap"}}},
        {"StatisticalOceanRippleScale", {{"StatisticalOceanRippleTexture"}}},
        {"SkylightMonthDay", {{"SkylightSTATableMap"}}},
        {"VolumetricCloudCirrusTexSize", {{"VolumetricCloudCirrusMap"}}},
        {"RippleFadeInSpotMaskScale", {{"RippleFadeInSpotMaskMap"}}},
        {"RippleFadeOutSpotMaskScale", {{"RippleFadeOutSpotMaskMap"}}},
        {"SkylightFogMaxDistanceToSky", {{"PostEffect3HdrLut"}, {"PostEffect3LdrLut"}}},
        {"LensSimulationGhostNum",
         {{"LocalizedSkylightObjectNameHash"}, {"SkylightDependingParamsObjectNameHash"}}},
        {"StatisticalOceanNormalMapNoiseSizeX", {{"LocalizedPostEffect3ParamsObjectNameHash"}}},
        {"SkylightAttenuateAmbSaturationStartCoverage",
         {{"PostEffect3ExternalDiaphragmImage"}, {"PostEffect3ExternalStarBurstImage"}}},
        {"TerrainDeformBufferRange", {{"IllusionParamsObjectNameHash"}}},
        {"FXAAType", {{"DecalEmissiveMap"}, {"EffectDecalEmissiveMap"}}},
        {"ThinSurfaceBSDFResolution", {{"SDFTerrainHeightMap"}}},
        {"TerrainTerrain2DetailZ", {{"PlaceableLocationManagerObjectNameHash"}}},
        {"LensSimulationCrossFilterWeight",
         {{"StatisticalOceanRampIndex", kSignedWord, true},
          {"StatisticalOceanRampSpecularFresnelSamplingNum", kFloat, true},
          {"StatisticalOceanRampSpecularFresnelBias", kFloat, true},
          {"StatisticalOceanRampAmbientSpecularFade", kFloat, true},
          {"StatisticalOceanRampAmbientSpecularIntensity", kFloat, true}}},
        {"ColorGradingHdrTvNit",
         {{"ToonEdge2Thickness", kFloat, true},
          {"ToonEdge2Color", kFloat4, true},
          {"SilhouetteFade", kFloat, true}}},
        {nullptr,
         {{"PostEffect2ColorCorrectionTexture"},
          {"LensSimulationColorCorrectionLut1", kSignedWord, true},
          {"LensSimulationColorCorrectionLut2", kSignedWord, true},
          {"LensSimulationColorCorrectionInterpolationRate", kFloat, true},
          {"LensSimulationColorCorrectionIntensity", kFloat, true}}},
    };
    return runs;
}

// Block offsets of the fields only the property list publishes.
struct S_LIST_FIELD {
    const char* name;
    std::size_t offset;
};
constexpr S_LIST_FIELD kListFields[] = {
    {"StatisticalOceanRampIndex", offsetof(CameraParameterBlock, StatisticalOceanRampIndex)},
    {"StatisticalOceanRampSpecularFresnelSamplingNum",
     offsetof(CameraParameterBlock, StatisticalOceanRampSpecularFresnelSamplingNum)},
    {"StatisticalOceanRampSpecularFresnelBias",
     offsetof(CameraParameterBlock, StatisticalOceanRampSpecularFresnelBias)},
    {"StatisticalOceanRampAmbientSpecularFade",
     offsetof(CameraParameterBlock, StatisticalOceanRampAmbientSpecularFade)},
    {"StatisticalOceanRampAmbientSpecularIntensity",
     offsetof(CameraParameterBlock, StatisticalOceanRampAmbientSpecularIntensity)},
    {"ToonEdge2Thickness", offsetof(CameraParameterBlock, ToonEdge2Thickness)},
    {"ToonEdge2Color", offsetof(CameraParameterBlock, ToonEdge2Color)},
    {"SilhouetteFade", offsetof(CameraParameterBlock, SilhouetteFade)},
    {"LensSimulationColorCorrectionLut1", offsetof(CameraParameterBlock, LensSimulationColorCorrectionLut1)},
    {"LensSimulationColorCorrectionLut2", offsetof(CameraParameterBlock, LensSimulationColorCorrectionLut2)},
    {"LensSimulationColorCorrectionInterpolationRate",
     offsetof(CameraParameterBlock, LensSimulationColorCorrectionInterpolationRate)},
    {"LensSimulationColorCorrectionIntensity",
     offsetof(CameraParameterBlock, LensSimulationColorCorrectionIntensity)},
};

u32 ListFieldOffset(std::string_view name) {
    for (const S_LIST_FIELD& field : kListFields) {
        if (name == field.name) {
            return static_cast<u32>(field.offset);
        }
    }
    return 0;
}

std::vector<S_CAMERA_PROPERTY> BuildPropertyList(std::span<const S_CAMERA_BLOCK_FIELD> layout) {
    std::vector<S_CAMERA_PROPERTY> list;
    const auto& runs = InsertedRuns();
    const auto findLayout = [&](std::string_view name) -> const S_CAMERA_BLOCK_FIELD* {
        for (const S_CAMERA_BLOCK_FIELD& field : layout) {
            if (name == field.name) {
                return &field;
            }
        }
        return nullptr;
    };
    const auto emitRun = [&](const char* before) {
        for (const S_RUN& run : runs) {
            if ((before == nullptr) != (run.before == nullptr)) {
                continue;
            }
            if (before != nullptr && std::string_view(before) != run.before) {
                continue;
            }
            for (const S_INSERTED& p : run.properties) {
                const E_CAMERA_PROPERTY_TARGET target =
                    p.field ? CAMERA_PROPERTY_BLOCK_FIELD
                            : (p.typeCode == kUint ? CAMERA_PROPERTY_OBJECT_NAME : CAMERA_PROPERTY_ACCEPTED);
                list.push_back({p.name, p.typeCode, qhgl::ComputeNameHash(p.name), target,
                                p.field ? ListFieldOffset(p.name) : 0u, FindCameraRow(p.name)});
            }
        }
    };
    const auto emitField = [&](const S_CAMERA_BLOCK_FIELD& field) {
        emitRun(field.name);
        u32 typeCode = field.typeCode & ~kPropertyOffsetBit;
        // Creation takes the mask map identifier as an unsigned word; the layout publishes it signed.
        if (std::string_view(field.name) == "StatisticalOceanWaveAndBubbleMaskMapID") {
            typeCode = kUint;
        }
        list.push_back({field.name, typeCode, field.nameHash, CAMERA_PROPERTY_BLOCK_FIELD, field.blockOffset,
                        CAMERA_ROW_NONE});
    };

    emitField(*findLayout("WorldPosition"));
    emitField(*findLayout("WorldQuaternion"));
    for (const S_CAMERA_BLOCK_FIELD& field : layout) {
        const std::string_view name = field.name;
        if (name == "WorldPosition" || name == "WorldQuaternion" || name == "VideoFrames" || name == "FPS" ||
            name == "EventCustomFlag" || name == "LumiMax" ||
            name == "StatisticalOceanSurfaceTextureSpeedZ") {
            continue;
        }
        if (name == "EdgeThickness") {
            emitField(*findLayout("LumiMax"));
        }
        emitField(field);
        if (name == "StatisticalOceanSurfaceTextureSpeedX") {
            emitField(*findLayout("StatisticalOceanSurfaceTextureSpeedZ"));
        }
    }
    emitRun(nullptr);
    return list;
}

template <typename Writer> u32 Window(std::size_t size, u32 count, u32 first, Writer write) {
    u32 n = 0;
    while (n < count) {
        const std::uint64_t i = static_cast<std::uint64_t>(first) + n;
        if (i >= size) {
            break;
        }
        write(n, static_cast<std::size_t>(i));
        ++n;
    }
    return n;
}

} // namespace

std::span<const S_CAMERA_PROPERTY> GetCameraPropertyList(bool perspective) {
    // Built once, on first use; the lists are constant afterwards.
    static const std::vector<S_CAMERA_PROPERTY> ortho = BuildPropertyList(GetOrthoBlockLayout());
    static const std::vector<S_CAMERA_PROPERTY> persp = BuildPropertyList(GetPerspectiveBlockLayout());
    return perspective ? std::span<const S_CAMERA_PROPERTY>(persp)
                       : std::span<const S_CAMERA_PROPERTY>(ortho);
}

u32 EnumerateCameraProperties(bool perspective, S_PROPERTY_DESCRIPTOR* out, u32 count, u32 first) {
    const auto list = GetCameraPropertyList(perspective);
    return Window(list.size(), count, first, [&](u32 n, std::size_t i) {
        const S_CAMERA_PROPERTY& p = list[i];
        out[n] = S_PROPERTY_DESCRIPTOR{
            p.typeCode, p.nameHash, p.name,
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(kEmptyAnnotation))};
    });
}

u32 EnumerateCameraParameterBlockLayout(bool perspective, S_PROPERTY_DESCRIPTOR* out, u32 count, u32 first) {
    const auto layout = perspective ? GetPerspectiveBlockLayout() : GetOrthoBlockLayout();
    return Window(layout.size(), count, first, [&](u32 n, std::size_t i) {
        const S_CAMERA_BLOCK_FIELD& f = layout[i];
        out[n] =
            S_PROPERTY_DESCRIPTOR{f.typeCode, f.nameHash, f.name, kCameraWorkingBlockOffset + f.blockOffset};
    });
}

} // namespace wexo::impl_qhgl
