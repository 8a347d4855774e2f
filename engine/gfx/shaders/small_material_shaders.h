// Small material shader kinds: the colour-table shaders (plain and with the texture switches), the pulsing
// shader, the two eye shaders and the hair shader.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/refractive_shaders.h"

namespace qhgl {

// p3.x + p3.y sin(pi n frac(hours x 3600 + seconds)).
f32 PulseValue(f32 seconds, u32 hours, const S_VECTOR4& p3, s32 n);

class CColorTableShader : public CShader {
public:
    enum : s32 { kTable, kIndex, kParameterCount };
    CColorTableShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetSecondSwitch(bool on);

    f32 m_table[4][3] = {};
    S_MATERIAL_SWITCH_OPTIONS m_options;

protected:
    void UpdateTableSwitches();
};

class CColorTableSwitchShader : public CColorTableShader {
public:
    CColorTableSwitchShader() = default;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
};

class CPulseShader : public CShader {
public:
    enum : s32 { kValue, kParam1, kParam2, kPulse, kFrequency, kParameterCount };
    CPulseShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;

    f32 m_seconds = 0.0f;
    u32 m_hours = 0;
    bool m_enabled = false;
    s32 m_state = 2;
    s32 m_savedState = 0;
};

class CEyeShader : public CShader {
public:
    enum : s32 { kView, kParam1, kParam2, kParameterCount };
    CEyeShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    s32 CommitParameters() override;

    S_MATRIX m_transform{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

class CEyeExtShader : public CEyeShader {
public:
    enum : s32 { kParam3 = CEyeShader::kParameterCount, kParam4, kParam5, kParameterCount };
    CEyeExtShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    void SetParam3(f32 x);
    void SetParam4(f32 x);
};

class CHairShader : public CShader {
public:
    enum : s32 { kColour, kParam, kParameterCount };
    CHairShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetSwitch(bool on);
};

// The names the shader kinds and the shader-set rows give these classes.
using CNDFShader = CColorTableShader;
using CNDFVariantShader = CColorTableSwitchShader;
using CAmplitudePulseShader = CPulseShader;
using CTwinkleEyeShader = CEyeShader;
using CTwinkleEyeTranslucenceShader = CEyeExtShader;

// The constant-colour kind: the base shader under its own class, without constants.
class CConstantColorShader : public CShader {};

} // namespace qhgl
