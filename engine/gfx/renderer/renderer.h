// The framework renderer: one per engine. It holds the device and the engine services drawn with it, the
// shared render-value table, the deferred-release list of device objects, the renderer lock, the readback
// channels and default textures, and runs each frame's render node. Its sixty operations are virtual so
// that the application renderer can replace the frame operations.
#pragma once

#include "engine/framework/renderer_interface.h"
#include "engine/gfx/renderer/deferred_release.h"
#include "engine/gfx/renderer/render_value_table.h"
#include "engine/gfx/shader_state/render_resource.h"

#include <atomic>
#include <cstdint>

namespace qhgl {
class CLockObject;
class CResource;
class IMemoryAllocator;
} // namespace qhgl

namespace wexo {
class CEngine;
class CWorkerContext;
class ITypeInfo;
} // namespace wexo

namespace wexo::impl_qhgl {

class IRenderDevice;

// The application object's hooks into the frame.
class IRenderHook {
public:
    virtual ~IRenderHook() = default;
    virtual void OnBeginRenderNode(CEngine* engine) = 0;
    virtual void OnEndRenderNode(CEngine* engine) = 0;
    // Text requests of the layout manager's font system; answers the request's result.
    virtual std::uint64_t RequestText(const void* text, std::uint64_t value, std::uint32_t word,
                                      CEngine* engine) = 0;
    // Renderer operation 19, forwarded unchanged.
    virtual void Forward(std::uint64_t a, std::uint64_t b, std::uint64_t c) = 0;
};

// What the node runner reads of a render-graph node.
class IRenderNodeExecutor {
public:
    virtual ~IRenderNodeExecutor() = default;
    // True when the node executed.
    virtual bool Execute(CEngine* engine, void* argument, void* data) = 0;
};

struct SRenderNodeTiming {
    std::uint64_t ticks = 0; // accumulated high-resolution clock counts
};

struct SRenderNodeRecord {
    std::int32_t index = 0; // negative: the node is named in device events
    std::uint32_t kindHash = 0;
    const char* name = nullptr;
    IRenderNodeExecutor* executor = nullptr;
    SRenderNodeTiming* timing = nullptr;
    SRenderNodeRecord* next = nullptr;
};

// The view-side end of the node and the primitive draw list of a view (render passes, render graph).
class IRenderViewContext {
public:
    virtual ~IRenderViewContext() = default;
    virtual void RunEndOfNodeSteps() = 0;
};
class IPrimitiveView {
public:
    virtual ~IPrimitiveView() = default;
    // False when the view has no primitive draw list.
    virtual bool HasPrimitiveList() const = 0;
    virtual void SubmitPrimitiveBlock(const void* data, std::uint64_t size) = 0;
};

// Output target of a node: bit 12 of its flags is its output mode.
struct SRenderNodeContext {
    const std::uint32_t* outputTargetFlags = nullptr;
};

struct SRendererCreateParams {
    qhgl::IMemoryAllocator* valueAllocator = nullptr;
    qhgl::IMemoryAllocator* nodeAllocator = nullptr;
    // The allocator of primitive blocks (the engine's).
    qhgl::IMemoryAllocator* blockAllocator = nullptr;
    std::uint32_t valueCapacity = 15360;
    std::uint32_t mode = 1;
    bool switch29 = true;
    bool switch30 = true;
    IRenderDevice* device = nullptr;
    qhgl::CResource* shaderParameters = nullptr;
    qhgl::CResource* deviceSingleton = nullptr;
    qhgl::CResource* effectSystem = nullptr;
    qhgl::CResource* postEffectSet = nullptr;
    qhgl::CResource* postEffectPipelineBuilder = nullptr;
    qhgl::CResource* shaderSystemObject = nullptr;
    std::uint8_t record20[20] = {};
    std::uint8_t record12[12] = {};
    std::uint8_t record32[32] = {};
    IRenderHook* renderHook = nullptr;
};

constexpr std::uint32_t kReadbackChannelCount = 16;
constexpr std::uint32_t kDefaultTextureCount = 8;
constexpr std::uint32_t kRendererPassObjectCount = 11;
constexpr std::uint32_t kCurrentObjectCount = 5;

// Creation flags: bits 0-1 mode, bits 29 and 30 two switches.
constexpr std::uint32_t kRendererSwitch29 = 1u << 29;
constexpr std::uint32_t kRendererSwitch30 = 1u << 30;
// Engine state bit that opens profiler scopes around the frame operations.
constexpr std::uint32_t kEngineProfilerBit = 1u << 29;
// Type hash of "CommonViewSetting".
constexpr std::uint32_t kCommonViewSettingTypeHash = 0xEF3D849Du;

// The initialisation record; defaults are those of its default constructor.
struct SRendererInitParams {
    std::uint64_t reserved = 0;
    const std::uint32_t* backBufferSize = nullptr; // width, height; used only when both exceed 4
    std::uint32_t layoutOverride = 5000;           // replaces the layout block's ninth word with a size
    std::uint32_t layoutBlock[9] = {1, 0, 1, 0, 0x100000, 0x100000, 0x100000, 204800, 512000};
    std::uint8_t layoutByte = 1;
    std::uint32_t layoutWord = 64;
    std::uint8_t layoutBytes[2] = {0, 0};
    std::uint64_t layoutWide = 0;
    const std::uint32_t* virtualScreenSize = nullptr; // 1920 x 1080 when null
    std::uint32_t layoutWords[3] = {1024, 256, 0x20000};
    std::uint32_t effectBlock[2] = {0x2000000, 1};
    bool ambientBrdf = false;
    bool environmentBrdf = false;
    bool materialTable = false;
};

class CRenderer : public wexo::IRenderer, public IRenderResourceTable {
public:
    explicit CRenderer(const SRendererCreateParams& params);
    ~CRenderer() override; // operation 0

