// The layout manager: creation, view records, the layout list and the channel groups.
#include "engine/layout/layout_manager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/global_lock.h"
#include "engine/core/math/matrix.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector.h"
#include "engine/core/system.h"
#include "engine/layout/font.h"
#include "engine/layout/font_system.h"
#include "engine/layout/glyph_writer_base.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/layout_heap.h"
#include "engine/layout/layout_utilities.h"
#include "engine/layout/pane_draw.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"
#include "engine/layout/scroll_view.h"
#include "platform/kernel/clock.h"

namespace qhgl::scl {

namespace {

CLayoutManager* g_layoutManager = nullptr;

// The render-job kinds; their creation functions come with the render jobs.
constexpr const char* kRenderJobKindNames[kRenderJobKindCount] = {
    "S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX",
    "S_TEXT_DRAW_JOB_CREATE_CTX",
    "S_RESET_FONTSYSTEM_JOB_CREATE_CTX",
    "S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX",
    "",
    "S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX",
};

} // namespace

const char* GetRenderJobKindName(u32 kind) {
    return kind < kRenderJobKindCount ? kRenderJobKindNames[kind] : nullptr;
}

IRenderJob* CLayoutManager::CreateRenderJob(u32 kind, const SJobCreateContext& context) {
    const RenderJobCreateFunction create = GetRenderJobCreateFunction(kind);
    return create && m_allocator ? create(&context, m_allocator) : nullptr;
}

CAllocatorHolder* SelectAllocatorHolder(CAllocatorHolder* holder, u64 size) {
    const CLayoutManager* manager = GetLayoutManager();
    return ChooseHeap(holder, manager ? manager->GetAllocatorHolder() : nullptr, size);
}

S_VECTOR4* UnprojectViewPixel(S_VECTOR4* out, float x, float y, u32 viewIndex) {
    CLayoutManager* manager = GetLayoutManager();
    const SLayoutViewRecord* view = manager ? manager->GetLayoutViewSlot(viewIndex) : nullptr;
    if (!view) {
        *out = S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    const float w = static_cast<float>(view->size[0]);
    const float h = static_cast<float>(view->size[1]);
    const S_MATRIX viewport{{{w / 2.0f, 0.0f, 0.0f, 0.0f},
                             {0.0f, -h / 2.0f, 0.0f, 0.0f},
                             {0.0f, 0.0f, 1.0f, 0.0f},
                             {w / 2.0f, h / 2.0f, 0.0f, 1.0f}}};
    const float s = view->referenceScale;
    const S_VECTOR4 pixel{x * s, y * s, view->referenceDepth, s};
    const S_MATRIX inverseViewport = MatrixInverse(viewport);
    const S_MATRIX inverseProjection = MatrixInverse(view->viewProjection);
    S_VECTOR4 step;
    TransformVector4(&step, &inverseViewport, &pixel);
    TransformVector4(out, &inverseProjection, &step);
    return out;
}

CLayoutManager* GetLayoutManager() {
    return g_layoutManager;
}

CLayoutManager* CLayoutManager::Create(CGraphicsDevice* device, CLayoutShader* shader,
                                       IMemoryAllocator* allocator, s32 mode, s32 drawFlags) {
    S_LAYOUT_MANAGER_PARAM param;
    param.mode = mode;
    param.drawFlags = drawFlags;
    return Create(device, shader, allocator, param);
}

CLayoutManager* CLayoutManager::Create(CGraphicsDevice* device, CLayoutShader* shader,
                                       IMemoryAllocator* allocator, const S_LAYOUT_MANAGER_PARAM& param) {
    if (g_layoutManager) {
        return nullptr;
    }
    auto* manager = new CLayoutManager();
    manager->m_device = device;
    manager->m_shader = shader;
    manager->m_allocator = allocator ? allocator : EngineDefaultAllocator();
    manager->m_param = param;
    manager->SetReferenceCount(1);
    // Containers that outgrow their own heaps fall back to the manager's allocator.
    if (manager->m_allocator) {
        manager->m_fallbackHeap = CAllocatorHolder::Create(manager->m_allocator, manager->m_allocator);
        SetFallbackAllocator(manager->m_fallbackHeap);
    }
    // Quads size their draw buffers by the vertex this manager writes.
    GetLayoutSettings().drawBufferCount = manager->GetVertexStride();
    manager->m_fontSystem = new CFontSystem();
    manager->m_fontSystem->SetReferenceCount(1);
    if (manager->m_allocator) {
        manager->m_jobQueue = CRenderJobQueue::Create(manager->m_allocator);
    }
    manager->InitViews();
    g_layoutManager = manager;
    return manager;
}

void CLayoutManager::DiscardJobs() {
    if (m_jobQueue) {
        m_jobQueue->DropAllPending();
        m_jobQueue->DropAllRunning();
    }
}

void CLayoutManager::SetPaneColorScale(float scale) {
    S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX context;
    context.scale = scale;
    IRenderJob* job = CreateRenderJob(3, context);
    if (job && !(m_jobQueue && m_jobQueue->Append(job))) {
        job->Destroy(); // no queue or no room: the job would never run
    }
}

void CLayoutManager::AdoptSharedQuad(CResource* quad) {
    if (m_sharedQuad && m_sharedQuad != quad) {
        m_sharedQuad->Release();
    }
    m_sharedQuad = quad;
}

CLayoutManager::~CLayoutManager() {
    AdoptSharedQuad(nullptr);
    for (CLayout* layout : m_layouts) {
        ReleaseEngineObjectRef(layout);
    }
    m_layouts.clear();
    for (CRenderContext* context : m_renderContexts) {
        context->Release();
    }
    m_renderContexts.clear();
    for (CResource* held : {static_cast<CResource*>(m_fontA), static_cast<CResource*>(m_fontB),
                            static_cast<CResource*>(m_glyphWriter)}) {
        if (held) {
            held->Release();
        }
    }
    if (m_fontSystem) {
        m_fontSystem->Release();
    }
    if (m_jobQueue) {
        m_jobQueue->Release();
        m_jobQueue = nullptr;
    }
    if (m_fallbackHeap) {
        if (GetFallbackAllocator() == m_fallbackHeap) {
            SetFallbackAllocator(nullptr);
        }
        m_fallbackHeap->Release();
    }
    if (g_layoutManager == this) {
        g_layoutManager = nullptr;
    }
}

SLayoutViewRecord* CLayoutManager::GetLayoutViewSlot(u32 index) {
    return index < kLayoutViewCount ? &m_views[index] : nullptr;
}

bool CLayoutManager::InitViews() {
    for (SLayoutViewRecord& view : m_views) {
        SetupView(&view, 1, 1920, 1080);
    }
    return true;
}

namespace {
// The vector rotated by the quaternion, normalised over x, y, z with w kept.
S_VECTOR4 RotateAxis(const S_QUATERNION& rotation, const S_VECTOR4& axis) {
    S_VECTOR4 out{};
    QuaternionRotateVector(&out, &rotation, &axis);
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    if (length > 0.0f) {
        out.x /= length;
        out.y /= length;
        out.z /= length;
    }
    return out;
}
} // namespace

void CLayoutManager::SetCameraByRotation(SLayoutViewRecord* view, const SCameraRotationParams& params) {
    if (!view) {
        return;
    }
    const S_QUATERNION rotation{params.rotation[0], params.rotation[1], params.rotation[2],
                                params.rotation[3]};
    const S_VECTOR4 forward = RotateAxis(rotation, S_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f});
    SLayoutCamera& camera = view->camera;
    camera.position =
        S_VECTOR4{params.position[0], params.position[1], params.position[2], params.position[3]};
    camera.target = S_VECTOR4{
        camera.position.x + forward.x * params.distance, camera.position.y + forward.y * params.distance,
        camera.position.z + forward.z * params.distance, camera.position.w + forward.w * params.distance};
    camera.up = RotateAxis(rotation, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f});
    camera.fieldOfView = params.fieldOfView;
    camera.orthoScale = params.orthoScale;
}

