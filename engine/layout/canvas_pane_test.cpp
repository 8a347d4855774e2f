// Canvas panes: placement of points and rectangles, the primitive records game code adds, and the
// frame's draw with its states, region textures, masks and reset.
#include "engine/layout/canvas_pane.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/texture_region.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

struct SContext : CDrawContext {
    bool AddItem(IPaneDrawData* builder, IPaneMaterialAdapter*, bool, u32) override {
        items.push_back(builder);
        return answer;
    }
    void RemoveLastItem() override { items.pop_back(); }
    // The text part renders into its texture.
    bool RenderTextCommands(void*, const void*, const void*, u32, const u8*, u32, const u32*, u32) override {
        return true;
    }
    std::vector<IPaneDrawData*> items;
    bool answer = true;
};

CCanvasPane* MakeCanvas(bool absolute) {
    SPaneCreateParameters params;
    params.width = 100;
    params.height = 50;
    params.absolute = absolute;
    auto* pane =
        static_cast<CCanvasPane*>(CPaneFactory::CreatePane(E_PANE_KIND_RUNTIME_9, "canvas", nullptr, params));
    pane->SetSize(100, 50);
    pane->SetFlags(kPaneFlagAlwaysDraw, true);
    return pane;
}

TEST(CanvasPane, PointsArePlacedFromTheTopLeftCornerUnlessAbsolute) {
    CCanvasPane* pane = MakeCanvas(false);
    EXPECT_EQ(pane->GetPaneType(), E_PANE_KIND_RUNTIME_9);
    pane->SetOrigin(0x00); // left, top
    float x = 0.0f;
    float y = 0.0f;
    pane->PlacePoint(10.0f, 20.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, -20.0f);
    pane->SetOrigin(0x11);
    pane->PlacePoint(10.0f, 20.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, -40.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    const float rect[4] = {0.0f, 0.0f, 20.0f, 10.0f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    pane->GetCanvasInterface()->AddQuadRect(rect, uv, 0xFF00FF00u, 0.5f);
    const SCanvasPrimitive& quad = pane->GetPrimitives().back();
    EXPECT_FLOAT_EQ(quad.points[3][0], -30.0f); // +20 to the right
    EXPECT_FLOAT_EQ(quad.points[3][1], 15.0f);  // -10 downwards
    EXPECT_EQ(quad.colours[2], 0xFF00FF00u);
    pane->Release();

    CCanvasPane* absolute = MakeCanvas(true);
    absolute->PlacePoint(10.0f, 20.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
    absolute->Release();
}

TEST(CanvasPane, DrawingFollowsTheStatesAndResetsThemForTheNextFrame) {
    test::CTestAllocator allocator;
    struct STexture : ILayoutTexture {
        u16 GetWidth() const override { return 64; }
        u16 GetHeight() const override { return 64; }
    } texture;
    const STexturePoint corners[4] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}};
    CTextureRegion* region =
        CTextureRegion::Create(&allocator, "r", static_cast<ILayoutTexture*>(&texture), corners);
    CTextureRef reference;
    reference.Init();
    CTextureSource(region).MakeReference(&reference, nullptr);

    CCanvasPane* pane = MakeCanvas(true);
    ICanvas* canvas = pane->GetCanvasInterface();
    canvas->SetTexture(&reference);
    canvas->SetTexture(&reference); // the same texture again: one record
    canvas->SetBlend(0x150400);
    const float rect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    canvas->AddMaskRect(rect, uv, 1);
    canvas->AddQuadRect(rect, uv, 0xFFFFFFFFu, 0.0f);
    canvas->SetTexture(nullptr);
    canvas->AddLine(0.0f, 0.0f, 5.0f, 5.0f, 0xFF0000FFu, 0.0f);
    EXPECT_EQ(pane->GetPrimitives().size(), 6u);

    SContext context;
    EXPECT_TRUE(pane->Draw(&context));
    const std::vector<CCanvasPane::SPrimitiveItem>& items = pane->GetDrawnItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].mask);
    EXPECT_EQ(items[1].stencil, 0); // drawn where the first mask is
    EXPECT_EQ(items[1].blend, 0x150400u);
    EXPECT_EQ(items[1].texture, &reference);
    EXPECT_FLOAT_EQ(items[1].primitive.texCoords[0][0], 0.5f); // into the region
    EXPECT_FLOAT_EQ(items[1].primitive.texCoords[3][1], 0.5f);
    EXPECT_EQ(items[2].texture, nullptr); // a line takes no texture
    EXPECT_TRUE(pane->GetPrimitives().empty());

    // The next frame starts from the default states.
    canvas->AddQuadRect(rect, uv, 0xFFFFFFFFu, 0.0f);
    EXPECT_TRUE(pane->Draw(&context));
    EXPECT_EQ(pane->GetDrawnItems()[0].blend, kCanvasDefaultBlend);
    EXPECT_EQ(pane->GetDrawnItems()[0].stencil, -1);

    context.answer = false;
    canvas->AddLine(0.0f, 0.0f, 1.0f, 1.0f, 0u, 0.0f);
    EXPECT_FALSE(pane->Draw(&context));
    pane->Release();
    reference.Release();
    region->Release();
}

} // namespace
} // namespace qhgl::scl