    // Render-value table (also the render-state objects' view of it).
    S_RENDER_RESOURCE* AcquireRenderResource(CEngine* engine, CWorkerContext* context,
                                             const S_RENDER_RESOURCE_VALUE& key) override;
    std::uint32_t ReleaseRenderResource(CEngine* engine, CWorkerContext* context,
                                        S_RENDER_RESOURCE* entry) override;
    CRenderValueTable& ValueTable() { return m_values; }
    SDeferredReleaseList* DeferredReleases() { return &m_releases; }

    // --- Operations 1-59 -------------------------------------------------------------------------------
    virtual void DrainDeferredReleases(bool all);                                  // 1
    virtual void ReleaseDefaultValues(CEngine* engine);                            // 2
    virtual bool FrameworkQuery() { return true; }                                 // 3
    virtual bool TryLock();                                                        // 4
    virtual void Unlock();                                                         // 5
    virtual bool IssueGpuQuery(std::uint32_t index);                               // 6
    virtual std::uint64_t GpuQueryResult(std::uint32_t index);                     // 7
    virtual std::uint64_t GpuQueryBase();                                          // 8
    virtual bool BeginDeviceEvent(const char* text);                               // 9
    virtual void EndDeviceEvent();                                                 // 10
    virtual std::uint32_t DeviceWord();                                            // 11
    virtual void NodeRunnerHook() {}                                               // 12
    virtual bool Query13() { return true; }                                        // 13
    virtual bool Query14() { return true; }                                        // 14
    virtual bool Query15() { return false; }                                       // 15
    virtual bool RenderAnyway() { return false; }                                  // 16
    virtual std::uint32_t OutputLevel();                                           // 17
    virtual void FlushFrames();                                                    // 18
    virtual void ForwardToHook(std::uint64_t a, std::uint64_t b, std::uint64_t c); // 19
    virtual void Request();                                                        // 20
    virtual bool Take();                                                           // 21
    virtual bool Promote();                                                        // 22
    virtual bool EventsSuppressed();                                               // 23
    virtual void WaitForGpu();                                                     // 24
    virtual bool BeginRenderNode(CEngine* engine, std::uint64_t frameArgument,
                                 const SRenderNodeContext* context); // 25
    virtual void EndRenderNode(CEngine* engine, std::uint64_t frameArgument, bool skipClear,
                               IRenderViewContext* viewContext);                         // 26
    virtual std::int32_t Present(CEngine* engine);                                       // 27
    virtual void BindCommonViewSettings(CEngine* engine);                                // 28
    virtual void NodeDone(const SRenderNodeRecord*) {}                                   // 29
    virtual void* AllocatePrimitiveBlock(CEngine* engine, std::uint64_t size);           // 30
    virtual qhgl::CResource* EffectSystem() { return m_effectSystem; }                   // 31
    virtual qhgl::CResource* LayoutManager() { return m_layoutManager; }                 // 32
    virtual qhgl::CResource* MainScreen() { return m_mainScreen; }                       // 33
    virtual qhgl::CResource* PostEffectSet() { return m_postEffectSet; }                 // 34
    virtual qhgl::CResource* PostEffectPipelineBuilder() { return m_pipelineBuilder; }   // 35
    virtual qhgl::CResource* ShaderSystemObject() { return m_shaderSystemObject; }       // 36
    virtual std::uint64_t Query37() { return 0; }                                        // 37
    virtual void Hook38() {}                                                             // 38
    virtual std::uint64_t ApplyOverride(void* object, std::uint64_t a, std::uint64_t b); // 39
    virtual void* FindOverride(void*) { return nullptr; }                                // 40
    virtual void Hook41() {}                                                             // 41
    virtual bool Query42() { return false; }                                             // 42
    virtual std::uint64_t Query43() { return 0; }                                        // 43
    virtual void Hook44() {}                                                             // 44
    virtual bool Query45() { return false; }                                             // 45
    virtual void Hook46(std::uint64_t) {}                                                // 46
    virtual std::uint64_t Query47() { return 0; }                                        // 47
    virtual void SetCurrentObjectC(void* object) { m_current[2] = object; }              // 48
    virtual void* CurrentObjectC() { return m_current[2]; }                              // 49
    virtual void SetCurrentObjectB(void* object) { m_current[1] = object; }              // 50
    virtual void* CurrentObjectB() { return m_current[1]; }                              // 51
    virtual void SetCurrentObjectA(void* object) { m_current[0] = object; }              // 52
    virtual void* CurrentObjectA() { return m_current[0]; }                              // 53
    virtual void SetCurrentObjectD(void* object) { m_current[3] = object; }              // 54
    virtual void* CurrentObjectD() { return m_current[3]; }                              // 55
    virtual void SetCurrentObjectE(void* object) { m_current[4] = object; }              // 56
    virtual void* CurrentObjectE() { return m_current[4]; }                              // 57
    virtual void EndOfNodeHook() {}                                                      // 58
    virtual void Hook59() {}                                                             // 59

