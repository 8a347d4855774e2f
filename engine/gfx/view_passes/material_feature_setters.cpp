// Snow cover, the ambient scales and fades, the light-propagation volume and its merge range.
#include "engine/gfx/view_passes/material_feature_setters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/resource.h"
#include "engine/gfx/device/gpu_buffer.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/material_scale_masks.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view/view_item_list.h"
#include "engine/gfx/view_passes/object_shader_setup.h"
#include "engine/scene/camera/framework_camera.h"

namespace wexo::impl_qhgl {

namespace {

// The "NatureSnowFade" value of a material-scale block and its neutral bit in the first mask.
constexpr std::uint32_t kNatureSnowFadeOffset = 2444;
constexpr std::uint32_t kNatureSnowFadeNeutral = 1u << 23;

// Positions in the material-scale block: the ambient-map group and the volume scaler.
constexpr std::uint32_t kLpvScalerNeutral = 1u << 6;
constexpr std::uint32_t kLpvScalerOffset = 332;
constexpr std::uint32_t kDiffuseFadeOffset = 336;        // "IDLFade"
constexpr std::uint32_t kSpecularFadeOffset = 340;       // "ISLFade"
constexpr std::uint32_t kSpecularScalerOffset = 344;     // "ISLScalerOfAmbientSpecularMap", then RGB
constexpr std::uint32_t kDiffuseScalerOffset = 360;      // "IDLScalerOfAmbientDiffuseMap", then RGB
constexpr std::uint32_t kDirectDiffuseFadeOffset = 380;  // "DDLFade"
constexpr std::uint32_t kDirectSpecularFadeOffset = 384; // "DSLFade"
constexpr std::uint32_t kOcclusionValuesOffset = 388;    // the two switch-selecting values
constexpr std::uint32_t kLocalSpecularScaleOffset = 396; // "LASSpecularScale"
constexpr std::uint32_t kLocalDiffuseScaleOffset = 400;  // "LASDiffuseScale"
constexpr std::uint32_t kAmbientGroupNeutral = 1u << 7;
constexpr std::uint32_t kTransmitNeutral = 1u << 4;
constexpr std::uint32_t kTransmitWidthOffset = 272; // "S4_Width", "S4_Translucency", "S4_TransThreshold"

constexpr float kLpvMinimumBlend = 0.0000119209f;

float ReadFloat(const std::uint8_t* block, std::uint32_t offset) {
    float value;
    std::memcpy(&value, block + offset, 4);
    return value;
}
std::uint32_t ReadFirstMask(const std::uint8_t* block) {
    std::uint32_t mask;
    std::memcpy(&mask, block + kMaterialScaleNeutralMaskOffset, 4);
    return mask;
}

bool IsTreeKind(IObjectShader& shader) {
    const char* name = GetShaderKindName(shader);
    return name != nullptr && std::strncmp(name, "PB2TREE2", 8) == 0;
}

void WriteAmbientScales(IObjectShader& shader, const std::uint8_t* block) {
    const float diffuse = ReadFloat(block, kDiffuseScalerOffset);
    const float specular = ReadFloat(block, kSpecularScalerOffset);
    float d[4];
    float s[4];
    for (std::uint32_t i = 0; i < 3; ++i) {
        d[i] = diffuse * ReadFloat(block, kDiffuseScalerOffset + 4 + 4 * i);
        s[i] = specular * ReadFloat(block, kSpecularScalerOffset + 4 + 4 * i);
    }
    d[3] = ReadFloat(block, kDiffuseFadeOffset);
    s[3] = ReadFloat(block, kSpecularFadeOffset);
    shader.SetParameter("vAmbDifScl", 4, 1, d);
    shader.SetParameter("vAmbSpcScl", 4, 1, s);
}

void WritePersistence(IObjectShader& shader, float persistence, float occlusionRate, std::uint8_t* written) {
    shader.SetParameter("fOccAlbPersist", 1, 1, &persistence);
    shader.SetParameter("fAmbMapsDORate", 1, 1, &occlusionRate);
    *written = 1;
}

S_SHARED_FEATURE_RECORDS g_sharedFeatureRecords;

void ReplaceCounted(qhgl::CResource** slot, qhgl::CResource* next) {
    if (next != nullptr)
        next->AddReference();
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = next;
}

// The indexed-ramp group.
namespace ramp {
constexpr std::uint32_t kMaskFade = 2056, kMaskScale = 2060, kMaskRotation = 2064, kMaskUVelocity = 2068,
                        kMaskVVelocity = 2072, kFirstCoefficient = 2076, kSubCoefficient = 2080,
                        kFirstScaler = 2084, kSubScaler = 2088, kFirstBias = 2092, kSubBias = 2096,
                        kDirectFade = 2100, kOcclusionThreshold = 2104, kShadowFade = 2108,
                        kLocalLightFade = 2112, kLocalLightScale = 2116, kAmbientFade = 2120,
                        kRangeMin = 2124, kRangeMax = 2128, kSdOcclusionFade = 2132, kRims = 2136,
                        kHairElevation = 2248, kHairAzimuth = 2252, kHairRotation = 2256,
                        kHairReflectionRatio = 2260, kHairScaler = 2264, kHairThreshold = 2276,
                        kHairLightElevationRatio = 2280, kHairLightAzimuthRatio = 2284,
                        kRimDirectionType = 2288;
constexpr std::uint32_t kRimStride = 28;
} // namespace ramp
constexpr std::uint32_t kHatchingUpdateIntervalOffset = 2340;

// The rim entries, stored field by field.
namespace rim {
constexpr std::uint32_t kScaleSharp = 472, kMode = 728, kTarget = 744, kExtensionIndex = 760, kEmission = 776,
                        kEmissionCurve = 1032, kReflectionMainAndSub = 1288,
                        kReflectionLocalAndAmbient = 1304, kTransmission = 1800;
} // namespace rim

void ReadFloats(const std::uint8_t* block, std::uint32_t offset, float* out, std::uint32_t count) {
    std::memcpy(out, block + offset, count * 4);
}

void SetFloats(IObjectShader& shader, const char* name, std::uint32_t type, const float* values) {
    shader.SetParameter(name, type, 1, values);
}

void FillRampRims(const std::uint8_t* block, const float* lightDirection, S_RAMP_RIMS* out) {
    for (std::uint32_t r = 0; r < 4; ++r)
        ReadFloats(block, ramp::kRims + r * ramp::kRimStride, out->rims[r], 7);
    const float highlight[10] = {
        ReadFloat(block, ramp::kHairThreshold),         ReadFloat(block, ramp::kHairReflectionRatio),
        ReadFloat(block, ramp::kHairElevation),         ReadFloat(block, ramp::kHairAzimuth),
        ReadFloat(block, ramp::kHairRotation),          ReadFloat(block, ramp::kHairLightElevationRatio),
        ReadFloat(block, ramp::kHairLightAzimuthRatio), ReadFloat(block, ramp::kHairScaler),
        ReadFloat(block, ramp::kHairScaler + 4),        ReadFloat(block, ramp::kHairScaler + 8)};
    std::memcpy(out->hairHighlight, highlight, sizeof(highlight));
    static constexpr float kDefaultDirection[3] = {0.0f, 0.0f, -1.0f};
    std::memcpy(out->lightDirection, lightDirection != nullptr ? lightDirection : kDefaultDirection, 12);
}

} // namespace

void SetIndexedRampParameters(IObjectShader& shader, const std::uint8_t* keyLightBlock,
                              const float* lightDirection, const std::uint8_t* hatchingBlock) {
    if (keyLightBlock == nullptr || !shader.HasFeature("IndexedRamp"))
        return;
    const std::uint8_t* b = keyLightBlock;
    const float rotation = ReadFloat(b, ramp::kMaskRotation) * 0.017453292f;
    const float rotationCs[2] = {std::cos(rotation), std::sin(rotation)};
    SetFloats(shader, "maskRotCS", 2, rotationCs);
    const auto one = [&](const char* name, std::uint32_t offset) {
        const float v = ReadFloat(b, offset);
        SetFloats(shader, name, 1, &v);
    };
    const auto two = [&](const char* name, std::uint32_t first, std::uint32_t second) {
        const float v[2] = {ReadFloat(b, first), ReadFloat(b, second)};
        SetFloats(shader, name, 2, v);
    };
    one("maskScale", ramp::kMaskScale);
    one("maskFade", ramp::kMaskFade);
    two("rampCoeAdj", ramp::kFirstCoefficient, ramp::kSubCoefficient);
    one("IRDFade", ramp::kDirectFade);
    one("occThresForIRShadow", ramp::kOcclusionThreshold);
    one("IRShadowFade", ramp::kShadowFade);
    two("IRLocalLightParam", ramp::kLocalLightFade, ramp::kLocalLightScale);
    two("rampCoordRange", ramp::kRangeMin, ramp::kRangeMax);
    one("IRAFade", ramp::kAmbientFade);
    S_RAMP_RIMS rims;
    FillRampRims(b, lightDirection, &rims);
    SetFloats(shader, "rampHHLtDir", 3, rims.lightDirection);
    two("rampCoordScaler", ramp::kFirstScaler, ramp::kSubScaler);
    one("rampSDOccFade", ramp::kSdOcclusionFade);
    two("rampCoordBias", ramp::kFirstBias, ramp::kSubBias);

    S_INDEXED_RAMP_RECORD* record = g_sharedFeatureRecords.indexedRamp;
    if (record == nullptr)
        return;
    record->rims = rims;
    record->maskUVelocity = ReadFloat(b, ramp::kMaskUVelocity);
    record->maskVVelocity = ReadFloat(b, ramp::kMaskVVelocity);
    record->hatchingUpdateInterval =
        hatchingBlock != nullptr ? ReadFloat(hatchingBlock, kHatchingUpdateIntervalOffset) : 0.0f;
    record->rimDirectionMode = b[ramp::kRimDirectionType] == 1 ? 1 : 0;
}

void SetPB2IndexedRampParameters(const std::uint8_t* keyLightBlock, const float* lightDirection) {
    S_PB2_INDEXED_RAMP_RECORD* record = g_sharedFeatureRecords.pb2IndexedRamp;
    if (record == nullptr || keyLightBlock == nullptr)
        return;
    const std::uint8_t* b = keyLightBlock;
    const float coefficients[4] = {ReadFloat(b, ramp::kFirstCoefficient), ReadFloat(b, ramp::kSubCoefficient),
                                   ReadFloat(b, ramp::kFirstScaler), ReadFloat(b, ramp::kSubScaler)};
    const float fades[4] = {ReadFloat(b, ramp::kDirectFade), ReadFloat(b, ramp::kShadowFade),
                            ReadFloat(b, ramp::kAmbientFade), ReadFloat(b, ramp::kOcclusionThreshold)};
    const float range[4] = {ReadFloat(b, ramp::kRangeMin), ReadFloat(b, ramp::kSdOcclusionFade),
                            ReadFloat(b, ramp::kLocalLightFade), ReadFloat(b, ramp::kLocalLightScale)};
    std::memcpy(record->coefficients, coefficients, sizeof(coefficients));
    std::memcpy(record->fades, fades, sizeof(fades));
    std::memcpy(record->range, range, sizeof(range));
    FillRampRims(b, lightDirection, &record->rims);
    record->rimDirectionMode = b[ramp::kRimDirectionType] == 1 ? 1 : 0;
}

void SetIndexedRimParameters(IObjectShader& shader, const std::uint8_t* keyLightBlock, std::uint8_t* written,
                             std::uint8_t allEntries) {
    S_INDEXED_RIM_RECORD* record = g_sharedFeatureRecords.indexedRim;
    if (record == nullptr || keyLightBlock == nullptr || !shader.HasFeature("IndexedRim"))
        return;
    std::uint32_t first = 0;
    if (allEntries == 0) {
        // Entry 0 is the plain rim whatever the block holds; its transmission scaler stays as it was.
        S_INDEXED_RIM_ENTRY& e = record->entries[0];
        const float scaleSharp[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(e.scaleSharp, scaleSharp, sizeof(scaleSharp));
        e.mode = 0;
        e.target = 2;
        e.extensionIndex = -1;
        std::memset(e.emission, 0, sizeof(e.emission));
        std::fill(&e.reflectionScaler[0][0], &e.reflectionScaler[0][0] + 8, 1.0f);
        first = 1;
    }
    const std::uint8_t* b = keyLightBlock;
    for (std::uint32_t i = first; i < 16; ++i) {
        S_INDEXED_RIM_ENTRY& e = record->entries[i];
        ReadFloats(b, rim::kScaleSharp + 16 * i, e.scaleSharp, 4);
        e.mode = b[rim::kMode + i];
        e.target = b[rim::kTarget + i];
        e.extensionIndex = static_cast<std::int8_t>(b[rim::kExtensionIndex + i]);
        ReadFloats(b, rim::kEmission + 16 * i, e.emission[0], 4);
        ReadFloats(b, rim::kEmissionCurve + 16 * i, e.emission[1], 4);
        ReadFloats(b, rim::kReflectionMainAndSub + 32 * i, e.reflectionScaler[0], 4);
        ReadFloats(b, rim::kReflectionLocalAndAmbient + 32 * i, e.reflectionScaler[1], 4);
        ReadFloats(b, rim::kTransmission + 16 * i, e.transmissionScaler, 3);
    }
    *written = 1;
}

void SetAmbientScales(IObjectShader& shader, const std::uint8_t* keyLightBlock, float persistence,
                      float occlusionRate, std::uint8_t* written) {
    if (keyLightBlock != nullptr) {
        WriteAmbientScales(shader, keyLightBlock);
        if (!IsTreeKind(shader)) {
            const std::uint8_t value = (ReadFloat(keyLightBlock, kOcclusionValuesOffset) < 0.5f ? 5 : 0) |
                                       (ReadFloat(keyLightBlock, kOcclusionValuesOffset + 4) < 0.5f ? 10 : 0);
            shader.SetStaticSwitch(0, value);
        }
    }
    WritePersistence(shader, persistence, occlusionRate, written);
}

void SetAmbientScalesNoTree(IObjectShader& shader, const std::uint8_t* keyLightBlock, float persistence,
                            float occlusionRate, std::uint8_t* written) {
    if (keyLightBlock != nullptr)
        WriteAmbientScales(shader, keyLightBlock);
    WritePersistence(shader, persistence, occlusionRate, written);
}

void SetNeutralAmbientScalesTree(IObjectShader& shader, std::uint8_t flag) {
    if (flag == 0)
        return;
    SetNeutralAmbientScales(shader, flag);
    if (!IsTreeKind(shader))
        shader.SetStaticSwitch(0, 0);
}

void SetAmbientMapFades(S_AMBIENT_MAP_RECORD* ambient, S_OCC_FADER_RECORD* fader,
                        const std::uint8_t* keyLightBlock, std::uint8_t* written) {
    if (ambient == nullptr || fader == nullptr || keyLightBlock == nullptr)
        return;
    ambient->diffuseScaler = ReadFloat(keyLightBlock, kDiffuseScalerOffset);
    ambient->specularScaler = ReadFloat(keyLightBlock, kSpecularScalerOffset);
    ambient->diffuseFade = ReadFloat(keyLightBlock, kDiffuseFadeOffset);
    ambient->specularFade = ReadFloat(keyLightBlock, kSpecularFadeOffset);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ambient->diffuseColour[i] = ReadFloat(keyLightBlock, kDiffuseScalerOffset + 4 + 4 * i);
        ambient->specularColour[i] = ReadFloat(keyLightBlock, kSpecularScalerOffset + 4 + 4 * i);
    }
    ambient->diffuseColour[3] = 0.0f;
    ambient->specularColour[3] = 0.0f;
    fader->diffuseFade = ReadFloat(keyLightBlock, kDirectDiffuseFadeOffset);
    fader->specularFade = ReadFloat(keyLightBlock, kDirectSpecularFadeOffset);
    *written = 1;
}

void SetSharedFeatureRecords(const S_SHARED_FEATURE_RECORDS& records) {
    g_sharedFeatureRecords = records;
}

const S_SHARED_FEATURE_RECORDS& GetSharedFeatureRecords() {
    return g_sharedFeatureRecords;
}

void SetLightPropagationVolumeParameters(const S_LPV_SETTINGS& settings, ILightPropagationVolume* volume,
                                         const std::uint8_t* keyLightBlock, std::uint8_t mode,
                                         std::uint8_t* written) {
    S_LPV_RECORD* record = g_sharedFeatureRecords.lpv;
    if (record == nullptr)
        return;
    if (volume == nullptr) {
        if (settings.defaultVolume != nullptr && settings.defaultVolume->texture != nullptr) {
            record->dimensions[0] = settings.defaultVolume->width;
            record->dimensions[1] = settings.defaultVolume->height;
            record->dimensions[2] = 1;
            ReplaceCounted(&record->volumeTexture, settings.defaultVolume->texture);
            record->data = settings.defaultVolume->texture;
        }
        record->active = 0;
    } else {
        if (keyLightBlock == nullptr || ReadFloat(keyLightBlock, kLpvScalerOffset) > 0.0f) {
            S_VOLUME_TEXTURE single;
            float blend = kLpvMinimumBlend;
            if (volume->GetSingleVolume(&single, record->matrices[0])) {
                record->dimensions[0] = single.width;
                record->dimensions[1] = single.height;
                // The single volume stacks its three coefficient slabs in depth.
                record->dimensions[2] = single.depth / 3;
                record->data = single.texture;
                record->cascadeCount = 1;
            } else {
                volume->GetCascadeMatrices(0, record->matrices[0]);
                volume->GetCascadeMatrices(1, record->matrices[1]);
                volume->GetSize(record->dimensions);
                qhgl::CResource* texture = volume->GetTexture(0);
                ReplaceCounted(&record->volumeTexture, texture);
                record->data = texture;
                const std::uint32_t cascades = volume->GetCascadeCount();
                if (cascades > 1)
                    blend = std::max(settings.blendFactor, kLpvMinimumBlend);
                record->cascadeCount = cascades;
            }
            blend = std::clamp(blend, kLpvMinimumBlend, 1.0f);
            std::fill(std::begin(record->blend), std::end(record->blend), blend);
            ComputeLpvMergeRange(settings.mergeType, settings.mergeStart, settings.mergeEnd,
                                 settings.mergeStartRate, record->mergeRange);
            record->active = 1;
        }
        if (keyLightBlock != nullptr && (ReadFirstMask(keyLightBlock) & kLpvScalerNeutral) == 0)
            record->scaler = ReadFloat(keyLightBlock, kLpvScalerOffset);
    }
    record->mode = mode;
    *written = 1;
}

void ResetLightPropagationVolumeParameters(std::uint8_t flag) {
    S_LPV_RECORD* record = g_sharedFeatureRecords.lpv;
    if (flag == 0 || record == nullptr)
        return;
    ReplaceCounted(&record->volumeTexture, nullptr);
    record->data = nullptr;
    record->scaler = 1.0f;
    ComputeLpvMergeRange(0, 0.0f, 0.0f, 0.0f, record->mergeRange);
    record->active = 0;
    record->mode = 0;
}

void SetLocalAmbientSpecularMapParameters(const void* renderer, const CViewFrame* frame,
                                          ILocalAmbientSpecularMapSource* source,
                                          const std::uint8_t* keyLightBlock, std::uint8_t* written) {
    S_LOCAL_AMBIENT_SPECULAR_RECORD* record = g_sharedFeatureRecords.localAmbientSpecular;
    if (record == nullptr)
        return;
    qhgl::CResource* map = nullptr;
    if (source != nullptr) {
        const S_FEATURE_TEXTURE found = source->Lookup(renderer, frame);
        // Only a cube map can stand for the local ambient-specular light.
        if (((found.format >> 7) & 7) == 4)
            map = found.texture;
    }
    ReplaceCounted(&record->map, map);
    if (keyLightBlock != nullptr && (ReadFirstMask(keyLightBlock) & kAmbientGroupNeutral) == 0) {
        record->specularScale = ReadFloat(keyLightBlock, kLocalSpecularScaleOffset);
        record->diffuseScale = ReadFloat(keyLightBlock, kLocalDiffuseScaleOffset);
    }
    *written = map != nullptr ? 1 : 0;
}

void SetVolumetricFogParameters(IVolumetricFogProvider* renderer, const CViewFrame* frame,
                                const S_VOLUMETRIC_FOG_SETTINGS& settings, std::uint8_t* written) {
    S_VOLUMETRIC_FOG_RECORD* record = g_sharedFeatureRecords.volumetricFog;
    if (record == nullptr)
        return;
    qhgl::CResource* fog = renderer != nullptr ? renderer->GetVolumetricFogTexture(frame) : nullptr;
    if (fog != nullptr && (settings.heightFogType == 3 || settings.heightFogType == 5)) {
        ReplaceCounted(&record->texture, fog);
        // A far clip of 0 would divide to infinity or NaN: the fraction then clamps to the whole depth.
        const float fraction = settings.farClip > 0.0f ? settings.farDistance / settings.farClip : 1.0f;
        record->depthFraction = std::clamp(fraction, 0.0f, 1.0f);
        record->strength = 1.0f;
    } else {
        ReplaceCounted(&record->texture, settings.defaultTexture);
        record->depthFraction = 0.0f;
        record->strength = 0.0f;
    }
    *written = 1;
}

qhgl::S_MATRIX* RotateByElevationAzimuth(qhgl::S_MATRIX* out, const qhgl::S_MATRIX* m,
                                         const qhgl::S_VECTOR4* angles) {
    return qhgl::MatrixRotateXY(out, m, angles);
}

namespace {

// The light-colour accessory group of the material-scale block.
namespace accessory {
constexpr std::uint32_t kLight0Scale = 224, kLight1Scale = 228, kLight2Scale = 232, kScaleX = 240,
                        kScaleZ = 244, kSpeedX = 248, kSpeedZ = 252, kOffsetX = 256, kOffsetZ = 260;
constexpr std::uint32_t kNeutral = 1u << 3;
} // namespace accessory
constexpr std::uint32_t kLightMapExcludesPattern = 1u << 26;
constexpr float kDegrees = 0.017453292f;

qhgl::S_MATRIX g_patternMatrix{};

} // namespace

const qhgl::S_MATRIX& GetPatternMatrix() {
    return g_patternMatrix;
}

void SetPatternParameters(const CWEXOCamera& camera, const S_PATTERN_STATE& state, IObjectShader& shader,
                          const std::uint8_t* keyLightBlock, const S_COMMON_VIEW_SETTING* settings,
                          std::uint8_t* written) {
    if (!shader.HasFeature("PatternMap"))
        return;
    if (settings != nullptr && shader.HasFeature("LightMap") &&
        (settings->SelectedObjectsVisiblityFlag & kLightMapExcludesPattern) != 0)
        return;
    if (state.renderTargetOverride && state.renderMode != 5) {
        if (state.patternFactor != 0.0f) {
            *written = 1;
            shader.SetParameter("fPtn", 1, 1, &state.patternFactor);
        }
        if (state.targetSetPattern != nullptr) {
            *written = 1;
            g_patternMatrix = *state.targetSetPattern;
            shader.SetParameter("mW2Pt", 7, 1, &g_patternMatrix);
        }
        return;
    }
    const CameraParameterBlock& c = camera.Params;
    float scale[2] = {c.PatternMapScaleX, c.PatternMapScaleZ};
    float speed[2] = {c.PatternMapSpeedX, c.PatternMapSpeedZ};
    float offset[2] = {0.0f, 0.0f};
    const float angles[3] = {c.PatternMapElevation, c.PatternMapAzimuth, c.PatternMapRoll};
    const bool cloudShadowDecides = state.patternMapTarget && c.CloudShadowCasterType != 0;
    if (keyLightBlock != nullptr && (ReadFirstMask(keyLightBlock) & accessory::kNeutral) == 0) {
        *written = 1;
        const std::uint8_t* b = keyLightBlock;
        if (!cloudShadowDecides) {
            speed[0] = ReadFloat(b, accessory::kSpeedX);
            speed[1] = ReadFloat(b, accessory::kSpeedZ);
            scale[0] = ReadFloat(b, accessory::kScaleX);
            scale[1] = ReadFloat(b, accessory::kScaleZ);
            offset[0] = ReadFloat(b, accessory::kOffsetX);
            offset[1] = ReadFloat(b, accessory::kOffsetZ);
        }
        const float light0 = ReadFloat(b, accessory::kLight0Scale);
        shader.SetParameter("fPtn", 1, 1, &light0);
        const float subLights[8] = {ReadFloat(b, accessory::kLight1Scale),
                                    ReadFloat(b, accessory::kLight2Scale)};
        shader.SetParameter("fPtnPlSub", 4, 2, subLights);
    }
    const bool noAngles = angles[0] == 0.0f && angles[1] == 0.0f && angles[2] == 0.0f;
    if (speed[0] == 0.0f && speed[1] == 0.0f && scale[0] == 32000.0f && scale[1] == 32000.0f &&
        offset[0] == 0.0f && offset[1] == 0.0f && noAngles)
        return;
    *written = 1;
    const float t = state.time != nullptr ? state.time[0] + state.time[1] * state.time[2] : 0.0f;
    const float ox = t * speed[0] + offset[0];
    const float oz = t * speed[1] + offset[1];
    qhgl::S_MATRIX m{};
    if (noAngles) {
        m.r[0] = {1.0f / scale[0], 0.0f, 0.0f, 0.0f};
        m.r[1] = {0.0f, 0.0f, 0.0f, 0.0f};
        m.r[2] = {0.0f, 1.0f / scale[1], 0.0f, 0.0f};
        m.r[3] = {ox, oz, 0.0f, 1.0f};
    } else {
        m.r[0] = {scale[0], 0.0f, 0.0f, 0.0f};
        m.r[1] = {0.0f, scale[1], 0.0f, 0.0f};
        m.r[2] = {0.0f, 0.0f, 1.0f, 0.0f};
        m.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
        const qhgl::S_VECTOR4 toCentre{-scale[0] / 2.0f, -scale[1] / 2.0f, 0.0f, 0.0f};
        qhgl::MatrixMultiplyTranslation(&m, &toCentre);
        // The pattern plane lies in x and z: its second axis becomes world z.
        qhgl::S_MATRIX axes{};
        axes.r[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        axes.r[1] = {0.0f, 0.0f, 1.0f, 0.0f};
        axes.r[2] = {0.0f, -1.0f, 0.0f, 0.0f};
        axes.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
        m = qhgl::Vector4Transform(m, &axes);
        qhgl::MatrixRotateYLocal(&m, angles[2] * kDegrees);
        const qhgl::S_VECTOR4 elevationAzimuth{angles[0] * kDegrees, angles[1] * kDegrees, 0.0f, 0.0f};
        RotateByElevationAzimuth(&m, &m, &elevationAzimuth);
        const qhgl::S_VECTOR4 back{scale[0] / 2.0f, scale[1] / 2.0f, 0.0f, 0.0f};
        qhgl::MatrixMultiplyTranslation(&m, &back);
        qhgl::S_MATRIX inverse = m;
        qhgl::MatrixInverseAffine(&inverse, &m);
        m = inverse;
        m.r[3].x = ox;
        m.r[3].y = oz;
    }
    g_patternMatrix = m;
    shader.SetParameter("mW2Pt", 7, 1, &g_patternMatrix);
}

void SetSubsurfaceTransmitParameters(const CWEXOCamera& camera, IObjectShader& shader,
                                     S_SSS_TRANSMIT_FEATURE* feature, IShadowCascadeSource* shadow,
                                     const qhgl::S_VECTOR4 lightVectors[2], const void* shadowTexture,
                                     const void* shadowSampler, const std::uint8_t* keyLightBlock) {
    if (feature == nullptr)
        return;
    const std::int32_t type = camera.Params.ShadowmapType;
    const bool ownCascades = type == 1 || type == 6 || type == 7 || type == 8;
    const bool tableCascades = type == 0 || (type >= 9 && type <= 11);
    if (shadow != nullptr && (ownCascades || tableCascades)) {
        static const qhgl::S_MATRIX kEmpty{};
        const std::uint32_t n = std::min(shadow->GetCascadeCount(), kTransmitCascadeCount);
        const std::uint32_t valid = tableCascades ? shadow->GetValidCascadeMask() : 0u;
        for (std::uint32_t i = 0; i < n; ++i) {
            qhgl::S_MATRIX matrix;
            if (ownCascades)
                shadow->ComputeCascadeMatrix(i, &matrix);
            else
                matrix = i > 0 && valid != 0 && (valid & (1u << i)) == 0 ? kEmpty : shadow->GetTableMatrix(i);
            feature->lightMatrices[i] = matrix;
            feature->cascadeVectors[i] = shadow->GetCascadeVector(i);
            shadow->ComputeDerivedPair(matrix, feature->derived[i]);
        }
        // The split values go into a vector of four; a light listing more is cut there.
        S_LIGHT_SHADOW_SPLITS splits = shadow->GetSplits();
        splits.count = std::min<std::uint32_t>(splits.count, 6);
        std::uint32_t values[4] = {};
        CopyShadowSplitValues(splits, feature->splitHeader, values);
        std::memcpy(feature->splitValues, values, sizeof(values));
    }
    shader.SetTexture(28, shadowTexture, shadowSampler, false);
    if (lightVectors != nullptr) {
        feature->lightVectors[0] = lightVectors[0];
        feature->lightVectors[1] = lightVectors[1];
    }
    if (keyLightBlock != nullptr && (ReadFirstMask(keyLightBlock) & kTransmitNeutral) == 0) {
        feature->width = ReadFloat(keyLightBlock, kTransmitWidthOffset);
        feature->translucency = ReadFloat(keyLightBlock, kTransmitWidthOffset + 4);
        feature->transmissionThreshold = ReadFloat(keyLightBlock, kTransmitWidthOffset + 8);
    }
}

void BindSubShadowMaps(const CViewFrame* frame, const void* mainMap, const S_SHADOW_TEXTURE* texture,
                       std::uint8_t* written) {
    S_SUB_SHADOW_MAPS_RECORD* record = g_sharedFeatureRecords.subShadowMaps;
    if (frame == nullptr || texture == nullptr || texture->texture == nullptr || record == nullptr)
        return;
    std::uint32_t count = 0;
    for (std::uint32_t slot = 0; slot < 4; ++slot)
        if ((frame->m_subShadowMask & (1u << slot)) != 0)
            record->maps[count++] = frame->m_subShadowMaps[slot];
    for (std::uint32_t i = count; i < 4; ++i)
        record->maps[i] = nullptr;
    record->count = count;
    record->mainMap = mainMap;
    record->texture = texture->texture;
    record->texelSize[0] = texture->width != 0 ? 1.0f / float(texture->width) : 0.0f;
    record->texelSize[1] = texture->height != 0 ? 1.0f / float(texture->height) : 0.0f;
    *written = 1;
}

bool BindViewProjectionMaps(CRenderGraphContext* context, std::uint32_t viewIndex, const void* source) {
    S_MULTI_PATTERN_MAP_RECORD* record = g_sharedFeatureRecords.multiPatternMap;
    if (record == nullptr || context == nullptr || viewIndex >= kViewSlotCount)
        return false;
    const CViewFrame* frame = context->m_views[viewIndex];
    if (frame == nullptr)
        return false;
    const CViewItemList* list = frame->GetList(POOL_PROJECTION_MAPS);
    if (list == nullptr) {
        ResetProjectionMapBinding();
        return true;
    }
    ReplaceCounted(&record->texture, nullptr);
    record->source = source;
    record->itemCount = list->m_counter;
    ReplaceCounted(&record->itemBuffer, list->m_gpuBuffers[0]);
    return true;
}

void ResetProjectionMapBinding() {
    S_MULTI_PATTERN_MAP_RECORD* record = g_sharedFeatureRecords.multiPatternMap;
    if (record == nullptr)
        return;
    ReplaceCounted(&record->texture, nullptr);
    ReplaceCounted(&record->itemBuffer, nullptr);
    record->source = nullptr;
    record->itemCount = 0;
}

void SetSnowCoverParameters(const CWEXOCamera& camera, const std::uint8_t* keyLightBlock,
                            IObjectShader& shader, std::uint8_t* written) {
    const bool has = shader.HasFeature("SnowCover");
    *written = has ? 1 : 0;
    if (!has) {
        return;
    }
    const CameraParameterBlock& c = camera.Params;
    const qhgl::S_QUATERNION q{c.SnowQuaternion[0], c.SnowQuaternion[1], c.SnowQuaternion[2],
                               c.SnowQuaternion[3]};
    const qhgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    qhgl::S_VECTOR4 d;
    qhgl::QuaternionRotateVector(&d, &q, &forward);
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero quaternion would make the direction 0 / 0: the snow then falls straight along +z.
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    float fade = 1.0f;
    if (keyLightBlock != nullptr) {
        std::uint32_t mask = 0;
        std::memcpy(&mask, keyLightBlock + kMaterialScaleNeutralMaskOffset, 4);
        if ((mask & kNatureSnowFadeNeutral) == 0) {
            std::memcpy(&fade, keyLightBlock + kNatureSnowFadeOffset, 4);
        }
    }
    const float gloss = std::clamp(c.SnowGlossiness, 0.0f, 1.0f);
    const float values[24] = {
        length > 0.0f ? d[0] * inverse : 0.0f,
        length > 0.0f ? d[1] * inverse : 0.0f,
        length > 0.0f ? d[2] * inverse : 1.0f,
        0.0f,
        c.SnowAlbedo[0],
        c.SnowAlbedo[1],
        c.SnowAlbedo[2],
        1.0f,
        0.95f,
        0.95f,
        0.95f,
        1.0f,
        c.SnowReflectance,
        c.SnowReflectance,
        c.SnowReflectance,
        std::exp2(10.0f * gloss),
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        c.SnowDirFadeStart,
        c.SnowHeightFadeStart,
        c.SnowNormalMapScaleX * fade,
        // The fourth value of the last vector is not read by the snow shaders; it is written as 0.
        0.0f,
    };
    shader.WriteFeatureRecord("SnowCover", values, 24);
}

void SetNeutralAmbientScales(IObjectShader& shader, std::uint8_t flag) {
    if (flag == 0) {
        return;
    }
    static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kPersistence = 0.5f;
    shader.SetParameter("vAmbDifScl", 4, 1, kOnes);
    shader.SetParameter("vAmbSpcScl", 4, 1, kOnes);
    shader.SetParameter("fOccAlbPersist", 1, 1, &kPersistence);
}

void ComputeLpvMergeRange(std::int32_t type, float start, float end, float rate, float out[3]) {
    const float r = std::clamp(rate, 0.0f, 1.0f);
    const float w = std::max(end - start, 0.0000119209f);
    out[0] = (1.0f - r) * 2.0f / w;
    out[1] = (1.0f - r) * start / w - r;
    out[2] = static_cast<float>(type) - 0.1f;
}

} // namespace wexo::impl_qhgl
