// Refractive and texture-switch material shaders: the texture-switch update that derives two static-switch
// values from the material's texture entry, and the refractive material with its index-of-refraction
// constants, transform and refraction texture whose extra data gives a scale.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

// The Fresnel row and reciprocal-index row of the refractive constants from the index row (x, y, z per
// channel, or one index in w when w is not 1).
void ComputeRefractiveConstants(const S_VECTOR4& index, S_VECTOR4* fresnel, S_VECTOR4* reciprocal);

// The material option flags and option byte the texture-switch update reads; the shader core keeps none,
// so the owner of the shader sets them here.
struct S_MATERIAL_SWITCH_OPTIONS {
    u32 flags = 0; // bit 0x2000: run the update; bit 0x100: the option byte counts
    u8 optionByte = 0;
};

// Requests switch `present` and switch `mode` from the material entry at the shader's entry index; runs only
// with option bit 0x2000. Returns whether a request changed.
bool UpdateMaterialTextureSwitches(CShader* shader, const S_MATERIAL_SWITCH_OPTIONS& options, u32 present,
                                   u32 mode);

class CMaterialTextureSwitchShader : public CShader {
public:
    CMaterialTextureSwitchShader() = default;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    S_MATERIAL_SWITCH_OPTIONS m_options;
};

class CRefractiveShader : public CShader {
public:
    enum : s32 {
        kBaseColour,
        kFresnel,
        kTransform,
        kParam3,
        kReciprocalIndex,
        kIndex,
        kColourScale,
        kParameterCount
    };
    CRefractiveShader() = default;
    ~CRefractiveShader() override;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // Kind 6 only: the refraction texture and its owner.
    void SetTexture(s32 kind, void* texture, void* owner) override;
    void RefreshFromTextureExtraData();

    S_MATRIX m_transform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    CResource* m_textureOwner = nullptr;
    const S_TEXTURE* m_texture = nullptr;
    f32 m_extraScale = 1.0f;
    bool m_refreshAtActivation = false;

protected:
    // The switch index of the extra-data request (3 here, 6 in the material form).
    virtual u32 ExtraDataSwitch() const { return 3; }
    void CommitRefractiveConstants();
};

class CRefractiveMaterialShader : public CRefractiveShader {
public:
    CRefractiveMaterialShader() = default;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    S_MATERIAL_SWITCH_OPTIONS m_options;

protected:
    u32 ExtraDataSwitch() const override { return 6; }
};

// The names the shader-set rows give the refractive classes: the two bases, the class on the first, the two
// on the material form, and a plain one without constants.
using CRefractionShaderBaseA = CRefractiveShader;
using CRefractionShaderBaseB = CRefractiveMaterialShader;
class CRefractionShaderA : public CRefractionShaderBaseA {};
class CRefractionShaderB : public CShader {};
class CRefractionShaderC : public CRefractionShaderBaseB {};
class CRefractionShaderD : public CRefractionShaderBaseB {};

} // namespace qhgl
