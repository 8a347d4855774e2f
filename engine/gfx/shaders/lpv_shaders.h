// Light propagation volume shaders: injection draws one point per reflective-shadow-map texel into the
// volume's slices; propagation spreads the volume one step per compute dispatch between the copies of
// its sets. Both keep a 64-byte value place per parameter that the driver writes before each commit.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

// A parameter's value place inside the shader object.
struct alignas(16) S_LPV_PLACE {
    u8 bytes[64];
    s32& Int() { return *reinterpret_cast<s32*>(bytes); }
    f32& Float() { return *reinterpret_cast<f32*>(bytes); }
    S_MATRIX& Matrix() { return *reinterpret_cast<S_MATRIX*>(bytes); }
};

class CLPVInjectionShader : public CShader {
public:
    static constexpr u32 kParameterCount = 12;
    enum : s32 {
        kP2LPV = 0,
        kRSMWidth,
        kRSMHeight,
        kLPVWidth,
        kLPVHeight,
        kLPVDepth,
        kDisplacement,
        kFluxScale,
        kScatterInjection,
        kCascadeLevel,
        kFace,
        kArraySlice,
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    bool Activate() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    // The class binds its textures itself.
    void ApplySamplerBindings(S_SAMPLER_DESCRIPTIONS*) override {}
    bool AcceptsVariation(const void* candidate, const void* requested) override;
    void SetGeometryInjection(bool geometry);
    void SetInputTextures(S_TEXTURE* first, S_TEXTURE* second, S_TEXTURE* third);
    void SetInputTexturesFromObjects(CTexture* first, CTexture* second, CTexture* third);

    S_TEXTURE* m_inputs[3] = {};
    S_LPV_PLACE m_places[kParameterCount] = {};
};

// Three textures, one per light channel.
struct S_LPV_LIGHT_SET {
    CTexture* channels[3];
};

class CLPVPropagationShader : public CShader {
public:
    static constexpr u32 kParameterCount = 14;
    enum : s32 {
        kFluxAmplifier = 0,
        kOcclusionAmplifier,
        kReflectAmplifier,
        kLPVDepth,
        kCascadeLevel,
        kInterpolate,
        kTransformNewToOld,
        kIterateCount,
        kIterateMax,
        kPreviousUpdateLevel,
        kLPVToVoxel,
        kUseVoxelInfo,
        kPeripheryFadeStart,
        kPeripheryFadeFactor,
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    bool BeginCompute(void* list, void* b, void* c) override;
    bool Activate() override;
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetCurrentSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation);
    void SetNextSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation);
    // Bound only when both are given.
    void SetGeometryReflection(CTexture* geometry, CTexture* reflection);
    void SetPreviousResult(CTexture* texture) { m_previous = texture; }
    void SetExtraOutput(CGPUBuffer* resource) { m_extraOutput = resource; }
    void SetAlternativeCurrentSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation);
    void SetAlternativeNextSet(const S_LPV_LIGHT_SET& set, CTexture* accumulation);
    void SetAlternativePreviousResult(CTexture* texture) { m_altPrevious = texture; }
    void ClearTextures();
    // Flags of switch words 0, 1, 5, 6 and 7.
    void SetSwitchWord(u32 word, bool on);

    S_LPV_LIGHT_SET m_currentLight{};
    S_LPV_LIGHT_SET m_nextLight{};
    CTexture* m_currentAccumulation = nullptr;
    CTexture* m_nextAccumulation = nullptr;
    CTexture* m_geometry = nullptr;
    CTexture* m_reflection = nullptr;
    CTexture* m_previous = nullptr;
    CGPUBuffer* m_extraOutput = nullptr;
    CTexture* m_altCurrentAccumulation = nullptr;
    CTexture* m_altNextAccumulation = nullptr;
    CTexture* m_altPrevious = nullptr;
    s32 m_computeSlots[7] = {16, 16, 16, 16, 16, 16, 16}; // sampler keys 128 to 134
    S_LPV_PLACE m_places[kParameterCount] = {};

private:
    void CommitPlaces();
};

} // namespace qhgl
