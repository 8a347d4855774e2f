// Off-screen drawing of layouts: the layer compositor (colour and depth target into which textures and
// whole layouts are drawn), the screen capture target and the shared full-screen quad.
#pragma once

#include "engine/core/resource.h"
#include "engine/core/types.h"
#include "engine/layout/gp_container.h"

namespace qhgl {
class CGraphicsDevice;
class CRenderContext;
class CTexture;
class IMemoryAllocator;
} // namespace qhgl

namespace qhgl::scl {

class CLayout;
class CLayoutManager;

// A camera a layout layer is seen through: the compositor switches its projection for the layer and back.
class ILayerCamera {
public:
    virtual ~ILayerCamera() = default;
    // 1 orthographic, 0 perspective.
    virtual s32 GetProjectionMode() const = 0;
    virtual void SetProjectionMode(s32 mode) = 0;
    virtual void UpdateCamera() = 0;
};

// A view a compositor draws layout layers into; made by the layout manager.
class ILayerView {
public:
    virtual ~ILayerView() = default;
    virtual void SetKey(u32 key) = 0;
    // Makes the view's output the one the next 2D drawing goes to (or is read from in the view pass).
    virtual void Select(qhgl::CRenderContext* recorder) = 0;
    virtual void Release() = 0;
};

// How the layout manager makes the views of layout layers. Until the view system provides them no maker is
// set and compositors make no views (AddView answers -1).
using LayerViewMaker = ILayerView* (*)(CLayoutManager* manager, void* user);
void SetLayerViewMaker(LayerViewMaker maker, void* user);

// Pixel formats of the off-screen targets.
inline constexpr s32 kLayerColorFormat = 1;
inline constexpr s32 kLayerDepthFormat = 5;
// Clear masks: colour, depth and stencil of every target; colour only.
inline constexpr u32 kClearAll = 63;
inline constexpr u32 kClearColor = 15;
inline constexpr u32 kCompositorLayerCapacity = 16;
inline constexpr u32 kCompositorViewCapacity = 32;

class CLayerCompositor final : public CResource {
public:
    struct SRect {
        float left, top, right, bottom;
    };
    enum ELayerKind : s32 { kTextureLayer = 0, kLayoutLayer = 1 };
    struct SLayer {
        s32 kind = kTextureLayer;
        s32 x = 0, y = 0;
        s32 viewIndex = -1; // texture layers; negative for none
        s32 mode = 0;       // layout layers: the projection the camera is drawn with
        ILayerCamera* camera = nullptr;
        CTexture* texture = nullptr;
        CLayout* layout = nullptr;
    };

    // A new empty compositor from the allocator (returned there on its last release), or null.
    static CLayerCompositor* Create(IMemoryAllocator* allocator);
    // Adopts one reference to each target (both required); sizes the arrays.
    bool InitWithTargets(CLayoutManager* manager, qhgl::CRenderContext* recorder, CTexture* colour,
                         CTexture* depth);
    // Creates a colour and a depth target of that size; false when either cannot be made.
    bool InitWithSize(CLayoutManager* manager, CGraphicsDevice* device, qhgl::CRenderContext* recorder,
                      u32 width, u32 height, bool srgb, u32 flags);

    // The view's index, or -1 when the view array is full or the manager makes no view.
    s32 AddView(const SRect& rect, u32 key);
    s32 AddLayoutLayer(CLayout* layout, ILayerCamera* camera, s32 mode);
    s32 AddLayer(CTexture* texture, s32 x, s32 y, s32 viewIndex);
    // Draws every layer into the targets, cleared with the colour; the two values pass through to the
    // layout drawing and are unused by the quads drawn here.
    void Render(u32 clearColour, u32 passA, u32 passB);
    void PopTargets();
    ILayerView* GetView(s32 index) const;
    // Draws the colour target at (x, y); a width or height of 0 takes the target's own.
    void DrawTo(s32 x, s32 y, s32 width = 0, s32 height = 0);

    void SetViewPass(bool on) { m_viewPass = on; }
    u32 GetLayerCount() const { return m_layers.GetCount(); }
    u32 GetViewCount() const { return m_views.GetCount(); }
    CTexture* GetColorTarget() const { return m_colour; }
    CTexture* GetDepthTarget() const { return m_depth; }

