// The "View" kind: up to 32 view slots (a ViewParam and a camera each), four rotating frame contexts, two
// temporary buffer sets, the scene-wide objects that serve the views, the View's own settings copy, the
// wind history and frame timers; its creation, staged build, release and the frame it opens each frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/type_info.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/scene/camera/camera.h"

namespace qhgl {
class IMemoryAllocator;
}
namespace wexo {
class CListContainer;
}

namespace wexo::impl_qhgl {

class ICameraObject;
struct CWEXOCamera;
class COcclusionCullingManagerObject;
class IWindSourceTree;

inline constexpr std::uint32_t kViewParameterCount = 52;
inline constexpr std::uint32_t kViewContextCount = 4;
inline constexpr std::uint32_t kWindHistoryLength = 300;

inline constexpr std::uint32_t FrameLockBit = 0x8000u;
inline constexpr std::uint32_t kArrayLockBit = 0x4000u;
// View flags.
inline constexpr std::uint32_t kViewFlagGustStarted = 1u << 0;
inline constexpr std::uint32_t kViewFlagPreviousCameraValid = 1u << 1;
inline constexpr std::uint32_t kViewFlagExchangeRecord = 1u << 2;
inline constexpr std::uint32_t kViewFlagExchangeValue = 1u << 3;

// The values a View takes from the renderer at creation. An override of 0 or more replaces the View's value;
// -1 keeps it. Without a renderer every override is -1, the render size 0 x 0 and the culling type 0.
struct S_VIEW_RENDERER_SETTINGS {
    std::uint32_t renderWidth = 0;
    std::uint32_t renderHeight = 0;
    std::uint32_t activeCullingType = 0;
    std::uint32_t renderMode = 0; // low two bits: the frame mode
    std::int32_t tempVertexBufferSize = -1;
    std::int32_t tempInstanceBufferSize = -1;
    std::int32_t temp4ByteIndexBufferSize = -1;
    std::int32_t temp2ByteIndexBufferSize = -1;
    std::int32_t tempBufferSize = -1;
    std::int32_t clusterMaxDecalNum[3] = {-1, -1, -1};
    std::int32_t maxGrassVertexDisplacementSphereNum = -1;
    std::int32_t maxProjectionMapNum = -1;
    std::int32_t rendererPool[4] = {0, 0, 0, -1};
    std::int32_t rendererPool5[2] = {0, 0};
    std::int32_t rendererPool6 = 0;
    // Centres (x, z) of the local wind buffer and of the grass vertex-displacement buffer this frame.
    float LocalWindBufferCenter[2] = {0.0f, 0.0f};
    float GrassDisplacementBufferCenter[2] = {0.0f, 0.0f};
};
// The renderer fills the settings for an engine; install at start-up (null: the neutral values above).
using ViewRendererSettingsFunction = void (*)(CEngine* engine, S_VIEW_RENDERER_SETTINGS* out);
void SetViewRendererSettingsFunction(ViewRendererSettingsFunction function);
S_VIEW_RENDERER_SETTINGS GetViewRendererSettings(CEngine* engine);

// The second interface of a View: the override record and value the application hands over.
class IViewExchange {
public:
    virtual void SetExchangeRecord(const S_VIEW_OVERRIDE_RECORD& record) = 0;
    virtual const S_VIEW_OVERRIDE_RECORD* GetExchangeRecord() = 0;
    virtual const S_VIEW_OVERRIDE_RECORD* TakeExchangeRecord() = 0;
    virtual void SetExchangeValue(std::uint32_t value) = 0;
    virtual const std::uint32_t* GetExchangeValue() = 0;
    virtual const std::uint32_t* TakeExchangeValue() = 0;

protected:
    ~IViewExchange() = default;
};

// The values of the creation parameters stored in the object.
struct S_VIEW_STORED_PARAMETERS {
    std::uint32_t EffectDisplaylistDepthResolution;
    std::uint32_t EffectDisplaylistMaxPrimNum;
    std::uint32_t EffectDisplaylistMaxGPUEffectObjectNum;
    std::uint32_t EffectDisplaylistMaxDecalParticleNum;
    std::uint32_t EffectLightGroupID;
    std::uint32_t EffectParallelLightNum;
    std::uint32_t ScreenLayoutDLVertexBufferSize;
    std::uint32_t ScreenLayoutDLIndexBufferSize;
    std::uint32_t ScreenLayoutDLMaxRegisterObjectNum;
    std::uint32_t ScreenLayoutDLDataCopyBufferSize;
    std::int32_t ShadowmapWidth;
    std::int32_t ShadowmapHeight;
    std::int32_t CubeShadowmapWidth;
    std::int32_t PlaneShadowmapWidth;
    std::int32_t PlaneShadowmapHeight;
    float ShadowElevationClamp[2];
};

struct S_VIEW_SLOT {
    CObject* viewParam = nullptr;
    CObject* camera = nullptr;
};

class CViewObject final : public IViewExchange {
public:
    CViewObject(const S_VIEW_STORED_PARAMETERS& stored, CCommonViewSettingObjectTypeInfo* registered,
                S_COMMON_VIEW_SETTING* own);
    ~CViewObject();
    CViewObject(const CViewObject&) = delete;
    CViewObject& operator=(const CViewObject&) = delete;

