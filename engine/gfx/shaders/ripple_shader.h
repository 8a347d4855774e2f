// Ripple shaders of both generations: G-buffer edits that draw rain ripples and wet flow with an animated
// ripple frame chosen by time and textures scrolled over the surfaces frame by frame.
#pragma once

#include "engine/core/resource.h"
#include "engine/gfx/shaders/gbuffer_edit_shader.h"

namespace qhgl {

// The ripple animation's frames. Counted; whoever makes one decides how it is freed.
class CRippleFrameArray : public CResource {
public:
    s32 m_frameCount = 0;
    const S_TEXTURE* const* m_frames = nullptr;
};

struct S_RIPPLE_SETTINGS {
    f32 fallOutA, fallOutB;
    f32 fallOutAngle; // degrees
    f32 v;
    u8 stepPerFrame;
    f32 speed[3];
    f32 frameRate;
    f32 materialScale[3];
    f32 heightMap[4]; // size x, size z, centre x, centre z
    f32 heightTolerance;
    f32 spotMask[4]; // q0, q1, r0, r1
    S_TEXTURE* secondRecord;
    CResource* secondOwner;
    S_TEXTURE* thirdRecord;
    CResource* thirdOwner;
};

struct S_RIPPLE2_SETTINGS {
    f32 rainDirection[3];
    f32 albedo[4];
    f32 reflectance[4];
    f32 s0, s1;
    f32 normalIntensityRate;
    f32 roughnessFade[2];
    f32 normalFadeG[2];
    f32 normalFadeK[2];
    f32 periodU, periodV;
    f32 speedU, speedV, speedW;
    f32 frameRate;
    s32 fixedFrame;
    f32 heightMap[4];
    f32 heightTolerance;
    f32 spotMask[4]; // z0, z1, h0, h1
    S_TEXTURE* secondRecord;
    CResource* secondOwner;
    S_TEXTURE* thirdRecord;
    CResource* thirdOwner;
};

// What both generations share: kinds 133 (the frame), 134 (read with the forced sampler state) and 135.
class CRippleShaderBase : public CPhysicallyBasedGBufferEditShader {
public:
    CRippleShaderBase() { m_reserved = 3; }
    ~CRippleShaderBase() override;
    void DeleteThis() override;
    void UnbindResources() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner) override;
    void SetFrameArray(CRippleFrameArray* frames);

    CRippleFrameArray* m_frames = nullptr;
    CResource* m_owners[3] = {};
    const S_TEXTURE* m_records[3] = {}; // kinds 133, 134, 135
    u32 m_savedSampler = 0;
    bool m_samplerSaved = false;

protected:
    // Frame i of the array (i mod the count, truncating, at least entry 0); null without frames.
    const S_TEXTURE* PickFrame(s32 i) const;
    void SetTextures(S_TEXTURE* second, CResource* secondOwner, S_TEXTURE* third, CResource* thirdOwner);
    // Forces the sampler state of kind 134, binds the three kinds and runs the base's commit.
    s32 FinishCommit();
    f64 TotalTime(f32* delta) const;

private:
    void ReleaseAll();
};

class CPhysicallyBasedRippleShader : public CRippleShaderBase {
public:
    enum : s32 {
        kRowControl = 8,
        kRowMaterialScale,
        kRowFallOut,
        kRowHeightMap,
        kRowHeightTolerance,
        kRowSpotMask,
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    s32 CommitParameters() override;
    void SetRippleParameters(const S_RIPPLE_SETTINGS& settings);
    // Flag words at byte offsets 16, 20 and 24; value words at 0, 4, 8 and 12.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    f32 m_v = 1.0f;
    f32 m_frameRate = 0;
    bool m_stepPerFrame = false;
    f32 m_speed[3] = {};
    f32 m_offset[3] = {};
};

class CPhysicallyBased2RippleShader : public CRippleShaderBase {
public:
    enum : s32 {
        kRowRainDirection = 8,
        kRowNormalFade,
        kRowAlbedo,
        kRowReflectance,
        kRowRoughnessFade,
        kRowNormalIntensity,
        kRowWorldToNormal,
        kRowHeightMap,
        kRowSpotMask,
        kRowHeightTolerance,
        kRowSlopeFlow,
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    s32 CommitParameters() override;
    s32 SetRippleParameters(const S_RIPPLE2_SETTINGS& settings);
    // Flag words at byte offsets 8, 16, 20 and 24; value words at 0, 4 and 12.
    void SetFlagSwitch(u32 byteOffset, s8 value);
    void SetValueSwitch(u32 byteOffset, s32 value);

    f32 m_periodU = 100.0f;
    f32 m_periodV = 100.0f;
    f32 m_frameRate = 0;
    s32 m_fixedFrame = -1;
    f32 m_speed[3] = {};
    f32 m_offsetU = 0, m_offsetV = 0, m_phaseW = 0;
};

} // namespace qhgl
