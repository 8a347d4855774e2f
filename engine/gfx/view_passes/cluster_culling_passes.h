// Clustered culling of a view's lights, decals and box lists: the work the culling nodes run for one view
// (binding the lists to the culling program, the slice table, the target size, the dispatches) and the
// debug views that show one depth slice of a grid.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
}

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewItemList;
struct CWEXOCamera;
struct S_CLUSTER_GRID;

// Resource slots of the box-culling program (the light program uses the four below).
enum E_BOX_CULLING_SLOT : std::uint32_t { BOX_S0, BOX_S1, BOX_S2, BOX_S3, BOX_S4, BOX_S5, BOX_S6 };
enum E_LIGHT_CULLING_SLOT : std::uint32_t {
    LIGHT_SLOT_POINT_DATA,
    LIGHT_SLOT_SPOT_DATA,
    LIGHT_SLOT_COUNTER,
    LIGHT_SLOT_INDEX,
};

// The culling compute program as the passes drive it. Resource setters keep a reference to the new buffer
// and drop the old one; switch words are addressed by byte offset into the program's variation row.
class IClusterCullingShader {
public:
    // Binds the camera to the shader context's render context with all four render-state switches on.
    virtual void BindCamera(const CWEXOCamera& camera) = 0;
    // The slice table (count + 1 entries); the program stores the count in its slice switch word.
    virtual void SetSliceTable(const float* table, std::uint32_t sliceCount) = 0;
    // Item count `which` (the light program's second is the spot-light count).
    virtual void SetItemCount(std::uint32_t which, std::uint32_t count) = 0;
    virtual void SetTargetSize(std::int32_t width, std::int32_t height) = 0;
    // The decal program's near range.
    virtual void SetNearRange(float range) = 0;
    virtual void SetResource(std::uint32_t slot, qhgl::CGPUBuffer* buffer) = 0;
    virtual void SetSwitch(std::uint32_t byteOffset, std::uint32_t value) = 0;
    // Cluster size in pixels of the program's variation (its dispatch sizes derive from it).
    virtual std::uint32_t GetClusterSize() const = 0;
    virtual std::uint32_t GetPassCount() const = 0;
    virtual void Activate() = 0;
    virtual void SelectPass(std::uint32_t pass) = 0;
    virtual void CommitParameters() = 0;
    virtual void InvalidatePass() = 0;
    // Disables tessellation and unbinds the program's resources.
    virtual void Deactivate() = 0;

protected:
    ~IClusterCullingShader() = default;
};

// A light list as the deferred shading reads it after the culling: count, data and (when the frame's fog
// uses them) the shadow list.
struct S_PUBLISHED_LIGHT_LIST {
    std::uint32_t count = 0;
    qhgl::CGPUBuffer* data = nullptr;
    qhgl::CGPUBuffer* shadowList = nullptr;
};

// Renderer flag bits the culling sets for the later passes of the frame, and the one it reads.
inline constexpr std::uint32_t kCullingFlagForceLights = 1u << 3;
inline constexpr std::uint32_t kCullingFlagLightIndices = 1u << 18;
inline constexpr std::uint32_t kCullingFlagLightCounter = 1u << 19;
inline constexpr std::uint32_t kCullingFlagDecalSet0 = 1u << 21;
inline constexpr std::uint32_t kCullingFlagDecalSet1 = 1u << 22;

// Effect managers the light culling asks: four slots, then three further rounds of four.
inline constexpr std::uint32_t kCullingEffectManagerCount = 16;
// Managers the decal culling asks: the main one and three more.
inline constexpr std::uint32_t kDecalEffectManagerCount = 4;

// What the passes need of the renderer, the effect system and the material features. The renderer
// implements it; the effect answers are 0 while no effect system is attached.
class IClusterCullingServices {
public:
    virtual void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) = 0;
    // A typed buffer of `bytes` with elements of `elementBytes`, shader-writable (and readable when asked).
    virtual qhgl::CGPUBuffer* CreateTypedBuffer(std::uint32_t bytes, std::uint32_t elementBytes,
                                                bool shaderReadable) = 0;
    virtual std::uint32_t GetCullingFlags() const = 0;
    virtual void SetCullingFlags(std::uint32_t bits) = 0;
    // The renderer's frame mode (low two bits of its mode word).
    virtual std::uint32_t GetFrameMode() const = 0;
    // The view's shadow distance (the alternate one for frame mode 1) and its shadow far limit.
    virtual float GetViewShadowDistance(std::uint32_t viewIndex, bool alternate) const = 0;
    virtual float GetViewShadowFarLimit(std::uint32_t viewIndex) const = 0;
    virtual void PublishLightLists(const S_PUBLISHED_LIGHT_LIST& points,
                                   const S_PUBLISHED_LIGHT_LIST& spots) = 0;

    // Effect lights of manager `manager` appended to the mapped lists; the numbers added come back in
    // `addedPoints` and `addedSpots`. The effect draw context's targets are reset afterwards.
    virtual void AppendEffectLights(std::uint32_t viewIndex, std::uint32_t manager, CViewItemList* points,
                                    CViewItemList* spots, std::uint32_t* addedPoints,
                                    std::uint32_t* addedSpots) = 0;
    // Whether manager `manager` has a non-empty current effect buffer for the view.
    virtual bool HasEffectDecals(std::uint32_t viewIndex, std::uint32_t manager) const = 0;
    // Decals of a manager written into the mapped buffers A, D and E after `count` items; answers the number
    // added. `secondCopy` asks for the frame-mode-1 duplicate.
    virtual std::uint32_t AppendEffectDecals(std::uint32_t viewIndex, std::uint32_t manager, bool secondCopy,
                                             void* a, void* d, void* e, std::uint32_t count) = 0;
    virtual void* MapForWrite(qhgl::CGPUBuffer* buffer) = 0;
    virtual void Unmap(qhgl::CGPUBuffer* buffer) = 0;

    // Material feature states: the "LocalAmbSpecMaps" state takes the list's buffers C and E; the
    // "PolygonalLights" and "LinearLights" states give their buffer. False or null without the feature.
    virtual bool HasLocalAmbientSpecularState() const = 0;
    virtual void SetLocalAmbientSpecularBuffers(qhgl::CGPUBuffer* c, qhgl::CGPUBuffer* e) = 0;
    virtual qhgl::CGPUBuffer* GetAreaLightFeatureBuffer(bool linear) const = 0;

