// One of a View's four frame contexts: the frame arena and fixed windows, the object list that keeps a
// frame's drawables alive, the light and decal grids, the item-list pools, the per-view frames and the
// busy word that rotates the context through acquire, commit, end and release.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gfx/view/screen_layout_jobs.h"
#include "engine/gfx/view/shadow_map_pool.h"
#include "engine/gfx/view/view_item_list.h"
#include "engine/scene/camera/camera.h"

namespace qhgl {
class CIndexBuffer;
class CResource;
class CVertexBuffer;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
class CWorkerContext;
} // namespace wexo

namespace wexo::impl_qhgl {

struct S_COMMON_VIEW_SETTING;
class CViewFrame;
class CRenderGraphContext;

inline constexpr std::uint32_t kViewSlotCount = 32;

// Busy word bits.
inline constexpr std::uint32_t kContextInUseBit = 1u << 0;
inline constexpr std::uint32_t kContextCommittedBit = 1u << 1;
inline constexpr std::uint32_t kContextEndedBit = 1u << 2;
inline constexpr std::uint32_t kContextRegistrationLockBit = 1u << 3;

inline constexpr std::uint32_t kHairRecordBytes = 816;

// An append-only window of frame memory; space is taken by compare-exchange on the used count.
struct S_FRAME_WINDOW {
    std::uint8_t* base = nullptr;
    std::atomic<std::int32_t> used{0};
    std::int32_t capacity = 0;

    // `size` bytes or null when they do not fit (nothing changes then).
    std::uint8_t* Take(std::uint32_t size);
    void Open(std::uint8_t* start, std::int32_t bytes) {
        base = start;
        capacity = start != nullptr ? bytes : 0;
        used.store(0, std::memory_order_relaxed);
    }
};

// One of a View's two CPU buffer sets: 32-bit index, 16-bit index, vertex and instance buffers, bound to
// the context that owns it for one frame (free while the owner is null).
struct S_TEMP_BUFFER {
    std::uint8_t* data = nullptr;
    std::atomic<std::uint32_t> used{0};
    std::uint32_t capacity = 0;
};
struct TempBufferSet {
    S_TEMP_BUFFER buffers[4];
    std::atomic<CRenderGraphContext*> owner{nullptr};
};

// A cluster grid: cell size in pixels, cells across and down, depth slices.
struct S_CLUSTER_GRID {
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t cellsAcross = 0;
    std::uint32_t cellsDown = 0;
    std::uint32_t slices = 0;
};

// The frame-resource parameters a View derives at creation and hands to each of its contexts.
struct S_VIEW_FRAME_PARAMETERS {
    std::uint32_t renderWidth = 0;
    std::uint32_t renderHeight = 0;
    std::uint32_t cullingType = 0; // 0 none, 1 clustered, 2 tiled
    std::uint32_t tempVertexBufferSize = 0;
    std::uint32_t tempInstanceBufferSize = 0;
    std::uint32_t temp4ByteIndexBufferSize = 0;
    std::uint32_t temp2ByteIndexBufferSize = 0;
    std::uint32_t tempBufferSize = 0;
    std::uint32_t lightMax = 0;
    std::uint32_t spotLightMax = 0;
    std::uint32_t lightIndexNum = 0;
    std::uint32_t lightCellWidth = 0;
    std::uint32_t lightCellHeight = 0;
    std::uint32_t lightSlices = 16;
    std::uint32_t decalMax[3] = {0, 0, 0};
    std::uint32_t refractionDecalMax = 0;
    std::uint32_t decalIndexNum = 0;
    std::uint32_t decalCellWidth[3] = {0, 0, 0};
    std::uint32_t decalCellHeight[3] = {0, 0, 0};
    std::uint32_t decalSlices = 16;
    std::uint32_t grassSphereMax = 0;
    std::uint32_t projectionMapMax = 0;
    std::uint32_t sdfMax = 0;
    std::uint32_t sdfInstanceCount = 0;
    std::uint32_t sdfIndexNum = 0;
    std::uint32_t sdfCellWidth = 0;
    std::uint32_t sdfCellHeight = 0;
    std::uint32_t sdfSlices = 16;
    std::uint32_t polyLightMax = 0;
    std::uint32_t polyCellWidth = 0;
    std::uint32_t polyCellHeight = 0;
    std::uint32_t polySlices = 16;
    std::uint32_t maxDisplaysetNum = 0;
    std::uint32_t maxHairNum = 0;
    std::uint32_t fixedCountA = 128;
    std::uint32_t fixedCountB = 64;
    // The renderer's pool settings: pools 1-3 (negative 128, 0 unset), pool 4 (negative 10), pool 5 (two
    // values), pool 6 (0 unset).
    std::int32_t rendererPool[4] = {0, 0, 0, -1};
    std::int32_t rendererPool5[2] = {0, 0};
    std::int32_t rendererPool6 = 0;
    std::uint32_t effectParallelLightNum = 1;
};

class IViewEffectManager;

// The effect managers of a group of a frame context: a main manager, an optional second one and an array of
// further ones (the effect system fills them for the frame).
struct S_EFFECT_MANAGER_GROUP {
    IViewEffectManager* main = nullptr;
    IViewEffectManager* second = nullptr;
    IViewEffectManager* const* array = nullptr;
    std::uint32_t arrayCount = 0;
};
inline constexpr std::uint32_t kEffectGroupCount = 4;

// A render target kept from frame to frame: its texture and its render-state object.
struct S_TARGET_RECORD {
    qhgl::CResource* texture;
    S_TARGET_RECORD* next;
    qhgl::CResource* stateObject;
};

// What a frame context needs of the device to make render-target records: the texture factory of a texture
// kind, the render-state object of a mode and the deferred release of both. The renderer installs it.
class ITargetRecordFactory {
public:
    virtual qhgl::CResource* CreateTexture(CEngine* engine, std::uint32_t kind, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t levels, std::uint32_t format0,
                                           std::uint32_t format1) = 0;
    virtual qhgl::CResource* CreateStateObject(CEngine* engine, std::uint32_t mode) = 0;
    // Drops the frame context's reference once the GPU no longer uses the object.
    virtual void ReleaseDeferred(CEngine* engine, qhgl::CResource* object) = 0;

protected:
    ~ITargetRecordFactory() = default;
};
// Without a factory installed no record can be made and `AcquireTargetRecord` answers null.
void SetTargetRecordFactory(ITargetRecordFactory* factory);

// Cells across or down of a grid for a render size: ceil in single-precision floats, as the shaders do.
std::uint32_t ComputeCellCount(std::uint32_t pixels, std::uint32_t cellSize);

class CRenderGraphContext {
public:
    CRenderGraphContext() = default;
    ~CRenderGraphContext() = default;
    CRenderGraphContext(const CRenderGraphContext&) = delete;
    CRenderGraphContext& operator=(const CRenderGraphContext&) = delete;

