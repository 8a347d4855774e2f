// The renderer's side of a render-graph run: the run state that render nodes read and write (work flags,
// view offset, skip regions) and the frame brackets, profiling markers and nested runs they call.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/framework/graph_object.h"
#include "engine/gfx/rendergraph/pass_helpers.h"

namespace qhgl {
class CGraphicsDevice;
class CRenderTarget;
class CShader;
class CTexture;
struct S_TEXTURE;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
} // namespace wexo

namespace wexo::impl_qhgl {

class CRenderGraphFrameContext;

// `WorkFlags` bit 31: set while a skip region skips; drawing nodes do nothing then.
constexpr std::uint32_t kWorkFlagSkip = 1u << 31;
// `ViewOffset` bit 31: set while a nested graph runs.
constexpr std::uint32_t kViewOffsetNested = 1u << 31;
// `ViewSettingState` bit 3: the view settings or the render size changed this frame.
constexpr std::uint32_t kViewSettingChanged = 1u << 3;
constexpr std::uint32_t kSkipStackDepth = 4;
// Mode word bit 29: reversed depth.
constexpr std::uint32_t kRendererModeReversedDepth = 1u << 29;

class CRenderGraphRenderer;
class IRenderGraphMoviePlayer;
class IViewScenePassServices;
struct S_LIGHT_PASS;
struct S_OLD_EFFECT_WORK;
struct S_EFFECT_REDUCTION_LEVEL;

// What the nodes read of the contents of render-target and texture objects. The renderer's object kinds
// answer; without them (null access) no object has surfaces or textures.
class IRenderGraphObjectAccess {
public:
    virtual ~IRenderGraphObjectAccess() = default;
    virtual std::uint32_t GetSurfaceCount(CObject* object) = 0;
    // Surface `index` of a render-target object at a resolution scale, or null.
    virtual qhgl::CRenderTarget* GetSurface(CEngine* engine, CRenderGraphRenderer* renderer, CObject* object,
                                            std::uint32_t index, float scale) = 0;
    // The current texture of a texture object, or null.
    virtual const qhgl::S_TEXTURE* GetTexture(CEngine* engine, CObject* object, std::uint32_t frameNumber,
                                              CRenderGraphFrameContext* context) = 0;
    // Shows `player`'s picture in a video texture object, or (null) the object's own texture again.
    virtual void SetVideoSource(CObject* /*videoTexture*/, IRenderGraphMoviePlayer* /*player*/) {}
    // True for render-target texture kinds.
    virtual bool IsRenderTargetTexture(CObject* /*object*/) { return false; }
    // Whether a screen-map object holds a texture, and (`enabled`) whether it reports itself enabled. The
    // screen-map kind is not in this build: no object has one.
    virtual bool GetScreenMapState(CObject* /*object*/, bool* /*enabled*/) { return false; }
    // The device texture a render-target or texture object draws into and samples (copies land in it), or
    // null.
    virtual qhgl::CTexture* GetDeviceTexture(CObject* /*object*/) { return nullptr; }
    // The shader a shader render-state object holds, or null.
    virtual qhgl::CShader* GetShader(CObject* /*object*/) { return nullptr; }
    // The number of levels of a texture object's current texture.
    virtual std::uint32_t GetTextureLevelCount(CObject* /*object*/) { return 0; }
    // The state record of a render-state object: kind (11 depth-stencil, 12 blend) and packed state word;
    // false for objects that have none.
    virtual bool GetRenderState(CObject* /*object*/, std::uint32_t* /*kind*/, std::uint64_t* /*word*/) {
        return false;
    }
};

// One culling run of a view: what the culling nodes hand to the view passes' culling work.
struct S_CULLING_WORK {
    enum E_KIND : std::uint32_t { E_CLUSTER_LIGHTS, E_TILE_LIGHTS, E_CLUSTER_DECALS, E_CLUSTER_LASMAPS };
    E_KIND kind;
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;
    std::uint32_t renderWidth;
    std::uint32_t renderHeight;
    CObject* opaqueDepth;
    CObject* alphaDepth;
    CObject* normals;
    CObject* shader;
    CObject* rainDrop;         // decals: culled with the view's decals (target type 0 only)
    std::uint32_t targetType;  // decals: 0 the view's decal list, 1 its second list
    void** buffers;            // in-out: the node's kept GPU buffers (two for clusters, three for tiles)
    std::int32_t* lightCounts; // in-out: the previous point- and spot-light counts (cluster lights)
    bool* secondDecalSet;      // out: decals of the second set were culled
};

// One static-terrain run of a view: its objects and values as the "StaticTerrain" node hands them on.
struct S_STATIC_TERRAIN_WORK {
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;
    qhgl::CRenderTarget* utilityMaps[4];
    qhgl::CRenderTarget* workDepth;
    CObject* textureSet;
    void** keptResource; // in-out: the lighting step's resource kept from frame to frame
    std::uint32_t flag;
    qhgl::CRenderTarget* lightBuffers[2]; // diffuse, specular
    const qhgl::S_TEXTURE* shadowMap;
    std::uint32_t flag2;
};

// One run of a table-driven node kind: its kind, view slot, parameter values and referenced objects.
struct S_NODE_PASS_WORK {
    std::uint32_t kindHash;
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;       // 32 when the kind works on no view
    const std::uint8_t* values;   // each property's value bytes, in property order
    const std::uint32_t* offsets; // the byte offset of each property's value in `values`
    CObject* const* objects;      // every object name hash of the properties, in order (null when absent)
    std::uint32_t objectCount;
};

// One run of "DeferredIndirectPass" as its node planned it: the pass procedure for the renderer mode, whether
// the light propagation volume can run and asks for a new injection, and (mode 1) the light groups the pass
// covers; the node's values and objects as its parameters gave them.
struct S_DEFERRED_INDIRECT_WORK {
    const S_NODE_PASS_WORK* node;
    std::uint32_t rendererMode;
    std::uint8_t pass;            // E_INDIRECT_PASS: 0 mode one, 1 volume, 2 plain
    bool volumeAvailable;         // NS and both volume shaders exist
    bool volumeNeedsUpdate;       // the volume update asks for a new injection
    std::uint32_t lightGroups;    // mode 1: the groups of the pass (never 0); otherwise the view's groups
    std::uint32_t additionalMask; // "AdditionalLightGroupMask"
    CObject* shader;              // the pass shader (null in mode 1 when the node names none)
    CObject* depth;               // D1
};

// One G-buffer edit of a view: the passes "GBufferEdit" chose, its targets at the view's scale, its shaders
// and objects, handed to the view passes' decal, snow and screen-map passes.
struct S_GBUFFER_EDIT_WORK {
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;
    std::uint32_t rendererMode;
    std::uint32_t drawType;
    std::uint32_t drawFlag;
    bool decal;
    bool snow;
    bool screenMap;
    bool secondDecalSet;
    qhgl::CRenderTarget* d1;
    qhgl::CRenderTarget* ab;
    qhgl::CRenderTarget* rs;
    qhgl::CRenderTarget* ns;
    qhgl::CRenderTarget* em;
    qhgl::CRenderTarget* editAb;
    qhgl::CRenderTarget* editRs;
    qhgl::CRenderTarget* editNs;
    qhgl::CRenderTarget* editEm;
    qhgl::CShader* decalShader;
    qhgl::CShader* snowShader;
    qhgl::CShader* screenMapShader;
    CObject* rainDrop;
    CObject* screenMapObject;
};

// One light-pass run of a view: its targets, shader and shadow texture, and the passes of each light it
// lights, handed to the view passes' light drawing (or, in renderer mode 1, to their shadow-only variant).
struct S_LIGHT_PASS_LIGHT {
    std::uint32_t index; // in the view's registered lights
    std::uint32_t kind;
    std::uint32_t firstPass;
    std::uint32_t passCount;
};
struct S_LIGHT_PASS_WORK {
    CRenderGraphFrameContext* context;
    CEngine* engine;
    std::uint32_t viewSlot;
    std::uint32_t flags;          // the node's flag word
    const std::uint32_t* stencil; // "ParallelStencilLightGroupMask", eight entries
    std::uint32_t exclusionMask;
    bool ownCasters;                 // the lights' own shadow casters are drawn
    bool furtherCasters;             // the view's three further caster sets are drawn
    qhgl::CRenderTarget* gbuffer[5]; // D1, NS, RS, TN, AB
    qhgl::CShader* shader;
    const qhgl::S_TEXTURE* shadowMap;
    const S_LIGHT_PASS_LIGHT* lights;
    std::uint32_t lightCount;
    const S_LIGHT_PASS* passes; // the lights' passes, each light's `passCount` from its `firstPass`
};

// A movie player of the movie playback system, as the "Player" node drives it.
class IRenderGraphMoviePlayer {
public:
    enum E_STATE : std::uint32_t { E_CLOSED = 0, E_PLAYING = 2, E_PAUSED = 4, E_STOPPED = 6 };
    // False when the status cannot be read.
    virtual bool GetStatus(std::uint32_t* state) = 0;
    virtual void WaitForStateChange() = 0;
    // Opens a movie from its header stream bytes and its file name; false when it cannot.
    virtual bool Open(const void* header, std::uint32_t headerBytes, const char* fileName) = 0;
    virtual void Close() = 0;
    virtual bool Play(std::uint64_t position, std::int32_t loops) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    // The player's flag byte that the view settings may clear.
    virtual void ClearFlagByte() = 0;
    // Drops the node's reference; the player destroys itself when none is left.
    virtual void Release() = 0;

protected:
    ~IRenderGraphMoviePlayer() = default;
};

constexpr std::uint32_t kRenderStateDepthStencil = 11;
constexpr std::uint32_t kRenderStateBlend = 12;

class CRenderGraphRenderer : public IRenderGraphRenderer {
public:
    explicit CRenderGraphRenderer(qhgl::CGraphicsDevice* device = nullptr) : m_device(device) {}

