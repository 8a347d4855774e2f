// The layout library's one manager per process: creation settings, the eight view records, the layouts
// it made (empty or built from screen-layout data), the two user values and the channel-group table.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/io/input_stream.h"
#include "engine/core/math/math_types.h"

#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/layout/render_context.h"
#include "engine/layout/screen_layout_file.h"

namespace qhgl {
class CGraphicsDevice;
class IMemoryAllocator;
} // namespace qhgl

namespace qhgl::scl {

class CFontSystem;
class CLayout;
class CAllocatorHolder;
class CLayoutShader;
class CRenderJobQueue;
class IRenderJob;
struct SJobCreateContext;
class CFont;
class CGlyphWriterBase;
class CViewMask;
class CScrollView;
class CListView;

struct S_LAYOUT_MANAGER_PARAM {
    u8 paneSwitch = 1;
    float defaultEdgeWidth = 0.0f;
    s32 mode = 0;
    s32 drawFlags = 0;
    u32 heap2Size = 0x100000;
    u32 heap1Size = 0x100000;
    u32 fontHeapSize = 0x100000;
    u32 heap3Size = 204800;
    u32 heap4Size = 512000;
    u8 vertexWeightSwitch = 0;
    s32 batchItemLimit = 0;
    u8 sharedAtlasSwitch = 0;
    u8 atlasForAllSwitch = 0;
    s32 atlasSize[2] = {0, 0};
};

// One way of looking at layouts: the camera mode (0 perspective whose layout plane fills the view,
// 1 orthographic) and the pixel size.
// The camera a layout view is seen through: placement and lens. The matrices it would build belong to the
// layout renderer; the view record keeps their product below.
struct SLayoutCamera {
    S_VECTOR4 position{0.0f, 0.0f, 0.0f, 0.0f};
    S_VECTOR4 target{0.0f, 0.0f, 1.0f, 0.0f};
    S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    float fieldOfView = 0.0f;
    float orthoScale = 1.0f;
};

// How SetCameraByRotation places a camera: at the position, looking along the rotated +z axis at the
// point distance away, with the rotated +y axis up.
struct SCameraRotationParams {
    float position[4];
    float rotation[4]; // quaternion x, y, z, w
    float reserved[4];
    float fieldOfView;
    float orthoScale;
    float distance;
};

struct SLayoutViewRecord {
    SLayoutCamera camera;
    s32 cameraMode = 0;
    s32 size[2] = {0, 0};
    // The layout view's copies of its camera: the view-projection matrix and the two reference values
    // (depth and scale) a pixel is unprojected with. Identity, 0 and 1 until a camera is bound.
    S_MATRIX viewProjection{{{1.0f, 0.0f, 0.0f, 0.0f},
                             {0.0f, 1.0f, 0.0f, 0.0f},
                             {0.0f, 0.0f, 1.0f, 0.0f},
                             {0.0f, 0.0f, 0.0f, 1.0f}}};
    float referenceDepth = 0.0f;
    float referenceScale = 1.0f;
};

inline constexpr u32 kLayoutViewCount = 8;

// Render-job kinds by index; index 4 has no kind.
inline constexpr u32 kRenderJobKindCount = 6;
const char* GetRenderJobKindName(u32 kind);

class CLayoutManager : public CResource {
public:
    // The manager with one reference, or null while one exists. A null allocator takes the engine's
    // default allocator.
    static CLayoutManager* Create(CGraphicsDevice* device, CLayoutShader* shader, IMemoryAllocator* allocator,
                                  const S_LAYOUT_MANAGER_PARAM& param);
    static CLayoutManager* Create(CGraphicsDevice* device, CLayoutShader* shader, IMemoryAllocator* allocator,
                                  s32 mode, s32 drawFlags = 0);

    ~CLayoutManager() override;
    void DeleteThis() override { delete this; }

