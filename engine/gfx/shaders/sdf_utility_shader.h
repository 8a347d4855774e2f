// The global signed-distance-field utility shader: compute passes that fill the global distance-field
// volume from per-model distance fields and an instance list.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"

namespace qhgl {

class CConstantBuffer;
class CGPUBuffer;
class CGraphicsDevice;
class CVolumeTexture;

// A structured buffer of `count` 112-byte instance records, named "GlobalSDFInstanceBuffer"; null on failure.
CGPUBuffer* CreateGlobalSDFInstanceBuffer(CGraphicsDevice* device, u32 count);

class CSDFUtilityShader : public CShader {
public:
    enum : s32 {
        kRowOffset = 0,
        kRowGridDimensions,
        kRowMinimumCell,
        kRowInstances,
        kRowCellVelocity,
        kRowBuildParameter,
        kRowModelDimensions,
    };
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CSDFUtilityShader() override;
    void DeleteThis() override;
    bool BeginCompute(void* list, void* b, void* c) override;
    bool Activate() override;
    void InvalidateComputePass() override;
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;

    void SetOffset(s32 x, s32 y, s32 z);
    void SetSourceVolume(CVolumeTexture* texture);
    void SetSourceVolume(const S_TEXTURE* descriptor, CVolumeTexture* texture);
    void SetWorkVolume(CVolumeTexture* texture);
    void SetTargetVolume(CVolumeTexture* texture);
    void SetKind64Texture(CVolumeTexture* texture);
    void SetInstanceBuffers(CGPUBuffer* instances, CGPUBuffer* second, u32 count);
    // The minimum cell's w is replaced by `minimumCellW`.
    void SetGrid(const S_VECTOR4& minimumCell, u32 minimumCellW, const u32 dimensions[3],
                 const u32 offset[3]);
    void SetCellVelocity(const S_VECTOR4& velocity) { m_velocity = velocity; }
    void SetBuildParameter(f32 value) { m_buildParameter = value; }
    void SetAuxValue(u32 value) { m_aux = value; }
    void SetInstanceConstants(CConstantBuffer* buffer);

    s32 m_offset[4] = {};
    CConstantBuffer* m_instanceConstants = nullptr;
    CVolumeTexture* m_source = nullptr;
    const S_TEXTURE* m_sourceDescriptor = nullptr;
    s32 m_slot63 = 16, m_slot64 = 16;
    CVolumeTexture* m_work = nullptr;
    CVolumeTexture* m_target = nullptr;
    CVolumeTexture* m_kind64 = nullptr;
    CGPUBuffer* m_instances = nullptr;
    CGPUBuffer* m_second = nullptr;
    S_VECTOR4 m_minimumCell{};
    u32 m_dimensions[3] = {};
    u32 m_gridOffset[3] = {};
    u32 m_instanceCount = 0;
    S_VECTOR4 m_velocity{};
    f32 m_buildParameter = 0;
    u32 m_aux = 0;

private:
    void ReleaseAll();
    void WriteParameters(bool bind);
    void BindTexture(s32 slot, const S_TEXTURE* record);
    void BindUnordered(const CVolumeTexture* volume);
};

} // namespace qhgl
