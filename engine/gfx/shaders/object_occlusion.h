// Object occlusion: the occluder set that gathers a frame's spheres and capsules into one of four rotating
// GPU buffers, and the three-pass compute shader that sorts them into the view's clusters and writes the
// occlusion target.
#pragma once

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shaders/cluster_grid.h"

namespace qhgl {

class CGPUBuffer;
class CTexture;

class CObjectOcclusionShader : public CShader {
public:
    enum : s32 {
        kRowProjectionToWorld = 0,
        kRowViewToWorld,
        kRowEye,
        kRowTargetSize,
        kRowProjectionToView,
        kRowCullParam,
        kRowSliceDepths,
    };
    static constexpr u32 kKeyBytes = 32;
    static constexpr u32 kDefaultTileSize = 32, kDefaultSlices = 16, kDefaultMaxPerCluster = 96;

    static const S_SHADER_PARAMETER_TABLE* ParameterList();
    ~CObjectOcclusionShader() override;
    void DeleteThis() override;
    void InvalidateComputePass() override { m_currentPass = -1; }
    void InvalidatePass() override;
    void CommitCompute(void* list) override;
    s32 CommitParameters() override;
    bool AcceptsComputeBegin(void*, void*, void*) override { return true; }
    bool GetDispatchSize(u32* x, u32* y, u32* z) override;
    bool InitializeParameters() override;
    bool AcceptsVariation(const void* candidate, const void* requested) override;

    u32 GetTileSize() const;
    u32 GetSliceCount() const;
    u32 GetMaxPerCluster() const;
    u32 GetClusterCount() const;
    void SetClusterDepths(const f32* depths, u32 slices);
    // Byte switches of key words 0, 1 and 2; nothing unless the rows are 32 bytes. The variation is resolved.
    void SetKind63Present(s8 on) { SetKeyByte(0, on); }
    void SetClusterPasses(s8 on) { SetKeyByte(1, on); }
    void SetThirdSwitch(s8 on) { SetKeyByte(2, on); }
    void SetTarget(CTexture* target);
    void SetKind63Texture(CTexture* texture);
    void SetDepthInputs(CTexture* kind35, CTexture* kind3);
    void SetInputTriple(CTexture* kind128, CTexture* kind129, CTexture* kind130);
    void SetClusterBuffers(CGPUBuffer* indexList, CGPUBuffer* counter);
    // The current occluder buffer, as the occlusion material feature's shared state hands it over.
    void SetOccluderBuffer(CGPUBuffer* buffer) { m_occluderBuffer = buffer; }

    S_MATRIX m_projectionToWorld{}, m_viewToWorld{}, m_projectionToView{};
    CTexture* m_kind35 = nullptr;
    CTexture* m_kind3 = nullptr;
    CTexture* m_kind63 = nullptr;
    CTexture* m_target = nullptr;
    s32 m_slots[6] = {16, 16, 16, 16, 16, 16}; // kinds 35, 3, 63, 128, 129, 130
    CTexture* m_inputs[3] = {};                // kinds 128, 129, 130
    CGPUBuffer* m_indexList = nullptr;
    CGPUBuffer* m_counter = nullptr;
    CGPUBuffer* m_occluderBuffer = nullptr;
    f32 m_sliceDepths[kClusterSliceTableEntries] = {};

private:
    void SetKeyByte(u32 word, s8 value);
    u32 KeyWord(u32 word, u32 fallback) const;
    void WriteParameters();
    void ReleaseAll();
};

class CObjectOcclusionOccluderSet : public CResource {
public:
    static constexpr u32 kRingSize = 4;
    static CObjectOcclusionOccluderSet* Create(CGraphicsDevice* device, IMemoryAllocator* allocator);
    void DeleteThis() override;

    bool CreateBuffers(CGraphicsDevice* device, u32 sphereCapacity, u32 capsuleCapacity);
    bool EnsureClusterBuffers(u32 screenSize);
    bool CreateClusterBuffers(u32 nx, u32 ny, u32 nz, u32 indexCount, bool threeWords);
    void BeginFrame();
    // Centre and radius in x, y, z, w; false when the frame's capacity is reached.
    bool AddSphere(const S_VECTOR4& sphere);
    bool AddCapsule(const S_VECTOR4& endA, const S_VECTOR4& endB);
    void Upload();
    u32 GetOccluderCount() const;
    void SetShader(CObjectOcclusionShader* shader);
    void SetClusterPassFlag(u8 on) { m_clusterPasses = on; }
    void SetThirdSwitch(s8 on);
    // The view as eye, target, near and far.
    void SetDepthSlices(const S_VECTOR4& eye, const S_VECTOR4& target, f32 nearDistance, f32 farDistance,
                        f32 value);
    // Hands the textures to the shader, runs the passes and drops the target and kind-63 texture again.
    void Run(CTexture* target, CTexture* kind63, CTexture* kind128, CTexture* kind129, CTexture* kind130,
             CTexture* kind35, CTexture* kind3);

    IMemoryAllocator* m_allocator = nullptr;
    CGraphicsDevice* m_device = nullptr;
    CObjectOcclusionShader* m_shader = nullptr;
    CGPUBuffer* m_buffers[kRingSize] = {};
    u32 m_sphereCount[kRingSize] = {};
    u32 m_capsuleCount[kRingSize] = {};
    u32 m_current = 0;
    u32 m_lastUploaded = 0;
    u32 m_sphereCapacity = 0, m_capsuleCapacity = 0;
    S_VECTOR4* m_spheres = nullptr;
    S_VECTOR4* m_capsules = nullptr; // two per capsule
    S_VECTOR4 m_boundsMin[kRingSize] = {};
    S_VECTOR4 m_boundsMax[kRingSize] = {};
    CGPUBuffer* m_indexList = nullptr;
    CGPUBuffer* m_counter = nullptr;
    u8 m_clusterPasses = 0;
    // What the occlusion material feature's shared state would receive.
    f32 m_sliceRange[3] = {};

private:
    CObjectOcclusionOccluderSet(CGraphicsDevice* device, IMemoryAllocator* allocator);
    ~CObjectOcclusionOccluderSet() override;
    void Execute();
    void ReleaseBuffers();
    void Grow(const S_VECTOR4& sphere);
};

} // namespace qhgl
