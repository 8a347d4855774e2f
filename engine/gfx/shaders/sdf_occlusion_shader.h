// Occlusion from the scene's signed distance fields: four compute passes over 8 x 8 thread groups that
// write unordered-access textures, and a pixel pass that reads their results.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

class CSDFOcclusionShader : public CShader {
public:
    enum : s32 { kRowProjectionToWorld = 0, kRowViewToWorld, kRowEye, kRowTargetSize };
    // Texture kinds of A, B, C, D, E, F in this order.
    static constexpr s32 kKinds[6] = {128, 129, 130, 3, 35, 5};

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    ~CSDFOcclusionShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    // Null arguments keep the current texture.
    void SetSdfInputs(CTexture* a, CTexture* b, CTexture* c);
    void SetSdfIntermediates(CTexture* e, CTexture* d);
    void SetSdfAuxTexture(CTexture* f);
    void SetSdfOutput(CTexture* g);
    // Only for binaries whose switch rows are exactly 8 bytes; the variation is resolved at once.
    void SetSdfSwitch0(s8 value);
    void SetSdfSwitch1(s8 value);

    S_MATRIX m_projectionToWorld{};
    S_MATRIX m_viewToWorld{};
    CTexture* m_a = nullptr;
    CTexture* m_b = nullptr;
    CTexture* m_c = nullptr;
    CTexture* m_d = nullptr;
    CTexture* m_e = nullptr;
    CTexture* m_f = nullptr;
    CTexture* m_g = nullptr;
    s32 m_computeSlots[6] = {16, 16, 16, 16, 16, 16};

private:
    void ReleaseTextures();
    void SetSwitch(u32 index, s8 value);
    void BindCompute(u32 which, const CTexture* texture);
    void BindUnordered(u32 slot, const CTexture* texture);
    void SetTargetSize(const CTexture* texture);
};

} // namespace qhgl
