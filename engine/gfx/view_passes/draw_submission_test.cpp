// Tests of the draw-record wrappers, the edit plane and the per-view primitive loop.
#include "engine/gfx/view_passes/draw_submission.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/view/common_view_setting.h"
#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {
namespace {

std::vector<S_DRAW_RECORD_REQUEST> g_requests;
std::vector<std::vector<float>> g_matrices;

bool RecordingBuilder(CViewFrame*, CEngine*, CRenderGraphContext*, const S_DRAW_RECORD_REQUEST& request) {
    g_requests.push_back(request);
    g_matrices.emplace_back();
    if (request.matrices != nullptr) {
        g_matrices.back().assign(&request.matrices[0][0], &request.matrices[0][0] + 20);
    }
    if (request.outputSlot != nullptr) {
        *request.outputSlot = &g_requests;
    }
    return true;
}

struct S_Frame {
    CWEXOCamera camera;
    CViewItemList* lists[kItemListPoolCount] = {};
    CViewFrame frame{camera, 0.0f, nullptr, 0, lists, nullptr};
};

TEST(DrawSubmission, WrappersHandTheBuilderKindSizeAndMode) {
    S_Frame f;
    CRenderGraphContext context;
    S_COMMON_VIEW_SETTING settings{};
    context.m_settings = &settings;
    alignas(16) std::uint8_t arena[96];
    S_FRAME_WINDOW window;
    window.Open(arena, sizeof(arena));
    S_DRAW_RECORD_OPTIONS options{1};
    EXPECT_FALSE(AddDrawRecordKind2(&f.frame, nullptr, &context, &options, 1, 2, nullptr, 0)) << "no builder";
    SetDrawRecordBuilder(&RecordingBuilder);
    g_requests.clear();
    g_matrices.clear();

    float rows[5][4];
    for (int i = 0; i < 20; ++i) {
        rows[i / 4][i % 4] = static_cast<float>(i);
    }
    EXPECT_TRUE(AddDrawRecordKind1(&f.frame, nullptr, &context, window, &options, 3, 4, rows, nullptr, 0));
    EXPECT_EQ(window.used.load(), 80);
    EXPECT_EQ(g_matrices[0].size(), 20u);
    EXPECT_EQ(g_matrices[0][19], 19.0f);
    EXPECT_EQ(g_requests[0].mode, 1u);
    EXPECT_EQ(f.frame.m_kind1Record, nullptr) << "a local output slot";
    EXPECT_TRUE(AddDrawRecordKind1(&f.frame, nullptr, &context, window, &options, 3, 4, rows, nullptr, 0));
    EXPECT_EQ(g_requests[1].matrices, nullptr) << "the arena is full: no matrices";

    settings.FlagEX2 |= 1u << 24; // bit 0 of the sixteenth byte
    const std::uint64_t extra[1] = {1};
    EXPECT_TRUE(AddDrawRecordKind1(&f.frame, nullptr, &context, window, &options, 3, 4, nullptr, extra, 1));
    EXPECT_EQ(g_requests[2].mode, 2u);
    EXPECT_NE(f.frame.m_kind1Record, nullptr) << "the frame's own slot";
    options.options = 0;
    EXPECT_TRUE(AddDrawRecordKind1(&f.frame, nullptr, &context, window, &options, 3, 4, nullptr, nullptr, 0));
    EXPECT_EQ(g_requests[3].mode, 0u);

    EXPECT_TRUE(AddDrawRecordKind2(&f.frame, nullptr, &context, &options, 5, 6, nullptr, 0));
    EXPECT_TRUE(AddDrawRecordKind3(&f.frame, nullptr, &context, &options, 5, 6, nullptr, 0));
    EXPECT_EQ(g_requests[4].kind, 2u);
    EXPECT_EQ(g_requests[4].payloadBytes, 208u);
    EXPECT_EQ(g_requests[5].payloadBytes, 240u);
    EXPECT_EQ(g_requests[0].payloadBytes, 4224u);
    EXPECT_EQ(g_requests[5].viewMasks[1], 6u);
    SetDrawRecordBuilder(nullptr);
}

struct S_BoxCall {
    FigureRecord figure;
    qhgl::S_ORIENTED_BOX box;
    std::uint32_t masks[3];
    bool m1;
    bool m2;
    std::uint32_t colour;
};
std::vector<S_BoxCall> g_boxes;

bool RecordingBoxDrawer(FigureRecord figure, const qhgl::S_ORIENTED_BOX& box, CViewObject*, CEngine*,
                        const std::uint32_t masks[3], bool m1, bool m2, std::uint32_t colour) {
    g_boxes.push_back({figure, box, {masks[0], masks[1], masks[2]}, m1, m2, colour});
    return true;
}

TEST(DrawSubmission, EditPlaneIsABoxInViewZero) {
    S_COMMON_VIEW_SETTING settings{};
    settings.EditPlane = 12.5f;
    const float position[3] = {3.0f, 99.0f, -4.0f};
    SetFigureBoxDrawer(&RecordingBoxDrawer);
    g_boxes.clear();
    EXPECT_FALSE(DrawEditPlane(&settings, nullptr, nullptr, position)) << "not asked for by the settings";
    settings.SelectedObjectsVisiblityFlag |= kEditPlaneDisplayBit;
    EXPECT_TRUE(DrawEditPlane(&settings, nullptr, nullptr, position));
    ASSERT_EQ(g_boxes.size(), 1u);
    const S_BoxCall& call = g_boxes[0];
    EXPECT_EQ(call.figure.colour, 0x7FFFFFFFu);
    EXPECT_EQ(call.figure.flags, 2u);
    EXPECT_EQ(call.colour, 0xF0404080u);
    EXPECT_EQ(call.box.centre.x, 3.0f);
    EXPECT_EQ(call.box.centre.y, 12.5f);
    EXPECT_EQ(call.box.centre.z, -4.0f);
    EXPECT_EQ(call.box.halfExtents.x, 10000.0f);
    EXPECT_EQ(call.box.halfExtents.y, 1.0f);
    EXPECT_EQ((std::vector<std::uint32_t>(call.masks, call.masks + 3)),
              (std::vector<std::uint32_t>{1, 1, 0}));
    EXPECT_TRUE(call.m1);
    EXPECT_FALSE(call.m2);
    SetFigureBoxDrawer(nullptr);
    EXPECT_FALSE(DrawEditPlane(&settings, nullptr, nullptr, position)) << "no figure drawer";
}

TEST(DrawSubmission, PrimitiveWorkRunsLowestViewFirst) {
    S_Frame a, b;
    CRenderGraphContext context;
    context.m_views[1] = &a.frame;
    context.m_views[5] = &b.frame;
    static std::vector<std::uint32_t> order;
    order.clear();
    const std::int32_t values[4] = {1, 2, 3, 4};
    const std::uint32_t ran = RunPrimitiveWorkForViews(
        nullptr, nullptr, (1u << 5) | (1u << 3) | (1u << 1), &context, values,
        [](CViewFrame*, CViewObject*, CEngine*, CRenderGraphContext*, const std::int32_t v[4],
           std::uint32_t i) { order.push_back(i * 10 + static_cast<std::uint32_t>(v[3])); });
    EXPECT_EQ(ran, 2u) << "view 3 has no frame";
    EXPECT_EQ(order, (std::vector<std::uint32_t>{14, 54}));
    context.m_views[1] = context.m_views[5] = nullptr;
}

} // namespace
} // namespace wexo::impl_qhgl
