// Material feature setters that carry view-camera and key-light values into a material shader: snow cover,
// the ambient scales and fades, and the light-propagation volume with its merge range.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"
#include "engine/gfx/view/pass_services.h"

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewFrame;
struct S_COMMON_VIEW_SETTING;
class IObjectShader;
struct CWEXOCamera;

// The "SnowCover" record's six vectors from the camera's snow values; `keyLightBlock` (a material-scale
// block, may be null) scales the normal map by its "NatureSnowFade" unless that group is neutral.
// `written` reports whether the shader has the feature.
void SetSnowCoverParameters(const CWEXOCamera& camera, const std::uint8_t* keyLightBlock,
                            IObjectShader& shader, std::uint8_t* written);
// "vAmbDifScl" and "vAmbSpcScl" at (1, 1, 1, 1) and "fOccAlbPersist" at 0.5; nothing when `flag` is 0.
void SetNeutralAmbientScales(IObjectShader& shader, std::uint8_t flag);

// "vAmbDifScl" and "vAmbSpcScl" from the block's ambient-map scalers and fades (when a block is given), then
// "fOccAlbPersist" and "fAmbMapsDORate". The first form also sets static switch 0 from the block's two
// occlusion values (5 when the first is below 0.5, OR 10 when the second is) for every shader kind but
// "PB2TREE2". `written` becomes 1.
void SetAmbientScales(IObjectShader& shader, const std::uint8_t* keyLightBlock, float persistence,
                      float occlusionRate, std::uint8_t* written);
void SetAmbientScalesNoTree(IObjectShader& shader, const std::uint8_t* keyLightBlock, float persistence,
                            float occlusionRate, std::uint8_t* written);
// The neutral scales, and static switch 0 at 0 for every shader kind but "PB2TREE2".
void SetNeutralAmbientScalesTree(IObjectShader& shader, std::uint8_t flag);

// The renderer's ambient-map record and the standard features' occlusion fader.
struct S_AMBIENT_MAP_RECORD {
    float diffuseScaler;
    float specularScaler;
    float diffuseFade;
    float specularFade;
    float diffuseColour[4];
    float specularColour[4];
};
struct S_OCC_FADER_RECORD {
    float diffuseFade;
    float specularFade;
};
// Copies the block's ambient-map values into both records; nothing unless both are given.
void SetAmbientMapFades(S_AMBIENT_MAP_RECORD* ambient, S_OCC_FADER_RECORD* fader,
                        const std::uint8_t* keyLightBlock, std::uint8_t* written);

// A volume texture with the sizes the volume is read at; the texture is counted.
struct S_VOLUME_TEXTURE {
    qhgl::CResource* texture = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
};

// The shared "LPV" feature record.
struct S_LPV_RECORD {
    qhgl::CResource* volumeTexture = nullptr; // counted
    const qhgl::CResource* data = nullptr;    // what the shaders sample
    std::uint32_t dimensions[3] = {};
    qhgl::S_MATRIX matrices[2][2] = {};
    float blend[4] = {};
    std::uint32_t cascadeCount = 0;
    float mergeRange[3] = {};
    float scaler = 1.0f;
    std::uint8_t active = 0;
    std::uint8_t mode = 0;
};

// A view's light-propagation volume, single or cascaded.
class ILightPropagationVolume {
public:
    // The single-cascade form: true with its texture and two matrices; false for a cascaded volume.
    virtual bool GetSingleVolume(S_VOLUME_TEXTURE* texture, qhgl::S_MATRIX matrices[2]) = 0;
    virtual void GetCascadeMatrices(std::uint32_t cascade, qhgl::S_MATRIX matrices[2]) = 0;
    virtual void GetSize(std::uint32_t size[3]) = 0;
    virtual qhgl::CResource* GetTexture(std::uint32_t index) = 0;
    virtual std::uint32_t GetCascadeCount() = 0;

protected:
    ~ILightPropagationVolume() = default;
};

// The view camera's and settings' values the volume set-up reads.
struct S_LPV_SETTINGS {
    float blendFactor = 0.0f; // "LPVSHBlendFactor"
    std::int32_t mergeType = 0;
    float mergeStart = 0.0f;
    float mergeEnd = 0.0f;
    float mergeStartRate = 0.0f;
    // The settings record's default volume texture (null: none, or no settings record).
    const S_VOLUME_TEXTURE* defaultVolume = nullptr;
};

