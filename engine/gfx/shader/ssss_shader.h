// The screen-space subsurface scattering shader: a separable sum-of-Gaussians blur whose kernel is
// computed on the CPU whenever its quality, falloff or strength changes.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::u32;

class CSSSSShader : public qhgl::CShader {
public:
    static constexpr u32 kKernelEntries = 40;

    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CSSSSShader() override;
    void DeleteThis() override;
    bool Activate() override;
    s32 CommitParameters() override;
    void SetTexture(s32 code, void* view, void* texture) override;
    bool InitializeParameters() override;
    void ApplySamplerBindings(qhgl::S_SAMPLER_DESCRIPTIONS* descriptions) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetQuality(s32 quality);
    void SetSampleCount(s32 count);
    void SetFalloff(const f32* falloff);
    void SetStrength(const f32* strength);
    void SetWidth(f32 width) { m_width = width; }
    void SetDistanceScale(f32 scale) { m_distanceScale = scale; }
    void SetAuxiliary(f32 value) { m_auxiliary = value; }
    void SetSwitch0(s32 v);
    void SetSwitch1(s32 v);
    void SetSwitch2(s32 v);
    // b at binding code 128, a at 129, c at 130 (each only when present).
    void SetTextures(qhgl::CResource* a, const qhgl::S_TEXTURE* viewA, qhgl::CResource* b,
                     const qhgl::S_TEXTURE* viewB, qhgl::CResource* c, const qhgl::S_TEXTURE* viewC);
    void UpdateInverseView();
    // Recomputes the kernel from the sample count, falloff and strength.
    void ComputeKernel();

    qhgl::CResource* m_textures[3] = {};
    const qhgl::S_TEXTURE* m_views[3] = {};
    s32 m_bindingTable[8] = {};
    qhgl::S_MATRIX m_inverseView{};
    s32 m_switch0 = 0;
    s32 m_switch1 = 0;
    s32 m_quality = 3;
    s32 m_sampleCount = 25;
    qhgl::S_VECTOR4 m_kernel[kKernelEntries] = {};
    f32 m_falloff[4] = {1.0f, 0.37f, 0.3f, 0};
    f32 m_strength[4] = {0.47f, 0.41f, 0.28f, 0};
    f32 m_width = 0.012f;
    f32 m_auxiliary = 0;
    f32 m_distanceScale = 100.0f;
    f32 m_viewportRatio[4] = {};

private:
    void ResetToDefaults();
    void SetSwitch(u32 index, s32 value);
};

} // namespace wexo::impl_qhgl
