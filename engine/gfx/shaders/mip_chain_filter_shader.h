// The mip chain filter shader: fills the mip levels of a render-target texture one level at a time, each
// from the level above it, from an explicit source or always from level 0, optionally as a two-step
// separable Gaussian through an intermediate target.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;
struct S_SHADER_CAMERA;

class CMipChainFilterShader : public CShader {
public:
    static constexpr u32 kLevelViews = 16;
    static constexpr u32 kWeightRows = 8;
    static constexpr u32 kMaxTaps = kWeightRows - 1;
    // The filter source is the slot the binding list gives this texture kind.
    static constexpr s32 kSourceKind = 128;
    enum : s32 { kModePlain = 0, kModeBlur = 1, kModeFromPrevious = 2, kModeFromLevel0 = 3 };
    enum : s32 { kRowInverseTargetSize = 0, kRowBlurStep, kRowWeights, kRowLevel, kRowSourceSize };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CMipChainFilterShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    u32 GetPassCount() override;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetFilterMode(s32 mode);
    // Not clamped here; the weights use at most kMaxTaps taps.
    void SetBlurTaps(s32 taps);
    s32 GetFilterMode() const;
    s32 GetBlurTaps() const;
    void SetBlurWidth(f32 width);
    void SetBlurWidths(const f32 widths[4]);
    void SetSourceTexture(CTexture* texture);
    void SetSourceView(const S_TEXTURE* view, CTexture* owner);
    void SetIntermediateTarget(CTexture* target);
    // Count limited to the texture's mip count and to kLevelViews + 1; false when a level view could not
    // be made (the views made so far and the previous chain stay).
    bool SetTargetChain(CTexture* texture, u32 count);
    bool SetTargetChainFromLevels(CTexture* texture, CTexture* const* levels, u32 count);
    void SetLevelValue(u32 i, f32 value);
    void SetAllLevelIntegers(s32 value);
    // Parameter 3's x and y: 1 / tan(fov / 2) and the aspect ratio.
    void SetProjection(const S_SHADER_CAMERA& camera);
    const S_TEXTURE* GetLevelView(u32 i) const;
    // Recomputes the weights for the chain width (GetPassCount does it in blur mode).
    void ComputeWeights();

    const S_TEXTURE* m_sourceView = nullptr;
    CTexture* m_sourceOwner = nullptr;
    CTexture* m_chain = nullptr;
    u32 m_levelCount = 0;
    CTexture* m_intermediate = nullptr;
    CTexture* m_levelViews[kLevelViews] = {};
    s32 m_levelIntegers[kLevelViews] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    f32 m_levelValues[kLevelViews] = {};
    f32 m_blurWidths[4] = {};
    S_VECTOR4 m_weights[kWeightRows] = {};
    s32 m_subPass = 0;

private:
    struct S_SAVED {
        u8 writeColour = 0, writeAlpha = 0, blend = 0, depthTest = 0, alphaTest = 0;
        s32 cullMode = 0;
        S_ENGINE_VIEWPORT viewport{};
    } m_saved{};
    bool m_pushed = false;

    void ReleaseLevelViews();
    void ReleaseAll();
    bool NoSource() const { return m_sourceView == nullptr; }
    u32 LevelWidth(u32 level) const;
    u32 LevelHeight(u32 level) const;
};

} // namespace qhgl
