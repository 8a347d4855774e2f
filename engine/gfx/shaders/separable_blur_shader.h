// The separable blur shader: a material surface rendered into an off-screen target in pass 0, blurred at
// the end of that pass with a two-step separable Gaussian (horizontal into an intermediate target,
// vertical into the final target) with a width per colour channel, and drawn in pass 1 with the blurred
// image bound.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/refractive_shaders.h"

namespace qhgl {

class CTexture;
class CVertexBuffer;
class CVertexDeclaration;

class CSeparableBlurShader : public CShader {
public:
    static constexpr u32 kMaxTaps = 7;
    static constexpr u32 kOffsetCount = 16;
    static constexpr u32 kWeightRows = 8;
    // Texture kinds whose binding-list slots take the blur source and the blur result.
    static constexpr s32 kSourceKind = 128;
    static constexpr s32 kResultKind = 129;
    static constexpr u32 kQuadStride = 20;
    enum : s32 { kRowWidths = 0, kRowSourceHalfTexel, kRowOffsets, kRowWeights, kRowFinalHalfTexel };

    CSeparableBlurShader();
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CSeparableBlurShader() override;
    void DeleteThis() override;
    // Unbinds the 16 pixel texture slots; two passes.
    u32 GetPassCount() override;
    bool SetPass(s32 n) override;
    // Ending pass 0 runs the blur.
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    // False when the intermediate target is the source or the final target.
    bool SetTargets(CTexture* source, CTexture* intermediate, CTexture* final);
    // Below 2 becomes 1, above 7 becomes 7.
    void SetTapCount(s32 taps);
    void SetSwitchFlag(bool on);
    void SetSwitchInteger(s32 value);
    s32 GetTapCount() const;
    bool GetSwitchFlag() const;
    s32 GetSwitchInteger() const;
    void SetPairedTaps(bool on);
    void SetBlurWidths(f32 r, f32 g, f32 b);

    // For width w and height h of the source: the half-texel size, the tap offsets and their upload range.
    void ComputeOffsets(u32 width, u32 height);
    // Per-channel Gaussian weights over the cached source width.
    void ComputeWeights();

    CTexture* m_source = nullptr;
    CTexture* m_intermediate = nullptr;
    CTexture* m_final = nullptr;
    f32 m_horizontalOffsets[kOffsetCount][2] = {};
    f32 m_verticalOffsets[kOffsetCount][2] = {};
    S_VECTOR4 m_weights[kWeightRows] = {};
    u8 m_pairedTaps = 0;
    u32 m_cachedWidth = 0;
    u32 m_cachedHeight = 0;
    CVertexDeclaration* m_quadDeclaration = nullptr;
    CVertexBuffer* m_quadBuffer = nullptr;

private:
    struct S_SAVED {
        u8 alphaTest = 0, blend = 0, depthWrite = 0, depthTest = 0, writeColour = 0, writeAlpha = 0;
        s32 cullMode = 0;
    } m_saved{};
    bool m_pushed = false;

    void ReleaseAll();
    s32 CurrentWord(u32 index) const;
    void SwitchOffPassStates();
    void RunBlur();
    bool BlurStep(CTexture* source, CTexture* destination, s32 pass);
};

// The material form: the texture-switch update (switch 4 texture present, switch 5 texture mode) before
// the plain form's commit.
class CSeparableBlurMaterialShader : public CSeparableBlurShader {
public:
    CSeparableBlurMaterialShader() = default;
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    S_MATERIAL_SWITCH_OPTIONS m_options;
};

// The names the shader-set rows give the two forms.
using CGaussianBlurShader = CSeparableBlurShader;
using CGaussianBlur2Shader = CSeparableBlurMaterialShader;

} // namespace qhgl
