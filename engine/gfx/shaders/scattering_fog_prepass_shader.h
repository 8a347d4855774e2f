// The scattering fog pre-pass: fills the single-texel accumulation texture of the second scattering fog
// with its own render operation (the generic draw loop cannot activate it).
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

class CScattering2FogPrePassShader : public CShader {
public:
    enum : s32 { kRowMaxDistance = 0, kRowInterval, kRowExtinctThreshold, kRowViewToWorld, kRowViewParam };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    // Always false: the shader runs only through RenderAccumulation.
    bool Activate() override { return false; }
    bool InitializeParameters() override;

    // a: the extinction threshold's complement, b: the sampling interval, count: the samples. False (with
    // every saved state restored) for a target that is not 1 x 1 of format 2, 11, 76 or 77, a failed
    // push or activation, or a binary without exactly two passes.
    bool RenderAccumulation(CTexture* target, f32 a, f32 b, s32 count);

    S_MATRIX m_viewToWorld{};
};

} // namespace qhgl
