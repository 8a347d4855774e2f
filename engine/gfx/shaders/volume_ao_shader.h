// Simple volume ambient occlusion: darkens the scene around a list of occluder volumes held in the
// shader's own constant buffer, one instanced figure per volume.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CConstantBuffer;

class CSimpleVolumeAmbientOcclusionShader : public CShader {
public:
    enum : s32 { kRowViewToProjection = 0, kRowOcclusion, kRowCameraRange };
    static constexpr s32 kKindInput = 128;
    static constexpr u32 kVolumeBytes = 16;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    static const S_SHADER_PARAMETER_TABLE* GetParameterDeclarations() { return ParameterList(); }
    ~CSimpleVolumeAmbientOcclusionShader() override;
    void DeleteThis() override;
    bool Activate() override;
    void UnbindResources() override;
    s32 CommitParameters() override;
    // The volume buffer holds as many volumes as the largest word 0 of the binary's rows; false when it
    // cannot be made.
    bool InitializeParameters() override;
    void SetTexture(s32 kind, void* record, void* owner) override;
    void SetFeatureTexture(s32 kind, const S_TEXTURE* record, CResource* owner);
    void SetOcclusionParameters(f32 p0, f32 p1);
    // The CPU copy of the volume buffer and its size in volumes (0 and null without a buffer).
    u32 LockVolumes(void** out);
    void UnlockVolumes();

    const S_TEXTURE* m_input = nullptr;
    CResource* m_inputOwner = nullptr;
    CConstantBuffer* m_volumes = nullptr;
    S_MATRIX m_projection{};
    f32 m_occlusion[2] = {1.0f, 1.0f};

private:
    void ReleaseAll();
};

} // namespace qhgl