protected:
    ~IClusterCullingServices() = default;
};

// The optional source of weather decals a decal culling node may hold.
class IWeatherDecalSource {
public:
    // Adds decals after `count` into buffers A, D, E and F; answers its range (positive) when it added
    // some, else -1.
    virtual float AddWeatherDecals(const CWEXOCamera& camera, std::uint32_t count, qhgl::CGPUBuffer* a,
                                   qhgl::CGPUBuffer* d, qhgl::CGPUBuffer* e, qhgl::CGPUBuffer* f) = 0;

protected:
    ~IWeatherDecalSource() = default;
};

// The light culling node's buffers and previous counts, kept between frames.
struct S_LIGHT_CULLING_STATE {
    qhgl::CGPUBuffer* indexBuffer = nullptr;
    qhgl::CGPUBuffer* counterBuffer = nullptr;
    std::uint32_t previousPoints = 0;
    std::uint32_t previousSpots = 0;
};

// What every work function takes.
struct S_CLUSTER_CULLING_WORK {
    CRenderGraphContext* context = nullptr;
    CEngine* engine = nullptr;
    IClusterCullingServices* services = nullptr;
    std::uint32_t viewIndex = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    IClusterCullingShader* shader = nullptr;
};

// True when it dispatched. The light lists are published (and the previous counts stored) also when
// nothing ran.
bool RunClusterLightCullingPass(const S_CLUSTER_CULLING_WORK& work, S_LIGHT_CULLING_STATE& state);
// Decal set 0 or 1; `added` reports that effect or weather decals were added.
bool RunClusterDecalCullingPass(const S_CLUSTER_CULLING_WORK& work, IWeatherDecalSource* weather,
                                std::uint32_t decalSet, bool* added);
// Local ambient-specular maps, ocean-ripple boxes, polygonal lights, linear lights; run in this order.
bool RunClusterLasmapCullingStep1(const S_CLUSTER_CULLING_WORK& work);
bool RunClusterLasmapCullingStep2(const S_CLUSTER_CULLING_WORK& work);
bool RunClusterLasmapCullingStep3(const S_CLUSTER_CULLING_WORK& work);
bool RunClusterLasmapCullingStep4(const S_CLUSTER_CULLING_WORK& work);

// ---- Debug slice views -------------------------------------------------------------------------------

// The two-dimensional pass a slice view draws with: a caller-given pixel program with named constants.
class IClusterSliceRenderer {
public:
    virtual bool HasConstant(const char* name) const = 0;
    virtual void SetConstant(const char* name, const void* data, std::uint32_t bytes) = 0;
    // Pixel-program resource slot 16 and texture slot 0.
    virtual void BindClusterInfo(qhgl::CGPUBuffer* buffer) = 0;
    virtual void BindTexture(void* texture) = 0;
    // Depth and alpha tests off, colour output to target 0 on; Restore puts back what Begin switched.
    virtual void BeginSliceStates() = 0;
    virtual void RestoreSliceStates() = 0;
    virtual void DrawRectangle(float x, float y, float width, float height) = 0;
    // The light view's masked form: the target pushed with the current depth target outside 2D mode,
    // stencil function 5, reference 0, read mask 255, operations 0.
    virtual void PushMaskTarget(void* target) = 0;
    virtual void PopMaskTarget() = 0;

protected:
    ~IClusterSliceRenderer() = default;
};

// "vClstZPrm" for a grid of `count` slices between the cluster depths n and f; a pixel at view depth d lies
// in slice floor(w - z * log2 d).
void ComputeClusterSliceParameters(float cameraNear, float cameraFar, bool reversedDepth, std::uint32_t count,
                                   float n, float f, float out[4]);

struct S_CLUSTER_SLICE_VIEW {
    IClusterSliceRenderer* renderer = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t slice = 0;
    std::int32_t perClusterMaximum = 0;
};
// Each answers false, drawing nothing, when the grid's buffer or a constant of the program is missing.
bool DrawClusterDecalDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                qhgl::CGPUBuffer* clusterInfo);
bool DrawClusterLasmapDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                 qhgl::CGPUBuffer* clusterInfo);
bool DrawClusterLightDebugSlice(const S_CLUSTER_SLICE_VIEW& view, const S_CLUSTER_GRID& grid,
                                std::uint32_t lightIndexSize, qhgl::CGPUBuffer* clusterInfo,
                                const CWEXOCamera& camera, void* texture, void* target);

} // namespace wexo::impl_qhgl