    // --- Run state ---------------------------------------------------------------------------------------
    std::uint32_t WorkFlags = 0;
    std::uint32_t ViewOffset = 0;
    std::uint32_t SkipDepth = 0;
    std::uint32_t SkipStack[kSkipStackDepth] = {};
    std::uint32_t ViewSettingState = 0;
    std::uint32_t MovieState = 0;

    // Low two bits the render mode; bit 29 reversed depth.
    std::uint32_t ModeWord = 0;
    // The renderer's switch word: bit 31 turns the deferred indirect pass off, bit 13 asks its light
    // propagation volume for a new injection in mode 1.
    std::uint32_t SwitchWord = 0;
    // The render size the frame is drawn at.
    std::uint32_t RenderWidth = 0;
    std::uint32_t RenderHeight = 0;

    qhgl::CGraphicsDevice* GetDevice() const { return m_device; }
    IRenderGraphObjectAccess* GetObjectAccess() const { return m_objects; }
    void SetObjectAccess(IRenderGraphObjectAccess* access) { m_objects = access; }
    bool IsReversedDepth() const { return (ModeWord & kRendererModeReversedDepth) != 0; }

    // Scene target sets pushed by "BeginScene" in this frame: "EndScene" pops only a set that its
    // "BeginScene" pushed. Nesting beyond 32 levels counts as not pushed.
    void NoteScenePush(bool pushed);
    bool TakeScenePush();
    // Scene target sets pushed and popped over the renderer's life (frame statistics; read anywhere).
    std::uint64_t GetScenePushTotal() const { return m_scenePushTotal.load(std::memory_order_relaxed); }
    std::uint64_t GetScenePopTotal() const { return m_scenePopTotal.load(std::memory_order_relaxed); }

