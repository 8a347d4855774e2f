// The compute shader that sorts oriented boxes (decal and light-map boxes) into the view's clustered grid:
// pass 0 builds the cluster volumes, pass 1 bins the boxes, pass 2 clears the lists when there are none.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/cluster_grid.h"

namespace qhgl {

class CGPUBuffer;

class CClusterBoxCullingShader : public CShader {
public:
    enum : s32 {
        kRowBoxCount = 0,
        kRowFrustum,
        kRowScreenSize,
        kRowHeaderEntries,
        kRowProjectionToView,
        kRowSliceTable,
        kRowMaxDepth,
    };
    // Byte offsets of the static-switch words the class reads.
    enum : u32 {
        kSwitchTileSize = 0,
        kSwitchSliceCount = 4,
        kSwitchVolumePass = 12,
        kSwitchInputB = 16,
        kSwitchThreeWords = 20,
        kSwitchInputC = 32,
        kSwitchInputG = 36,
    };
    // Buffer creation: typed-buffer formats and view flags.
    static constexpr u32 kFormatUint32 = 24, kFormatUint16 = 32, kFormatFloat4 = 0;
    static constexpr u32 kViewShaderResource = 0x08, kViewUnordered = 0x80;
    static constexpr u32 kBoxRecordFloats = 12;

    CClusterBoxCullingShader();
    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CClusterBoxCullingShader() override;
    void DeleteThis() override;
    u32 GetComputePassCount() override;
    u32 GetPassCount() override;
    void EndCompute() override;
    bool SetComputePass(void* list, s32 n) override;
    bool SetPass(s32 n) override;
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    // The pass list ends with the passes; the draw-side name of EndCompute.
    void DisableTessellation();
    void SetSliceTable(const f32* distances, u32 n);
    void SetSwitchWord(u32 byteOffset, s32 value);
    void SetBoxList(CGPUBuffer* buffer);
    void SetInputB(CGPUBuffer* buffer);
    void SetInputC(CGPUBuffer* buffer);
    void SetInputG(CGPUBuffer* buffer);
    void SetClusterVolumeBuffer(CGPUBuffer* buffer);
    void SetOutput(CGPUBuffer* buffer);

    // Buffer creators for the callers; each answers a buffer with one reference, or null.
    static CGPUBuffer* CreateBitArray(CGraphicsDevice* device, u32 bits, u32 viewFlags);
    static CGPUBuffer* CreateBoxList(CGraphicsDevice* device, u32 boxes, u32 viewFlags);
    static CGPUBuffer* CreateCounter(CGraphicsDevice* device);
    static CGPUBuffer* CreateClusterIndexList(CGraphicsDevice* device, u32 across, u32 down, u32 slices,
                                              u32 extraEntries, bool threeWords);
    static CGPUBuffer* CreateOffsetsList(CGraphicsDevice* device, u32 n);
    static CGPUBuffer* Create16BitList(CGraphicsDevice* device, u32 n, u32 viewFlags);
    // Box record at `index` of an array of 12-float records; halfSize is the box's half extent.
    static void WriteBox(f32* records, u32 index, const S_VECTOR4& centre, const S_VECTOR4& halfSize,
                         const S_MATRIX& rotation);
    static void WriteBox(f32* records, u32 index, const S_VECTOR4& centre, const S_VECTOR4& halfSize,
                         const S_QUATERNION& rotation);
    // Kind 0 the box record, kind 1 the bounding-sphere form (answers its radius); other kinds write
    // nothing and answer 0.
    static f32 WriteShape(f32* records, u32 kind, u32 index, const S_VECTOR4& centre,
                          const S_VECTOR4& halfSize, const S_MATRIX& rotation);
    static void FillBits(u32* words, u32 bits, bool on);

    enum E_BUFFER : u32 {
        kBoxList,
        kInputB,
        kInputC,
        kClusterVolume,
        kOutput,
        kCounter,
        kInputG,
        kBufferCount
    };
    CGPUBuffer* m_buffers[kBufferCount] = {};
    f32 m_sliceTable[kClusterSliceTableEntries] = {};
    f32 m_planes[6][4] = {};
    S_MATRIX m_projectionToView{};
    u32 m_passListCount = 0;
    s32 m_passList[2] = {};

private:
    void ReleaseBuffers();
    s32 Switch(u32 byteOffset) const;
    void CommitConstants();
    void RecordBindings(s32 pass, bool unbind);
    void BuildPassList();
};

} // namespace qhgl