// The rims (rim, secondary, hair, hair secondary: elevation, azimuth, scaler, sharpness, colour r, g, b),
// the hair highlight (threshold, reflection ratio, elevation, azimuth; rotation, light elevation ratio,
// light azimuth ratio, scaler x; scaler y, z) and its light direction, shared by both ramp records.
struct S_RAMP_RIMS {
    float rims[4][7];
    float hairHighlight[10];
    float lightDirection[3];
};
struct S_INDEXED_RAMP_RECORD {
    S_RAMP_RIMS rims;
    float maskUVelocity;
    float maskVVelocity;
    float hatchingUpdateInterval;
    std::uint32_t rimDirectionMode; // 1 when the block's rim direction type is 1
};
struct S_PB2_INDEXED_RAMP_RECORD {
    float coefficients[4]; // adjusters first light, sub-lights; coordinate scalers first light, sub-lights
    float fades[4];        // "IRDFade", "IRShadowFade", "IRAFade", occlusion threshold
    float range[4];        // range minimum, SD occlusion fade, local-light fade, local-light scale
    S_RAMP_RIMS rims;
    std::uint32_t rimDirectionMode;
};

// One of the sixteen indexed-rim entries.
struct S_INDEXED_RIM_ENTRY {
    float scaleSharp[4];
    std::uint8_t mode;
    std::uint8_t target;
    std::int8_t extensionIndex;
    float emission[2][4];
    float reflectionScaler[2][4];
    float transmissionScaler[3];
};
struct S_INDEXED_RIM_RECORD {
    S_INDEXED_RIM_ENTRY entries[16];
};

// The shared "MultiPatternMap" record: a texture, the view's projection-map source, the item count and the
// item buffer (references counted).
struct S_MULTI_PATTERN_MAP_RECORD {
    qhgl::CResource* texture = nullptr;
    const void* source = nullptr;
    std::uint32_t itemCount = 0;
    qhgl::CResource* itemBuffer = nullptr;
};

// The shared "LocalAmbSpecMaps" and "VolumetricFog" records.
struct S_LOCAL_AMBIENT_SPECULAR_RECORD {
    qhgl::CResource* map = nullptr; // counted
    float specularScale = 1.0f;
    float diffuseScale = 1.0f;
};
struct S_VOLUMETRIC_FOG_RECORD {
    qhgl::CResource* texture = nullptr; // counted
    float depthFraction = 0.0f;
    float strength = 0.0f;
};

// A texture as the feature setters see it: the counted object and its 16-bit format word.
struct S_FEATURE_TEXTURE {
    qhgl::CResource* texture = nullptr;
    std::uint16_t format = 0;
};

// A view frame's local ambient-specular map source: the map for a renderer and view frame.
class ILocalAmbientSpecularMapSource {
public:
    virtual S_FEATURE_TEXTURE Lookup(const void* renderer, const CViewFrame* frame) = 0;

protected:
    ~ILocalAmbientSpecularMapSource() = default;
};

// The renderer's volumetric fog object for a view frame: its texture, or null without one.
class IVolumetricFogProvider {
public:
    virtual qhgl::CResource* GetVolumetricFogTexture(const CViewFrame* frame) = 0;

protected:
    ~IVolumetricFogProvider() = default;
};

// The values of the view camera and the settings record the fog set-up reads.
struct S_VOLUMETRIC_FOG_SETTINGS {
    std::int32_t heightFogType = 0; // "HeightFogType"
    float farDistance = 0.0f;       // "VolumetricFogFarDistance"
    float farClip = 0.0f;           // the camera's far clip distance
    qhgl::CResource* defaultTexture = nullptr;
};

