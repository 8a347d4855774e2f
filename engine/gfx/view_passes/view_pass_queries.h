// Queries and small setters the view passes share: the render-target set binding, the shadow selection
// slot, the view's shadow use, view-rectangle equality and the walks over a frame context's draw and
// shadow lists.
#pragma once

#include <cstdint>

namespace qhgl {
class CRenderTarget;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct S_COMMON_VIEW_SETTING;
struct S_DRAW_LIST_STATE;

inline constexpr std::uint32_t kMaxColourTargets = 7;

// A pass's render-target set: colour targets and a depth target, each holding one counted reference.
struct S_RENDER_TARGET_BINDING {
    qhgl::CRenderTarget* colour[kMaxColourTargets] = {};
    std::uint32_t colourCount = 0;
    qhgl::CRenderTarget* depth = nullptr;
    std::uint32_t flags = 0;
};
// Replaces the set; more than seven colour targets are refused (false, nothing changes).
bool SetRenderTargetSet(S_RENDER_TARGET_BINDING& binding, qhgl::CRenderTarget* const* colour,
                        std::uint32_t colourCount, qhgl::CRenderTarget* depth, std::uint32_t flags);
// Drops every reference of the set.
void ClearRenderTargetSet(S_RENDER_TARGET_BINDING& binding);

inline constexpr std::uint32_t kRendererShadowSelectBit = 1u << 9;
// The shadow selection slot: modes 1, 2, 3 give 0, 1, 2; any other mode, or a renderer without bit 9, -1.
std::int32_t SetShadowSelectMode(std::uint32_t rendererFlags, std::uint32_t mode);

// "HeightFogType" 3 or 5, a shadow distance above 0 and a shadow far limit beyond the camera near plane.
bool UsesViewShadow(const S_COMMON_VIEW_SETTING* settings, float shadowDistance, float shadowFarLimit,
                    float cameraNear);

// A view record as the passes compare them: rectangle, clip values, flags (the low two bits count).
struct S_VIEW_RECTANGLE_RECORD {
    float rectangle[4];
    float clip[2];
    std::uint32_t flags;
};
bool IsSameViewRectangle(const S_VIEW_RECTANGLE_RECORD& a, const S_VIEW_RECTANGLE_RECORD& b);

// Draw items of every view of the context (open counts resolved against capacity) plus the non-empty shadow
// lists of the views' local-light nodes.
std::uint32_t CountFrameContextPrimitives(const CRenderGraphContext* context);

// Calls `draw` for every non-empty shadow list of the context's local-light nodes, view by view, each node's
// inline lists first.
using ShadowListDrawer = void (*)(const S_DRAW_LIST_STATE* list, std::uint32_t viewIndex, void* user);
std::uint32_t DrawShadowListsOfFrameContext(const CRenderGraphContext* context, ShadowListDrawer draw,
                                            void* user);

} // namespace wexo::impl_qhgl
