// Snow cover shaders of both generations: G-buffer edits that lay snow where the surface faces the snow
// direction and lies within a height range, with a snow normal map and a height map seen from above.
#pragma once

#include "engine/gfx/shaders/gbuffer_edit_shader.h"

namespace qhgl {

struct S_SNOW_COVER_SETTINGS {
    f32 direction[3];
    f32 colour[3];
    f32 material[2];
    f32 directionFade[2];
    f32 heightFade[2];
    f32 rate;
    f32 occlusionRate;
    f32 normalMap[4]; // scale x, scale z, offset x, offset z
    f32 heightMap[4];
    f32 heightTolerance;
    s32 a, b;
    f32 k;
    S_TEXTURE* normalRecord;
    CResource* normalOwner;
    S_TEXTURE* heightRecord;
    CResource* heightOwner;
};

struct S_SNOW_COVER2_SETTINGS {
    f32 direction[3];
    f32 colour[3];
    f32 material[4];
    f32 directionFade[2];
    f32 heightFade[2];
    f32 rate;
    f32 occlusionRate;
    f32 normalMap[4];
    f32 heightMap[4];
    f32 heightTolerance;
    f32 vertexNormalBlendRate;
    S_TEXTURE* normalRecord;
    CResource* normalOwner;
    S_TEXTURE* heightRecord;
    CResource* heightOwner;
};

// The texture and sampler handling both generations share: kinds 134 (snow normal map) and 135 (height
// map), the height map read with a forced sampler state for the time of one activation.
class CSnowCoverShaderBase : public CPhysicallyBasedGBufferEditShader {
public:
    enum : s32 {
        kRowDirection = 8,
        kRowAlbedo,
        kRowMaterial,
        kRowDirectionFade,
        kRowHeightFade,
        kRowRate,
        kRowOcclusionRate,
        kRowNormalMap,
        kRowHeightMap,
        kRowHeightTolerance,
        kRowRecipSize, // the second generation's vertex-normal blend rate
        kRowProjectionToView,
    };
    CSnowCoverShaderBase() { m_reserved = 2; }
    ~CSnowCoverShaderBase() override;
    void DeleteThis() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;

    CResource* m_normalOwner = nullptr;
    CResource* m_heightOwner = nullptr;
    S_TEXTURE* m_normalRecord = nullptr;
    S_TEXTURE* m_heightRecord = nullptr;
    u32 m_savedSampler = 0;
    bool m_samplerSaved = false;

protected:
    void SetMaps(S_TEXTURE* normalRecord, CResource* normalOwner, S_TEXTURE* heightRecord,
                 CResource* heightOwner);
    // Rows 8, 9 and 11 to 17, which both generations write alike.
    void WriteCommonRows(const f32 direction[3], const f32 colour[3], const f32 directionFade[2],
                         const f32 heightFade[2], f32 rate, f32 occlusionRate, const f32 normalMap[4],
                         const f32 heightMap[4], f32 tolerance);

private:
    void ReleaseMaps();
};

class CPhysicallyBasedSnowCoverShader : public CSnowCoverShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    void SetSnowParameters(const S_SNOW_COVER_SETTINGS& settings);
    // Flag words at byte offsets 8, 16 and 24; value words at 0, 4, 12 and 20. Other offsets do nothing.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    S_MATRIX m_projectionToView{};
};

class CPhysicallyBased2SnowCoverShader : public CSnowCoverShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    void SetSnowParameters(const S_SNOW_COVER2_SETTINGS& settings);
    // Flag words at byte offsets 8, 12, 20 and 24; value words at 0, 4 and 16.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);
};

} // namespace qhgl