void CLayoutManager::SetupView(SLayoutViewRecord* view, s32 mode, s32 width, s32 height) {
    if (view) {
        view->camera = SLayoutCamera{};
        view->cameraMode = mode;
        view->size[0] = width;
        view->size[1] = height;
    }
}

void CLayoutManager::SetViewSize(SLayoutViewRecord* view, s32 width, s32 height) {
    if (view) {
        view->size[0] = width;
        view->size[1] = height;
    }
}

void CLayoutManager::SetViewMode(SLayoutViewRecord* view, s32 mode) {
    if (view) {
        view->cameraMode = mode;
    }
}

void CLayoutManager::AddLayout(CLayout* layout) {
    // One reference for the list; the caller keeps the one it was made with.
    AddReferenceUnderGlobalLock(layout);
    m_layouts.push_back(layout);
}

CLayout* CLayoutManager::CreateLayout() {
    auto* layout = new CLayout();
    layout->SetReferenceCount(1);
    AddLayout(layout);
    return layout;
}

CLayout* CLayoutManager::LoadLayout(const u8* data, size_t size, ELayoutFileRefusal* reason) {
    CLayout* layout = qhgl::scl::LoadLayout(data, size, reason);
    if (layout) {
        AddLayout(layout);
    }
    return layout;
}

