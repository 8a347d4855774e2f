// The merge shaders that composite the traced local reflections into the lit scene, one per generation of
// the deferred shading shader: three more inputs, the merge factors and their own static switches.
#pragma once

#include "engine/gfx/shaders/physically_based2_shader.h"
#include "engine/gfx/shaders/physically_based_shader.h"

namespace qhgl {

// The three inputs both merge shaders add, written directly by the merge pass.
struct S_MERGE_RLR_INPUTS {
    S_TEXTURE* reflection = nullptr; // kind 6
    CResource* reflectionOwner = nullptr;
    S_TEXTURE* second = nullptr; // kind 17
    CResource* secondOwner = nullptr;
    S_TEXTURE* third = nullptr; // kind 9
    CResource* thirdOwner = nullptr;
};

class CPhysicallyBasedMergeRLRShader : public CPhysicallyBasedDeferredShadingShader {
public:
    static constexpr s32 kRowMerge = 8;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBasedMergeRLRShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetMergeFactorX(f32 x);
    void SetMergeFactorY(f32 y);
    // Clamped to 0 to 0.9999.
    void SetMergeFactorZ(f32 z);
    void SetMergeFactorW(f32 w);
    void SetStaticSwitch1(s8 v) { RequestWord(1, v); }
    void SetStaticSwitch2(s32 v) { RequestWord(2, v); }
    void SetStaticSwitch3(s8 v) { RequestWord(3, v); }
    void SetStaticSwitch4(s32 v) { RequestWord(4, v); }
    // Only for rows longer than 23 bytes.
    void SetStaticSwitch5(s8 v);

    S_MERGE_RLR_INPUTS m_merge;

private:
    void RequestWord(u32 index, s32 value);
};

class CPhysicallyBased2MergeRLRShader : public CPhysicallyBased2DeferredShadingShader {
public:
    static constexpr s32 kRowMerge = 8;
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CPhysicallyBased2MergeRLRShader() override;
    void DeleteThis() override;
    s32 CommitParameters() override;
    bool InitializeParameters() override;

    void SetMergeFactorX(f32 x);
    void SetMergeFactorY(f32 y);
    void SetMergeFactorZ(f32 z);
    void SetMergeFactorW(f32 w);
    void SetStaticSwitch24(s8 v) { RequestWord(24, v); }
    void SetStaticSwitch25(s32 v) { RequestWord(25, v); }
    void SetStaticSwitch26(s8 v) { RequestWord(26, v); }
    void SetStaticSwitch27(s32 v) { RequestWord(27, v); }
    // Only for rows longer than 115 bytes.
    void SetStaticSwitch28(s32 v);
    // Only for rows of at least 120 bytes.
    void SetStaticSwitch29(s8 v);

    S_MERGE_RLR_INPUTS m_merge;

private:
    void RequestWord(u32 index, s32 value);
};

} // namespace qhgl
