// The height fog shader: up to four fog layers, each a linear ramp with a colour, and an optional fade-in
// from a start distance, drawn as a screen pass over the depth input.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CTexture;

class CHeightFogShader : public CShader {
public:
    static constexpr u32 kLayerCount = 4;
    // Parameter indices of the class's own declarations.
    enum : s32 {
        kParamFogStart = 0,
        kParamProjectionToView,
        kParamViewToWorld,
        kParamFadeIn,
        kParamLayerRamps,
        kParamLayerColours,
        kParamUvOffset,
    };
    // Binding codes of the two input textures in the binary's sampler table.
    static constexpr s32 kFirstTextureCode = 80;
    static constexpr s32 kSecondTextureCode = 81;
    static constexpr u32 kCreateParameterBytes = 36;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CHeightFogShader() override;

    void DeleteThis() override;
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // A static-switch row serves a request when the two are equal byte for byte.
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    static bool IsSameCreateParameters(const void* a, const void* b);

    // Returns the previous enable.
    bool SetFogStart(bool enabled, f32 start, f32 end);
    void SetFogLayer(u32 layer, s32 enable, f32 start, f32 end, const f32 colour[4]);
    void SetVariationWord4(s32 value) { SetSwitchWord(4, s32(s8(value))); }
    void SetVariationWord7(s32 value) { SetSwitchWord(7, value); }
    void SetVariationWord8(s32 value) { SetSwitchWord(8, value); }
    bool IsFogStartEnabled() const { return SwitchWord(5) != 0; }
    bool GetVariationWord4() const { return SwitchWord(4) != 0; }
    void SetFirstTexture(CTexture* texture);
    void SetFirstTextureView(const S_TEXTURE* view, CTexture* texture);
    // Returns whether a second texture is present.
    bool SetTextures(CTexture* second, CTexture* first);
    void SetTextureViews(const S_TEXTURE* secondView, CTexture* second, const S_TEXTURE* firstView,
                         CTexture* first);

    const S_TEXTURE* m_firstView = nullptr;
    CTexture* m_firstTexture = nullptr;
    const S_TEXTURE* m_secondView = nullptr;
    CTexture* m_secondTexture = nullptr;
    f32 m_fogStart = 0;
    S_MATRIX m_viewToWorld{};
    f32 m_fadeIn[2] = {1, 0};
    f32 m_layerRamps[kLayerCount][2] = {};
    f32 m_layerColours[kLayerCount][4] = {};

private:
    void ReleaseTextures();
    void SetSwitchWord(u32 index, s32 value);
    s32 SwitchWord(u32 index) const;
    void CommitCameraParameters();
};

// The projected depth of the fog start: the limit value before the near plane and beyond the far plane,
// otherwise z / w of the point (0, 0, -start, 1) under the projection.
f32 HeightFogStartDepth(f32 start, f32 nearDistance, f32 farDistance, const S_MATRIX& projection,
                        bool reversedDepth, s32 projectionConvention);

} // namespace qhgl
