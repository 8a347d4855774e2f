// Tests of the draw-list statistics lines.
#include "engine/gfx/view_passes/draw_list_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/view/render_graph_context.h"
#include "engine/gfx/view/view_frame.h"

namespace wexo::impl_qhgl {
namespace {

class CLines final : public IStatisticsText {
public:
    void SetColour(std::uint32_t colour) override { m_colour = colour; }
    void Print(const char* text) override {
        current += text;
        if (m_colour == 3) {
            warned += text;
        }
    }
    void EndLine() override {
        lines.push_back(current);
        current.clear();
    }
    std::vector<std::string> lines;
    std::string current;
    std::string warned;

private:
    std::uint32_t m_colour = 0;
};

TEST(DrawListStatistics, LocalLightAndEffectLines) {
    CWEXOCamera camera;
    camera.NearDistance = 1.0f;
    camera.FarDistance = 2.0f;
    CViewFrame frame(camera, 0.0f, nullptr, 0, nullptr, nullptr);
    CRenderGraphContext context;
    context.m_views[3] = &frame;

    const S_DRAW_LIST_STATE a{10, 100};
    const S_DRAW_LIST_STATE closed{~300, 256}; // counts 256
    const S_DRAW_LIST_STATE b{5, 100};
    const S_DRAW_LIST_STATE* inlineFaces[8] = {nullptr, nullptr, &a, &b, &a, &b, &a, &closed};
    const S_LOCAL_SHADOW_NODE point{2, true, 8, inlineFaces, nullptr};
    const S_DRAW_LIST_STATE* spotLists[1] = {&b};
    const S_LOCAL_SHADOW_NODE spot{3, false, 1, spotLists, &point};
    frame.m_shadowNodes = &spot;
    EXPECT_EQ(GetDrawListCount(&closed), 256u);

    CLines text;
    PrintLocalLightDrawListStats(&context, &text, 1, 2);
    ASSERT_EQ(text.lines.size(), 2u) << "one view with a frame";
    EXPECT_EQ(text.lines[0], "Pointlight DL( 3) : SMTotal[ 296] SMMax[ 256] RSMTotal[   0] RSMMax[   0]");
    EXPECT_EQ(text.lines[1], "Spotlight DL( 3) : SMTotal[   5] SMMax[   5] RSMTotal[   0] RSMMax[   0]");

    CLines effects;
    PrintEffectDrawListStats(&context, &effects, 100, 1, 2, 3);
    EXPECT_TRUE(effects.lines.empty()) << "no effect manager: no line";
    const S_EFFECT_DRAW_LIST_STATS stats{50, 120, 7};
    frame.m_effectStats = &stats;
    PrintEffectDrawListStats(&context, &effects, 100, 1, 2, 3);
    ASSERT_EQ(effects.lines.size(), 1u);
    EXPECT_EQ(effects.lines[0], "Effect DL( 3) : PrimNum[   50]_WM[  120] VertexWM[    7]");
    EXPECT_EQ(effects.warned, "  120") << "the peak at or over the limit in the warning colour";
    context.m_views[3] = nullptr;
}

TEST(DrawListStatistics, CullingRate) {
    CLines text;
    PrintCullingRate(0, 0, &text, 1, 2);
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0], "Count(Culling/All)  [  0/  0]");
    EXPECT_EQ(text.lines[1], "CullingRate         [0.000%]");
    CLines half;
    PrintCullingRate(8, 4, &half, 1, 2);
    EXPECT_EQ(half.lines[1], "CullingRate         [50.000%]");
}

} // namespace
} // namespace wexo::impl_qhgl
