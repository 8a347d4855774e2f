// Wind sway shaders: vegetation-like geometry (trunks and leaves) swayed by one shared wind block; the
// colour form advances the wind phase from the frame time, the shadow-map form only reads it.
#pragma once

#include "engine/gfx/shader/standard_shader.h"

namespace qhgl {

class CShaderParameterBlock;

// The shared wind block: "waWind", "waPhs", "animF" (16 rows), "osciF" (16 rows), "waMask" (4 rows) and
// the host-only cycle "waCycle".
enum : s32 { kWindWind, kWindPhase, kWindAnim, kWindOscillation, kWindMask, kWindCycle, kWindParameterCount };
const S_SHADER_PARAMETER_TABLE* GetWindDeclarations();
// A counted wind block with its array storage and defaults; null when the allocation fails.
CShaderParameterBlock* CreateWindBlock(IMemoryAllocator* allocator);
// The frame time point the wind block keeps (x, y, z and a fourth float).
f32* WindTimePoint(CShaderParameterBlock* wind);

// The sway constants of a shader's own block, from parameter `base` on.
enum : s32 {
    kSwayTrunk,
    kSwayLeaf,
    kSwayTexture,
    kSwayMerge,
    kSwayWindNumber,
    kSwayTrunkInput,
    kSwayLeafInput,
    kSwayTextureInput,
    kSwayParameterCount
};
const S_SHADER_PARAMETER_TABLE* GetSwayDeclarations();
// Writes the sway defaults at `base`.
void SetSwayDefaults(CShaderParameterBlock* block, s32 base);
// Takes the time triple into the wind block and advances "waPhs" by the cycle.
void UpdateWindPhase(CShaderParameterBlock* wind, const f32 time[4]);
// Derives the sway constants of mode m (0 trunk only, 1 texture and leaf only, else all) from the inputs
// that changed and from the wind.
void UpdateSwayConstants(CShaderParameterBlock* block, CShaderParameterBlock* wind, s32 base, s32 mode);

class CWindSwayShader : public CShader {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() { return GetSwayDeclarations(); }
    ~CWindSwayShader() override;
    s32 CommitParameters() override;
    // Adopts a wind block among the extra blocks or creates and appends one.
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    CShaderParameterBlock* m_wind = nullptr;
};

class CWindSwayShadowShader : public CStandardShaderVariant {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList() { return GetSwayDeclarations(); }
    ~CWindSwayShadowShader() override;
    s32 CommitParameters() override;
    // The wind block must already be among the extra blocks; this form never creates one.
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    CShaderParameterBlock* m_wind = nullptr;
};

// The names the shader factory's class table gives the two classes.
using CWindShader = CWindSwayShader;
using CWindShadowShader = CWindSwayShadowShader;

} // namespace qhgl
