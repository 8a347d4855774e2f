// Picture and effect picture panes: what reaches the draw list, the quad their builder writes live and
// from a snapshot, texture coordinates and transforms, the adapters' records and the effect block.
#include "engine/layout/picture_pane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/layout/animation_curve.h"
#include "engine/layout/shape_writer.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

struct SRecordingContext : CDrawContext {
    bool AddItem(IPaneDrawData* builder, IPaneMaterialAdapter* adapter, bool ownerMode,
                 u32 reserved) override {
        items.push_back({builder, adapter, ownerMode, reserved});
        return answer;
    }
    void RemoveLastItem() override { items.pop_back(); }
    struct SItem {
        IPaneDrawData* builder;
        IPaneMaterialAdapter* adapter;
        bool ownerMode;
        u32 reserved;
    };
    std::vector<SItem> items;
    bool answer = true;
};

struct SQuadStreams {
    SQuadStreams() : vertexBytes(4 * 40), indexBytes(12) {
        stream.Attach(vertexBytes.data(), 160, indexBytes.data(), 12, 40);
    }
    SLayoutVertex Vertex(u32 i) const {
        SLayoutVertex v;
        std::memcpy(&v, vertexBytes.data() + i * 40, sizeof(v));
        return v;
    }
    std::vector<u8> vertexBytes;
    std::vector<u8> indexBytes;
    CVertexStreamWriter stream;
};

CPicturePane* MakeDrawable(bool effect) {
    CPicturePane* pane = effect ? CEffectPicturePane::Create("e", nullptr, 10, 10)
                                : CPicturePane::Create("p", nullptr, 10, 10);
    pane->SetFlags(kPaneFlagDrawable, true);
    return pane;
}

TEST(PicturePane, DrawSubmitsOnlyDrawableVisibleOpaquePanesUnlessForced) {
    struct SCase {
        bool drawable;
        bool hidden;
        u8 alpha;
        bool forced;
        bool submitted;
    } cases[] = {
        {true, false, 255, false, true}, {false, false, 255, false, false}, {true, true, 255, false, false},
        {true, false, 0, false, false},  {false, true, 0, true, true},
    };
    for (const SCase& c : cases) {
        CPicturePane* pane = CPicturePane::Create("p", nullptr, 10, 10);
        pane->SetFlags(kPaneFlagDrawable, c.drawable);
        pane->SetVisible(!c.hidden);
        pane->GetColorRecord(0)->alpha = c.alpha;
        pane->UpdateDrawState(nullptr);
        pane->SetFlags(kPaneFlagAlwaysDraw, c.forced);
        SRecordingContext context;
        EXPECT_TRUE(pane->Draw(&context));
        EXPECT_TRUE(pane->HasFlag(kPaneFlagDrawn));
        EXPECT_EQ(context.items.size(), c.submitted ? 1u : 0u);
        if (c.submitted) {
            EXPECT_EQ(context.items[0].builder, pane->GetDrawData());
            EXPECT_EQ(context.items[0].adapter, pane->GetMaterialAdapter());
        }
        pane->Release();
    }
}

// A kind whose draw answers false: a picture tree stops at it.
struct SRefusingPane : CPane {
    SRefusingPane() : CPane("r", nullptr, E_PANE_KIND_NULL, 0) {}
    bool Draw(CDrawContext*) override { return false; }
    u32 GetCornerCount() const override { return 0; }
};

TEST(PicturePane, EffectPicturesSubmitTheirEffectAdapterAndTreesStopAtARefusal) {
    CPicturePane* effect = MakeDrawable(true);
    CPicturePane* child = MakeDrawable(false);
    CPicturePane* grandchild = MakeDrawable(false);
    ASSERT_TRUE(effect->AddChild(child));
    ASSERT_TRUE(child->AddChild(grandchild));
    SRecordingContext context;
    EXPECT_TRUE(effect->DrawTree(&context));
    ASSERT_EQ(context.items.size(), 3u);
    IPaneMaterialAdapter* adapter = context.items[0].adapter;
    EXPECT_EQ(adapter, static_cast<CEffectPicturePane*>(effect)->GetEffectAdapter());
    EXPECT_EQ(adapter->GetShaderKind(), 4);
    EXPECT_EQ(context.items[1].adapter->GetShaderKind(), 0);

    // The pictures' own answers do not end the walk; a child that answers false does.
    context.items.clear();
    context.answer = false;
    EXPECT_TRUE(effect->DrawTree(&context));
    EXPECT_EQ(context.items.size(), 3u);
    auto* refusing = new SRefusingPane();
    refusing->AddReference();
    CPicturePane* after = MakeDrawable(false);
    ASSERT_TRUE(child->AddChild(refusing));
    ASSERT_TRUE(child->AddChild(after));
    context.items.clear();
    EXPECT_FALSE(effect->DrawTree(&context));
    EXPECT_EQ(context.items.size(), 3u); // the picture after the refusing pane is not reached
    EXPECT_FALSE(child->Draw(nullptr));  // no draw list: nothing drawn, no success
    refusing->Release();
    after->Release();
    child->Release();
    grandchild->Release();
    effect->Release();
}

