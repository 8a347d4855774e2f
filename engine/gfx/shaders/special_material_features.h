// Special material feature modules a material's binary can name: "TearsDrop", "HM2Decal", "HM2Break", "Rg"
// and "OPRamp". They declare their constants, write their defaults and hold the textures of their kinds.
#pragma once

#include "engine/gfx/shader/shader_feature.h"
#include "engine/gfx/shader/shader_parameter_block.h"
#include "engine/gfx/shaders/water_features.h"

namespace qhgl {

class CTearsDropFeature final : public CShaderFeature {
public:
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    S_SHADER_PARAMETER_TABLE m_table{};
};

class CHM2DecalFeature final : public CShaderFeature {
public:
    ~CHM2DecalFeature() override;
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    // Kinds 130, 131 and 132 fill slots 0 to 2; other kinds are ignored.
    void SetTexture(s32 code, void* view, void* texture) override;
    S_SHADER_PARAMETER_TABLE m_table{};
    S_WATER_TEXTURE_SLOT m_textures[3];
};

class CHM2BreakFeature final : public CShaderFeature {
public:
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    S_SHADER_PARAMETER_TABLE m_table{};
};

class CRgFeature final : public CShaderFeature {
public:
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    bool SetDefaults(CShader* shader) override;
    S_SHADER_PARAMETER_TABLE m_table{};
};

class COPRampFeature final : public CShaderFeature {
public:
    explicit COPRampFeature(s32 additionalMask) : m_additionalMask(additionalMask) {}
    const S_SHADER_PARAMETER_TABLE* DeclareParameters(const S_SHADER_PARAMETER_TABLE* cursor) override;
    // Writes the defaults and remembers the host, whose texture table takes the other texture kinds.
    bool SetDefaults(CShader* shader) override;
    void UpdateConstants(CShader* shader) override;
    void SetTexture(s32 code, void* view, void* texture) override;
    S_SHADER_PARAMETER_TABLE m_table{};
    const S_TEXTURE* m_ramp = nullptr; // no reference held
    s32 m_additionalMask = 0;
    CShader* m_host = nullptr;
};

// Each registers its descriptor once (thread-safe first use); unregistered at exit.
void RegisterTearsDropFeature();
void RegisterHM2DecalFeature();
void RegisterHM2BreakFeature();
void RegisterRgFeature();
void RegisterOPRampFeature();
// The five at once, as the shader render-state kinds need them before any binary is bound.
void RegisterSpecialMaterialFeatures();

} // namespace qhgl
