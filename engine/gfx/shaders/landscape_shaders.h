// Landscape terrain shaders: height-map terrain with up to 255 detail layers, tessellation, an extra height
// deformation and the terrain tools' overlays (circle brush, grid lines); two physically based forms add
// the ambient constants of their generation.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CResource;
class CTexture;
class CTextureSet;

inline constexpr u32 kLandscapeDetailLayers = 255;

enum : s32 {
    kLandscapeHeightMapInfo,
    kLandscapeControlMapInfo,
    kLandscapeCliffInfo,
    kLandscapeNearFarBlend,
    kLandscapeDetailIndex,
    kLandscapeDetailSharpness,
    kLandscapeDetailScaleU,
    kLandscapeDetailScaleV,
    kLandscapeDetailTessScale,
    kLandscapeDetailTessBias,
    kLandscapeExtraHeightDeform,
    kLandscapeToolEnable,
    kLandscapeCircleBrush,
    kLandscapeGridLineThickness,
    kLandscapeGridLineInterval,
    kLandscapeGridLineColour0,
    kLandscapeTessCull = kLandscapeGridLineColour0 + 4,
    kLandscapeTessFactor,
    kLandscapeTessDistance,
    kLandscapeViewZ,
    kLandscapeParameterCount
};

class CLandscapeShader : public CShader {
public:
    CLandscapeShader();
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CLandscapeShader() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // Rows equal byte for byte over the binary's row size.
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetHeightMapInfo(f32 a, f32 b);
    void SetControlMapInfo(f32 x);
    void SetNearFarBlend(s32 on, f32 nearDistance, f32 farDistance);
    // Ignored for i >= 255; the sharpness is kept below 1 and the scales are given in hundredths.
    void SetDetailLayer(u32 i, s32 textureIndex, f32 sharpness, f32 scaleU, f32 scaleV, f32 tessScale,
                        f32 tessBias);
    void SetExtraHeightDeform(f32 a, f32 b, f32 c, f32 d);
    void SetToolFlag0(bool on) { SetToolBits(0x01, on); }
    void SetToolFlags1To4(const bool on[4]);
    void SetToolFlag5(bool on) { SetToolBits(0x20, on); }
    void SetToolFlag6(bool on) { SetToolBits(0x40, on); }
    void SetCircleBrush(const f32 v[4]);
    void SetGridLineThickness(f32 x);
    void SetGridLineInterval(f32 a, f32 b, f32 c, f32 d);
    void SetGridLineColours(const u8 rgb[4][3]);
    void SetTessellation(f32 factor, f32 distance, f32 cullBias, f32 cullAngle, f32 distanceFraction);
    void SetViewZ(const f32 v[4]);
    void SetLayerTextures(CTexture* const layers[5], CTexture* const groups[3]);
    void SetLayerTextureSets(CTextureSet* five, CTextureSet* three);
    void SetLayerTexturesMixed(CTexture* first, CTexture* second, CTextureSet* five, CTextureSet* three);
    void SetAuxiliaryTextures(CTextureSet* a, CTextureSet* b, CTexture* tool);
    void ClearLandscapeTextures();
    void SetStaticSwitch0(s32 v) { RequestSwitchValue(0, v); }
    void SetStaticSwitch1(s8 v) { RequestSwitchValue(1, v); }
    // Key values 3 to 8.
    void SetStaticSwitchByte(u32 i, s8 v) {
        if (i >= 3 && i <= 8)
            RequestSwitchValue(i, v);
    }

    CResource* m_layerOwners[5] = {};
    const S_TEXTURE* m_layerTextures[5] = {};
    CResource* m_groupOwners[3] = {};
    const S_TEXTURE* m_groupTextures[3] = {};
    const S_TEXTURE* m_textureA = nullptr;
    const S_TEXTURE* m_textureB = nullptr;
    CResource* m_toolOwner = nullptr;
    const S_TEXTURE* m_toolTexture = nullptr;
    CTextureSet* m_threeSet = nullptr;
    CTextureSet* m_fiveSet = nullptr;
    CTextureSet* m_setA = nullptr;
    CTextureSet* m_setB = nullptr;
    s32 detailTextureIndex[kLandscapeDetailLayers] = {};
    f32 detailBlendSharpness[kLandscapeDetailLayers];
    f32 detailScaleU[kLandscapeDetailLayers];
    f32 detailScaleV[kLandscapeDetailLayers];
    f32 detailTessScale[kLandscapeDetailLayers];
    f32 detailTessBias[kLandscapeDetailLayers];

protected:
    void SetToolBits(u32 bits, bool on);
    void RequestSwitchValue(u32 i, s32 v);
    void ReleaseIndividualOwners();
    s32 m_uploadedIndex[kLandscapeDetailLayers] = {};
};

// The first-generation physically based form: the six ambient constants at 23 to 28.
class CPhysicallyBasedLandscapeShader : public CLandscapeShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
};

// The second-generation form: "vAmbDifScl", "vAmbSpcScl" and "fAmbMapsDORate" at 23 to 25.
class CPhysicallyBased2LandscapeShader : public CLandscapeShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
};

} // namespace qhgl