    // The intermediate output target of scaled rendering ("HdrOutput" mode 1 sets it, mode 3 takes it);
    // cleared when a frame begins. The renderer holds a reference while it is set.
    void SetOutputTexture(qhgl::CRenderTarget* target);
    qhgl::CRenderTarget* GetOutputTexture() const { return m_output; }
    // Releases `target` once the frames that may still draw with it are done (three frames later).
    void QueueDeferredRelease(qhgl::CRenderTarget* target);
    // Drops the output target and every target waiting for release now (the device's objects go).
    void ReleaseDeviceObjects();
    void OnDeviceReset(CEngine*) override { ReleaseDeviceObjects(); }
    ~CRenderGraphRenderer() override { ReleaseDeviceObjects(); }

    // The movie system: creates a player with the creation parameters; null without a movie system (the
    // base).
    virtual IRenderGraphMoviePlayer* CreateMoviePlayer(const std::uint8_t (&/*parameters*/)[6]) {
        return nullptr;
    }
    // The movie hook: true when the renderer shows the player's picture itself.
    virtual bool OnMovieStatus(IRenderGraphMoviePlayer* /*player*/, std::uint32_t /*state*/) { return false; }

    // The view culling work of the view passes: binning of lights, decals and local ambient-specular maps
    // into the view's cluster grid or screen tiles. The view passes are not in this build: the base does no
    // work and answers false.
    virtual bool RunLightDecalCulling(const S_CULLING_WORK& /*work*/) { return false; }