    // Set-up at View creation; the arena is a slice of the View's one block (null: zero capacities).
    bool InitializeContext(CWorkerContext* context, CEngine* engine,
                           const S_VIEW_FRAME_PARAMETERS& parameters, std::uint8_t* arenaBase,
                           std::uint32_t arenaSize);
    // Drops every pool's lists and re-applies its parameters.
    void RefreshPools(CEngine* engine);
    // Drops every list and frees what the pools own (View release).
    void ReleaseRenderState(CEngine* engine);
    // A cascade shadow map of pool A or C configured from the camera (null without a node or for a
    // "ShadowmapType" off the pool's path).
    S_SHADOW_MAP_NODE* AcquireCascadeShadowMapA(CEngine* engine, const CWEXOCamera& camera);
    S_SHADOW_MAP_NODE* AcquireCascadeShadowMapC(CEngine* engine, const CWEXOCamera& camera);

    // The next free render-target record of the frame, or a new one with a width x height texture (one level)
    // and a state object of mode (stateMode & 15) | 0x8000; null when either cannot be made.
    S_TARGET_RECORD* AcquireTargetRecord(CEngine* engine, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t format0, std::uint32_t format1,
                                         std::uint32_t textureKind, std::uint32_t stateMode);

    // Resets the per-view frames, rewinds the pools and the arena, marks the frame ended. With a thread
    // context and no holder the frame is released at once; otherwise one reference goes to the release hook
    // (the renderer's deferred release), which releases the frame when it drops it.
    void EndFrame(CWorkerContext* context, CEngine* engine);
    // Commits once per frame.
    void CompleteFrame();
    // Runs when the last reference on the context's resource face goes: gives back the frame's objects and
    // frees the context.
    void OnFrameReleased();

    // The resource face: a plain reference count; the release at 0 frees the frame.
    std::uint32_t AddRef() { return m_references.fetch_add(1, std::memory_order_acq_rel) + 1; }
    std::uint32_t Release();

