// Animated water shaders on the water base: one scrolling texture coordinate, two independently scrolling
// layers, and a flipbook frame picked from a texture set, all from the frame time.
#pragma once

#include "engine/gfx/shaders/water_shader_base.h"

namespace qhgl {

class CTexture;
class CTextureSet;

// Fractional part with the sign of v.
f32 WaterFraction(f32 v);
// "cwTrs" of the scrolling shader from "cwCyc" (L, C) and the frame time triple.
S_VECTOR4 ScrollingWaterTransform(const f32 cycle[2], const f32 time[3]);
// "swTrs" of the dual scroll shader from "swSpd" (x, y, speed 1, speed 2).
S_VECTOR4 DualScrollWaterTransform(const S_VECTOR4& speed, const f32 time[3]);
// The flipbook entry for `count` frames at `rate`, or -1 for none.
s32 FlipbookWaterFrame(s32 count, f32 rate, const f32 time[3]);

// Scrolling and dual scroll share their two textures, placed behind the base's two slots.
class CTwoTextureWaterShader : public CWaterShaderBase {
public:
    ~CTwoTextureWaterShader() override;
    void SetWaterTextures(CTexture* first, CTexture* second);

    CTexture* m_owners[2] = {};
    const S_TEXTURE* m_views[2] = {};

protected:
    CTwoTextureWaterShader() = default;
    void PlaceTextures();
};

class CCalmWater2Shader : public CTwoTextureWaterShader {
public:
    enum : s32 { kTrs = kParameterCount, kCyc };
    CCalmWater2Shader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    s32 CommitParameters() override;
};

class CStreamWaterShader : public CTwoTextureWaterShader {
public:
    enum : s32 { kTrs = kParameterCount, kSpd };
    CStreamWaterShader() = default;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    s32 CommitParameters() override;
};

class CCalmWaterShader : public CWaterShaderBase {
public:
    enum : s32 { kScl = kParameterCount };
    CCalmWaterShader() = default;
    ~CCalmWaterShader() override;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    bool InitializeParameters() override;
    s32 CommitParameters() override;
    // The frame set (counted) and its rate.
    void SetFrames(CTextureSet* frames, f32 rate);

    CTextureSet* m_frames = nullptr;
    f32 m_frameRate = 0.0f;
};

// The names of the three classes by what they animate.
using CScrollingWaterShader = CCalmWater2Shader;
using CDualScrollWaterShader = CStreamWaterShader;
using CFlipbookWaterShader = CCalmWaterShader;

} // namespace qhgl