    // View record 0 to 7; null above 7.
    SLayoutViewRecord* GetLayoutViewSlot(u32 index);
    static void SetupView(SLayoutViewRecord* view, s32 mode, s32 width, s32 height);
    static void SetViewSize(SLayoutViewRecord* view, s32 width, s32 height);
    static void SetViewMode(SLayoutViewRecord* view, s32 mode);
    // Every record back to the default camera in mode 1 at 1920 x 1080. Always true.
    bool InitViews();
    static void SetCameraByRotation(SLayoutViewRecord* view, const SCameraRotationParams& params);

    // An empty layout: one reference for the list, one for the caller.
    CLayout* CreateLayout();
    // A layout built from screen-layout data, listed like CreateLayout's; null with the reason set when
    // the data is refused.
    CLayout* LoadLayout(const u8* data, size_t size, ELayoutFileRefusal* reason);
    // Drops the list's reference on a listed layout; nothing for one that is not listed.
    void ReleaseLayout(CLayout* layout);
    u32 GetLayoutCount() const { return static_cast<u32>(m_layouts.size()); }

    // A render context seen through the camera mode, with the next context id; one reference for the
    // list and one for the caller. Null when no allocator can make it (null: the manager's).
    CRenderContext* CreateRenderContext(s32 cameraMode, IMemoryAllocator* allocator = nullptr);
    // Drops the list's reference on a listed context; nothing for one that is not listed.
    void ReleaseRenderContext(CRenderContext* context);
    u32 GetRenderContextCount() const { return static_cast<u32>(m_renderContexts.size()); }
    CRenderContext* GetRenderContext(u32 index) const {
        return index < m_renderContexts.size() ? m_renderContexts[index] : nullptr;
    }
    // Every listed context's done word from 0 to 1 (a word that is not 0 is kept).
    void SignalRenderContexts();
    // Waits, context by context, until each done word can be taken from 1 back to 0, yielding between
    // attempts.
    void WaitRenderContexts();
    SSharedDrawingState* GetSharedDrawingState() { return &m_sharedState; }

    void SetUserValue1(void* value) { m_userValue1 = value; }
    void SetUserValue2(void* value) { m_userValue2 = value; }
    void* GetUserValue1() const { return m_userValue1; }
    void* GetUserValue2() const { return m_userValue2; }

    // The channel group of a layout animation channel (0 to 75); -1 outside.
    static s32 GetChannelGroup(s32 channel);

    // The display size the game's screen manager stores; render targets of layouts are made at it.
    void SetReferenceSize(s32 width, s32 height) {
        m_referenceSize[0] = width;
        m_referenceSize[1] = height;
    }
    s32 GetReferenceWidth() const { return m_referenceSize[0]; }
    s32 GetReferenceHeight() const { return m_referenceSize[1]; }