    std::uint8_t GetFrameFlag() const { return m_frameFlag; }
    void* GetDrawListTarget() const { return m_drawListTarget; }
    void SetFrameFlag(std::uint8_t flag) { m_frameFlag = flag; }
    void SetSkipFlag() { m_skip |= 1u; }
    bool IsSkipFlagSet() const { return (m_skip & 1u) != 0; }

    // Appends an object kept alive for the frame (one strong reference).
    void KeepObject(CObject* object);
    std::uint32_t GetKeptObjectCount() const {
        return static_cast<std::uint32_t>(m_objectList.used.load(std::memory_order_acquire)) / 8u;
    }
    CObject* GetKeptObject(std::uint32_t index) const;
    // Objects that did not fit into the list this frame (their reference was given back at once).
    std::uint32_t GetDroppedObjectCount() const { return m_droppedObjects.load(std::memory_order_acquire); }

    std::uint32_t GetBusyWord() const { return m_busy.load(std::memory_order_acquire); }
    bool IsFree() const { return GetBusyWord() == 0; }

    CEngine* m_engine = nullptr;
    S_FRAME_WINDOW m_arena;
    S_FRAME_WINDOW m_hairWindow;
    S_FRAME_WINDOW m_windowA; // 128 records of 32 bytes
    S_FRAME_WINDOW m_windowB; // 64 records of 32 bytes
    S_FRAME_WINDOW m_objectList;
    std::atomic<std::uint32_t> m_droppedObjects{0};
    TempBufferSet* m_tempBuffers = nullptr;
    // The GPU buffers the temporary pools are committed into (the renderer's device makes them; null while no
    // device is reachable, and the pools then hand out nothing).
    qhgl::CVertexBuffer* m_gpuVertexBuffer = nullptr;
    qhgl::CVertexBuffer* m_gpuInstanceBuffer = nullptr;
    qhgl::CIndexBuffer* m_gpuIndex16Buffer = nullptr;
    qhgl::CIndexBuffer* m_gpuIndex32Buffer = nullptr;
    std::uint32_t m_lightIndexElementSize = 0;
    std::uint32_t m_lightIndexBufferBytes = 0;
    S_CLUSTER_GRID m_lightGrid;
    S_CLUSTER_GRID m_decalGrids[3];
    S_CLUSTER_GRID m_sdfGrid;
    S_CLUSTER_GRID m_polyGrid;
    CViewFrame* m_views[kViewSlotCount] = {};
    std::atomic<std::uint32_t> m_busy{0};
    std::uint8_t m_frameFlag = 0;
    std::uint8_t m_skip = 0;
    S_COMMON_VIEW_SETTING* m_settings = nullptr;
    char* m_physicsText = nullptr;
    float m_shaderTime = 0.0f;
    float m_timeStep = 0.0f;
    std::uint64_t m_link = 0;
    std::uint32_t m_effectParallelLightNum = 1;
    CViewItemListPool m_pools[kItemListPoolCount];
    CShadowMapPool m_shadowMapPools[kShadowMapPoolCount];
    CLayoutRenderContextPool m_layoutContexts;
    S_EFFECT_MANAGER_GROUP m_effectGroups[kEffectGroupCount];
    std::uint32_t m_targetLock = 0;
    S_TARGET_RECORD* m_targetHead = nullptr;
    S_TARGET_RECORD* m_targetCursor = nullptr;
    qhgl::S_CAMERA m_previousCamera{};
    // This frame's wind: smoothed direction, strength, phase, strength-scaled vector, generator value.
    float m_windDirection[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_windStrength = 0.0f;
    float m_windPhase = 0.0f;
    float m_windVector[3] = {0.0f, 0.0f, 0.0f};
    float m_windValue = 0.0f;
    // The renderer's draw-list target of this frame (null until the renderer sets one).
    void* m_drawListTarget = nullptr;
    // Commits run so far (a frame commits once).
    std::uint32_t m_commitCount = 0;

private:
    std::atomic<std::uint32_t> m_references{0};
};

// Hands a context's end-of-frame reference to whoever releases frames once the GPU is done with them (the
// renderer's deferred release). Without one installed the reference is dropped at once, which releases the
// frame.
using FrameReleaseHook = void (*)(CEngine* engine, CRenderGraphContext* context);
void SetFrameReleaseHook(FrameReleaseHook hook);

// The frame's object list.
class CRenderObjectList {
public:
    static void Add(CRenderGraphContext* context, CObject* object) {
        if (context != nullptr) {
            context->KeepObject(object);
        }
    }
};

} // namespace wexo::impl_qhgl