    // Ends the current frame: stores the flag, copies the physics scene's text, clears the current context,
    // commits it when no thread context is given, releases the frame lock; answers the context.
    CRenderGraphContext* FinishFrameContext(CWorkerContext* context, CEngine* engine, std::uint8_t frameFlag);
    // Drops and re-creates every context's pool lists.
    void RefreshFrameResources(CEngine* engine);
    // Releases everything the object holds (the release of the kind).
    void ReleaseContents(CWorkerContext* context, CEngine* engine);

    // Puts the pair into the first free slot; -1 when an object is null, the frame lock is held or every
    // slot is taken.
    std::int32_t AddViewSlot(CObject* viewParam, CObject* camera, bool request0, bool request1,
                             bool request2);
    void ReleaseViewSlot(CWorkerContext* context, CEngine* engine, std::uint32_t slot);
    bool AddToViewArray(CWorkerContext* context, CEngine* engine, CObject* object);
    void RemoveFromArray(CWorkerContext* context, CEngine* engine, CObject* object);
    void KeepObjectForFrame(CObject* object) { CRenderObjectList::Add(m_current, object); }

    // Claims a free context (running other tasks or yielding while all four are busy), binds a free buffer
    // set and makes it current; answers the context's previous busy word.
    std::uint32_t AcquireFrameContext(CWorkerContext* context, float shaderTime, float timeStep);
    // Builds view frame `slot` in the context's arena; null when the arena has no room.
    CViewFrame* AllocateViewFrame(CRenderGraphContext* frame, const CWEXOCamera& camera,
                                  float detailCullingRef, std::uint32_t maxLights,
                                  COcclusionCullingManagerObject* occlusionManager,
                                  CViewItemList* const* lists);
    // Opens one frame (the BeginRegisterLight task); answers the mask of views that received a frame.
    std::uint32_t RunBeginRegisterLightTask(CWorkerContext* context, CEngine* engine,
                                            std::uint32_t targetViewMask, CObject* const* containers,
                                            std::uint32_t containerCount);

    // IViewExchange.
    void SetExchangeRecord(const S_VIEW_OVERRIDE_RECORD& record) override;
    const S_VIEW_OVERRIDE_RECORD* GetExchangeRecord() override;
    const S_VIEW_OVERRIDE_RECORD* TakeExchangeRecord() override;
    void SetExchangeValue(std::uint32_t value) override;
    const std::uint32_t* GetExchangeValue() override;
    const std::uint32_t* TakeExchangeValue() override;

    // The per-frame refresh of the View's own settings from the registered record (after the application's
    // view-setting operation).
    void RefreshCommonViewSettings(CWorkerContext* context, CEngine* engine);
    // Sums the wind of the wind sources around `point` (those whose mask is not entirely in `mask`) into
    // `out` (x, y, z; w 0). False, with a zero vector, without a tree, with an empty one or outside its
    // bounds. Scratch beyond 2048 sources comes from `allocator`.
    bool SumWindAt(qhgl::IMemoryAllocator* allocator, float out[4], const float point[3], float unused,
                   std::uint32_t mask) const;