// The shared "SubShadowMaps" record: the sub-shadow maps in slot order, the main shadow map and the
// shadow texture with its texel size. No references are held.
struct S_SUB_SHADOW_MAPS_RECORD {
    const void* maps[4] = {};
    std::uint32_t count = 0;
    const void* mainMap = nullptr;
    const void* texture = nullptr;
    float texelSize[2] = {};
};
// A shadow texture and its size.
struct S_SHADOW_TEXTURE {
    const void* texture = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The process-wide records the setters fill; the feature modules install them, and a missing record
// makes its setter do nothing.
struct S_SHARED_FEATURE_RECORDS {
    S_LPV_RECORD* lpv = nullptr;
    S_INDEXED_RAMP_RECORD* indexedRamp = nullptr;
    S_PB2_INDEXED_RAMP_RECORD* pb2IndexedRamp = nullptr;
    S_INDEXED_RIM_RECORD* indexedRim = nullptr;
    S_MULTI_PATTERN_MAP_RECORD* multiPatternMap = nullptr;
    S_LOCAL_AMBIENT_SPECULAR_RECORD* localAmbientSpecular = nullptr;
    S_VOLUMETRIC_FOG_RECORD* volumetricFog = nullptr;
    S_SUB_SHADOW_MAPS_RECORD* subShadowMaps = nullptr;
};
void SetSharedFeatureRecords(const S_SHARED_FEATURE_RECORDS& records);
const S_SHARED_FEATURE_RECORDS& GetSharedFeatureRecords();

// The indexed-ramp shader parameters from the block's ramp group, then its shared record.
// `lightDirection` (3 floats) may be null: (0, 0, -1). `hatchingBlock` (may be null) gives the hatching
// update interval, else 0. Nothing when the shader lacks "IndexedRamp".
void SetIndexedRampParameters(IObjectShader& shader, const std::uint8_t* keyLightBlock,
                              const float* lightDirection, const std::uint8_t* hatchingBlock);
// The physically based variant: its record only.
void SetPB2IndexedRampParameters(const std::uint8_t* keyLightBlock, const float* lightDirection);
// Copies the block's rim entries into the "IndexedRim" record; without `allEntries` entry 0 is forced to
// its plain form and the copy starts at entry 1. `written` becomes 1.
void SetIndexedRimParameters(IObjectShader& shader, const std::uint8_t* keyLightBlock, std::uint8_t* written,
                             std::uint8_t allEntries);

// Fills the "LPV" record from the volume (or the default texture without one), the block's
// "IDLScalerOfLPV" and the mode; `written` becomes 1.
void SetLightPropagationVolumeParameters(const S_LPV_SETTINGS& settings, ILightPropagationVolume* volume,
                                         const std::uint8_t* keyLightBlock, std::uint8_t mode,
                                         std::uint8_t* written);
// No volume, scaler 1, a zero merge range, inactive; nothing when `flag` is 0.
void ResetLightPropagationVolumeParameters(std::uint8_t flag);

// Stores the source's map for (renderer, frame) when it is a cube map (format class 4), else none, and the
// block's scales unless the ambient group is neutral. `written` = whether a map was stored.
void SetLocalAmbientSpecularMapParameters(const void* renderer, const CViewFrame* frame,
                                          ILocalAmbientSpecularMapSource* source,
                                          const std::uint8_t* keyLightBlock, std::uint8_t* written);
// The renderer's fog texture with (clamp(far distance / far clip, 0, 1), 1) for height-fog types 3 and 5;
// otherwise the settings' default texture with (0, 0). `written` becomes 1.
void SetVolumetricFogParameters(IVolumetricFogProvider* renderer, const CViewFrame* frame,
                                const S_VOLUMETRIC_FOG_SETTINGS& settings, std::uint8_t* written);

// What the pattern set-up reads beside the camera's pattern values.
struct S_PATTERN_STATE {
    // The camera's render-target override, its render mode and pattern factor.
    bool renderTargetOverride = false;
    std::uint32_t renderMode = 0;
    float patternFactor = 0.0f;
    // The camera holds a pattern-map render target (with a non-zero cloud-shadow caster type it decides
    // the projection alone).
    bool patternMapTarget = false;
    // The renderer's current target set's pattern matrix, when the set's active slot holds a texture.
    const qhgl::S_MATRIX* targetSetPattern = nullptr;
    // The three time values of the shader context's shared block (t = a + b x c); null: t = 0.
    const float* time = nullptr;
};

// The rotation of `m` by (elevation, azimuth) in radians: m x Rx(elevation) x Ry(azimuth).
qhgl::S_MATRIX* RotateByElevationAzimuth(qhgl::S_MATRIX* out, const qhgl::S_MATRIX* m,
                                         const qhgl::S_VECTOR4* angles);

// The world-to-pattern matrix "mW2Pt" and the pattern scales of a material with "PatternMap"; `written`
// becomes 1 when something was written. The neutral projection writes no matrix.
void SetPatternParameters(const CWEXOCamera& camera, const S_PATTERN_STATE& state, IObjectShader& shader,
                          const std::uint8_t* keyLightBlock, const S_COMMON_VIEW_SETTING* settings,
                          std::uint8_t* written);
// The matrix the last call wrote (one process-wide value).
const qhgl::S_MATRIX& GetPatternMatrix();

// A light's shadow object as the transmission set-up reads it.
class IShadowCascadeSource {
public:
    virtual std::uint32_t GetCascadeCount() = 0;
    // The cascade's light matrix from the object's own per-cascade operation.
    virtual void ComputeCascadeMatrix(std::uint32_t cascade, qhgl::S_MATRIX* out) = 0;
    // The cascade table's matrix, and the mask of valid cascades (0: all).
    virtual const qhgl::S_MATRIX& GetTableMatrix(std::uint32_t cascade) = 0;
    virtual std::uint32_t GetValidCascadeMask() = 0;
    virtual qhgl::S_VECTOR4 GetCascadeVector(std::uint32_t cascade) = 0;
    virtual void ComputeDerivedPair(const qhgl::S_MATRIX& matrix, qhgl::S_VECTOR4 out[2]) = 0;
    // The split header and values (the light class's form).
    virtual S_LIGHT_SHADOW_SPLITS GetSplits() = 0;

protected:
    ~IShadowCascadeSource() = default;
};

inline constexpr std::uint32_t kTransmitCascadeCount = 4;

// A shader's own "SSSTransmit" feature instance.
struct S_SSS_TRANSMIT_FEATURE {
    qhgl::S_MATRIX lightMatrices[kTransmitCascadeCount] = {};
    qhgl::S_VECTOR4 cascadeVectors[kTransmitCascadeCount] = {};
    qhgl::S_VECTOR4 derived[kTransmitCascadeCount][2] = {};
    std::uint8_t splitHeader[16] = {};
    std::uint32_t splitValues[4] = {};
    qhgl::S_VECTOR4 lightVectors[2] = {};
    float width = 0.012f;
    float translucency = 0.0f;
    float transmissionThreshold = 0.0001f;
};

// The cascades of the light's shadow object by the camera's "ShadowmapType" (at most four), the shadow
// texture on texture kind 28, the light vectors and, unless that group is neutral, the block's
// transmission values.
void SetSubsurfaceTransmitParameters(const CWEXOCamera& camera, IObjectShader& shader,
                                     S_SSS_TRANSMIT_FEATURE* feature, IShadowCascadeSource* shadow,
                                     const qhgl::S_VECTOR4 lightVectors[2], const void* shadowTexture,
                                     const void* shadowSampler, const std::uint8_t* keyLightBlock);

// The frame's sub-shadow maps (one per set bit of its mask, in slot order) with `mainMap` and the shadow
// texture into the "SubShadowMaps" record; nothing unless the frame and the texture are given.
void BindSubShadowMaps(const CViewFrame* frame, const void* mainMap, const S_SHADOW_TEXTURE* texture,
                       std::uint8_t* written);

// Binds view `viewIndex`'s projection-map list (its counter and GPU buffer) with `source` into the
// "MultiPatternMap" record; a view without the list resets the binding. False when the record or the view
// frame is missing.
bool BindViewProjectionMaps(CRenderGraphContext* context, std::uint32_t viewIndex, const void* source);
// Releases the record's texture and item buffer and clears the source and the count.
void ResetProjectionMapBinding();

// The volume's merge range: r = rate clamped to 0..1, w = max(end - start, 0.0000119209);
// ((1 - r) x 2 / w, (1 - r) x start / w - r, type - 0.1).
void ComputeLpvMergeRange(std::int32_t type, float start, float end, float rate, float out[3]);

} // namespace wexo::impl_qhgl