namespace {
template <typename T> void Hold(T** slot, T* object) {
    if (object) {
        object->AddReference();
    }
    if (*slot) {
        (*slot)->Release();
    }
    *slot = object;
}
} // namespace

CGlyphWriterBase* CLayoutManager::SetFonts(CFont* fontA, CFont* fontB, CGlyphWriterBase* writer) {
    Hold(&m_fontA, fontA);
    Hold(&m_fontB, fontB);
    Hold(&m_glyphWriter, writer);
    if (m_fontSystem && fontA && fontA->GetFontSet()) {
        m_fontSystem->Initialize(const_cast<CFontSet*>(fontA->GetFontSet()));
    }
    // Each render context would get a text renderer here; the text renderer is made by the drawing
    // library above this one, so the contexts keep drawing no text until one is attached to them.
    m_textBatchLimit = writer ? writer->GetCapacity() : 0;
    m_fontsSet = true;
    return writer;
}

bool CLayoutManager::ResetFonts(CFont* fontA, CFont* fontB) {
    if (!m_fontsSet) {
        return false;
    }
    if (m_jobQueue) {
        for (s32 kind : {0, 1}) {
            m_jobQueue->DropPendingOfKind(kind);
        }
        for (s32 kind : {0, 1}) {
            m_jobQueue->DropRunningOfKind(kind);
        }
    }
    // A font-reset job per render context. Layouts carry no text object of their own yet, so the list of
    // objects whose font the reset re-points is empty.
    for (CRenderContext* context : m_renderContexts) {
        S_RESET_FONTSYSTEM_JOB_CREATE_CTX reset;
        reset.key = context->GetId();
        reset.fontA = fontA;
        reset.fontB = fontB;
        IRenderJob* job = CreateRenderJob(2, reset);
        if (job && !(m_jobQueue && m_jobQueue->Append(job))) {
            job->Destroy();
        }
    }
    if (m_fontSystem && fontA && fontA->GetFontSet()) {
        m_fontSystem->SetFontSet(const_cast<CFontSet*>(fontA->GetFontSet()));
    }
    Hold(&m_fontA, fontA);
    if (fontB) {
        Hold(&m_fontB, fontB);
    }
    return true;
}

void CLayoutManager::GetFonts(CFont** fontA, CFont** fontB, CGlyphWriterBase** writer) const {
    if (fontA) {
        *fontA = m_fontsSet ? m_fontA : nullptr;
    }
    if (fontB) {
        *fontB = m_fontsSet ? m_fontB : nullptr;
    }
    if (writer) {
        *writer = m_fontsSet ? m_glyphWriter : nullptr;
    }
}

