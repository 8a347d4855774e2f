// The material feature modules that live with the pass shaders: "BranchCurveType", "OverwriteAlbedo",
// "PatternMap", "PreLight" and "RenderVelocity".
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader_feature.h"

namespace qhgl {

class CResource;
struct S_TEXTURE;

// Instances append one parameter table each to their shader's chain.
class CPassFeatureModule : public CShaderFeature {
public:
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;

protected:
    CPassFeatureModule(const S_SHADER_PARAMETER_DECL* decls, u32 count) : m_decls(decls), m_count(count) {}
    // The parameter index of declaration i in the shader's main block.
    s32 Index(u32 i) const { return s32(m_table.firstIndex + i); }

    const S_SHADER_PARAMETER_DECL* m_decls;
    u32 m_count;
    S_SHADER_PARAMETER_TABLE m_table{};
};

class CBranchCurveTypeFeature final : public CPassFeatureModule {
public:
    CBranchCurveTypeFeature();
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    const S_TEXTURE* m_view = nullptr;
};

class COverwriteAlbedoFeature final : public CPassFeatureModule {
public:
    COverwriteAlbedoFeature();
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    const S_TEXTURE* m_views[5] = {};
};

class CPatternMapFeature final : public CPassFeatureModule {
public:
    CPatternMapFeature();
    ~CPatternMapFeature() override;
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS* descriptions) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    CResource* m_texture = nullptr;
    const S_TEXTURE* m_view = nullptr;
    s32 m_samplerRegister = 16;
    S_MATRIX m_matrix{};
};

class CPreLightFeature final : public CPassFeatureModule {
public:
    CPreLightFeature();
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    const S_TEXTURE* m_views[2] = {};
};

class CRenderVelocityFeature final : public CPassFeatureModule {
public:
    CRenderVelocityFeature();
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
};

// Each registers its descriptor once (a function-local static, unregistered at exit).
void RegisterBranchCurveTypeFeature();
void RegisterOverwriteAlbedoFeature();
void RegisterPatternMapFeature();
void RegisterPreLightFeature();
void RegisterRenderVelocityFeature();

} // namespace qhgl
