// The layout library's render context: the per-context state the manager hands out (id, camera mode,
// done word, shared drawing state, rectangle packer) and its pass over the render-job queue.
#pragma once

#include <atomic>
#include <vector>

#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/layout/rect_packer.h"
#include "engine/layout/render_jobs.h"

namespace qhgl {
class CGraphicsDevice;
class IMemoryAllocator;
} // namespace qhgl

namespace qhgl::scl {

class CFont;
class CLayout;
class CLayoutShader;
class CRenderJobQueue;

// The drawing state every render context of one manager shares: the manager clears it except for the
// four scale values; each context stores a pointer to its own camera data here while it draws.
struct SSharedDrawingState {
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const void* cameraData = nullptr;
    u32 drawnLayouts = 0;
};

class CRenderContext final : public CResource {
public:
    struct SInit {
        CGraphicsDevice* device = nullptr;
        CLayoutShader* shader = nullptr;
        CFont* fontB = nullptr;
        SSharedDrawingState* sharedState = nullptr;
        CResource* vertexDeclaration = nullptr;
        s32 screenWidth = 0;
        s32 screenHeight = 0;
        s32 cameraMode = 0;
        s32 id = 0;
    };

    // A context from the allocator with no reference yet; null without an allocator or memory.
    static CRenderContext* Create(IMemoryAllocator* allocator);
    ~CRenderContext() override;
    void DeleteThis() override;

    void Init(const SInit& init);
    // The text drawer and the font it draws with; a reference is held on each (the old ones released).
    void AttachTextDrawer(CResource* drawer, CFont* fontB);
    CResource* GetTextDrawer() const { return m_textDrawer; }

    // Frame bracket: with an atlas size the packer is initialised at frame start (gap 4) and emptied at
    // frame end; frame end also promotes the queue's pending jobs.
    void BeginFrame(s32 atlasWidth, s32 atlasHeight);
    void EndFrame(CRenderJobQueue* queue);

    // One pass over the running list (skipped while another holds it): jobs keyed to another context
    // go to the back, the others run; finished and given-up jobs leave for the retired list, jobs that
    // ask to be tried again go to the back. Returns how many jobs left the running list.
    u32 ExecuteJobs(CRenderJobQueue* queue);

    // Draws a layout through the context; the layout drawing is not part of this library, so nothing is
    // drawn and the answer is false.
    bool DrawLayout(CLayout* layout);

    s32 GetId() const { return m_id; }
    s32 GetCameraMode() const { return m_cameraMode; }
    s32 GetScreenWidth() const { return m_screenSize[0]; }
    s32 GetScreenHeight() const { return m_screenSize[1]; }
    SSharedDrawingState* GetSharedState() const { return m_sharedState; }
    CRenderJobContext& GetJobContext() { return m_jobContext; }
    CRectPacker& GetRectPacker() { return m_packer; }

    // 0 idle, 1 signalled by the manager until the waiting side takes it back to 0.
    std::atomic<u32> done{0};

private:
    explicit CRenderContext(IMemoryAllocator* allocator) : m_allocator(allocator) {}

    IMemoryAllocator* m_allocator;
    CGraphicsDevice* m_device = nullptr;
    CLayoutShader* m_shader = nullptr;
    CFont* m_fontB = nullptr;
    CResource* m_textDrawer = nullptr;
    SSharedDrawingState* m_sharedState = nullptr;
    CResource* m_vertexDeclaration = nullptr;
    s32 m_screenSize[2] = {0, 0};
    s32 m_cameraMode = 0;
    s32 m_id = 0;
    float m_cameraData[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CRenderJobContext m_jobContext;
    CRectPacker m_packer;
    bool m_packerActive = false;
    // Jobs that left the running list and wait for the retired list.
    std::vector<IRenderJobEntry*> m_finished;
};

} // namespace qhgl::scl