CLayout* CLayoutManager::LoadLayoutWithRoom(IInputStream* input, u32 tag, u32 extraTextures, u32 extraPanes,
                                            u32 extraGroups, u32 extraAnimations, u32 creationFlag,
                                            IMemoryAllocator* allocator, const u8* noRenderTextures) {
    CLayoutDataLoader loader(m_device, this, allocator ? allocator : m_allocator, m_allocator, m_allocator);
    CLayout* layout = nullptr;
    if (loader.Open(input, tag)) {
        const u32 extraArena = (22 * extraTextures + 5 * extraPanes + extraGroups + extraAnimations) * 8;
        layout = loader.Build(extraTextures, extraPanes, extraGroups, extraAnimations, 0, extraArena,
                              creationFlag, noRenderTextures ? *noRenderTextures != 0 : false);
    }
    loader.Close();
    if (layout) {
        AddLayout(layout);
    }
    return layout;
}

CViewMask* CLayoutManager::CreateViewMask() {
    auto* mask = new (std::nothrow) CViewMask(m_nextViewId++);
    if (mask) {
        mask->AddReference();
    }
    return mask;
}

CScrollView* CLayoutManager::CreateScrollView() {
    CViewMask* mask = CreateViewMask();
    if (!mask) {
        return nullptr;
    }
    auto* view = new (std::nothrow) CScrollView(mask);
    mask->Release(); // the view holds its own count
    if (view) {
        view->AddReference();
    }
    return view;
}

CListView* CLayoutManager::CreateListView() {
    CViewMask* mask = CreateViewMask();
    if (!mask) {
        return nullptr;
    }
    auto* view = new (std::nothrow) CListView(mask, this);
    mask->Release();
    if (view) {
        view->AddReference();
    }
    return view;
}

void CLayoutManager::ReleaseLayout(CLayout* layout) {
    const auto it = std::find(m_layouts.begin(), m_layouts.end(), layout);
    if (it == m_layouts.end()) {
        return;
    }
    m_layouts.erase(it);
    ReleaseEngineObjectRef(layout);
}

CRenderContext* CLayoutManager::CreateRenderContext(s32 cameraMode, IMemoryAllocator* allocator) {
    CRenderContext* context = CRenderContext::Create(allocator ? allocator : m_allocator);
    if (!context) {
        return nullptr;
    }
    CRenderContext::SInit init;
    init.device = m_device;
    init.shader = m_shader;
    init.fontB = m_fontB;
    init.sharedState = &m_sharedState;
    init.screenWidth = m_referenceSize[0];
    init.screenHeight = m_referenceSize[1];
    init.cameraMode = cameraMode;
    init.id = m_nextRenderContextId++;
    context->Init(init);
    context->GetJobContext().SetFontSystem(m_fontSystem);
    context->SetReferenceCount(2); // the list's and the caller's
    m_renderContexts.push_back(context);
    return context;
}

void CLayoutManager::ReleaseRenderContext(CRenderContext* context) {
    const auto it = std::find(m_renderContexts.begin(), m_renderContexts.end(), context);
    if (it == m_renderContexts.end()) {
        return;
    }
    m_renderContexts.erase(it);
    context->Release();
}

void CLayoutManager::SignalRenderContexts() {
    for (CRenderContext* context : m_renderContexts) {
        u32 expected = 0;
        context->done.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
    }
}

void CLayoutManager::WaitRenderContexts() {
    for (CRenderContext* context : m_renderContexts) {
        u32 expected = 1;
        while (!context->done.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
            expected = 1;
            plat::YieldThread();
        }
    }
}

s32 CLayoutManager::GetChannelGroup(s32 channel) {
    if (channel < 0 || channel > 75) {
        return -1;
    }
    if (channel <= 7) {
        return 0;
    }
    if (channel <= 9) {
        return 1;
    }
    if (channel <= 19) {
        return 2;
    }
    if (channel <= 35) {
        return 3;
    }
    if (channel <= 50) {
        return 4;
    }
    if (channel <= 53) {
        return 5;
    }
    if (channel == 54) {
        return 6;
    }
    if (channel <= 56) {
        return 4;
    }
    if (channel == 57) {
        return 2;
    }
    if (channel <= 73) {
        return 7;
    }
    return channel == 74 ? 8 : 9;
}

} // namespace qhgl::scl
