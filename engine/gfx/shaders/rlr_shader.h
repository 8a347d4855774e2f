// Real-time local reflections: screen-space reflections traced into a reflection target, whose mip chain
// is then built by downsampling or by a separable Gaussian blur per mip, in pixel or compute passes.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;
struct S_SHADER_CAMERA;

class CPhysicallyBasedRealtimeLocalReflectionShader : public CShader {
public:
    static constexpr u32 kMaxMipViews = 16;
    static constexpr u32 kKernelSize = 8;
    enum : s32 {
        kRowProjectionToView = 0,
        kRowViewToProjection,
        kRowMaxRaySamples,
        kRowReflection,
        kRowDepth,
        kRowDepthFade,
        kRowSampleEdgeFade,
        kRowMipMap,
        kRowWeights,
        kRowMergeThreshold,
    };
    enum E_MODE : s32 { kModeDownsample = 0, kModeDownsampleLinear = 1, kModeGaussian = 2 };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedRealtimeLocalReflectionShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    u32 GetPassCount() override;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetMode(s32 mode) { SetWord(0, mode); }
    void SetSwitch1(s8 v) { SetWord(1, v); }
    void SetSwitch2(s8 v) { SetWord(2, v); }
    void SetSwitch4(s32 v) { SetWord(4, v); }
    void SetSwitch5(s8 v) { SetWord(5, v); }
    void SetSwitch6(s8 v) { SetWord(6, v); }
    void SetComputeMips(s8 v) { SetWord(8, v); }
    void SetComputeGroupWidth(s32 v) { SetWord(9, v); }
    void SetSwitch10(s32 v) { SetWord(10, v); }
    void SetSecondTargetCount(s32 v) { SetWord(11, v); }
    // Only in rows longer than 55 and of at least 60 bytes.
    void SetSwitch13(s8 v);
    void SetSwitch14(s8 v);
    // Clamped to 1 to 7 taps.
    void SetBlurRadius(s32 radius);
    void SetTraceSteps(s32 steps, f32 fraction, s32 pixels);
    void SetFadeRange(f32 lower, f32 upper);
    void SetDistanceRange(f32 a, f32 b);
    void SetEdgeFade(f32 edge);
    void SetBlurSigma(f32 sigma) { m_blurSigma = sigma; }
    void SetDepthTexture(CTexture* texture);
    void SetInput129(CTexture* texture);
    void SetInput130(CTexture* texture);
    void SetInput131(CTexture* texture);
    void SetSecondTarget(CTexture* texture);
    void SetBlurWorkTexture(CTexture* texture);
    void SetExtraInput(u32 i, CTexture* texture);
    // Makes one single-mip view per mip 0 to M - 2; false when a view cannot be made (the views made stay).
    bool SetReflectionTarget(CTexture* target);
    // The caller's M - 1 mip views.
    bool SetReflectionTarget(CTexture* target, CTexture* const* views);
    void SetCamera(const S_SHADER_CAMERA& camera);
    const S_TEXTURE* GetMipView(u32 i) const;

    CTexture* m_input129 = nullptr;
    CTexture* m_depth = nullptr;
    CTexture* m_input130 = nullptr;
    CTexture* m_input131 = nullptr;
    CTexture* m_target = nullptr;
    CTexture* m_secondTarget = nullptr;
    CTexture* m_work = nullptr;
    CTexture* m_mipViews[kMaxMipViews] = {};
    CTexture* m_extraInputs[3] = {};
    s32 m_steps = 50;
    f32 m_fadeFraction = 0.5f;
    s32 m_pixelOffset = 3;
    f32 m_fadeLower = 0.0f;
    f32 m_fadeUpper = 0.5f;
    f32 m_minDistance = 0.0f;
    f32 m_maxDistance = 50.0f;
    f32 m_edgeFade = 0.2f;
    f32 m_thickness = 0.03f;
    f32 m_blurSigma = 0.1f;
    f32 m_kernel[kKernelSize] = {1, 0, 0, 0, 0, 0, 0, 0};
    f32 m_extraValue = 0.0f;
    s32 m_computeSlot = 16;
    S_MATRIX m_projection{};
    S_MATRIX m_inverseProjection{};
    s32 m_programPass = -1;
    u32 m_pushedTargets = 0;

private:
    struct S_SAVED {
        u8 writeColour[2], writeAlpha[2], blend, depthTest, alphaTest;
        s32 cullMode;
        S_ENGINE_VIEWPORT viewport;
    } m_saved{};

    void ReleaseTextures();
    void ReleaseMipViews();
    s32 Word(u32 index) const;
    void SetWord(u32 index, s32 value);
    u32 MipCount() const;
    void ComputeKernel();
    void CommitTrace();
    void CommitMip(s32 n);
};

} // namespace qhgl
