// Deferred decals of both generations and the screen map: G-buffer edits that project decal texture
// groups, or paint a map of cells, grid lines and a frame, into the surfaces of the G-buffer.
#pragma once

#include "engine/gfx/shaders/gbuffer_edit_shader.h"

namespace qhgl {

class CGPUBuffer;

struct S_DECAL_TEXTURE {
    const S_TEXTURE* record;
    CResource* owner;
};

struct S_DECAL_SETTINGS {
    f32 fade;
    f32 emissiveScale;
    S_DECAL_TEXTURE textures[8]; // 0 to 3 group 134, 4 to 7 group 135
};

struct S_DECAL2_SETTINGS {
    f32 fade;
    S_DECAL_TEXTURE textures[10]; // 0 to 4 group 134, 5 to 9 group 135
};

class CPhysicallyBasedDeferredDecalShader : public CPhysicallyBasedGBufferEditShader {
public:
    static constexpr u32 kTextureCount = 8;
    enum : s32 { kRowFade = 8, kRowEmissiveScale, kRowRecipScreenSize, kRowTimer };
    CPhysicallyBasedDeferredDecalShader() { m_reserved = 2; }
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedDeferredDecalShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Kinds 134 and 135 come only from the decal settings.
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    void SetDecalParameters(const S_DECAL_SETTINGS& settings);
    // Flag words at byte offsets 4, 12, 20, 24, 28, 32, 40; value words at 0, 8, 12, 16, 36, 44.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    CResource* m_owners[kTextureCount] = {};
    const S_TEXTURE* m_records[kTextureCount] = {};

private:
    void ReleaseTextures();
};

class CPhysicallyBased2DeferredDecalShader : public CPhysicallyBasedGBufferEditShader {
public:
    static constexpr u32 kTextureCount = 10;
    enum : s32 { kRowFade = 8, kRowTimer, kRowEyeDirection };
    CPhysicallyBased2DeferredDecalShader() { m_reserved = 2; }
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBased2DeferredDecalShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    void SetDecalParameters(const S_DECAL2_SETTINGS& settings);
    void SetEyeDirection(f32 x, f32 y, f32 z);
    // Flag words at byte offsets 8, 16, 20, 32, 36; value words at 0, 4, 12, 24, and 28 with rows of at
    // least 32 bytes.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    CResource* m_owners[kTextureCount] = {};
    const S_TEXTURE* m_records[kTextureCount] = {};

private:
    void ReleaseTextures();
};

struct S_SCREEN_MAP_SETTINGS {
    f32 field[4];
    f32 cell[4];
    f32 material[4];
    f32 reflectance[4];
    f32 lineWidths[9];
    f32 curvature;
    u32 layerViewMask;
};

class CPhysicallyBased2ScreenMapShader : public CPhysicallyBasedGBufferEditShader {
public:
    static constexpr u32 kListSize = 128;
    static constexpr u32 kLineWidthCount = 9;
    static constexpr s32 kPixelResourceSlot = 15;
    enum : s32 {
        kRowField = 8,
        kRowCellColours,
        kRowLineColours,
        kRowFrameColour,
        kRowLineWidths,
        kRowCell,
        kRowMaterial,
        kRowReflectance,
        kRowCurvature,
        kRowLayerViewMask,
        kRowFlags,
    };
    CPhysicallyBased2ScreenMapShader() { m_reserved = 1; }
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    ~CPhysicallyBased2ScreenMapShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Kinds 65 and 135 are the screen map.
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    void SetScreenMapParameters(const S_SCREEN_MAP_SETTINGS& settings);
    void SetCellColors(const f32 colours[kListSize][4]);
    void SetLineColors(const f32 colours[kListSize][4]);
    void SetFlags(const s32 flags[kListSize]);
    void SetFrameColor(const f32 colour[4]);
    void SetPixelResource(CGPUBuffer* resource);
    CGPUBuffer* GetPixelResource() const { return m_pixelResource; }
    // The flag word at byte offset 8; the value words at 0 and 4.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    CResource* m_owner = nullptr;
    const S_TEXTURE* m_record = nullptr;
    CGPUBuffer* m_pixelResource = nullptr;
    f32 m_field[4] = {};
    f32 m_cell[4] = {};
    f32 m_material[4] = {0.5f, 1.0f, 1.0f, 0};
    f32 m_reflectance[4] = {0, 0, 0, 1.0f};
    f32 m_cellColours[kListSize][4] = {};
    f32 m_lineColours[kListSize][4] = {};
    f32 m_frameColour[4] = {};
    f32 m_lineWidths[kLineWidthCount] = {};
    f32 m_curvature = 0;
    u32 m_layerViewMask = 0;
    s32 m_flagList[kListSize] = {};

private:
    void ReleaseAll();
};

} // namespace qhgl