    // The terrain steps of the view passes: the lighting step and the two drawing steps of a view's static
    // terrain (answering the sum of their draw counts), and the two steps that copy a view's terrain into its
    // texture atlas. Not in this build: the base draws nothing.
    virtual std::uint32_t RunStaticTerrainSteps(const S_STATIC_TERRAIN_WORK& /*work*/) { return 0; }
    virtual void RunTerrainCopyToTextureAtlas(CRenderGraphFrameContext* /*context*/,
                                              std::uint32_t /*viewSlot*/) {}
    // The renderer's second flag word (bit 3: clear temporal targets this frame).
    std::uint32_t FrameFlags = 0;

    // The pass of a node kind whose pass is not in this build (views, view settings, old effects, screen
    // layouts, nature, weather and water): the node's values and objects as its parameters gave them. The
    // base has none of these passes and answers false (nothing drawn).
    virtual bool RunNodePass(const S_NODE_PASS_WORK& /*work*/) { return false; }
    // The view objects' side of the view scene pass (draw groups, shading set-up, draw-list renderer, shadow
    // maps); null while the renderer has none, and the "View" node then draws nothing.
    virtual IViewScenePassServices* GetViewScenePassServices() { return nullptr; }
    // The view passes' depth copy (the scene depth into a depth target) and their composite of a texture
    // over the current target at an opacity. Not in this build: the base does nothing.
    virtual void CopyDepthToTarget(const qhgl::S_TEXTURE* /*depth*/, qhgl::CRenderTarget* /*target*/) {}
    virtual void CompositeTexture(const qhgl::S_TEXTURE* /*texture*/, float /*opacity*/) {}
    // The effect passes of the view passes that "OldEffect" drives: the typed effect drawer, the sky dome of
    // the static nature pass, the screen-parameter set-up, the effect draw lists and the effect reduction
    // levels (with their reduced depth). Not in this build: the base draws nothing and has no levels.
    virtual std::uint32_t DrawTypedEffects(const S_OLD_EFFECT_WORK& /*work*/) { return 0; }
    virtual bool ViewShowsSkyDome(const CRenderGraphFrameContext* /*context*/, std::uint32_t /*slot*/) {
        return false;
    }
    virtual std::uint32_t DrawSkyDome(const S_OLD_EFFECT_WORK& /*work*/) { return 0; }
    virtual void SetupScreenParameters(const S_OLD_EFFECT_WORK& /*work*/, void* (&/*resources*/)[2]) {}
    virtual std::uint32_t DrawEffectDrawLists(const S_OLD_EFFECT_WORK& /*work*/) { return 0; }
    virtual bool GetEffectReductionLevel(const S_OLD_EFFECT_WORK& /*work*/, std::uint32_t /*level*/,
                                         S_EFFECT_REDUCTION_LEVEL* /*out*/) {
        return false;
    }
    virtual void PrepareReducedDepth(const S_OLD_EFFECT_WORK& /*work*/, qhgl::CRenderTarget* /*surface*/,
                                     std::uint32_t /*operation*/, float /*factor*/) {}
    virtual std::uint32_t DrawEffectReductionLevel(const S_OLD_EFFECT_WORK& /*work*/, std::uint32_t /*level*/,
                                                   qhgl::CRenderTarget* const (&/*targets*/)[2],
                                                   float /*factor*/, bool /*first*/) {
        return 0;
    }
    // The view passes' vegetation wind passes and the renderer's field buffers they keep (two sets, made by
    // the first pass that needs them). Not in this build: the base runs nothing and holds no buffers.
    virtual void RunGrassVertexDisplacementPass(CRenderGraphFrameContext* /*context*/, std::uint32_t /*slot*/,
                                                qhgl::CShader* /*shader*/) {}
    virtual void RunTree2WindPass(CRenderGraphFrameContext* /*context*/, std::uint32_t /*slot*/,
                                  qhgl::CShader* /*shader*/) {}
    virtual void ReleaseGrassDisplacementBuffers() {}
    virtual void ReleaseTreeWindBuffers() {}
    // The view passes' snow-deformation pass and the renderer's two deformation buffers (not in this build).
    virtual void RunSnowDeformPass(CRenderGraphFrameContext* /*context*/, std::uint32_t /*slot*/,
                                   qhgl::CShader* /*shader*/, const qhgl::S_TEXTURE* /*depth*/) {}
    virtual void ReleaseSnowDeformBuffers() {}
    // The view passes' G-buffer edit passes (decals, snow cover, screen map and the copies between the
    // G-buffer and its edit copies); true when a pass or copy was recorded. Not in this build: the base
    // records nothing and answers false.
    virtual bool RunGBufferEditPasses(const S_GBUFFER_EDIT_WORK& /*work*/) { return false; }
    // The view passes' light drawing (shadows, then the light volumes of the planned passes) and the
    // shadow-only variant of renderer mode 1. Not in this build: the base draws nothing and answers false.
    virtual bool RunLightPassLights(const S_LIGHT_PASS_WORK& /*work*/) { return false; }
    virtual bool RunLightPassShadowOnly(const S_LIGHT_PASS_WORK& /*work*/) { return false; }
    // The view passes' deferred indirect lighting of the planned pass. Not in this build: the base draws
    // nothing and answers false.
    virtual bool RunDeferredIndirectPass(const S_DEFERRED_INDIRECT_WORK& /*work*/) { return false; }
    // The shader system's exposure texture, or null.
    virtual const qhgl::S_TEXTURE* GetExposureTexture() { return nullptr; }
    // The shader clock the passes set to the frame time while they draw, and its dirty bits.
    S_SHADER_CLOCK ShaderClock{};
    std::uint64_t ShaderClockDirty = 0;

