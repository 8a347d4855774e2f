// The render-target set's references and refusal, the shadow selection and view-shadow tables, and the
// frame-context walks over draw items and shadow lists.
#include "engine/gfx/view_passes/view_pass_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gfx/device/render_target.h"
#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {
namespace {

TEST(ViewPassQueries, ShadowSelectAndViewShadowTables) {
    struct S_Select {
        std::uint32_t flags, mode;
        std::int32_t expected;
    };
    for (const S_Select& c :
         {S_Select{kRendererShadowSelectBit, 1, 0}, S_Select{kRendererShadowSelectBit, 3, 2},
          S_Select{kRendererShadowSelectBit, 0, -1}, S_Select{kRendererShadowSelectBit, 4, -1},
          S_Select{0, 2, -1}}) {
        EXPECT_EQ(SetShadowSelectMode(c.flags, c.mode), c.expected) << c.flags << " " << c.mode;
    }
    S_COMMON_VIEW_SETTING settings;
    settings.HeightFogType = 3;
    EXPECT_TRUE(UsesViewShadow(&settings, 100.0f, 50.0f, 1.0f));
    EXPECT_FALSE(UsesViewShadow(&settings, 0.0f, 50.0f, 1.0f)) << "no shadow distance";
    EXPECT_FALSE(UsesViewShadow(&settings, 100.0f, 1.0f, 1.0f)) << "far limit not beyond the near plane";
    settings.HeightFogType = 4;
    EXPECT_FALSE(UsesViewShadow(&settings, 100.0f, 50.0f, 1.0f));
    EXPECT_FALSE(UsesViewShadow(nullptr, 100.0f, 50.0f, 1.0f));

    S_VIEW_RECTANGLE_RECORD a{{0, 0, 1, 1}, {1, 100}, 0x5};
    S_VIEW_RECTANGLE_RECORD b = a;
    b.flags = 0xFFFFFFF5u;
    EXPECT_TRUE(IsSameViewRectangle(a, b)) << "only the low two flag bits count";
    b.flags = 0x6;
    EXPECT_FALSE(IsSameViewRectangle(a, b));
    b = a;
    b.clip[1] = 99.0f;
    EXPECT_FALSE(IsSameViewRectangle(a, b));
}

TEST(ViewPassQueries, RenderTargetSetHoldsReferencesAndRefusesEightColours) {
    std::vector<std::unique_ptr<qhgl::CRenderTarget>> targets;
    qhgl::CRenderTarget* raw[8];
    for (int i = 0; i < 8; ++i) {
        targets.push_back(std::make_unique<qhgl::CRenderTarget>(nullptr, nullptr, 4, 4, 0, 0, false, 0, false,
                                                                0, 1, nullptr, nullptr));
        targets.back()->SetReferenceCount(1);
        raw[i] = targets.back().get();
    }
    S_RENDER_TARGET_BINDING binding;
    ASSERT_TRUE(SetRenderTargetSet(binding, raw, 2, raw[7], 3));
    EXPECT_EQ(raw[0]->GetReferenceCount(), 2);
    EXPECT_EQ(raw[7]->GetReferenceCount(), 2);
    EXPECT_FALSE(SetRenderTargetSet(binding, raw, 8, nullptr, 0));
    EXPECT_EQ(binding.colourCount, 2u) << "the refused set changes nothing";
    EXPECT_EQ(binding.depth, raw[7]);
    ASSERT_TRUE(SetRenderTargetSet(binding, raw + 1, 1, nullptr, 0));
    EXPECT_EQ(raw[0]->GetReferenceCount(), 1);
    EXPECT_EQ(raw[1]->GetReferenceCount(), 2) << "kept across the change";
    EXPECT_EQ(raw[7]->GetReferenceCount(), 1);
    ClearRenderTargetSet(binding);
    EXPECT_EQ(raw[1]->GetReferenceCount(), 1);
}

void Collect(const S_DRAW_LIST_STATE* list, std::uint32_t view, void* user) {
    static_cast<std::vector<std::pair<const S_DRAW_LIST_STATE*, std::uint32_t>>*>(user)->push_back(
        {list, view});
}

TEST(ViewPassQueries, FrameContextWalksCountItemsAndNonEmptyShadowLists) {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame first(camera, 0.0f, nullptr, 0, lists, nullptr);
    CViewFrame second(camera, 0.0f, nullptr, 0, lists, nullptr);
    first.m_drawItemCounter = 5;
    second.m_drawItemCapacity = 3;
    second.m_drawItemCounter = ~7; // open, beyond its capacity
    const S_DRAW_LIST_STATE inlineA{2, 8}, inlineB{0, 8}, face{~4, 2}, spot{1, 4};
    const S_DRAW_LIST_STATE* pointLists[3] = {&inlineA, &inlineB, &face};
    const S_DRAW_LIST_STATE* spotLists[1] = {&spot};
    const S_LOCAL_SHADOW_NODE spotNode{3, false, 1, spotLists, nullptr};
    const S_LOCAL_SHADOW_NODE pointNode{2, true, 3, pointLists, &spotNode};
    second.m_shadowNodes = &pointNode;
    CRenderGraphContext context;
    context.m_views[0] = &first;
    context.m_views[4] = &second;

    EXPECT_EQ(CountFrameContextPrimitives(&context), 5u + 3u + 3u);
    std::vector<std::pair<const S_DRAW_LIST_STATE*, std::uint32_t>> drawn;
    EXPECT_EQ(DrawShadowListsOfFrameContext(&context, Collect, &drawn), 3u);
    const std::vector<std::pair<const S_DRAW_LIST_STATE*, std::uint32_t>> expected = {
        {&inlineA, 4}, {&face, 4}, {&spot, 4}};
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(CountFrameContextPrimitives(nullptr), 0u);
}

} // namespace
} // namespace wexo::impl_qhgl
