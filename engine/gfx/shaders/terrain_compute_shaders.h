// Terrain editing compute shaders: tile-by-tile copies between terrain textures (2048 and 4096 maps) and the
// circle brushes applied to a terrain map (a 2048 variant with material ids and a 4096 variant).
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

// max(...) / 32 + 1 tiles for the largest side, 1 without textures.
s32 TerrainTileCount(const CTexture* a, const CTexture* b);

class CTerrainTileCopyShaderBase : public CShader {
public:
    enum : s32 {
        kTileNum,
        kSrcOfsW,
        kSrcOfsH,
        kDstOfsW,
        kDstOfsH,
        kSrcResW,
        kSrcResH,
        kDstResW,
        kDstResH,
        kCpySizW,
        kCpySizH,
        kParameterCount
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CTerrainTileCopyShaderBase() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // The ten values "nSrcOfsW" to "nCpySizH" in list order.
    void SetCopyRegion(const s32 values[10]);

    CTexture* m_owners[2] = {};

protected:
    CTerrainTileCopyShaderBase() = default;
    bool WriteDefaults(s32 tiles, s32 resolution);
    void SetOwners(CTexture* first, CTexture* second);
};

// First owner: the destination (unordered view, slot 0); second: the source (compute texture of kind 128).
class CTerrainTileCopyShader2048 : public CTerrainTileCopyShaderBase {
public:
    CTerrainTileCopyShader2048() = default;
    bool InitializeParameters() override { return WriteDefaults(65, 2049); }
    void InvalidatePass() override;
    s32 CommitParameters() override;
    void SetCopyTextures(CTexture* destination, CTexture* source);
};

// First owner: the unordered-view-1 texture; second: the unordered-view-0 texture.
class CTerrainTileCopyShader4096 : public CTerrainTileCopyShaderBase {
public:
    CTerrainTileCopyShader4096() = default;
    bool InitializeParameters() override { return WriteDefaults(129, 4097); }
    void InvalidatePass() override;
    s32 CommitParameters() override;
    void SetCopyTextures(CTexture* first, CTexture* second);
};

class CTerrainBrushShaderBase : public CShader {
public:
    enum : s32 { kTileNum, kTrnRange, kCrlBrsh0, kCrlBrsh1, kBckMatID, kOvlMatID, kHgtBdOfs };
    ~CTerrainBrushShaderBase() override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetBrushTextures(CTexture* output, CTexture* inputA, CTexture* inputB, s32 mapSize);
    void SetTerrainRange(const f32 range[4]);
    void SetStaticSwitch0(s32 value);

    CTexture* m_output = nullptr;
    CTexture* m_inputA = nullptr;
    CTexture* m_inputB = nullptr;
    s32 m_mapSize;

protected:
    explicit CTerrainBrushShaderBase(s32 mapSize) : m_mapSize(mapSize) {}
    bool WriteDefaults(s32 tiles);
};

class CTerrainMaterialBrushShader : public CTerrainBrushShaderBase {
public:
    CTerrainMaterialBrushShader() : CTerrainBrushShaderBase(2048) {}
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    // "vCrlBrsh0" = values 0 to 3, "vCrlBrsh1" = (value 0, 0, 0, 0).
    void SetCircleBrushes(const f32 values[4]);
    void SetBackgroundMaterial(s32 id);
    void SetOverlayMaterial(s32 id);
    void SetHeightBoundOffset(f32 offset);
    void SetStaticSwitch1(s32 value);
    void SetStaticSwitch2(u8 value);
};

class CTerrainBrushShader : public CTerrainBrushShaderBase {
public:
    CTerrainBrushShader() : CTerrainBrushShaderBase(4096) {}
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override { return WriteDefaults(129); }
    // "vCrlBrsh0" = values 0 to 3, "vCrlBrsh1" = values 4 to 7.
    void SetCircleBrushes(const f32 values[8]);
    void SetStaticSwitch1(u8 value);
};

} // namespace qhgl