    void DeleteThis() override;

    // Through Create and Release only.
    CLayerCompositor() = default;
    ~CLayerCompositor() override;

private:
    void SizeArrays();
    SLayer* TakeSlot();
    void DrawTextureLayer(const SLayer& layer);
    void DrawLayoutLayer(const SLayer& layer);

    CGpArray<SLayer> m_slots;
    CGpArray<SLayer*> m_layers;
    CGpArray<ILayerView*> m_views;
    CGpArray<SRect> m_viewRects;
    CAllocatorHolder* m_holder = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    CLayoutManager* m_manager = nullptr;
    qhgl::CRenderContext* m_recorder = nullptr;
    CTexture* m_colour = nullptr;
    CTexture* m_depth = nullptr;
    u32 m_slotsUsed = 0;
    bool m_viewPass = true;
};

// One colour target of the back-buffer size that textures are copied into.
class CScreenCaptureTarget final : public CResource {
public:
    static CScreenCaptureTarget* Create(IMemoryAllocator* allocator);
    // False when the device has no back buffer or the target cannot be made.
    bool Init(CGraphicsDevice* device, qhgl::CRenderContext* recorder, bool srgb, u32 flags);
    void CaptureFrom(class CFullScreenQuad* quad, CTexture* texture);
    // Pushes the target without clearing it; false when the push fails.
    bool Bind();
    CTexture* GetTarget() const { return m_target; }
    void DeleteThis() override;

    CScreenCaptureTarget() = default;
    ~CScreenCaptureTarget() override;

private:
    IMemoryAllocator* m_allocator = nullptr;
    qhgl::CRenderContext* m_recorder = nullptr;
    CTexture* m_target = nullptr;
};

// Vertex of the quad: position, texture coordinate, colour and the layout shader's remaining floats.
struct SQuadVertex {
    float position[3];
    float uv[2];
    u32 colour;
    float extra[4];
};
static_assert(sizeof(SQuadVertex) == 40);

// The shared screen-sized quad and the operation stretching a texture over the current viewport.
class CFullScreenQuad final : public CResource {
public:
    static CFullScreenQuad* Create(IMemoryAllocator* allocator);
    // The layout shader and its vertex declaration are kept for the shader's own drawing of the quad.
    bool Init(qhgl::CRenderContext* recorder, const void* shader, const void* declaration, u32 width,
              u32 height);
    void DrawTexture(CTexture* texture);
    // Pushes the target clearing its colour, draws the texture, pops the targets.
    void DrawTextureInto(CTexture* target, CTexture* texture);
    void PopTargets();

    const SQuadVertex* GetVertices() const { return m_vertices; }
    const u32* GetIndices() const { return m_indices; }
    const void* GetShader() const { return m_shader; }
    const void* GetDeclaration() const { return m_declaration; }
    void DeleteThis() override;

    CFullScreenQuad() = default;
    ~CFullScreenQuad() override = default;

private:
    IMemoryAllocator* m_allocator = nullptr;
    qhgl::CRenderContext* m_recorder = nullptr;
    const void* m_shader = nullptr;
    const void* m_declaration = nullptr;
    SQuadVertex m_vertices[4] = {};
    u32 m_indices[4] = {};
    CTexture* m_textureSet[1] = {};
};

// The layout manager's makers, from its allocator (one reference for the caller; null on failure).
CLayerCompositor* CreateLayerCompositor(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                        CTexture* colour, CTexture* depth);
CLayerCompositor* CreateLayerCompositorWithSize(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                                u32 width, u32 height, bool srgb, u32 flags);
CScreenCaptureTarget* CreateScreenCaptureTarget(CLayoutManager* manager, qhgl::CRenderContext* recorder,
                                                bool srgb, u32 flags);
// The manager's shared quad of the device's screen size, made on the first call (the manager keeps one
// reference); every call adds one for the caller.
CFullScreenQuad* GetFullScreenQuad(CLayoutManager* manager, qhgl::CRenderContext* recorder);

// Pushes the texture's first render target (colour only) clearing with the mask; false when it fails.
bool PushTextureTarget(qhgl::CRenderContext* recorder, CTexture* target, CTexture* depth, u32 clearMask,
                       u32 clearColour);

} // namespace qhgl::scl
