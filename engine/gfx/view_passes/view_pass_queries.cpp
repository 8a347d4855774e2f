// The render-target set, the shadow selection slot, the view shadow test and the frame-context walks.
#include "engine/gfx/view_passes/view_pass_queries.h"

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"
#include "engine/gfx/view_passes/draw_list_statistics.h"
#include "engine/gfx/view_passes/render_state_helpers.h"

namespace wexo::impl_qhgl {

bool SetRenderTargetSet(S_RENDER_TARGET_BINDING& binding, qhgl::CRenderTarget* const* colour,
                        std::uint32_t colourCount, qhgl::CRenderTarget* depth, std::uint32_t flags) {
    if (colourCount > kMaxColourTargets || (colourCount != 0 && colour == nullptr)) {
        return false;
    }
    for (std::uint32_t i = 0; i < kMaxColourTargets; ++i) {
        SetReferencedSlot(binding.colour[i], i < colourCount ? colour[i] : nullptr);
    }
    binding.colourCount = colourCount;
    SetReferencedSlot(binding.depth, depth);
    binding.flags = flags;
    return true;
}

void ClearRenderTargetSet(S_RENDER_TARGET_BINDING& binding) {
    SetRenderTargetSet(binding, nullptr, 0, nullptr, 0);
}

std::int32_t SetShadowSelectMode(std::uint32_t rendererFlags, std::uint32_t mode) {
    if ((rendererFlags & kRendererShadowSelectBit) == 0 || mode < 1 || mode > 3) {
        return -1;
    }
    return static_cast<std::int32_t>(mode) - 1;
}

bool UsesViewShadow(const S_COMMON_VIEW_SETTING* settings, float shadowDistance, float shadowFarLimit,
                    float cameraNear) {
    return settings != nullptr && (settings->HeightFogType == 3 || settings->HeightFogType == 5) &&
           shadowDistance > 0.0f && shadowFarLimit > cameraNear;
}

bool IsSameViewRectangle(const S_VIEW_RECTANGLE_RECORD& a, const S_VIEW_RECTANGLE_RECORD& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.rectangle[i] != b.rectangle[i]) {
            return false;
        }
    }
    return a.clip[0] == b.clip[0] && a.clip[1] == b.clip[1] && (a.flags & 3u) == (b.flags & 3u);
}

namespace {

std::uint32_t DrawItemCount(const CViewFrame& view) {
    const std::int32_t counter = view.m_drawItemCounter;
    if (counter >= 0) {
        return static_cast<std::uint32_t>(counter);
    }
    // Open: NOT count, capped by the capacity.
    const auto open = static_cast<std::uint32_t>(~counter);
    return open < view.m_drawItemCapacity ? open : view.m_drawItemCapacity;
}

template <class F> std::uint32_t ForEachShadowList(const CRenderGraphContext* context, F&& visit) {
    std::uint32_t lists = 0;
    if (context == nullptr) {
        return 0;
    }
    for (std::uint32_t v = 0; v < kViewSlotCount; ++v) {
        const CViewFrame* view = context->m_views[v];
        if (view == nullptr) {
            continue;
        }
        for (const S_LOCAL_SHADOW_NODE* node = view->m_shadowNodes; node != nullptr; node = node->next) {
            for (std::uint32_t i = 0; node->lists != nullptr && i < node->listCount; ++i) {
                if (GetDrawListCount(node->lists[i]) != 0) {
                    visit(node->lists[i], v);
                    ++lists;
                }
            }
        }
    }
    return lists;
}

} // namespace

std::uint32_t CountFrameContextPrimitives(const CRenderGraphContext* context) {
    if (context == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    for (const CViewFrame* view : context->m_views) {
        if (view != nullptr) {
            count += DrawItemCount(*view);
        }
    }
    return count + ForEachShadowList(context, [](const S_DRAW_LIST_STATE*, std::uint32_t) {});
}

std::uint32_t DrawShadowListsOfFrameContext(const CRenderGraphContext* context, ShadowListDrawer draw,
                                            void* user) {
    if (draw == nullptr) {
        return 0;
    }
    // The inline lists lead each node's array, so array order draws them first.
    return ForEachShadowList(
        context, [&](const S_DRAW_LIST_STATE* list, std::uint32_t view) { draw(list, view, user); });
}

} // namespace wexo::impl_qhgl