    std::uint32_t GetEnabledViewMask() const { return EnabledViewMask.load(std::memory_order_acquire); }
    std::uint32_t GetRegisteredViewMask() const { return RegisteredViewMask.load(std::memory_order_acquire); }
    CRenderGraphContext* GetCurrentContext() const { return m_current; }
    CRenderGraphContext& GetContext(std::uint32_t index) { return m_contexts[index]; }
    std::uint32_t GetLockWord() const { return __atomic_load_n(&m_lockWord, __ATOMIC_ACQUIRE); }

    S_VIEW_SLOT m_slots[kViewSlotCount];
    CRenderGraphContext m_contexts[kViewContextCount];
    TempBufferSet m_tempBufferSets[2];
    CRenderGraphContext* m_current = nullptr;
    CObject* m_array = nullptr;
    CObject* m_physicsScene = nullptr;
    CObject* m_nature[32] = {};
    CObject* m_occlusionManagers[16] = {};
    CCommonViewSettingObjectTypeInfo* m_registeredSettings = nullptr;
    S_COMMON_VIEW_SETTING* m_ownSettings = nullptr;
    CObject* m_octreeManager = nullptr;
    // The wind kinds' tree of local wind sources (null until one registers it).
    IWindSourceTree* m_windSources = nullptr;
    // Wind state the frame advances (the gust generator is the model library's and is not reachable yet).
    float m_windPhase = 0.0f;
    float m_windCycles = 0.0f;
    float m_smoothedWindDirection[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float WindHistoryRing[kWindHistoryLength][3] = {};
    float m_scale = 1.0f;
    std::uint32_t m_flags = 0;
    std::int32_t m_windRingIndex = 0;
    std::uint32_t m_lockWord = 0;
    std::atomic<std::uint32_t> EnabledViewMask{0};
    std::uint32_t m_requestMasks[3] = {0, 0, 0};
    std::atomic<std::uint32_t> RegisteredViewMask{0};
    std::int32_t m_frameValue = -65535;
    float NextBeginRegisterLightShaderTime = 0.0f;
    float m_lowestValue = -3.4028235e38f;
    float OneCycleDeltaTime = 0.0f;
    float TimeScale = 1.0f;
    qhgl::S_CAMERA PreviousCameraRecord{};
    S_VIEW_OVERRIDE_RECORD m_exchangeRecord;
    std::uint32_t m_exchangeValue = 0;
    // A word written under the array lock bit by StoreUnderViewLock.
    std::uint32_t m_lockedValue = 0;
    std::uint32_t m_spare[7] = {};
    // One registration lock per render-object kind group (E_RENDER_OBJECT_GROUP).
    std::uint32_t m_kindGroupLocks[7] = {};
    S_VIEW_STORED_PARAMETERS m_stored;
    // The block the four frame arenas share (freed at release).
    std::uint8_t* m_arenaBlock = nullptr;
};

class CViewObjectTypeInfo final : public IObjectTypeInfo {
public:
    static ResultWord Register(CEngine* engine);
    std::uint32_t EnumerateProperties(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                      std::uint32_t first) const override;
    const char* GetKindName() const override { return "View"; }
    std::uint32_t GetTypeHash() const override { return kViewTypeHash; }
    std::uint32_t GetParentCount() const override { return 2; }
    std::uint32_t GetParentTypeHash(std::uint32_t index) const override;
    ResultWord Create(CWorkerContext* context, CEngine* engine, CObject* object,
                      const CParameterList* list) override;
    void ReleaseContents(CWorkerContext* context, CEngine* engine, CObject* object) override;
    bool RefreshContents(CWorkerContext*, CEngine*, CObject*) override { return true; }
    std::uint32_t EnumerateParameterBlockLayout(S_PROPERTY_DESCRIPTOR* out, std::uint32_t count,
                                                std::uint32_t first) const override;
    ResultWord BuildStep(CWorkerContext* context, CEngine* engine, CObject* object, std::uint32_t* step,
                         bool* failed) override;
};

// Stores `value` in the View's locked word while holding the array lock bit of its lock word.
void StoreUnderViewLock(CViewObject* view, std::uint32_t value);

// The View of a framework object of kind "View", or null.
CViewObject* GetViewObject(CObject* object);

} // namespace wexo::impl_qhgl
