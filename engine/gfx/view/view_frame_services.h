// View-frame accessors for the view-setting node and the key light, the scroll and setting stores of the
// passes, and the local wind sources a view sums its wind from.
#pragma once

#include <cstdint>

namespace qhgl {
class CGPUBuffer;
class CResource;
} // namespace qhgl

namespace wexo {
class CEngine;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
class CViewObject;
class CViewFrame;
struct S_VIEW_LIGHT_STATE;

// View i's camera value for the view-setting node (0 without a frame).
std::uint32_t GetViewFrameValue(const CRenderGraphContext* context, std::uint32_t index);
// The light state of the view's key light (its main-group light); null when it has none.
S_VIEW_LIGHT_STATE* GetFrameKeyLightState(const CViewFrame* frame);
S_VIEW_LIGHT_STATE* GetViewKeyLightState(const CRenderGraphContext* context, std::uint32_t index);

// An object that registers itself with views (a view's attached light): its registration answers the mask
// of the views that took it.
class IViewSourceObject {
public:
    virtual std::uint32_t RegisterToViews(CEngine* engine, CViewObject* view, std::uint32_t viewBits,
                                          std::int32_t value) = 0;

protected:
    ~IViewSourceObject() = default;
};
// Stores in the frame the mask the object's registration answers for the view's bit and -1 (nothing
// without an object). The per-view form reaches view `index` of the context.
void StoreViewSourceMask(CViewFrame& frame, IViewSourceObject* object, CEngine* engine, CViewObject* view,
                         std::uint32_t index);
void StoreViewSourceMask(CRenderGraphContext* context, std::uint32_t index, IViewSourceObject* object,
                         CEngine* engine, CViewObject* view);

// The buffers the tile light-list feature reads: the light index buffer, the point lights' positions,
// attributes and extra attributes, and the spot lights' attributes and extra attributes. Each holds one
// counted reference.
struct S_TILE_LIGHT_LIST_BUFFERS {
    qhgl::CGPUBuffer* indices = nullptr;
    qhgl::CGPUBuffer* positions = nullptr;
    qhgl::CGPUBuffer* attributes = nullptr;
    qhgl::CGPUBuffer* extraAttributes = nullptr;
    qhgl::CGPUBuffer* spotAttributes = nullptr;
    qhgl::CGPUBuffer* spotExtraAttributes = nullptr;
};
// Sets the index buffer, then from view `index`'s point-light list its first three GPU buffers and from its
// spot-light list its second and third (null for a missing list). False, with only the index buffer set,
// without a view frame.
bool BindViewTileLightLists(const CRenderGraphContext* context, std::uint32_t index,
                            qhgl::CGPUBuffer* indices, S_TILE_LIGHT_LIST_BUFFERS& feature);
// Drops every reference the feature's buffers hold.
void ClearTileLightLists(S_TILE_LIGHT_LIST_BUFFERS& feature);

// A 32-byte scroll record: base u and v, four words the scroll does not touch, scroll x and y.
struct S_SCROLL_RECORD {
    float baseU;
    float baseV;
    std::uint32_t other[4];
    float scrollX;
    float scrollY;
};
static_assert(sizeof(S_SCROLL_RECORD) == 32);
// Rescales entry k's scroll to the new base (u, v) and stores the base.
void RescaleScrollAt(S_SCROLL_RECORD* records, std::uint32_t k, float u, float v);

// An effect source slot: a counted object and the values stored beside it.
struct S_EFFECT_SOURCE {
    qhgl::CResource* object = nullptr;
    std::uint32_t index = 0;
    std::uint64_t value = 0;
    std::uint32_t value2 = 0;
};
// The new object gains its reference before the old one loses its own, so setting the same object is safe.
void SetEffectSource(S_EFFECT_SOURCE& source, qhgl::CResource* object, std::uint32_t index,
                     std::uint64_t value, std::uint32_t value2);

// The renderer's two rectangle groups of five values each.
struct S_RENDERER_RECTS {
    std::uint32_t a[5] = {};
    std::uint32_t b[5] = {};
};
void SetRendererRectA(S_RENDERER_RECTS& rects, const std::uint32_t values[5]);
void SetRendererRectB(S_RENDERER_RECTS& rects, const std::uint32_t values[5]);

// A wind source of a view's wind-source tree: its wind at a point.
class IWindSource {
public:
    // Writes the wind vector (x, y, z) at the point; false when the source has none to give.
    virtual bool GetWindAt(const float point[3], float out[3]) = 0;

protected:
    ~IWindSource() = default;
};

// The tree of wind sources the wind kinds keep for a view.
class IWindSourceTree {
public:
    virtual std::uint32_t GetObjectCount() const = 0;
    virtual void GetBounds(float minimum[3], float maximum[3]) const = 0;
    // Writes up to `capacity` sources touching the box whose mask shares a bit with `filter`; answers how
    // many touch it (which may exceed the capacity).
    virtual std::uint32_t Query(const float minimum[3], const float maximum[3], std::uint32_t filter,
                                IWindSource** out, std::uint32_t capacity) = 0;

protected:
    ~IWindSourceTree() = default;
};

} // namespace wexo::impl_qhgl