    // The two size-bound caches (the first holds the stencil write-back texture): refreshed for write-back
    // mode `mode`; the renderer core owns them, the base has none.
    virtual void RefreshSizeBoundCaches(std::uint32_t /*mode*/) {}
    virtual const qhgl::S_TEXTURE* GetWriteBackTexture(std::uint32_t /*mode*/) { return nullptr; }
    void SetDevice(qhgl::CGraphicsDevice* device) { m_device = device; }

    // Nested graph runs of the "RenderGraph" node; a view offset without its nested bit is the view base.
    std::uint32_t GetViewBase() const { return ViewOffset & ~kViewOffsetNested; }

    // Opens a skip region: saves the skip bit (a fifth nesting level keeps no saved bit: its close restores
    // the bit of the fourth). Closing a region that was never opened leaves the bit as it is.
    void PushSkip();
    void PopSkip();

    // --- Frame operations --------------------------------------------------------------------------------
    bool BeginRenderNode(CEngine* engine, std::uint32_t frameNumber,
                         CRenderGraphFrameContext* context) override;
    void EndRenderNode(CEngine* engine, std::uint32_t frameNumber, std::uint32_t workCount,
                       CRenderGraphFrameContext* context) override;
    void Present(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context,
                 bool present) override;
    bool IsSkipping() const override { return (WorkFlags & kWorkFlagSkip) != 0; }
    // Device profiling events named "%s" with the name.
    void BeginProfileMarker(const char* name) override;
    void EndProfileMarker() override;
    // A nested graph's records walked as a run walks them, without the frame brackets.
    virtual void RunNestedRenderGraph(CEngine* engine, std::uint32_t frameNumber,
                                      CRenderGraphFrameContext* context, CGraphContents* graph,
                                      std::uint32_t* workCount);

    // --- Device operations of the nodes (the device's own when one is attached) -------------------------
    virtual void BeginDeviceProfileEvent(const char* text);
    virtual void EndDeviceProfileEvent();
    // The view library's raster-state word (fill, cull and the raster state pair); the view passes that apply
    // it are not in this build, so the base records nothing.
    virtual void ApplyRasterStateWord(std::uint64_t /*word*/) {}
    // The view library's colour-state word (blending and colour writes per target, blend fields) and
    // depth-stencil word; not in this build, so the base records nothing.
    virtual void SetColorTargetWriteState(std::uint64_t /*word*/) {}
    virtual void ApplyDepthStencilState(std::uint64_t /*word*/) {}
    virtual bool Begin2D();
    virtual void End2D();
    // The renderer's debug message hook: does nothing in this system.
    virtual void ReportRenderError(CEngine* /*engine*/, const char* /*message*/) {}

private:
    qhgl::CGraphicsDevice* m_device;
    IRenderGraphObjectAccess* m_objects = nullptr;
    qhgl::CRenderTarget* m_output = nullptr;
    struct S_RETIRED {
        qhgl::CRenderTarget* target;
        std::uint32_t framesLeft;
    };
    S_RETIRED m_retired[8] = {};
    std::uint32_t m_scenePushes = 0; // one bit per open "BeginScene", innermost in bit 0
    std::uint32_t m_sceneDepth = 0;
    std::atomic<std::uint64_t> m_scenePushTotal{0};
    std::atomic<std::uint64_t> m_scenePopTotal{0};
};

// The engine's renderer when it is a render-graph renderer, else null.
CRenderGraphRenderer* GetRenderGraphRenderer(const CEngine* engine);

} // namespace wexo::impl_qhgl
