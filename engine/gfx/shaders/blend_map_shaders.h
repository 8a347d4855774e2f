// Blend-map terrain shaders: tessellated terrain drawn from a palette of up to 32 material entries, seven
// terrain textures and the tessellation settings, all uploaded at every commit; two physically based
// forms add the ambient constants of their generation.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CResource;
class CTexture;
class CTextureSet;

inline constexpr u32 kBlendMapPaletteSize = 32;
inline constexpr u32 kBlendMapTextureSlots = 7;

enum : s32 {
    kBlendMapTerrainOffset,
    kBlendMapTextureScale,
    kBlendMapAreaProjection,
    kBlendMapFlags,
    kBlendMapDiffuseId,
    kBlendMapNormalId,
    kBlendMapHeightId,
    kBlendMapOcclusionId,
    kBlendMapRefractionId,
    kBlendMapBlendMapId,
    kBlendMapChannel,
    kBlendMapPaletteScale,
    kBlendMapPaletteSpecular,
    kBlendMapHeightScale,
    kBlendMapHeightBias,
    kBlendMapTessMaxDistance,
    kBlendMapTessScreenEdge,
    kBlendMapTessFactor,
    kBlendMapDeformRangeX,
    kBlendMapDeformRangeZ,
    kBlendMapDeformMax,
    kBlendMapParameterCount
};

class CBlendMapShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CBlendMapShader() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // Equal key values 0 to 2.
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetTerrainTexture0(CTexture* texture) { SetTextureSlot(0, texture); }
    void SetTerrainTexture6(CTexture* texture) { SetTextureSlot(6, texture); }
    // Stores the default material list (no texture set), then takes each set and its first texture.
    void SetTerrainTextures1To5(CTextureSet* const sets[5]);
    void SetTerrainOffset(const f32 offset[4]);
    void SetTextureScaleZW(f32 z, f32 w);
    void SetAreaProjection(f32 x, f32 y, f32 z, s32 w);
    void SetPaletteFlags(u32 i, u32 bits, bool on);
    void SetPaletteDiffuse(u32 i, s32 id) { SetId(diffuseTextureId, i, id); }
    void SetPaletteNormal(u32 i, s32 id) { SetId(normalTextureId, i, id); }
    void SetPaletteHeight(u32 i, s32 id) { SetId(heightTextureId, i, id); }
    void SetPaletteOcclusion(u32 i, s32 id) { SetId(occlusionTextureId, i, id); }
    void SetPaletteRefraction(u32 i, s32 id) { SetId(refractionTextureId, i, id); }
    void SetPaletteBlendMap(u32 i, s32 id) { SetId(blendMapId, i, id); }
    void SetPaletteHeightScale(u32 i, f32 v);
    void SetPaletteHeightBias(u32 i, f32 v);
    // The unit vector of channel 0 to 3.
    void SetPaletteBlendChannel(u32 i, u32 channel);
    void SetPaletteTextureScale(u32 i, const f32 v[4]);
    void SetPaletteSpecular(u32 i, const f32 v[4]);
    void SetTessMaxDistance(f32 d) { tessMaxDistance = d; }
    // Clamped to 1..64.
    void SetTessFactor(f32 f);
    // Written at once; the range is at least 1.
    void SetDeformRange(f32 centreX, f32 centreZ, f32 range, f32 maximum);
    void SetStaticSwitch0(s32 v) { RequestKey(0, v); }
    void SetStaticSwitch1(s32 v) { RequestKey(1, v); }
    void SetStaticSwitch2(s32 v) { RequestKey(2, v); }

    struct S_SLOT {
        CResource* owner;
        const S_TEXTURE* record;
    };
    S_SLOT m_slots[kBlendMapTextureSlots] = {};
    f32 terrainOffset[4] = {0, 0, 0, 0};
    f32 textureScale[4] = {1, 1, 1, 1};
    f32 areaProjection[3] = {1, 1, 0};
    s32 areaProjectionMode = 0;
    u32 paletteFlags[kBlendMapPaletteSize] = {};
    s32 diffuseTextureId[kBlendMapPaletteSize];
    s32 normalTextureId[kBlendMapPaletteSize];
    s32 heightTextureId[kBlendMapPaletteSize];
    s32 occlusionTextureId[kBlendMapPaletteSize];
    s32 refractionTextureId[kBlendMapPaletteSize];
    s32 blendMapId[kBlendMapPaletteSize];
    f32 heightMapScale[kBlendMapPaletteSize] = {};
    f32 heightMapBias[kBlendMapPaletteSize] = {};
    f32 blendMapChannel[kBlendMapPaletteSize][4] = {};
    f32 paletteTextureScale[kBlendMapPaletteSize][4] = {};
    f32 paletteSpecular[kBlendMapPaletteSize][4] = {};
    f32 tessMaxDistance = 5000.0f;
    f32 tessRecipScreenEdge[2] = {83886.08f, 20.0f};
    f32 tessFactor = 64.0f;

    CBlendMapShader();

protected:
    void SetTextureSlot(u32 slot, CTexture* texture);
    static void SetId(s32* ids, u32 i, s32 id) {
        if (i < kBlendMapPaletteSize)
            ids[i] = id;
    }
    void RequestKey(u32 i, s32 v);
    s32 KeyWord(const void* row, u32 i) const;
    void WriteVectors();
    void WriteTessellation();
    // The integer arrays as last uploaded, so that only changes mark them dirty.
    s32 m_uploadedIds[7][kBlendMapPaletteSize] = {};
};

// The first-generation physically based form: the six ambient constants at 21 to 26.
class CPBBlendMapShader : public CBlendMapShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
};

// The second-generation form: "vAmbDifScl", "vAmbSpcScl" and "fAmbMapsDORate" at 21 to 23.
class CPB2BlendMapShader : public CBlendMapShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
};

} // namespace qhgl
