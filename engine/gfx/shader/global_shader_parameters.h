// The two process-wide parameter groups, tone map with exposure and the baked light-map terms: their
// blocks, and the settings objects that turn settings into parameter values, writing only what changed.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader_parameter_block.h"

namespace qhgl {

class CTexture;

// Under the engine's global lock: the block, created on first use from the allocator (null: the engine's
// default). Null when it cannot be created; the next call tries again.
CShaderParameterBlock* GetToneMapParameterBlock(IMemoryAllocator* allocator);
CShaderParameterBlock* GetLightMapParameterBlock(IMemoryAllocator* allocator);
// Replace the global pointers (no reference counting).
void SetToneMapParameterBlock(CShaderParameterBlock* block);
void SetLightMapParameterBlock(CShaderParameterBlock* block);
const S_SHADER_PARAMETER_TABLE* GetToneMapParameterTable();
const S_SHADER_PARAMETER_TABLE* GetLightMapParameterTable();

// The settings objects the feature modules apply (counted references; null until installed).
class CToneMapSettings;
class CLightMapSettings;
CToneMapSettings* GetCurrentToneMapSettings();
void SetCurrentToneMapSettings(CToneMapSettings* settings);
CLightMapSettings* GetCurrentLightMapSettings();
void SetCurrentLightMapSettings(CLightMapSettings* settings);

// 1/x for types 1 and 4, 1/log2(x + 1) for 2, 1/(x x) for 3, x otherwise.
f32 ToneCurveValue(s32 type, f32 x);

class CToneMapSettings final : public CResource {
public:
    // Cleared memory from the allocator (null: the engine's default), tag kind 6; null on failure.
    static CToneMapSettings* Create(IMemoryAllocator* allocator);
    CToneMapSettings() = default;
    ~CToneMapSettings() override;
    void DeleteThis() override;
    // For an object constructed in place: counts it as live and stores its owner.
    bool Attach(IMemoryAllocator* owner);
    // Writes the tone-map block (which must exist) when the settings changed.
    void Apply(s32 type, s32 exposureMode);

    IMemoryAllocator* m_owner = nullptr;
    f32 m_curveParam = 1.0f;
    CTexture* m_toneCurveTexture = nullptr;
    CTexture* m_toneCurveTexture2 = nullptr;
    f32 m_manualExposure = 1.0f;
    f32 m_keyValue = 0.18f;
    f32 m_averageLuminance = 0.18f;
    f32 m_minExposure = 0.0f;
    f32 m_maxExposure = 3.402823466e+38f;
    CTexture* m_exposureTexture3 = nullptr;
    CTexture* m_exposureTexture4 = nullptr;
    bool m_changed = true;
    bool m_attached = false;
};

class CLightMapSettings final : public CResource {
public:
    static CLightMapSettings* Create(IMemoryAllocator* allocator);
    CLightMapSettings() = default;
    ~CLightMapSettings() override;
    void DeleteThis() override;
    bool Attach(IMemoryAllocator* owner);
    // Writes the light-map block (created on first use from the owner).
    void Apply(bool lightMapPresent, bool shadowTermEnabled);

    void GetDiffuseScaler(u32 i, S_VECTOR4* out) const { *out = m_diffuseScalers[i % 7]; }
    void SetDiffuseScaler(u32 i, const S_VECTOR4& v) { m_diffuseScalers[i % 7] = v; }
    void SetDiffuseScalers7(const S_VECTOR4* v) {
        for (u32 i = 0; i < 7; ++i)
            m_diffuseScalers[i] = v[i];
    }
    void SetDiffuseScalers4(const S_VECTOR4* v) {
        for (u32 i = 0; i < 4; ++i)
            m_diffuseScalers[i] = v[i];
    }
    void GetSpecularScaler(u32 i, S_VECTOR4* out) const { *out = m_specularScalers[i % 3]; }
    void SetSpecularScaler(u32 i, const S_VECTOR4& v) { m_specularScalers[i % 3] = v; }
    void SetSpecularScalers(const S_VECTOR4* v) {
        for (u32 i = 0; i < 3; ++i)
            m_specularScalers[i] = v[i];
    }
    const S_VECTOR4& GetShadowScaler() const { return m_shadowScaler; }
    void SetShadowScaler(const S_VECTOR4& v) { m_shadowScaler = v; }
    const S_VECTOR4& GetOwnAmbient() const { return m_ownAmbient; }
    void SetOwnAmbient(const S_VECTOR4& v) { m_ownAmbient = v; }
    void GetStageSize(f32* x, f32* y) const {
        *x = m_stageSize[0];
        *y = m_stageSize[1];
    }
    void SetStageSize(f32 x, f32 y) {
        m_stageSize[0] = x;
        m_stageSize[1] = y;
    }
    f32 GetMaxOcclusion() const { return m_maxOcclusion; }
    void SetMaxOcclusion(f32 v) { m_maxOcclusion = v; }
    f32 GetDOFade() const { return m_dofFade; }
    void SetDOFade(f32 v) { m_dofFade = v; }
    s32 GetMode() const { return m_mode; }
    void SetMode(s32 v) { m_mode = v; }
    void SetForceScalers(bool b) { m_forceScalers = b; }
    void SetInfo(u32 a, u32 b, u32 c, u32 d) {
        m_info[0] = a;
        m_info[1] = b;
        m_info[2] = c;
        m_info[3] = d;
    }
    void SetHDRParam(f32 v) { m_hdrParam = v; }
    void SetAmbientDiffuseScaler(f32 v) { m_ambientDiffuseScaler = v; }

    S_VECTOR4 m_diffuseScalers[7] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1},
                                     {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    S_VECTOR4 m_specularScalers[3] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    S_VECTOR4 m_shadowScaler = {0, 0, 0, 0};
    S_VECTOR4 m_ownAmbient = {0, 0, 0, 1};
    f32 m_stageSize[2] = {1, 1};
    bool m_useAlbedo = true;
    bool m_enabled = true;
    s8 m_swapR2A = 0;
    f32 m_maxOcclusion = 0;
    f32 m_dofFade = 1;
    bool m_forceScalers = false;
    s32 m_mode = 0;
    u32 m_info[4] = {};
    f32 m_hdrParam = 1;
    f32 m_ambientDiffuseScaler = 0;
    IMemoryAllocator* m_owner = nullptr;
    bool m_attached = false;
};

} // namespace qhgl
