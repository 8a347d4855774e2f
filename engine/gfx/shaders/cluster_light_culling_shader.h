// The compute shader that sorts point and spot lights into the view's clustered grid: pass 0 builds the
// cluster volumes (when that pass is on), pass 1 writes each cluster's header and light index list.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/cluster_grid.h"

namespace qhgl {

class CGPUBuffer;

class CClusterLightCullingShader : public CShader {
public:
    enum : s32 {
        kRowPointLightCount = 0,
        kRowSpotLightCount,
        kRowFrustum,
        kRowScreenSize,
        kRowHeaderEntries,
        kRowProjectionToView,
        kRowSliceTable,
    };
    // Byte offsets of the static-switch words the class reads.
    enum : u32 {
        kSwitchLightKinds = 0, // bit 0 point lights, bit 1 spot lights
        kSwitchTileSize = 4,
        kSwitchSliceCount = 8,
        kSwitchWideEntries = 16, // 32-bit output entries
        kSwitchVolumePass = 20,
        kSwitchOrthographic = 40, // only in rows of at least 44 bytes
    };

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CClusterLightCullingShader() override;
    void DeleteThis() override;
    bool BeginCompute(void* list, void* b, void* c) override;
    bool Activate() override;
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    void SetSliceTable(const f32* distances, u32 n);
    void SetSwitchWord(u32 byteOffset, s32 value);
    void SetPointLightList(CGPUBuffer* buffer);
    void SetSpotLightList(CGPUBuffer* buffer);
    void SetClusterVolumeBuffer(CGPUBuffer* buffer);
    void SetOutputList(CGPUBuffer* buffer);

    enum E_BUFFER : u32 { kPointLights, kSpotLights, kClusterVolume, kOutput, kCounter, kBufferCount };
    CGPUBuffer* m_buffers[kBufferCount] = {};
    f32 m_sliceTable[kClusterSliceTableEntries] = {};
    f32 m_planes[6][4] = {};
    S_MATRIX m_projectionToView{};

private:
    void ReleaseBuffers();
    s32 Switch(u32 byteOffset) const;
    // The camera check before either activation: false without a camera, or for an orthographic camera
    // when the binary has no orthographic switch.
    bool PrepareCamera();
    void CommitConstants();
    void RecordBindings(s32 pass, bool unbind);
};

} // namespace qhgl
