// Horizon-based ambient occlusion: depth linearisation and reduction, occlusion for up to eight parameter
// layers, and a depth-aware separable blur as two pixel passes or two compute passes, run as a pass list
// the shader builds from its settings.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;
class CVertexBuffer;
class CVertexDeclaration;
struct S_SHADER_CAMERA;

// One parameter layer of the occlusion pass.
struct S_HBAO_LAYER {
    f32 radius = 50.0f;
    f32 maxRadiusFraction = 0.1f; // of the smaller screen side
    s32 stepCount = 6;
    f32 angleBias = 0.1745329f; // radians
    f32 exponent = 2.0f;
    f32 strength = 1.0f;
    f32 secondRadius = 50.0f;
    f32 fadeStart = 0.0f;
    f32 fadeEnd = 1.0f;
};

class CHorizonBasedAmbientOcclusionShader : public CShader {
public:
    static constexpr u32 kLayerCount = 8;
    static constexpr u32 kMaxPasses = 5;
    static constexpr s32 kOwnViewFormat = 125;
    // Pass kinds, which are also the binary's pass indices.
    enum : s32 {
        kPassLineariseDepth = 0,
        kPassHalfResolutionDepth,
        kPassOcclusion,
        kPassBlurFirst,
        kPassBlurSecond,
        kPassComputeBlurFirst,
        kPassComputeBlurSecond,
    };
    enum : s32 {
        kRowResolution = 0,
        kRowDepth,
        kRowView,
        kRowRadius,
        kRowRay,
        kRowOcclusion,
        kRowBlur,
        kRowSwitchReference,
        kRowSecondRadius,
    };
    // Sampler keys of the inputs.
    enum : s32 {
        kKeyFirstInput = 80,
        kKeySecondInput = 81,
        kKeyNoise = 82,
        kKeyBlurInput = 83,
        kKeyThirdInput = 84,
        kKeyComputeInput = 128,
        kKeyComputeSecondInput = 131,
    };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CHorizonBasedAmbientOcclusionShader() override;
    void DeleteThis() override;
    bool Activate() override;
    u32 GetPassCount() override;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    // The pass list ends with the passes.
    void DisableTessellation();

    void SetCameraParameters(const S_SHADER_CAMERA& camera, const S_ENGINE_VIEWPORT& viewport);
    void SetSourceDepth(CTexture* texture);
    void SetSourceDepthViewFormat(s32 format) { m_sourceDepthViewFormat = format; }
    void SetSecondInput(CTexture* texture, s32 mode);
    void SetSecondInputMode(s32 mode);
    void SetVariationWord3(s32 value);
    void SetThirdInput(CTexture* texture);
    void SetNoiseTexture(CTexture* texture);
    void SetLinearDepth(CTexture* texture, bool provided);
    void SetHalfResolutionDepth(CTexture* texture, bool provided);
    void SetOcclusionTarget(CTexture* texture);
    void SetHalfResolutionOcclusionTarget(CTexture* texture);
    void SetBlurIntermediate(CTexture* texture);
    void SetBlurOutput(CTexture* texture);
    void SetHalfResolutionMode(bool on) { m_halfResolution = on ? 1 : 0; }
    void SetComputeBlur(bool on) { m_computeBlur = on ? 1 : 0; }
    void SetBlurSharpness(f32 sharpness) { m_blurSharpness = sharpness; }
    void SetDirectionCount(s32 count, bool dynamic);
    void SetBlurWidth(s32 width, bool dynamic);
    void SetLinearBlur(bool on);
    void SetLinearisePass(bool on);
    void SetVariationWord8(bool on);
    void SetVariationWord9(bool on) { SetWord(9, on ? 1 : 0); }
    void SetLayerModes(s32 modes) { SetWord(10, modes); }
    void SetThirdInputMode(s32 mode) { SetWord(11, mode); }
    void SetLayerCount(s32 count) { SetWord(12, count); }
    void SetVariationWord13(s32 value) { SetWord(13, value); }
    void SetVariationWord14(bool on) { SetWord(14, on ? 1 : 0); }
    void SetSecondRadius(bool on) { SetWord(15, on ? 1 : 0); }
    void SetSwitchReference(u32 layer, s32 value);
    // Layer setters write every layer.
    void SetRadius(f32 radius);
    void SetMaxRadiusFraction(f32 fraction);
    void SetStepCount(s32 steps);
    void SetAngleBias(f32 radians);
    void SetExponent(f32 exponent);
    void SetStrength(f32 strength);
    void SetSecondRadiusValue(f32 radius);
    void SetFade(f32 start, f32 end);

