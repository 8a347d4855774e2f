// The edge (outline) pass shaders: a screen-space pass over two input textures, and a compute pass that
// floods a distance field of the edge seeds over two ping-pong targets and resolves it.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {
class CTexture;
}

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::u32;

class CEdgePassShader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool Activate() override;
    // Binding codes 128 and 129 put the view (a texture record) into their sampler slot.
    void SetTexture(s32 code, void* view, void* texture) override;
    bool InitializeParameters() override;
    // Both inputs or nothing: the texel size of the first, then the two textures.
    void SetInputs(qhgl::CTexture* a, qhgl::CTexture* b);
    // Thickness (both components of parameter 0) and the three strengths; each marked only when it changed.
    void SetEdgeParameters(f32 thickness, f32 normalStrength, f32 depthStrength, f32 fadeDistance);
};

class CEdgePass2Shader : public qhgl::CShader {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    bool Activate() override;
    u32 GetPassCount() override;
    void EndComputeSection() override;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;

    void SetSize(s32 width, s32 height);
    void SetDistance(f32 thickness, const f32* colour);
    void SetFloodTargets(qhgl::CTexture* a, qhgl::CTexture* b);
    void SetSources(qhgl::CTexture* seed, qhgl::CTexture* resolveInput);
    static s32 PassCountForDistance(f32 distance);
    qhgl::CTexture* CreateFloodTarget(u32 width, u32 height);

    qhgl::CTexture* m_targetA = nullptr; // not counted
    qhgl::CTexture* m_targetB = nullptr;
    qhgl::CTexture* m_seed = nullptr;
    qhgl::CTexture* m_resolveInput = nullptr;
    s32 m_passCount = 0;
    s32 m_program = -1; // the compute program the current pass selected

private:
    void SelectProgram(s32 index);
    void RecordComputeTarget(qhgl::CTexture* target);
    void BindComputeInput(qhgl::CTexture* input);
    s32 ReadInt(s32 n) const;
};

} // namespace wexo::impl_qhgl
