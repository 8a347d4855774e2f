// Material feature setters that carry view-camera and key-light values into a material shader: snow cover,
// the ambient scales and fades, and the light-propagation volume with its merge range.
#pragma once

#include <cstdint>

#include "engine/core/math/math_types.h"

namespace qhgl {
class CResource;
}

namespace wexo::impl_qhgl {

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

// The process-wide records the setters fill; the feature modules install them, and a missing record
// makes its setter do nothing.
struct S_SHARED_FEATURE_RECORDS {
    S_LPV_RECORD* lpv = nullptr;
};
void SetSharedFeatureRecords(const S_SHARED_FEATURE_RECORDS& records);
const S_SHARED_FEATURE_RECORDS& GetSharedFeatureRecords();

// Fills the "LPV" record from the volume (or the default texture without one), the block's
// "IDLScalerOfLPV" and the mode; `written` becomes 1.
void SetLightPropagationVolumeParameters(const S_LPV_SETTINGS& settings, ILightPropagationVolume* volume,
                                         const std::uint8_t* keyLightBlock, std::uint8_t mode,
                                         std::uint8_t* written);
// No volume, scaler 1, a zero merge range, inactive; nothing when `flag` is 0.
void ResetLightPropagationVolumeParameters(std::uint8_t flag);

// The volume's merge range: r = rate clamped to 0..1, w = max(end - start, 0.0000119209);
// ((1 - r) x 2 / w, (1 - r) x start / w - r, type - 0.1).
void ComputeLpvMergeRange(std::int32_t type, float start, float end, float rate, float out[3]);

} // namespace wexo::impl_qhgl