    // The kind of the current pass; -1 when none is current.
    s32 GetCurrentPassKind() const;
    // Switch word getters; a word the binary's rows do not hold answers its default.
    bool GetLinearisePass() const { return Word(0, 0) != 0; }
    s32 GetBlurWidthWord() const { return Word(4, 0); }
    bool GetLinearBlur() const { return Word(5, 0) != 0; }
    bool GetVariationWord8() const { return Word(8, 1) != 0; }
    bool GetVariationWord9() const { return Word(9, 0) != 0; }
    s32 GetLayerModes() const { return Word(10, 0); }
    s32 GetThirdInputMode() const { return Word(11, 0); }
    s32 GetLayerCount() const { return Word(12, 2); }
    s32 GetVariationWord13() const { return Word(13, 3); }
    bool GetVariationWord14() const { return Word(14, 0) != 0; }
    bool GetSecondRadius() const { return Word(15, 0) != 0; }

    // The 4x4 noise texture of two pseudo-random bytes per texel; null on failure.
    static CTexture* CreateNoiseTexture(CGraphicsDevice* device);
    // The triangle (-1, 1), (-1, -3), (3, 1) that covers the screen, and its one-element declaration.
    static CVertexBuffer* CreateFullScreenTriangleVertexBuffer(CGraphicsDevice* device);
    static CVertexDeclaration* CreatePositionDeclaration(CGraphicsDevice* device);

    CTexture* m_sourceDepth = nullptr;
    s32 m_sourceDepthViewFormat = kOwnViewFormat;
    CTexture* m_secondInput = nullptr;
    s32 m_secondInputMode = 0;
    CTexture* m_thirdInput = nullptr;
    CTexture* m_noise = nullptr;
    const S_TEXTURE* m_noiseView = nullptr;
    CTexture* m_linearDepth = nullptr;
    bool m_linearDepthProvided = false;
    CTexture* m_halfResolutionDepth = nullptr;
    bool m_halfResolutionDepthProvided = false;
    CTexture* m_occlusionTarget = nullptr;
    CTexture* m_halfResolutionOcclusionTarget = nullptr;
    CTexture* m_blurIntermediate = nullptr;
    CTexture* m_blurOutput = nullptr;
    S_HBAO_LAYER m_layers[kLayerCount];
    s32 m_halfResolution = 1;
    s32 m_directionCount = 8;
    s32 m_directionCountDynamic = 1;
    s32 m_blurWidth = 17;
    s32 m_blurWidthDynamic = 1;
    f32 m_blurSharpness = 10.0f;
    s32 m_computeBlur = 0;
    s32 m_computeInputSlot = 16;
    s32 m_computeSecondInputSlot = 16;
    s32 m_computeGroupWidth = 320;
    f32 m_radiusParameters[kLayerCount][4] = {};
    f32 m_secondRadiusParameters[kLayerCount][4] = {};
    f32 m_rayParameters[kLayerCount][4] = {};
    f32 m_occlusionParameters[kLayerCount][4] = {};
    s32 m_switchReferences[kLayerCount] = {};
    u32 m_passCount = 0;
    s32 m_passList[kMaxPasses] = {};
    bool m_targetPushed = false;
    u32 m_popMode = 0;
    S_ENGINE_VIEWPORT m_savedViewport{};
    u8 m_savedDepthTest = 0;
    u8 m_savedWriteColour = 0;
    u8 m_savedWriteAlpha = 0;
    u8 m_savedBlend = 0;
    u64 m_supportedBlurWidths = 0;

private:
    void ReleaseTextures();
    s32 Word(u32 index, s32 fallback) const;
    void SetWord(u32 index, s32 value);
    void DeriveWord1();
    CTexture* KindTarget(s32 kind) const;
    CTexture* FirstInputOf(s32 kind) const;
    // Binds a record at a pixel slot (through the commit) or a compute slot (at once); a slot of 16 binds
    // nothing.
    void BindInput(s32 slot, bool compute, const S_TEXTURE* record);
    void CommitLayers(f32 width, f32 height);
};

} // namespace qhgl
