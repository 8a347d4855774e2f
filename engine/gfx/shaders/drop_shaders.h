// Rain drop and snow flake shaders: the drops' material constants and textures, and one indirect
// instanced draw per batch of the weather's particle simulation.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTextureSet;
class CVertexBuffer;
class CVertexDeclaration;

// A weather draw record: buffers the simulation fills and the drops' material values. The refraction
// values r0 to r3 give {r0, r1} in material mode 1 and {r0, r2, r3 + 1} in mode 2.
struct S_DROP_MATERIAL {
    f32 albedo[4];
    f32 reflectance[3];
    f32 reflectanceW[2]; // modes 1 and 2
    f32 refraction[4];
};

struct S_DROP_BATCH {
    CTextureSet* textures;
    CVertexDeclaration* declaration;
    CVertexBuffer* vertices;
    CGPUBuffer* arguments;
    f32 thresholdAlpha;
    f32 backOffset[2]; // snow uses the first
    S_DROP_MATERIAL drop;
    S_DROP_MATERIAL splash; // rain only
    f32 splashLifeSpan;     // rain only
};

class CDropShaderBase : public CShader {
public:
    enum : s32 {
        kRowTextureCount = 0,
        kRowThresholdAlpha,
        kRowBackOffset,
        kRowBack,
        kRowAlbedo,
        kRowReflectance,
        kRowRefraction,
        kRowSplashLifeSpanRate,
        kRowSplashAlbedo,
        kRowSplashReflectance,
        kRowSplashRefraction,
    };
    bool InitializeParameters() override;
    virtual void SetMaterialForDrops(const S_DROP_BATCH& batch, bool back) = 0;
    // Activates pass 0 with an identity object transform; answers whether pass 0 was set.
    bool BeginDraw();
    void DrawDrops(const S_DROP_BATCH* batch, bool back);
    void EndDraw();

    s32 m_materialMode = 1;

protected:
    // 2 when the shader's name contains `tag`, else 1.
    virtual const char* ModeTag() const = 0;
    void WriteMaterial(s32 albedoRow, s32 reflectanceRow, s32 refractionRow, const S_DROP_MATERIAL& m);
    void BindTextures(const S_DROP_BATCH& batch, u32 count);
};

class CRainDropShader : public CDropShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    void SetMaterialForDrops(const S_DROP_BATCH& batch, bool back) override;

protected:
    const char* ModeTag() const override { return "PB2RAIN"; }
};

class CSnowDropShader : public CDropShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    void SetMaterialForDrops(const S_DROP_BATCH& batch, bool back) override;

protected:
    const char* ModeTag() const override { return "PB2SNOW"; }
};

} // namespace qhgl
