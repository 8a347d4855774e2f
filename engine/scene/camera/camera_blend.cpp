// Camera parameter blending: the rule of every published field is fixed once from the layouts, then each
// blend walks the rule table.
#include "engine/scene/camera/camera_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/math/quaternion.h"
#include "engine/framework/list_container.h"
#include "engine/scene/camera/reference_camera.h"

namespace wexo::impl_qhgl {

namespace {

using qhgl::u8;

enum E_BLEND_RULE : std::uint8_t {
    RULE_MIX,
    RULE_SWITCH,
    RULE_NEAR_FAR,
    RULE_ROUND_HALF_UP,
    RULE_FLOOR,
    RULE_MAX,
    RULE_QUATERNION,
    RULE_SKIP,
    // Gated sets: fade, mixed-or-taken and taken fields of each set.
    RULE_SNOW_FADE,
    RULE_SNOW_TAKE,
    RULE_SNOW_GATE, // "SnowNormalBlurSamplingNum": taken, 0 with neither
    RULE_RIPPLE_FADE,
    RULE_RIPPLE_TAKE,
    RULE_RAIN_FADE,
    RULE_RAIN_MIX_OR_TAKE,
    RULE_RAIN_TAKE,
    RULE_RAIN_HEIGHT_MODE,
    RULE_RAIN_QUATERNION,
    RULE_RAIN_MAX,
    RULE_SNOW_DROP_FADE,
};

struct S_BLEND_FIELD {
    u32 offset;
    u32 count;
    u8 kind; // 8 float, 5 unsigned, 4 signed
    E_BLEND_RULE rule;
};

constexpr std::string_view kRoundHalfUp[] = {"StarLines",
                                             "SkylightMoonColorTemperature",
                                             "SkylightSpecularOcclusionStepSize",
                                             "SkylightSpecularOcclusionStepNum",
                                             "CloudRayTraceNum",
                                             "CloudRayTraceLayerNum",
                                             "CloudHeightNoiseSeedOctave",
                                             "CloudHeightMultiChannelNoiseSeedOctave0",
                                             "CloudHeightMultiChannelNoiseSeedOctave1",
                                             "CloudHeightMultiChannelNoiseSeedOctave2",
                                             "CloudHeightMultiChannelNoiseSeedOctave3",
                                             "CloudCircleHeightNoiseSeedOctave",
                                             "CloudCircleRayTraceNum",
                                             "VolumetricCloudMinRaySampleNum",
                                             "VolumetricCloudMaxRaySampleNum",
                                             "VolumetricCloudGodRaySampleNum",
                                             "VolumetricCloudLightingSampleNum",
                                             "S4SamplingNum",
                                             "RLRMaxRaySamples",
                                             "RLRPixelsPerStep",
                                             "SSAORayNum",
                                             "SSAOStepNum",
                                             "RadialBlurSampleNum",
                                             "LensSimulationColorTemperature",
                                             "LensSimulationGhostNum",
                                             "LensSimulationDiaphragmBladeCounts",
                                             "ColorGradingHdrTvNit",
                                             "ColorGradingBaseTvNit",
                                             "SDFRaymarchNum"};
constexpr std::string_view kFloor[] = {
    "ShadowCascadeRectLeft",    "ShadowCascadeRectTop",       "ShadowCascadeRectWidth",
    "ShadowCascadeRectHeight",  "ShadowCascade1RectLeft",     "ShadowCascade1RectTop",
    "ShadowCascade1RectWidth",  "ShadowCascade1RectHeight",   "ShadowCascade2RectLeft",
    "ShadowCascade2RectTop",    "ShadowCascade2RectWidth",    "ShadowCascade2RectHeight",
    "ShadowCascade3RectLeft",   "ShadowCascade3RectTop",      "ShadowCascade3RectWidth",
    "ShadowCascade3RectHeight", "VolumetricFogWarmupFrameNum"};
constexpr std::string_view kMax[] = {"CloudParticleNum", "CloudParticleMaxNum"};
constexpr std::string_view kQuaternions[] = {"SkyPlaneGlowQuaternion", "GustTargetQuaternion",
                                             "SkyDomeWorldQuaternion", "SnowQuaternion",
                                             "VolumetricFogDustQuaternion"};
constexpr std::string_view kSwitchedFloats[] = {"CloudDecalMapFrequencyX",
                                                "CloudDensityMapFrequencyX",
                                                "CloudDensityNoiseMapFrequencyX",
                                                "CloudDecalMapFrequencyZ",
                                                "CloudDensityMapFrequencyZ",
                                                "CloudDensityNoiseMapFrequencyZ",
                                                "VolumetricCloudMinWetness",
                                                "VolumetricCloudMaxWetness",
                                                "VolumetricCloudWetnessStartHumidity",
                                                "VolumetricCloudMaxCoverage",
                                                "VolumetricCloudStartDensity",
                                                "VolumetricCloudEndDensity",
                                                "VolumetricCloudMinType",
                                                "VolumetricCloudMaxType",
                                                "VolumetricCloudMaxDetailTexSize",
                                                "VolumetricCloudMinDetailTexSize",
                                                "VolumetricCloudDetailTexSizeMaxCoverage",
                                                "VolumetricCloudDetailTexSizeMinCoverage",
                                                "VolumetricCloudMaxDetailTexSpeed",
                                                "VolumetricCloudMinDetailTexSpeed",
                                                "VolumetricCloudDetailTexSpeedMaxCoverage",
                                                "VolumetricCloudDetailTexSpeedMinCoverage",
                                                "VolumetricCloudCirrusStartCoverage",
                                                "VolumetricCloudCirrusEndCoverage",
                                                "VolumetricCloudCirrusStartDensity",
                                                "VolumetricCloudCirrusEndDensity",
                                                "VolumetricCloudLowLayerFadeStartHumidity",
                                                "VolumetricCloudLowLayerFadeEndHumidity",
                                                "VolumetricCloudHighLayerFadeStartHumidity",
                                                "VolumetricCloudHighLayerFadeEndHumidity",
                                                "ShadowEraseFarEnd",
                                                "ShadowEraseFarStart",
                                                "ShadowCascadeStart",
                                                "ShadowCascade2Start",
                                                "ShadowCascade3Start",
                                                "ShadowSlopeBias",
                                                "BiasForShadowBiasAccessory",
                                                "ShadowCascade1SlopeBias",
                                                "BiasForShadowCascade1BiasAccessory",
                                                "ShadowCascade2SlopeBias",
                                                "BiasForShadowCascade2BiasAccessory",
                                                "ShadowCascade3SlopeBias",
                                                "BiasForShadowCascade3BiasAccessory",
                                                "ShadowLightSize",
                                                "ShadowMaxSampleRadius",
                                                "SubShadowSlopeBias1",
                                                "SubShadowSlopeBias2",
                                                "SubShadowSlopeBias3",
                                                "SubShadowSlopeBias4",
                                                "BiasForSubShadowBiasAccessory1",
                                                "BiasForSubShadowBiasAccessory2",
                                                "BiasForSubShadowBiasAccessory3",
                                                "BiasForSubShadowBiasAccessory4",
                                                "StatisticalOceanSurfaceTextureSpeedX",
                                                "StatisticalOceanSurfaceTextureSpeedZ",
                                                "StatisticalOceanSurfaceTextureScaleX",
                                                "StatisticalOceanSurfaceTextureScaleZ",
                                                "StatisticalOceanNormalTextureScaleX",
                                                "StatisticalOceanNormalTextureScaleZ",
                                                "StatisticalOceanNormalMapNoiseSizeX",
                                                "StatisticalOceanNormalMapNoiseSizeZ",
                                                "RLRSkipMaskThreshold",
                                                "VolumetricFogCustomSMSlopeBias",
                                                "VolumetricFogCustomSMBiasForShadowBiasAccessory",
                                                "RippleMaxRatePrecipitation",
                                                "LensSimulationLutTransitionSpan",
                                                "GrassPigmentScaler",
                                                "GrassPigmentDiffuseColorScaler",
                                                "GrassWindPowerScaler",
                                                "GrassVertexDisplacementBufferRange",
                                                "GrassVertexDisplacementFadeStart",
                                                "GrassVertexDisplacementBendRate",
                                                "GrassVertexDisplacementBendLimit",
                                                "GrassVertexDisplacementBendChangeRate",
                                                "GrassVertexDisplacementRecoveryChagneRate",
                                                "GrassVertexDisplacementDirChangeThreshold",
                                                "LocalWindBufferRange",
                                                "Tree2WindScaler",
                                                "EffectWindScaler",
                                                "TerrainTessellationMaxDistance",
                                                "TerrainTessellationDivisionFactor",
                                                "TerrainTessellationScreenDisplacementFadeX",
                                                "TerrainTessellationScreenDisplacementFadeY",
                                                "TerrainDeformBufferRange",
                                                "TerrainDeformMax",
                                                "TerrainDeformHeightMin",
                                                "TerrainDeformHeightMax",
                                                "TerrainTerrain2DetailZ",
                                                "TerrainTerrain2FarStartZ",
                                                "TerrainTerrain2FarEndZ",
                                                "PatternMapScaleX",
                                                "PatternMapScaleZ",
                                                "PatternMapSpeedX",
                                                "PatternMapSpeedZ",
                                                "PatternMapElevation",
                                                "PatternMapAzimuth",
                                                "PatternMapRoll",
                                                "LocalLightFlickerRate",
                                                "LocalLightFlickerScale",
                                                "LensSimulationColorCorrectionLut1",
                                                "LensSimulationColorCorrectionLut2"};
constexpr std::string_view kSkipped[] = {"FocalLength",
                                         "FieldOfView",
                                         "Aspect",
                                         "Width",
                                         "Height",
                                         "Scale",
                                         "TimeOfDay",
                                         "Weather",
                                         "WorldPosition",
                                         "WorldQuaternion",
                                         "VolumetricCloudHgBlendWeight",
                                         "StatisticalOceanWaveAndBubbleMaskMapID",
                                         "StatisticalOceanShaderAccessory",
                                         "StatisticalOceanPresetID"};
constexpr std::string_view kSnowTake[] = {
    "SnowNormalMapScaleX", "SnowNormalMapScaleZ", "SnowNormalMapOffsetX", "SnowNormalMapOffsetZ",
    "SnowMaskMapScaleX",   "SnowMaskMapScaleZ",   "SnowMaskMapOffsetX",   "SnowMaskMapOffsetZ"};
constexpr std::string_view kRippleFade[] = {
    "RippleRateScale",      "RipplePaintBaseLayerRatio", "RippleReflectance",       "RippleLinearRoughness",
    "RippleGlossinessFade", "RippleEraseStart",          "RippleEraseEnd",          "RippleSlopeFadeRange",
    "RippleDirFadeStart",   "RippleDirFadeEnd",          "RippleDirPaintFadeStart", "RippleDirPaintFadeEnd",
    "RippleFadeInTimeSpan", "RippleFadeOutTimeSpan"};
constexpr std::string_view kRippleTake[] = {"RippleFlowSpeedX",
                                            "RippleFlowSpeedZ",
                                            "RippleFlowSpeedSlope",
                                            "RippleBlendSpeed",
                                            "RippleScale",
                                            "RippleHeightMaskScaleX",
                                            "RippleHeightMaskScaleZ",
                                            "RippleHeightMaskOffsetX",
                                            "RippleHeightMaskOffsetZ",
                                            "RippleHeightMaskTolerance",
                                            "RippleFadeInSpotMaskScale",
                                            "RippleFadeOutSpotMaskScale"};
constexpr std::string_view kRainFade[] = {"RainDropSplashMaterialSpan",
                                          "RainDropSplashLifeSpan",
                                          "RainDropSplashEmitAngle",
                                          "RainDropSplashNormalBlendWeight",
                                          "RainDropSplashIncidenceBlendWeight",
                                          "RainDropSplashCorrectionBlendWeight",
                                          "RainDropPrecipitation",
                                          "RainDropAngleRange",
                                          "RainDropSizeWidthScale",
                                          "RainDropSizeHeightScale",
                                          "RainDropSplashSizeWidthScale",
                                          "RainDropSplashSizeHeightScale",
                                          "RainDropRippleSizeScale",
                                          "RainDropRippleLifeSpan",
                                          "RainDropRippleDecalFade",
                                          "RainDropNormalDisplacementScale",
                                          "RainDropShutterSpeedScale",
                                          "RainDropCollisionProbability",
                                          "RainDropCollisionDepth"};
constexpr std::string_view kRainMixOrTake[] = {"RainDropAlbedo",
                                               "RainDropReflectance",
                                               "RainDropGlossiness",
                                               "RainDropLinearRoughness",
                                               "RainDropRefractiveIndex",
                                               "RainDropTransparency",
                                               "RainDropAtDistance",
                                               "RainDropDiffTrans",
                                               "RainDropSplashAlbedo",
                                               "RainDropSplashReflectance",
                                               "RainDropSplashGlossiness",
                                               "RainDropSplashLinearRoughness",
                                               "RainDropSplashRefractiveIndex",
                                               "RainDropSplashTransparency",
                                               "RainDropSplashAtDistance",
                                               "RainDropSplashDiffTrans",
                                               "RainDropRippleDecalAlbedoBlendWeight",
                                               "RainDropRippleDecalNormalBlendWeight",
                                               "RainDropRippleDecalReflectanceBlendWeight",
                                               "RainDropRippleDecalGlossinessBlendWeight",
                                               "RainDropRippleFadeEndAngle",
                                               "RainDropRippleFadeStartAngle",
                                               "RainDropRippleSlopeFadeRange"};
constexpr std::string_view kRainTake[] = {"RainDropHeightMaskScaleX", "RainDropHeightMaskScaleZ",
                                          "RainDropHeightMaskOffsetX", "RainDropHeightMaskOffsetZ",
                                          "RainDropLightGroupID"};
constexpr std::string_view kRainMax[] = {"RainDropClipNearRange", "RainDropMaxDrawRange",
                                         "RainDropHeightRange", "RainDropBottom"};
constexpr std::string_view kSnowDropFade[] = {"SnowDropFragmentSizeWidthScale",
                                              "SnowDropFragmentSizeHeightScale",
                                              "SnowDropReflectance",
                                              "SnowDropGlossiness",
                                              "SnowDropLinearRoughness",
                                              "SnowDropRefractiveIndex",
                                              "SnowDropAtDistance",
                                              "SnowDropDiffTrans"};

template <std::size_t N> bool In(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

E_BLEND_RULE RuleOf(std::string_view name, u8 kind) {
    if (In(kSkipped, name))
        return RULE_SKIP;
    if (name == "Near" || name == "Far")
        return RULE_NEAR_FAR;
    if (In(kRoundHalfUp, name))
        return RULE_ROUND_HALF_UP;
    if (In(kFloor, name))
        return RULE_FLOOR;
    if (In(kMax, name))
        return RULE_MAX;
    if (In(kQuaternions, name))
        return RULE_QUATERNION;
    if (In(kSwitchedFloats, name))
        return RULE_SWITCH;
    if (name == "SnowRateScale")
        return RULE_SNOW_FADE;
    if (name == "SnowNormalBlurSamplingNum")
        return RULE_SNOW_GATE;
    if (In(kSnowTake, name))
        return RULE_SNOW_TAKE;
    if (In(kRippleFade, name))
        return RULE_RIPPLE_FADE;
    if (In(kRippleTake, name))
        return RULE_RIPPLE_TAKE;
    if (In(kRainFade, name))
        return RULE_RAIN_FADE;
    if (In(kRainMixOrTake, name))
        return RULE_RAIN_MIX_OR_TAKE;
    if (In(kRainTake, name))
        return RULE_RAIN_TAKE;
    if (name == "RainDropHeightMode")
        return RULE_RAIN_HEIGHT_MODE;
    if (name == "RainDropSplashCorrectionQuaternion")
        return RULE_RAIN_QUATERNION;
    if (In(kRainMax, name))
        return RULE_RAIN_MAX;
    if (In(kSnowDropFade, name))
        return RULE_SNOW_DROP_FADE;
    return kind == 8 ? RULE_MIX : RULE_SWITCH;
}

// Every published field of either kind once, with its rule; fixed on first use.
const std::vector<S_BLEND_FIELD>& BlendFields() {
    static const std::vector<S_BLEND_FIELD> fields = [] {
        std::vector<S_BLEND_FIELD> out;
        std::vector<bool> seen(sizeof(CameraParameterBlock), false);
        for (const auto layout : {GetPerspectiveBlockLayout(), GetOrthoBlockLayout()}) {
            for (const S_CAMERA_BLOCK_FIELD& f : layout) {
                if (f.blockOffset >= seen.size() || seen[f.blockOffset])
                    continue;
                seen[f.blockOffset] = true;
                const u8 kind = u8((f.typeCode >> 24) & 0xF);
                const u32 count = f.typeCode & 0xFFFFFF;
                if (f.blockOffset + 4ull * count > sizeof(CameraParameterBlock))
                    continue;
                out.push_back({f.blockOffset, count, kind, RuleOf(f.name, kind)});
            }
        }
        return out;
    }();
    return fields;
}

struct S_BLEND_CONTEXT {
    u8* d;
    const u8* a;
    const u8* b;
    float x;
    float y; // 1 - x
    bool takeB;
};

float F(const u8* p, u32 i) {
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
void PutF(u8* p, u32 i, float v) {
    std::memcpy(p + 4 * i, &v, 4);
}
double N(const u8* p, u32 i, u8 kind) {
    if (kind == 8)
        return F(p, i);
    u32 w;
    std::memcpy(&w, p + 4 * i, 4);
    return kind == 4 ? double(s32(w)) : double(w);
}
void PutN(u8* p, u32 i, u8 kind, double v) {
    if (kind == 8) {
        PutF(p, i, float(v));
        return;
    }
    const u32 w = kind == 4 ? u32(s32(v)) : u32(v);
    std::memcpy(p + 4 * i, &w, 4);
}

void Mix(const S_BLEND_CONTEXT& c, u32 offset, u32 count) {
    for (u32 i = 0; i < count; ++i)
        PutF(c.d + offset, i, F(c.a + offset, i) * c.y + F(c.b + offset, i) * c.x);
}
void Take(u8* d, const u8* s, u32 offset, u32 count) {
    std::memcpy(d + offset, s + offset, 4ull * count);
}
void Switch(const S_BLEND_CONTEXT& c, u32 offset, u32 count) {
    Take(c.d, c.takeB ? c.b : c.a, offset, count);
}
void Fade(const S_BLEND_CONTEXT& c, u32 offset, u32 count, bool hasA, bool hasB) {
    for (u32 i = 0; i < count; ++i) {
        const float a = hasA ? F(c.a + offset, i) * c.y : 0.0f;
        const float b = hasB ? F(c.b + offset, i) * c.x : 0.0f;
        PutF(c.d + offset, i, a + b);
    }
}
void Quaternion(const S_BLEND_CONTEXT& c, u32 offset) {
    qhgl::S_QUATERNION p, q, r;
    std::memcpy(&p, c.a + offset, 16);
    std::memcpy(&q, c.b + offset, 16);
    qhgl::QuaternionSlerp(&r, &p, &q, c.x);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        r = {r.x * inverse, r.y * inverse, r.z * inverse, r.w * inverse};
    }
    std::memcpy(c.d + offset, &r, 16);
}

bool Held(CObject* const* references, u32 row) {
    return references != nullptr && references[row] != nullptr;
}

} // namespace

void BlendParameters(CameraParameterBlock& d, CObject** references, const S_CAMERA_BLEND_SOURCE& a,
                     const S_CAMERA_BLEND_SOURCE& b, float x) {
    const S_BLEND_CONTEXT c{reinterpret_cast<u8*>(&d),
                            reinterpret_cast<const u8*>(a.block),
                            reinterpret_cast<const u8*>(b.block),
                            x,
                            1.0f - x,
                            !(x < 0.5f)};
    const float scaleZ = a.worldScale[2] * c.y + b.worldScale[2] * c.x;

    // The gates of the four sets.
    const bool snowA = a.block->SnowNormalBlurSamplingNum != 0,
               snowB = b.block->SnowNormalBlurSamplingNum != 0;
    const bool rippleA = Held(a.references, CAMERA_ROW_RippleNormalMap);
    const bool rippleB = Held(b.references, CAMERA_ROW_RippleNormalMap);
    const bool rainPairA =
        Held(a.references, CAMERA_ROW_RainDropMap) && Held(a.references, CAMERA_ROW_RainDropSplashMap);
    const bool rainPairB =
        Held(b.references, CAMERA_ROW_RainDropMap) && Held(b.references, CAMERA_ROW_RainDropSplashMap);
    const bool rainBoth =
        rainPairA && rainPairB && a.block->RainDropLightGroupID != 0 && b.block->RainDropLightGroupID != 0;
    // With one side only: A when its pair is there, else B.
    const bool rainA = rainBoth || rainPairA;
    const bool rainB = rainBoth || (!rainPairA && rainPairB);
    const bool snowDropA = Held(a.references, CAMERA_ROW_SnowDropFragmentMap);
    const bool snowDropB = Held(b.references, CAMERA_ROW_SnowDropFragmentMap);

    auto gatedFade = [&](const S_BLEND_FIELD& f, bool hasA, bool hasB) {
        if (hasA || hasB)
            Fade(c, f.offset, f.count, hasA, hasB);
    };
    auto gatedTake = [&](const S_BLEND_FIELD& f, bool hasA, bool hasB) {
        if (hasA && hasB)
            Switch(c, f.offset, f.count);
        else if (hasA || hasB)
            Take(c.d, hasA ? c.a : c.b, f.offset, f.count);
    };

    for (const S_BLEND_FIELD& f : BlendFields()) {
        switch (f.rule) {
        case RULE_MIX:
            Mix(c, f.offset, f.count);
            break;
        case RULE_SWITCH:
            Switch(c, f.offset, f.count);
            break;
        case RULE_NEAR_FAR:
            PutF(c.d + f.offset, 0, (F(c.a + f.offset, 0) * c.y + F(c.b + f.offset, 0) * c.x) * scaleZ);
            break;
        case RULE_ROUND_HALF_UP:
        case RULE_FLOOR:
            for (u32 i = 0; i < f.count; ++i) {
                const float v =
                    float(N(c.a + f.offset, i, f.kind)) * c.y + float(N(c.b + f.offset, i, f.kind)) * c.x;
                PutN(c.d + f.offset, i, f.kind, std::floor(f.rule == RULE_ROUND_HALF_UP ? v + 0.5f : v));
            }
            break;
        case RULE_MAX:
            // Signed comparison whatever the field's kind.
            for (u32 i = 0; i < f.count; ++i) {
                s32 va, vb;
                std::memcpy(&va, c.a + f.offset + 4 * i, 4);
                std::memcpy(&vb, c.b + f.offset + 4 * i, 4);
                const s32 v = std::max(va, vb);
                std::memcpy(c.d + f.offset + 4 * i, &v, 4);
            }
            break;
        case RULE_QUATERNION:
            Quaternion(c, f.offset);
            break;
        case RULE_SKIP:
            break;
        case RULE_SNOW_FADE:
            if (snowA || snowB)
                gatedFade(f, snowA, snowB);
            else
                PutF(c.d + f.offset, 0, 0.0f);
            break;
        case RULE_SNOW_GATE:
            if (snowA || snowB)
                gatedTake(f, snowA, snowB);
            else
                std::memset(c.d + f.offset, 0, 4);
            break;
        case RULE_SNOW_TAKE:
            gatedTake(f, snowA, snowB);
            break;
        case RULE_RIPPLE_FADE:
            gatedFade(f, rippleA, rippleB);
            break;
        case RULE_RIPPLE_TAKE:
            gatedTake(f, rippleA, rippleB);
            break;
        case RULE_RAIN_FADE:
            gatedFade(f, rainA, rainB);
            break;
        case RULE_RAIN_MIX_OR_TAKE:
            if (rainBoth)
                Mix(c, f.offset, f.count);
            else if (rainA || rainB)
                Take(c.d, rainA ? c.a : c.b, f.offset, f.count);
            break;
        case RULE_RAIN_TAKE:
            gatedTake(f, rainA, rainB);
            break;
        case RULE_RAIN_HEIGHT_MODE:
            if (rainBoth)
                Switch(c, f.offset, f.count);
            break;
        case RULE_RAIN_QUATERNION:
            if (rainBoth)
                Quaternion(c, f.offset);
            else if (rainA || rainB)
                Take(c.d, rainA ? c.a : c.b, f.offset, f.count);
            break;
        case RULE_RAIN_MAX:
            if (rainBoth)
                PutF(c.d + f.offset, 0, std::max(F(c.a + f.offset, 0), F(c.b + f.offset, 0)));
            else if (rainA || rainB)
                Take(c.d, rainA ? c.a : c.b, f.offset, f.count);
            break;
        case RULE_SNOW_DROP_FADE:
            gatedFade(f, snowDropA, snowDropB);
            break;
        }
    }

    if (references == nullptr)
        return;
    // References: the gated sets follow their gates, the four rows creation resolves first (the list
    // container, the two localized sets and the illusion parameters) are not written, the rest switch.
    auto row = [&](u32 r, bool hasA, bool hasB) {
        CObject* ra = a.references != nullptr ? a.references[r] : nullptr;
        CObject* rb = b.references != nullptr ? b.references[r] : nullptr;
        if (hasA && hasB)
            references[r] = c.takeB ? rb : ra;
        else if (hasA || hasB)
            references[r] = hasA ? ra : rb;
        else
            references[r] = nullptr;
    };
    for (u32 r = 0; r < CAMERA_ROW_COUNT; ++r) {
        switch (r) {
        case CAMERA_ROW_ListContainerObjectNameHash:
        case CAMERA_ROW_LocalizedSkylightObjectNameHash:
        case CAMERA_ROW_LocalizedPostEffect3ParamsObjectNameHash:
        case CAMERA_ROW_IllusionParamsObjectNameHash:
            break;
        case CAMERA_ROW_SnowNormalMap:
        case CAMERA_ROW_SnowMaskMap:
            row(r, snowA, snowB);
            break;
        case CAMERA_ROW_RippleNormalMap:
        case CAMERA_ROW_RippleHeightMaskMap:
        case CAMERA_ROW_RippleFadeInSpotMaskMap:
        case CAMERA_ROW_RippleFadeOutSpotMaskMap:
            row(r, rippleA, rippleB);
            break;
        case CAMERA_ROW_RainDropMap:
        case CAMERA_ROW_RainDropSplashMap:
        case CAMERA_ROW_RainDropHeightMaskMap:
            row(r, rainA, rainB);
            break;
        case CAMERA_ROW_SnowDropFragmentMap:
            row(r, snowDropA, snowDropB);
            break;
        default:
            row(r, true, true);
            break;
        }
    }
}

void BlendParameters(CCameraObject& d, CObject** references, const CCameraObject& a, const CCameraObject& b,
                     float x) {
    S_CAMERA_BLEND_SOURCE sa{&a.Working(), {}, a.m_held};
    S_CAMERA_BLEND_SOURCE sb{&b.Working(), {}, b.m_held};
    a.GetWorldScale(sa.worldScale);
    b.GetWorldScale(sb.worldScale);
    BlendParameters(d.Working(), references, sa, sb, x);
}

CCameraObject* BlendListedCameras(const CCameraObject& camera, const CEngine* engine, CCameraObject* fallback,
                                  CCameraObject& scratch, CListContainer* list, s32 i, s32 j, float x,
                                  CObject** references) {
    const u32 n = list != nullptr ? list->GetCount() : 0u;
    // A forwarding entry (a "Reference") has no parameter block of its own and counts as missing.
    const auto source = [&](s32 index, bool* missing) -> CCameraObject* {
        if (index < 1)
            return fallback;
        CCameraObject* body =
            u32(index) < n
                ? dynamic_cast<CCameraObject*>(GetCameraInterface(list->GetEntry(u32(index)), engine))
                : nullptr;
        *missing = body == nullptr;
        return body;
    };
    bool missing = false;
    CCameraObject* first = source(i, &missing);
    CCameraObject* second = missing ? nullptr : source(j, &missing);
    if (missing || first == nullptr || second == nullptr)
        return fallback;
    BlendParameters(scratch, references, *first, *second, x);
    camera.FinishBlendedCamera(engine, scratch);
    return &scratch;
}

} // namespace wexo::impl_qhgl