TEST(PicturePane, UntexturedQuadsDrawFromTheirColoursWithUnitCoordinates) {
    CPicturePane* pane = CPicturePane::Create("p", nullptr, 20, 10);
    pane->SetOrigin(0x11);
    for (u32 corner = 0; corner < 4; ++corner) {
        pane->SetVertexColor(corner, 0xFF000010u + corner);
        EXPECT_FLOAT_EQ(pane->GetTexCoord(0, corner).u, corner & 1 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(pane->GetTexCoord(0, corner).v, corner & 2 ? 1.0f : 0.0f);
    }
    pane->SetTexCoord(0, 1, {0.5f, 0.5f}); // no texture 0: nothing stored
    EXPECT_FLOAT_EQ(pane->GetTexCoord(0, 1).u, 1.0f);
    EXPECT_EQ(pane->GetTexCoordCount(), 4u);
    EXPECT_EQ(pane->GetTexture(0, 0), nullptr);

    SQuadStreams streams;
    SShapeDrawRecord record;
    CShapeWriter writer(&streams.stream, &record);
    ASSERT_TRUE(pane->GetDrawData()->WriteDrawData(&writer));
    EXPECT_EQ(record.vertexCount, 4u);
    EXPECT_EQ(streams.Vertex(0).colour, 0xFF000010u);
    EXPECT_EQ(streams.Vertex(3).colour, 0xFF000013u);
    EXPECT_FLOAT_EQ(streams.Vertex(0).x, -10.0f);
    EXPECT_FLOAT_EQ(streams.Vertex(3).y, -5.0f);
    pane->Release();
}

TEST(PicturePane, TextureTransformsRotateAboutTheCoordinatesCentre) {
    float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    STextureTransform transform;
    transform.rotation[2] = 90.0f;
    CPictureDrawData::TransformTexCoords(uv, transform);
    const float expected[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_NEAR(uv[k][0], expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(uv[k][1], expected[k][1], 1e-6f) << k;
    }

    float moved[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    STextureTransform scaled;
    scaled.scale[0] = 2.0f;
    scaled.translation[1] = 0.25f;
    CPictureDrawData::TransformTexCoords(moved, scaled);
    EXPECT_FLOAT_EQ(moved[0][0], -0.5f);
    EXPECT_FLOAT_EQ(moved[1][0], 1.5f);
    EXPECT_FLOAT_EQ(moved[2][1], 1.25f);
}

TEST(PicturePane, SnapshotsKeepTheStateOfTheirMomentAndFlipOnRequest) {
    CPicturePane* pane = CPicturePane::Create("p", nullptr, 8, 8);
    pane->SetTextureCount(1);
    EXPECT_EQ(pane->GetTextureCount(), 1u);
    pane->SetTexCoord(0, 0, {0.25f, 0.5f});
    pane->SetVertexColor(0, 0x11111111u);
    CPictureDrawData* live = pane->GetDrawData();
    EXPECT_TRUE(live->GetFlags() & CPictureDrawData::kTransforms);
    const u32 size = live->GetSnapshotSize();
    EXPECT_EQ(size % 16, 0u);
    EXPECT_EQ(pane->GetDrawDataBytes(), size + sizeof(SPaneMaterialRecord));
    EXPECT_EQ(pane->GetDrawVertexBytes(), 4 * GetLayoutSettings().drawBufferCount);

    live->SetFlags(live->GetFlags() | CPictureDrawData::kFlipVertical);
    alignas(16) u8 block[512];
    ASSERT_LE(size, sizeof(block));
    IPaneDrawData* snapshot = live->MakeSnapshot(block);
    ASSERT_NE(snapshot, nullptr);
    live->SetFlags(live->GetFlags() & ~CPictureDrawData::kFlipVertical);
    pane->SetVertexColor(0, 0x22222222u);
    pane->SetTexCoord(0, 0, {0.75f, 0.75f});
    pane->GetTextureTransform(0)->translation[0] = 0.5f;

    SQuadStreams streams;
    CShapeWriter writer(&streams.stream, nullptr);
    ASSERT_TRUE(snapshot->WriteDrawData(&writer));
    EXPECT_EQ(streams.Vertex(0).colour, 0x11111111u);
    // Flipped: corner 2 shows what corner 0 held, untranslated.
    EXPECT_FLOAT_EQ(streams.Vertex(2).uv[0][0], 0.25f);
    EXPECT_FLOAT_EQ(streams.Vertex(2).uv[0][1], 0.5f);
    EXPECT_FLOAT_EQ(streams.Vertex(0).uv[0][1], 1.0f);
    static_cast<CPictureDrawData*>(snapshot)->~CPictureDrawData();
    pane->Release();
}

TEST(PicturePane, RegionTexturesMapCoordinatesIntoAndOutOfTheRegion) {
    const STexturePoint corners[4] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.5f}};
    struct STexture : ILayoutTexture {
        u16 GetWidth() const override { return 64; }
        u16 GetHeight() const override { return 64; }
    } texture;
    test::CTestAllocator allocator;
    CTextureRegion* region =
        CTextureRegion::Create(&allocator, "r", static_cast<ILayoutTexture*>(&texture), corners);
    ASSERT_NE(region, nullptr);
    CPicturePane* pane = CPicturePane::Create("p", nullptr, 8, 8);
    pane->SetTextureCount(1);
    ASSERT_TRUE(pane->SetTexture(0, CTextureSource(region)));
    EXPECT_EQ(pane->GetTexture(0, 0)->kind, kTextureRefRegion);
    EXPECT_EQ(pane->GetTexture(1, 0), nullptr);
    EXPECT_TRUE(pane->SetTextureProperty("TextureHandleByID", 0, nullptr, 7));
    EXPECT_EQ(pane->GetMaterial(0)->textures[0].textureIndex, 7);
    EXPECT_FALSE(pane->SetTextureProperty("TextureHandle", 1, nullptr, 0));
    EXPECT_FALSE(pane->SetTextureProperty("Other", 0, nullptr, 0));
    pane->SetTransformedTexCoord(0, 3, {1.0f, 1.0f});
    EXPECT_FLOAT_EQ(pane->GetTexCoord(0, 3).u, 1.0f);
    EXPECT_FLOAT_EQ(pane->GetTexCoord(0, 3).v, 0.5f);
    pane->SetTexCoord(0, 0, {0.75f, 0.25f});
    EXPECT_FLOAT_EQ(pane->GetTransformedTexCoord(0, 0).u, 0.5f);
    EXPECT_FLOAT_EQ(pane->GetTransformedTexCoord(0, 0).v, 0.5f);
    pane->Release();
    region->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(EffectPicturePane, TimeAdvancesPerUpdateAndOnlyEffectsTakeTheStrengthChannel) {
    auto* effect = CEffectPicturePane::Create("e", nullptr, 8, 8);
    CPicturePane* picture = CPicturePane::Create("p", nullptr, 8, 8);
    const SEffectParameters* block = effect->GetEffectParameters();
    EXPECT_EQ(block->mode, 0);
    EXPECT_FLOAT_EQ(block->constants[0], 90.0f);
    for (int i = 0; i < 3; ++i) {
        effect->UpdateDrawState(nullptr);
    }
    EXPECT_FLOAT_EQ(block->time, 3.0f);

    CAnimationCurve track;
    track.SetRange(0.4f, 0.4f, 0.4f);
    track.PushKey(S_CURVE_KEY{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.4f, 1});
    EXPECT_TRUE(effect->SupportsChannelGroup(0, 8));
    EXPECT_FALSE(picture->SupportsChannelGroup(0, 8));
    EXPECT_FALSE(picture->BindAnimation(74, &track, false, 0));
    ASSERT_TRUE(effect->BindAnimation(74, &track, false, 0));
    ASSERT_TRUE(picture->BindAnimation(55, &track, false, 0));
    effect->ApplyAnimation(0.0f, ~0u);
    picture->ApplyAnimation(0.0f, ~0u);
    EXPECT_FLOAT_EQ(block->strength, 0.4f);
    EXPECT_FLOAT_EQ(picture->GetScalePair(0)->x, 0.4f);
    EXPECT_EQ(picture->GetScalePair(1), nullptr);

    SEffectMaterialRecord record;
    ASSERT_TRUE(effect->GetEffectAdapter()->BuildDrawRecord(&record));
    EXPECT_EQ(record.material.shaderKind, 4);
    EXPECT_FLOAT_EQ(record.effect.strength, 0.4f);
    EXPECT_FLOAT_EQ(record.effect.time, 3.0f);
    EXPECT_EQ(effect->GetMaterialAdapter()->GetShaderKind(), -1); // the wrapped adapter: not kind 1

    effect->ReleaseContents();
    EXPECT_EQ(effect->GetEffectAdapter(), nullptr);
    EXPECT_EQ(effect->GetDrawData(), nullptr);
    picture->Release();
    effect->Release();
}

} // namespace
} // namespace qhgl::scl