    const S_LAYOUT_MANAGER_PARAM& GetParam() const { return m_param; }
    s32 GetMode() const { return m_param.mode; }
    // 40 bytes per layout vertex, 44 with the vertex weight.
    u32 GetVertexStride() const { return m_param.vertexWeightSwitch ? 44u : 40u; }
    u32 GetVertexElementCount() const { return m_param.vertexWeightSwitch ? 6u : 5u; }
    // Made at creation; fonts reach it through its Initialize.
    CFontSystem* GetFontSystem() const { return m_fontSystem; }
    // Made at creation from the allocator; null when that failed or there is no allocator.
    CRenderJobQueue* GetRenderJobQueue() const { return m_jobQueue; }
    // Drops every queued job of kinds 0 to 5, pending then running.
    void DiscardJobs();
    // Queues a colour-scale job with the scale for the render contexts; nothing when no job can be made
    // or the pending list is full.
    void SetPaneColorScale(float scale);
    // A job of the kind from its creation context through the registered creation function, taken from
    // the manager's allocator; null for kind 4, a kind past 5, a context of another kind or no allocator.
    IRenderJob* CreateRenderJob(u32 kind, const SJobCreateContext& context);
    CGraphicsDevice* GetDevice() const { return m_device; }
    // The holder over the manager's allocator (the library-wide fallback while the manager lives).
    CAllocatorHolder* GetAllocatorHolder() const { return m_fallbackHeap; }
    // The fonts and the glyph writer the text drawing uses (a reference taken on each, the old ones
    // released): the font system takes font A's glyph tables and the text batch limit becomes the
    // writer's glyph capacity. Returns the writer.
    CGlyphWriterBase* SetFonts(CFont* fontA, CFont* fontB, CGlyphWriterBase* writer);
    // Font A and B (B kept when null) for the text drawing from now on: the queued text jobs are dropped
    // and the font system points at font A. False before SetFonts.
    bool ResetFonts(CFont* fontA, CFont* fontB);
    // Font A, font B and the glyph writer (no references taken); three nulls before SetFonts.
    void GetFonts(CFont** fontA, CFont** fontB, CGlyphWriterBase** writer) const;
    bool AreFontsSet() const { return m_fontsSet; }
    // A layout from a screen-layout stream with room for the extra objects; null when refused. The
    // layout is listed like LoadLayout's.
    CLayout* LoadLayoutWithRoom(IInputStream* input, u32 tag, u32 extraTextures, u32 extraPanes,
                                u32 extraGroups, u32 extraAnimations, u32 creationFlag,
                                IMemoryAllocator* allocator, const u8* noRenderTextures);
    // A view mask with the next view id (one reference for the caller).
    CViewMask* CreateViewMask();
    // Controllers over whole layouts, each with a view mask of its own; null when none can be made.
    CScrollView* CreateScrollView();
    CListView* CreateListView();
    // Glyphs a text canvas prints into one batch (the glyph writer's capacity); 0: no limit.
    void SetTextBatchLimit(u32 limit) { m_textBatchLimit = limit; }
    u32 GetTextBatchLimit() const { return m_textBatchLimit; }
    IMemoryAllocator* GetAllocator() const { return m_allocator; }
    CLayoutShader* GetLayoutShader() const { return m_shader; }
    // The shared full-screen quad the manager keeps one reference to (made by the off-screen drawing on
    // first use, released with the manager); adopting one releases the old.
    CResource* GetSharedQuad() const { return m_sharedQuad; }
    void AdoptSharedQuad(CResource* quad);

private:
    CLayoutManager() = default;
    void AddLayout(CLayout* layout);

    CGraphicsDevice* m_device = nullptr;
    CLayoutShader* m_shader = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    S_LAYOUT_MANAGER_PARAM m_param;
    std::vector<CLayout*> m_layouts;
    std::vector<CRenderContext*> m_renderContexts;
    s32 m_nextRenderContextId = 0;
    SSharedDrawingState m_sharedState;
    SLayoutViewRecord m_views[kLayoutViewCount];
    void* m_userValue1 = nullptr;
    void* m_userValue2 = nullptr;
    s32 m_referenceSize[2] = {0, 0};
    CAllocatorHolder* m_fallbackHeap = nullptr;
    CFontSystem* m_fontSystem = nullptr;
    CRenderJobQueue* m_jobQueue = nullptr;
    u32 m_textBatchLimit = 0;
    CResource* m_sharedQuad = nullptr;
    CFont* m_fontA = nullptr;
    CFont* m_fontB = nullptr;
    CGlyphWriterBase* m_glyphWriter = nullptr;
    bool m_fontsSet = false;
    s32 m_nextViewId = 0;
};

// The holder for a block of size bytes: the given one when its allocator's largest free block is larger,
// else the layout manager's own holder under the same test, else null.
CAllocatorHolder* SelectAllocatorHolder(CAllocatorHolder* holder, u64 size);

// A pixel of view record viewIndex into layout space: (x s, y s, z0, s) through the inverse viewport and
// the inverse view-projection matrix; (0, 0, 0, 0) without a manager or for an index above 7.
S_VECTOR4* UnprojectViewPixel(S_VECTOR4* out, float x, float y, u32 viewIndex);

// The process-wide manager: set by Create, cleared when the manager goes.
CLayoutManager* GetLayoutManager();

} // namespace qhgl::scl
