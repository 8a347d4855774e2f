// The layout pane shaders: a two-pass Gaussian blur of what lies under a pane (through two shared work
// textures), an effect-distortion pane, a picture pane (with the shared text textures) and a radial blur of
// a copy of the current render target.
#pragma once

#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGraphicsDevice;
class CTexture;
class CTextureSet;

// The six static switches every pane shader compares.
inline constexpr u32 kPaneSwitchCount = 6;

// The shared head of the four classes: the common defaults and the variation test.
class CPaneShaderBase : public CShader {
public:
    // All six switches must be equal.
    bool AcceptsVariation(const void* candidate, const void* requested) override;

protected:
    // Blend modes 0, white and black interpolation, "GaussianWeight" bound to the member block, switch 0 = 1
    // and the others 0.
    bool WritePictureDefaults();
    // A texture set of one entry, made on first use; the texture becomes its first entry and the set is
    // bound with the shared one-texture material record.
    bool BindSingleTexture(CTexture* texture);
    s32 ReadInt(const char* name) const;
    f32 ReadFloat(const char* name) const;

public:
    CTextureSet* m_textureSet = nullptr; // one entry, counted
    f32 m_gaussianWeights[10] = {};

protected:
    ~CPaneShaderBase() override;
};

class CBlurPaneShader : public CPaneShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CBlurPaneShader() override;
    bool Activate() override;
    u32 GetPassCount() override { return 2; }
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool QueryKindOption() override { return true; }

    // Keeps both work textures at width x height in the given sRGB state (negative: the current render
    // target's). False when one could not be made (the size is then not stored).
    static bool EnsureBlurTextures(u32 width, u32 height, s32 srgb = -1);
    // The ten normalised weights of a strength: the outer nine count twice.
    static void ComputeGaussianWeights(f32 strength, f32 out[10]);
    // The kind's build records the device; its release drops the work textures.
    static void SetDevice(CGraphicsDevice* device) { s_device = device; }
    static void ReleaseWorkTextures();
    static CTexture* WorkTexture(u32 i) { return i == 0 ? s_workA : i == 1 ? s_workB : nullptr; }
    // Whoever builds the kind records the framework engine here (opaque to the shader layer).
    static void* s_engine;

    s32 m_paneRect[4] = {}; // left, top, right, bottom
    s32 m_pass = -1;

private:
    static CGraphicsDevice* s_device;
    static CTexture* s_workA;
    static CTexture* s_workB;
    static u32 s_workWidth;
    static u32 s_workHeight;
};

class CEffDistPaneShader : public CPaneShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CEffDistPaneShader() override;
    u32 GetPassCount() override { return 1; }
    // Program pass + 3.
    bool SetPass(s32 n) override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool QueryKindOption() override { return true; }
};

class CPicturePaneShader : public CPaneShaderBase {
public:
    static constexpr u32 kTextTextureSize = 512;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPicturePaneShader() override;
    u32 GetPassCount() override { return 1; }
    s32 CommitParameters() override { return 0; }
    bool InitializeParameters() override;

    // The kind's build makes the three shared text textures (all or none); its release drops them and the
    // text objects.
    static bool CreatePaneRenderTargets(CGraphicsDevice* device);
    static void ReleasePicturePaneTargets();
    static void ReleasePicturePaneDrawResources();
    static CTexture* TextTexture(u32 i) { return i < 3 ? s_textTextures[i] : nullptr; }
    // The font, layouter and drawer for a font resource. Fails while the text textures are missing, and while
    // the engine has no font library to read the resource with.
    static bool CreateTextResources(u32 fontNameHash);
    // Draws the text objects the parameters name into their render texture; nothing while the engine has no
    // font library.
    void DrawText();

private:
    static CTexture* s_textTextures[3];
};

class CRadialBlurPaneShader : public CPaneShaderBase {
public:
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CRadialBlurPaneShader() override;
    u32 GetPassCount() override { return 1; }
    // Program 5 whatever the pass.
    bool SetPass(s32 n) override;
    s32 CommitParameters() override;
    bool InitializeParameters() override { return true; }
    bool QueryKindOption() override { return true; }

    static void ReleaseCopyTexture();
    static CTexture* CopyTexture() { return s_copy; }

private:
    static CTexture* s_copy;
};

} // namespace qhgl