    // Fills what is still empty: the layout words and back-buffer size, the readback channels and the
    // default textures. True when complete.
    bool Initialise(const SRendererInitParams& params);
    // Virtual canvas size the layout canvases and main screen take (1920 x 1080 without a size).
    std::uint32_t VirtualScreenWidth() const { return m_virtualScreen[0]; }
    std::uint32_t VirtualScreenHeight() const { return m_virtualScreen[1]; }

    // --- Per-frame services ----------------------------------------------------------------------------
    // Submits every queued primitive block to the view's primitive list (when it has one) and frees them.
    void HandPrimitiveBlocksToView(CEngine* engine, IPrimitiveView* view);
    // Runs a render graph's node list; `executed` counts the nodes that executed.
    void RunNodeList(CEngine* engine, void* argument, void* data, SRenderNodeRecord* first,
                     std::uint32_t* executed);
    // Reads channel i's newest staged value; the value lags the GPU by the staging depth.
    float ReadReadbackChannel(std::uint32_t channel);
    float ReadbackValue(std::uint32_t channel) const {
        return channel < kReadbackChannelCount ? m_readbackValues[channel] : 0.0f;
    }
    // The cached target when mode is 1 and its size equals the screen size; otherwise the cached one is
    // released and null answered.
    qhgl::CResource* SizedTarget(std::uint32_t which, std::uint32_t mode);
    void SetSizedTarget(std::uint32_t which, qhgl::CResource* target, std::uint32_t width,
                        std::uint32_t height);
    std::uint32_t ScreenWidth() const { return m_screenWidth; }
    std::uint32_t ScreenHeight() const { return m_screenHeight; }
    void SetScreenSize(std::uint32_t width, std::uint32_t height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    // The interned rasteriser keys 0x23, 0x33 and 0x123, acquired on first use.
    S_RENDER_RESOURCE* DefaultRasterizerValue(CEngine* engine, std::uint32_t which);
    // True when the renderer owns no environment lookup texture and took the view.
    bool SetEnvironmentBrdfView(void* view);
    void* EnvironmentBrdfView() const { return m_environmentBrdfView; }
    // Stores a non-zero value in the fourth layout word; false for 0.
    bool SetLayoutWord(std::uint32_t value);

    // --- State read by callers and tests ----------------------------------------------------------------
    IRenderDevice* Device() const { return m_device; }
    std::uint32_t CreationFlags() const { return m_creationFlags; }
    std::uint32_t RequestFlags() const { return m_requestFlags.load(std::memory_order_relaxed); }
    const std::uint32_t* LayoutWords() const { return m_layoutWords; }
    std::uint32_t BackBufferWidth() const { return m_backBufferSize[0]; }
    std::uint32_t BackBufferHeight() const { return m_backBufferSize[1]; }
    std::uint64_t NodeState() const { return m_nodeState0; }
    void SetNodeState(std::uint64_t word) { m_nodeState0 = word; }
    qhgl::CResource* DefaultTexture(std::uint32_t i) const {
        return i < kDefaultTextureCount ? m_defaultTextures[i] : nullptr;
    }
    ITypeInfo* CommonViewSettings() const { return m_commonViewSettings; }
    // The model resource lock's published address (null once the renderer is gone).
    static std::uint32_t* ModelResourceLock();

protected:
    CRenderValueTable m_values;
    SDeferredReleaseList m_releases;
    IRenderDevice* m_device;
    qhgl::CResource* m_shaderParameters;
    qhgl::CResource* m_deviceSingleton;
    qhgl::CResource* m_effectSystem;
    qhgl::CResource* m_layoutManager = nullptr;
    qhgl::CResource* m_mainScreen = nullptr;
    qhgl::CResource* m_postEffectSet;
    qhgl::CResource* m_pipelineBuilder;
    qhgl::CResource* m_shaderSystemObject;
    void* m_nodeWords[2] = {};
    qhgl::CResource* m_heldObject3 = nullptr;
    IRenderHook* m_renderHook;
    void* m_current[kCurrentObjectCount] = {};
    struct SPrimitiveBlock {
        void* data;
        SPrimitiveBlock* next;
        std::uint64_t size;
        std::uint64_t reserved;
    };
    SPrimitiveBlock* m_primitiveBlocks = nullptr;
    qhgl::IMemoryAllocator* m_blockAllocator;
    qhgl::CResource* m_passObjects[kRendererPassObjectCount] = {};
    qhgl::CResource* m_readbackStaging[kReadbackChannelCount][2] = {};
    qhgl::CResource* m_readbackBuffers[kReadbackChannelCount] = {};
    float m_readbackValues[kReadbackChannelCount];
    qhgl::CResource* m_sizedTargets[2] = {};
    std::uint32_t m_sizedTargetSizes[2][2] = {};
    S_RENDER_RESOURCE* m_defaultRasterizerValues[3] = {};
    std::uint32_t m_blockListLock = 0;
    std::uint32_t m_creationFlags = 0;
    std::uint32_t m_screenWidth = 0;
    std::uint32_t m_screenHeight = 0;
    std::uint64_t m_nodeState0 = 0;
    std::uint32_t m_nodeState1 = 0;
    std::uint64_t m_nodeState2 = 0;
    std::uint32_t m_layoutWords[4] = {};
    std::uint32_t m_modelResourceLock = 0;
    qhgl::CLockObject* m_lock = nullptr;
    qhgl::CResource* m_environmentBrdfTexture = nullptr;
    void* m_environmentBrdfView = nullptr;
    std::uint8_t m_record20[20];
    std::uint8_t m_record12[12];
    std::int64_t m_minusOneWords[7];
    std::uint8_t m_record32[32];
    std::uint32_t m_backBufferSize[2] = {4, 4};
    std::uint32_t m_virtualScreen[2] = {0, 0};
    qhgl::CResource* m_defaultTextures[kDefaultTextureCount] = {};
    ITypeInfo* m_commonViewSettings = nullptr;
    std::uint32_t m_nodeFlag = 0;
    std::atomic<std::uint32_t> m_requestFlags{0};
};

} // namespace wexo::impl_qhgl
