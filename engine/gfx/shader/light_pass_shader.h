// The light pass and reflection pass shaders: screen-space passes over up to nine input textures that
// rebuild positions from depth with the camera's matrices; the reflection pass adds reflector records.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {
struct S_SHADER_CAMERA;
}

namespace wexo::impl_qhgl {

using qhgl::f32;
using qhgl::s32;
using qhgl::u32;

// Members and commit steps the two passes share.
class CScreenPassShaderBase : public qhgl::CShader {
public:
    static constexpr u32 kInputCount = 9; // binding codes 128 to 136

    ~CScreenPassShaderBase() override;
    void DeleteThis() override;
    bool Activate() override;
    void SetTexture(s32 code, void* view, void* texture) override;
    bool InitializeParameters() override;
    void ApplySamplerBindings(qhgl::S_SAMPLER_DESCRIPTIONS* descriptions) override;

    // (texture, view) of binding code 128, with the value that comes with it.
    void SetPrimaryTexture(qhgl::CResource* texture, const qhgl::S_TEXTURE* view, s32 value);
    void SetInputTexture(qhgl::CResource* texture, const qhgl::S_TEXTURE* view, u32 i);
    // M0 = the transform times the camera's view matrix.
    void SetLightTransform(const qhgl::S_MATRIX& transform);
    // M1 = the camera's projection matrix.
    void CaptureCameraMatrix();

    qhgl::CResource* m_textures[kInputCount] = {};
    const qhgl::S_TEXTURE* m_views[kInputCount] = {};
    s32 m_bindingTable[8] = {};
    s32 m_primaryValue = 0;
    qhgl::S_MATRIX m_m0{};
    qhgl::S_MATRIX m_m1{};
    // Multi-buffered matrix storage of parameters 0, 1, 2 (and 6 for the reflection pass).
    struct S_MATRIX_BUFFER {
        u32 header[4]; // buffer bytes, -, current buffer, -
        qhgl::S_MATRIX buffer;
    };
    S_MATRIX_BUFFER m_buffers[4] = {};
    s32 m_mode = 0;

protected:
    // Releases the textures and restores every default.
    virtual void ResetToDefaults();
    const qhgl::S_SHADER_CAMERA* Camera() const;
    void CommitInputs();
    void WriteModeMatrices();
    // (g, h) of the camera's depth range.
    void CameraRange(f32* g, f32* h) const;
    void SetSwitch(u32 index, s32 value);
    void ViewAngle();
    void UvOffset(u32 width, u32 height);
};

class CLightPassShader : public CScreenPassShaderBase {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    s32 CommitParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetMode(s32 mode);
    void SetSwitch1(s32 value) { SetSwitch(1, value); }
    void SetSwitch3(s32 value);

    s32 m_switch3 = 0;
    bool m_refreshViewAngle = true;

protected:
    void ResetToDefaults() override;
};

// The reflector record of the reflection pass driver.
// An animated texture list: its frames in order.
struct S_ANIMATED_TEXTURE_LIST {
    u32 frameCount;
    const qhgl::S_TEXTURE* const* frames;
};
// The frame shown at time t: floor(t x rate) mod count, 0 for a negative result; -1 without frames.
s32 AnimatedTextureFrame(f32 t, f32 frameRate, u32 frameCount);

struct S_REFLECTOR {
    f32 p, q, r, s;
    f32 scrollU, scrollV;
    f32 frameRate;
    f32 colourScale[3];
    f32 width, height, centreX, centreY;
    // The list a render resource's value record of the animated kind holds (GetRenderResourceValue), or null.
    const S_ANIMATED_TEXTURE_LIST* animatedTextures;
    const qhgl::S_TEXTURE* textureA;
    const qhgl::S_TEXTURE* textureB;
};

class CReflectionPassShader : public CScreenPassShaderBase {
public:
    static const qhgl::S_SHADER_PARAMETER_TABLE* ParameterList();
    s32 CommitParameters() override;
    void SetTexture(s32 code, void* view, void* texture) override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetMode(s32 mode);
    bool SetDepthRange(bool on, f32 nearDistance, f32 farDistance);
    void SetTargetSize(u32 width, u32 height);
    void ClearStandardTextures();
    void SetReflector(const S_REFLECTOR& reflector);
    void SetReflectorTransform(const qhgl::S_MATRIX& transform) { SetLightTransform(transform); }

    u32 m_targetWidth = 0;
    u32 m_targetHeight = 0;
    bool m_depthRangeOn = false;
    f32 m_depthNear = 0;
    f32 m_depthFar = 0;
    f32 m_scrollU = 0;
    f32 m_scrollV = 0;
    f32 m_scrollStart = 0;

protected:
    void ResetToDefaults() override;
};

} // namespace wexo::impl_qhgl
