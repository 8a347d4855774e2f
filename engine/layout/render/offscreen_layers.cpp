// Layer compositor, screen capture target and full-screen quad over a render context's target stack and
// 2D drawing.
#include "engine/layout/render/offscreen_layers.h"

#include <new>

#include "engine/core/allocator.h"
#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_context.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"
#include "engine/layout/allocator_holder.h"
#include "engine/layout/layout.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render/layout_draw.h"

namespace qhgl::scl {

namespace {

constexpr float kFullUv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr u32 kOpaqueWhite = 0xFFFFFFFFu;
constexpr u32 kTextureStage = E_STAGE_PIXEL;

LayerViewMaker g_viewMaker = nullptr;
void* g_viewMakerUser = nullptr;

template <class T> T* CreateIn(IMemoryAllocator* allocator) {
    if (!allocator) {
        return nullptr;
    }
    void* block = allocator->AllocateCleared(sizeof(T), nullptr);
    if (!block) {
        return nullptr;
    }
    T* object = new (block) T();
    object->SetReferenceCount(1); // the creator's
    return object;
}

template <class T> void DestroyIn(T* object, IMemoryAllocator* allocator) {
    object->~T();
    if (allocator) {
        allocator->Free(object);
    }
}

CRenderTarget* FirstTarget(CTexture* texture) {
    return texture && texture->m_renderTargetCount ? &texture->m_renderTargets[0] : nullptr;
}

// Stretches the whole texture onto the rectangle in the open 2D batch.
void StretchTexture(qhgl::CRenderContext* recorder, CTexture* texture, float x0, float y0, float x1,
                    float y1) {
    recorder->SetTexture(kTextureStage, 0, texture);
    const float rect[4] = {x0, y0, x1, y1};
    recorder->StretchRect(rect, kFullUv, kOpaqueWhite, 0.0f);
}

} // namespace

void SetLayerViewMaker(LayerViewMaker maker, void* user) {
    g_viewMaker = maker;
    g_viewMakerUser = user;
}

bool PushTextureTarget(qhgl::CRenderContext* recorder, CTexture* target, CTexture* depth, u32 clearMask,
                       u32 clearColour) {
    CRenderTarget* colour = FirstTarget(target);
    if (!recorder || !colour) {
        return false;
    }
    if (!recorder->PushRenderTargetSet(&colour, FirstTarget(depth), 1)) {
        return false;
    }
    recorder->ApplyRenderTargets();
    recorder->SetWholeTargetViewport();
    if (clearMask) {
        recorder->Clear(clearMask, clearColour, 1.0f, 0);
    }
    return true;
}

// ---- Layer compositor ----

CLayerCompositor* CLayerCompositor::Create(IMemoryAllocator* allocator) {
    CLayerCompositor* compositor = CreateIn<CLayerCompositor>(allocator);
    if (compositor) {
        compositor->m_allocator = allocator;
    }
    return compositor;
}

void CLayerCompositor::SizeArrays() {
    m_holder = CAllocatorHolder::Create(m_allocator, m_allocator);
    m_slots.BindAllocator(m_holder);
    m_layers.BindAllocator(m_holder);
    m_views.BindAllocator(m_holder);
    m_viewRects.BindAllocator(m_holder);
    m_slots.Reserve(kCompositorLayerCapacity);
    m_slots.Resize(kCompositorLayerCapacity, nullptr);
    m_layers.Reserve(kCompositorLayerCapacity);
    m_views.Reserve(kCompositorViewCapacity);
    m_viewRects.Reserve(kCompositorViewCapacity);
}

bool CLayerCompositor::InitWithTargets(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                       CTexture* colour, CTexture* depth) {
    if (!colour || !depth) {
        return false;
    }
    m_manager = manager;
    m_recorder = recorder;
    colour->AddReference();
    depth->AddReference();
    m_colour = colour;
    m_depth = depth;
    SizeArrays();
    return true;
}

bool CLayerCompositor::InitWithSize(CLayoutManager* manager, CGraphicsDevice* device,
                                    qhgl::CRenderContext* recorder, u32 width, u32 height, bool srgb,
                                    u32 flags) {
    (void)flags; // creation flags of the targets: the device's targets take none
    if (!device) {
        return false;
    }
    m_manager = manager;
    m_recorder = recorder;
    m_colour = device->CreateRenderTarget(width, height, 1, kLayerColorFormat, 0, srgb ? 1u : 0u);
    m_depth = device->CreateRenderTarget(width, height, 1, kLayerDepthFormat, 0, 0);
    SizeArrays();
    return m_colour && m_depth;
}

CLayerCompositor::SLayer* CLayerCompositor::TakeSlot() {
    if (m_slotsUsed >= m_slots.GetCount()) {
        return nullptr;
    }
    SLayer* slot = m_slots.At(m_slotsUsed++);
    *slot = SLayer{};
    m_layers.Push(slot);
    return slot;
}

s32 CLayerCompositor::AddView(const SRect& rect, u32 key) {
    if (m_views.GetCount() >= kCompositorViewCapacity || !g_viewMaker) {
        return -1;
    }
    ILayerView* view = g_viewMaker(m_manager, g_viewMakerUser);
    if (!view) {
        return -1;
    }
    view->SetKey(key);
    m_views.Push(view);
    m_viewRects.Push(rect);
    return static_cast<s32>(m_views.GetCount()) - 1;
}

s32 CLayerCompositor::AddLayoutLayer(CLayout* layout, ILayerCamera* camera, s32 mode) {
    SLayer* slot = TakeSlot();
    if (!slot) {
        return -1;
    }
    slot->kind = kLayoutLayer;
    slot->mode = mode;
    slot->camera = camera;
    slot->layout = layout;
    if (layout) {
        AddReferenceUnderGlobalLock(layout); // the layout's count is shared with the loading threads
    }
    return static_cast<s32>(m_layers.GetCount()) - 1;
}

s32 CLayerCompositor::AddLayer(CTexture* texture, s32 x, s32 y, s32 viewIndex) {
    SLayer* slot = TakeSlot();
    if (!slot) {
        return -1;
    }
    slot->kind = kTextureLayer;
    slot->x = x;
    slot->y = y;
    slot->viewIndex = viewIndex;
    slot->texture = texture;
    if (texture) {
        texture->AddReference();
    }
    return static_cast<s32>(m_layers.GetCount()) - 1;
}

ILayerView* CLayerCompositor::GetView(s32 index) const {
    if (index < 0 || static_cast<u32>(index) >= m_views.GetCount()) {
        return nullptr;
    }
    return *m_views.At(static_cast<u32>(index));
}

void CLayerCompositor::DrawTextureLayer(const SLayer& layer) {
    if (!layer.texture) {
        return;
    }
    m_recorder->Begin2D();
    if (ILayerView* view = GetView(layer.viewIndex)) {
        view->Select(m_recorder);
    }
    // Layers are blended over what lies below and ignore depth.
    m_recorder->SetBlendModeAllTargets(1);
    m_recorder->SetDepthTestEnable(false);
    const float x = static_cast<float>(layer.x);
    const float y = static_cast<float>(layer.y);
    StretchTexture(m_recorder, layer.texture, x, y, x + layer.texture->m_record.width,
                   y + layer.texture->m_record.height);
    m_recorder->End2D();
}

void CLayerCompositor::DrawLayoutLayer(const SLayer& layer) {
    if (!layer.layout) {
        return;
    }
    s32 previous = layer.mode;
    if (layer.camera) {
        previous = layer.camera->GetProjectionMode();
        if (previous != layer.mode) {
            layer.camera->SetProjectionMode(layer.mode);
            layer.camera->UpdateCamera();
        }
    }
    DrawLayoutPanes(*m_recorder, *layer.layout);
    if (layer.camera && previous != layer.mode) {
        layer.camera->SetProjectionMode(previous);
        layer.camera->UpdateCamera();
    }
}

void CLayerCompositor::Render(u32 clearColour, u32 passA, u32 passB) {
    (void)passA;
    (void)passB;
    if (!m_recorder) {
        return;
    }
    // The blend and depth state the caller had are put back afterwards.
    const u32 savedBlend = m_recorder->m_blendMode[0];
    const bool savedDepth = m_recorder->m_depthTestEnable != 0;
    if (PushTextureTarget(m_recorder, m_colour, m_depth, kClearAll, clearColour)) {
        if (m_viewPass && !m_views.IsEmpty()) {
            m_recorder->Begin2D();
            for (u32 i = 0; i < m_views.GetCount(); ++i) {
                (*m_views.At(i))->Select(m_recorder);
                const SRect& r = *m_viewRects.At(i);
                const float rect[4] = {r.left, r.top, r.right, r.bottom};
                m_recorder->StretchRect(rect, kFullUv, kOpaqueWhite, 0.0f);
            }
            m_recorder->End2D();
        }
        for (u32 i = 0; i < m_layers.GetCount(); ++i) {
            const SLayer& layer = **m_layers.At(i);
            if (layer.kind == kLayoutLayer) {
                DrawLayoutLayer(layer);
            } else {
                DrawTextureLayer(layer);
            }
        }
        m_recorder->PopRenderTargets(0);
    }
    m_recorder->SetBlendModeAllTargets(savedBlend);
    m_recorder->SetDepthTestEnable(savedDepth);
}

void CLayerCompositor::PopTargets() {
    if (m_recorder) {
        m_recorder->PopRenderTargets(0);
    }
}

void CLayerCompositor::DrawTo(s32 x, s32 y, s32 width, s32 height) {
    if (!m_recorder || !m_colour) {
        return;
    }
    const s32 w = width > 0 ? width : m_colour->m_record.width;
    const s32 h = height > 0 ? height : m_colour->m_record.height;
    m_recorder->Begin2D();
    StretchTexture(m_recorder, m_colour, static_cast<float>(x), static_cast<float>(y),
                   static_cast<float>(x + w), static_cast<float>(y + h));
    m_recorder->End2D();
}

CLayerCompositor::~CLayerCompositor() {
    for (u32 i = 0; i < m_layers.GetCount(); ++i) {
        SLayer& layer = **m_layers.At(i);
        if (layer.layout) {
            ReleaseEngineObjectRef(layer.layout);
        }
        if (layer.texture) {
            layer.texture->Release();
        }
        layer = SLayer{};
    }
    for (u32 i = 0; i < m_views.GetCount(); ++i) {
        (*m_views.At(i))->Release();
    }
    m_slots.Release();
    m_layers.Release();
    m_views.Release();
    m_viewRects.Release();
    if (m_colour) {
        m_colour->Release();
    }
    if (m_depth) {
        m_depth->Release();
    }
}

void CLayerCompositor::DeleteThis() {
    IMemoryAllocator* allocator = m_allocator;
    CAllocatorHolder* holder = m_holder;
    DestroyIn(this, allocator);
    // The arrays let go of the holder as they are destroyed; the compositor's own count goes last.
    if (holder) {
        holder->Release();
    }
}

// ---- Screen capture target ----

CScreenCaptureTarget* CScreenCaptureTarget::Create(IMemoryAllocator* allocator) {
    CScreenCaptureTarget* target = CreateIn<CScreenCaptureTarget>(allocator);
    if (target) {
        target->m_allocator = allocator;
    }
    return target;
}

bool CScreenCaptureTarget::Init(CGraphicsDevice* device, qhgl::CRenderContext* recorder, bool srgb,
                                u32 flags) {
    (void)flags;
    if (!device || !device->m_mainColorTarget) {
        return false;
    }
    m_recorder = recorder;
    const CRenderTarget* back = device->m_mainColorTarget;
    m_target = device->CreateRenderTarget(static_cast<u32>(back->m_width), static_cast<u32>(back->m_height),
                                          1, kLayerColorFormat, 0, srgb ? 1u : 0u);
    return m_target != nullptr;
}

void CScreenCaptureTarget::CaptureFrom(CFullScreenQuad* quad, CTexture* texture) {
    if (!quad || !PushTextureTarget(m_recorder, m_target, nullptr, kClearColor, 0)) {
        return;
    }
    quad->DrawTexture(texture);
    m_recorder->PopRenderTargets(0);
    Bind();
}

bool CScreenCaptureTarget::Bind() {
    return PushTextureTarget(m_recorder, m_target, nullptr, 0, 0);
}

CScreenCaptureTarget::~CScreenCaptureTarget() {
    if (m_target) {
        m_target->Release();
    }
}

void CScreenCaptureTarget::DeleteThis() {
    DestroyIn(this, m_allocator);
}

// ---- Full-screen quad ----

CFullScreenQuad* CFullScreenQuad::Create(IMemoryAllocator* allocator) {
    CFullScreenQuad* quad = CreateIn<CFullScreenQuad>(allocator);
    if (quad) {
        quad->m_allocator = allocator;
    }
    return quad;
}

bool CFullScreenQuad::Init(qhgl::CRenderContext* recorder, const void* shader, const void* declaration,
                           u32 width, u32 height) {
    m_recorder = recorder;
    m_shader = shader;
    m_declaration = declaration;
    const float hw = static_cast<float>(width) * 0.5f;
    const float hh = static_cast<float>(height) * 0.5f;
    // A strip from the top-left corner: top-left, bottom-left, top-right, bottom-right.
    const float corners[4][4] = {{-hw, hh, 0, 0}, {-hw, -hh, 0, 1}, {hw, hh, 1, 0}, {hw, -hh, 1, 1}};
    for (u32 i = 0; i < 4; ++i) {
        m_vertices[i] = SQuadVertex{
            {corners[i][0], corners[i][1], 0.0f}, {corners[i][2], corners[i][3]}, kOpaqueWhite, {}};
        m_indices[i] = i;
    }
    return true;
}

void CFullScreenQuad::DrawTexture(CTexture* texture) {
    if (!m_recorder) {
        return;
    }
    m_recorder->Begin2D();
    // Begin2D switches depth testing off and puts it back at End2D; the blend mode is ours to restore.
    const u32 savedBlend = m_recorder->m_blendMode[0];
    if (savedBlend != 0) {
        m_recorder->SetBlendModeAllTargets(0);
    }
    const S_ENGINE_VIEWPORT viewport = m_recorder->GetCurrentViewport();
    m_textureSet[0] = texture;
    StretchTexture(m_recorder, texture, 0.0f, 0.0f, static_cast<float>(viewport.width),
                   static_cast<float>(viewport.height));
    if (savedBlend != 0) {
        m_recorder->SetBlendModeAllTargets(savedBlend);
    }
    m_recorder->End2D();
}

void CFullScreenQuad::DrawTextureInto(CTexture* target, CTexture* texture) {
    if (!PushTextureTarget(m_recorder, target, nullptr, kClearColor, 0)) {
        return;
    }
    DrawTexture(texture);
    m_recorder->PopRenderTargets(0);
}

void CFullScreenQuad::PopTargets() {
    if (m_recorder) {
        m_recorder->PopRenderTargets(0);
    }
}

void CFullScreenQuad::DeleteThis() {
    DestroyIn(this, m_allocator);
}

// ---- Manager makers ----

namespace {
template <class T> T* Discard(T* object) {
    if (object) {
        object->Release();
    }
    return nullptr;
}
} // namespace

CLayerCompositor* CreateLayerCompositor(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                        CTexture* colour, CTexture* depth) {
    CLayerCompositor* compositor = manager ? CLayerCompositor::Create(manager->GetAllocator()) : nullptr;
    if (compositor && !compositor->InitWithTargets(manager, recorder, colour, depth)) {
        return Discard(compositor);
    }
    return compositor;
}

CLayerCompositor* CreateLayerCompositorWithSize(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                                u32 width, u32 height, bool srgb, u32 flags) {
    CLayerCompositor* compositor = manager ? CLayerCompositor::Create(manager->GetAllocator()) : nullptr;
    if (compositor &&
        !compositor->InitWithSize(manager, manager->GetDevice(), recorder, width, height, srgb, flags)) {
        return Discard(compositor);
    }
    return compositor;
}

CScreenCaptureTarget* CreateScreenCaptureTarget(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                                bool srgb, u32 flags) {
    CScreenCaptureTarget* target = manager ? CScreenCaptureTarget::Create(manager->GetAllocator()) : nullptr;
    if (target && !target->Init(manager->GetDevice(), recorder, srgb, flags)) {
        return Discard(target);
    }
    return target;
}

CFullScreenQuad* GetFullScreenQuad(CLayoutManager* manager, qhgl::CRenderContext* recorder) {
    if (!manager) {
        return nullptr;
    }
    auto* quad = static_cast<CFullScreenQuad*>(manager->GetSharedQuad());
    if (!quad) {
        CGraphicsDevice* device = manager->GetDevice();
        const CRenderTarget* back = device ? device->m_mainColorTarget : nullptr;
        quad = CFullScreenQuad::Create(manager->GetAllocator());
        if (!quad) {
            return nullptr;
        }
        quad->Init(recorder, manager->GetLayoutShader(), nullptr, back ? static_cast<u32>(back->m_width) : 0u,
                   back ? static_cast<u32>(back->m_height) : 0u);
        manager->AdoptSharedQuad(quad); // the creation reference becomes the manager's
    }
    quad->AddReference();
    return quad;
}

} // namespace qhgl::scl
