// Hair strand shaders: tessellated hair drawn in vertex and patch batches of 64, in a colour form on the
// physically based material shader and a shadow-map form on the standard shader's shadow-map form.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/standard_shader.h"
#include "engine/gfx/shaders/physically_based_shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

// What one hair instance hands to the hair shaders (the hair objects themselves live elsewhere).
struct S_HAIR_INSTANCE {
    f32 lod = 0.0f;
    f32 widthLod = 0.0f;
    S_VECTOR4 centre{};
    CGPUBuffer* hullBuffers[2] = {};
    CGPUBuffer* domainBuffers[6] = {};
    s32 maxVertexCount = 0;
    f32 densityMultiplier = 1.0f;
    f32 maxHairLength = 0.0f;
    // The instance's parameter set and the column of "fDensity" in it (negative: not given).
    const f32* parameterSet = nullptr;
    s32 densityColumn = -1;
    CGPUBuffer* indirectArguments = nullptr;
    CGPUBuffer* indirectVertices = nullptr;
    bool indirect = false;
    // The second word is the vertex count of a direct draw.
    u32 drawRecord[2] = {};
};
// The float of a column of the instance's parameter set, or the default when the column is negative.
f32 GetHairParameter(const S_HAIR_INSTANCE* instance, s32 column, const char* name, f32 fallback);

// The hair constants behind the physically based material constants (indices 7 to 22).
enum : s32 {
    kHairDensity = 7,
    kHairWidth,
    kHairRootRadius,
    kHairTipRadius,
    kHairDeviationScale,
    kHairNumLod,
    kHairFirstPatchHair,
    kHairSubHairFirstVertex,
    kHairMaxVertices,
    kHairWidthLod,
    kHairRootColour,
    kHairTipColour,
    kHairSpecularColour,
    kHairMaxLength,
    kHairGloss,
    kHairWorldCentre,
};
// The texel value of the hair noise texture at (row, column).
u8 HairNoiseTexel(u32 row, u32 column);

// The physically based material shader with "vASp" (index 6) after the six ambient constants.
class CPhysicallyBasedHairMaterialShader : public CPhysicallyBasedStandardShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
};

// The drawing steps both forms share, on the shader's own block and device.
class CHairDrawing {
public:
    void Prepare(CShader* shader, const S_HAIR_INSTANCE* instance, s32* vertexBatches, s32* patchBatches);
    void WriteBatchStart(CShader* shader, s32 parameter, s32 value);
    // The first vertex (or patch) of batch n: 64 per batch, written to its hair parameter.
    void SetVertexBatch(CShader* shader, s32 batch);
    void SetPatchBatch(CShader* shader, s32 batch);
    void Draw(CShader* shader, const u32* drawRecord);
    void End(CShader* shader);

    const S_HAIR_INSTANCE* m_instance = nullptr;
};

class CTessellatedHairShaderBase : public CPhysicallyBasedHairMaterialShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    void PrepareHairDraw(const S_HAIR_INSTANCE* instance, s32* vertexBatches, s32* patchBatches) override {
        m_hair.Prepare(this, instance, vertexBatches, patchBatches);
    }
    bool BeginHairDraw() override { return true; }
    void EndHairDraw() override { m_hair.End(this); }
    bool SetHairVertexBatch(s32 v) override {
        m_hair.SetVertexBatch(this, v);
        return true;
    }
    bool SetHairPatchBatch(s32 p) override {
        m_hair.SetPatchBatch(this, p);
        return true;
    }
    void DrawHairBatch(const u32* drawRecord) override { m_hair.Draw(this, drawRecord); }

    CHairDrawing m_hair;
};

class CTessellatedHairShader : public CTessellatedHairShaderBase {
public:
    ~CTessellatedHairShader() override;
    // Creates the noise texture on first use and binds it at the slot of kind 128.
    s32 CommitParameters() override;
    // Kind 128 is the noise texture (counted owner); other kinds go to the base.
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    // A 128 x 128 noise texture in the first of the formats 0, 1 and 33 the device makes; null when none
    // can be made or locked.
    static CTexture* CreateNoiseTexture(CGraphicsDevice* device);

    CResource* m_noiseOwner = nullptr;
    const S_TEXTURE* m_noiseRecord = nullptr;
};

class CTessellatedHairShadowmapShaderBase : public CStandardShaderVariant {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    void PrepareHairDraw(const S_HAIR_INSTANCE* instance, s32* vertexBatches, s32* patchBatches) override {
        m_hair.Prepare(this, instance, vertexBatches, patchBatches);
    }
    bool BeginHairDraw() override { return true; }
    void EndHairDraw() override { m_hair.End(this); }
    bool SetHairVertexBatch(s32 v) override {
        m_hair.SetVertexBatch(this, v);
        return true;
    }
    bool SetHairPatchBatch(s32 p) override {
        m_hair.SetPatchBatch(this, p);
        return true;
    }
    void DrawHairBatch(const u32* drawRecord) override { m_hair.Draw(this, drawRecord); }

    CHairDrawing m_hair;
};

class CTessellatedHairShadowmapShader : public CTessellatedHairShadowmapShaderBase {
public:
    // Any row of the same shadow target kind.
    bool AcceptsVariation(const void* candidate, const void* requested) override;
};

} // namespace qhgl
