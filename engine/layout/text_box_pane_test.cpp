// Text box panes: own textures at creation (and their failure), text changes, texture replacement on a
// size change, measurement, the fit decision and the attachments.
#include "engine/layout/text_box_pane.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "engine/layout/render_jobs.h"
#include "engine/layout/text_scroller.h"
#include "testing/core/test_allocator.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

struct STexture : ILayoutTexture {
    STexture(s32 w, s32 h) : width(static_cast<u16>(w)), height(static_cast<u16>(h)) {}
    u16 GetWidth() const override { return width; }
    u16 GetHeight() const override { return height; }
    u16 width, height;
};

struct SHolder : CTextureHolder {
    SHolder(s32 w, s32 h, s32* live) : texture(w, h), live(live) { ++*live; }
    ILayoutTexture* GetTexture() const override { return const_cast<STexture*>(&texture); }
    void DeleteThis() override {
        --*live;
        delete this;
    }
    STexture texture;
    s32* live;
};

// Makes textures until its budget runs out.
struct SFactory : ILayoutTextureFactory {
    CTextureHolder* CreateLayoutTexture(s32 width, s32 height) override {
        if (budget-- <= 0) {
            return nullptr;
        }
        auto* holder = new SHolder(width, height, &live);
        holder->AddReference();
        return holder;
    }
    s32 budget = 100;
    s32 live = 0;
};

TEST(TextBoxPane, OwnTexturesAreMadeUnlessSharedOrRefusedAndAFailureUndoesThem) {
    SFactory factory;
    S_PANE_CREATE_PARAM param;
    param.width = 64;
    param.height = 16;
    param.option0 = true;
    CTextBoxPane* pane = CTextBoxPane::Create(&factory, "t", nullptr, param, false);
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->GetLayerTexture(0), nullptr);
    EXPECT_NE(pane->GetLayerTexture(1), nullptr);
    EXPECT_EQ(pane->GetLayerTexture(2), nullptr);
    EXPECT_FALSE(pane->HasFlag(kTextBoxFlagNoTextures));
    pane->Release();
    EXPECT_EQ(factory.live, 0);

    pane = CTextBoxPane::Create(&factory, "t", nullptr, param, true);
    EXPECT_EQ(pane->GetLayerTexture(0), nullptr);
    EXPECT_TRUE(pane->HasFlag(kTextBoxFlagNoTextures));
    pane->Release();
    GetLayoutSettings().sharedAtlas = true;
    pane = CTextBoxPane::Create(&factory, "t", nullptr, param, false);
    GetLayoutSettings().sharedAtlas = false;
    EXPECT_EQ(pane->GetLayerTexture(0), nullptr);
    EXPECT_FALSE(pane->HasFlag(kTextBoxFlagNoTextures)); // only the no-texture flag sets it
    pane->Release();

    factory.budget = 1; // the second layer fails
    EXPECT_EQ(CTextBoxPane::Create(&factory, "t", nullptr, param, false), nullptr);
    EXPECT_EQ(factory.live, 0);
    EXPECT_EQ(CTextBoxPane::Create(nullptr, "t", nullptr, param, false), nullptr); // nothing to make them
}

class TextBoxText : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SFontSpec font;
        font.fallback = testing::MakeGlyph(20, 20, 10);
        font.glyphs[kFontReferenceChar] = testing::MakeGlyph(20, 20, 20);
        const std::vector<u8> bytes = testing::WriteFontSet({font});
        EFontSetRefusal reason;
        CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
        m_fontSystem.Initialize(set);
        set->Release();
        S_PANE_CREATE_PARAM param;
        param.width = 91;
        param.height = 20;
        m_pane = CTextBoxPane::Create(&m_factory, "t", nullptr, param, false);
        m_pane->SetFontSystem(&m_fontSystem);
        m_pane->GetTextStyle(0)->layout.wrapMode = 2;
    }
    void TearDown() override {
        m_pane->Release();
        EXPECT_EQ(m_factory.live, 0);
    }
    SFactory m_factory;
    CFontSystem m_fontSystem;
    CTextBoxPane* m_pane = nullptr;
};

TEST_F(TextBoxText, SettingTextInvalidatesTheMeasurementEvenForTheOwnBuffer) {
    m_pane->SetText(u"abcdefghij", 10);
    EXPECT_TRUE(m_pane->HasFlag(kTextBoxFlagTextChanged));
    m_pane->Measure(&m_fontSystem);
    EXPECT_EQ(m_pane->GetMeasuredWidth(), 100);
    EXPECT_EQ(m_pane->GetLineCount(), 1);
    EXPECT_TRUE(m_pane->HasFlag(kTextBoxFlagMeasured));
    m_pane->SetFlags(kTextBoxFlagTextChanged, false);
    const char16_t* own = m_pane->GetText().data();
    m_pane->SetText(own, 10);
    EXPECT_EQ(m_pane->GetText().data(), own); // not copied
    EXPECT_FALSE(m_pane->HasFlag(kTextBoxFlagMeasured));
    EXPECT_TRUE(m_pane->HasFlag(kTextBoxFlagTextChanged));
    EXPECT_EQ(m_pane->GetConvertedText(), own);
}

TEST_F(TextBoxText, TheFitRecordDecidesBetweenItsModeAndNone) {
    m_pane->SetText(u"abcdefghij", 10); // 100 wide
    ASSERT_NE(m_pane->GetAttachment(2, nullptr), nullptr);
    EXPECT_TRUE(m_pane->HasAttachment(0)); // the fit record brings the effect controller
    EXPECT_TRUE(m_pane->HasFlag(kTextBoxFlagFitDirty));
    m_pane->ReevaluateFit(); // 9 wider than 91
    EXPECT_EQ(m_pane->GetTextStyle(0)->fitMode, 2);
    EXPECT_FALSE(m_pane->HasFlag(kTextBoxFlagFitDirty));

    m_pane->SetSize(90, 20);
    m_pane->SetFlags(kTextBoxFlagMeasured, false);
    m_pane->ReevaluateFit(); // 10 wider
    EXPECT_EQ(m_pane->GetTextStyle(0)->fitMode, 0);
    auto* effect = static_cast<STextEffectController*>(m_pane->GetAttachment(0, nullptr));
    EXPECT_TRUE(effect->running); // restarted
    EXPECT_EQ(m_pane->GetAttachment(3, nullptr), nullptr);
}

TEST_F(TextBoxText, ExtentRecordsAndEffectSizesFollowTheText) {
    auto* extent = static_cast<STextExtentRecord*>(m_pane->GetAttachment(1, nullptr));
    ASSERT_NE(extent, nullptr);
    EXPECT_EQ(extent->paneSize[0], 91);
    auto* effect = static_cast<STextEffectController*>(m_pane->GetAttachment(0, nullptr));
    m_pane->SetText(u"abcdefghijkl", 12);
    EXPECT_EQ(extent->extent[0], 120);
    EXPECT_EQ(extent->extent[1], 20);
    EXPECT_EQ(extent->width, 120);
    EXPECT_EQ(effect->measuredSize[0], 120);
    EXPECT_EQ(effect->restarts, 1u);
}

TEST_F(TextBoxText, ASizeChangeReplacesAllThreeTextures) {
    m_pane->SetText(u"ab", 2);
    CTextureHolder* before = m_pane->GetLayerTexture(0);
    m_pane->RefreshText(); // same size: kept
    EXPECT_EQ(m_pane->GetLayerTexture(0), before);
    m_pane->SetSize(40, 10);
    m_pane->RefreshText();
    for (u32 layer = 0; layer < 3; ++layer) {
        ASSERT_NE(m_pane->GetLayerTexture(layer), nullptr) << layer;
        EXPECT_EQ(m_pane->GetLayerTexture(layer)->GetTexture()->GetWidth(), 40);
    }
    EXPECT_EQ(m_factory.live, 3); // the old body went at once: no layout manager queues deletions here
    EXPECT_EQ(m_pane->GetText(), u"ab");
}

// A draw list with a text atlas that can refuse the nth item.
struct SAtlasContext : CDrawContext {
    bool AddItem(IPaneDrawData*, IPaneMaterialAdapter* adapter, bool, u32) override {
        if (++adds == failAt) {
            return false;
        }
        items.push_back(adapter);
        return true;
    }
    void RemoveLastItem() override {
        items.pop_back();
        ++removed;
    }
    bool AllocateAtlasRegion(s32 width, s32, s32* x, s32* y) override {
        *x = next;
        *y = 0;
        next += width;
        return true;
    }
    void GetAtlasSize(s32* width, s32* height) const override {
        *width = 1024;
        *height = 256;
    }
    std::vector<IPaneMaterialAdapter*> items;
    s32 adds = 0;
    s32 failAt = -1;
    s32 removed = 0;
    s32 next = 0;
};

TEST_F(TextBoxText, EmptyTextsDrawNothingEvenWhenForced) {
    SAtlasContext context;
    m_pane->SetFlags(kPaneFlagAlwaysDraw, true);
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_TRUE(context.items.empty());
    EXPECT_TRUE(m_pane->HasFlag(kPaneFlagDrawn));
}

TEST_F(TextBoxText, AtlasDrawingAddsTheLayersItUsesAndTakesThemBackOnFailure) {
    // The glyph arrays draw on the library-wide fallback heap.
    test::CTestAllocator allocator;
    CAllocatorHolder* fallback = CAllocatorHolder::Create(&allocator, &allocator);
    SetFallbackAllocator(fallback);
    GetLayoutSettings().sharedAtlas = true;
    m_pane->SetFlags(kTextBoxFlagSharedAtlas | kPaneFlagAlwaysDraw, true);
    m_pane->GetTextStyle(0)->thirdLayer = true;
    m_pane->SetText(u"abc", 3);
    SAtlasContext context;
    EXPECT_TRUE(m_pane->Draw(&context));
    ASSERT_EQ(context.items.size(), 2u); // body and third layer
    EXPECT_EQ(context.items[0]->GetShaderKind(), 1);
    EXPECT_FALSE(m_pane->HasFlag(kTextBoxFlagTextChanged));
    EXPECT_FLOAT_EQ(m_pane->GetDrawItem(2)->GetTexCoords()[0][0], 91.0f / 1024.0f);

    SAtlasContext failing;
    failing.failAt = 2;
    EXPECT_TRUE(m_pane->Draw(&failing)); // the path reports true
    EXPECT_EQ(failing.removed, 1);
    EXPECT_TRUE(failing.items.empty());
    GetLayoutSettings().sharedAtlas = false;
    m_pane->ReleaseContents(); // the glyph arrays go before the fallback heap
    SetFallbackAllocator(nullptr);
    fallback->Release();
}

TEST_F(TextBoxText, ChangedTextRequestsConversionJobsAndTheBodyIsDrawn) {
    test::CTestAllocator allocator;
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, param);
    ASSERT_NE(manager, nullptr);
    CRenderJobQueue* queue = manager->GetRenderJobQueue();
    ASSERT_NE(queue, nullptr);
    m_pane->SetFlags(kPaneFlagAlwaysDraw, true);
    SAtlasContext context;

    m_pane->SetText(u"abc", 3);
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_EQ(queue->Pending().GetCount(), 1u);
    EXPECT_EQ(context.items.size(), 1u);
    EXPECT_TRUE(m_pane->Draw(&context)); // unchanged: no job, the body again
    EXPECT_EQ(queue->Pending().GetCount(), 1u);
    EXPECT_EQ(context.items.size(), 2u);

    static_cast<STextEffectController*>(m_pane->GetAttachment(0, nullptr))->Start();
    m_pane->SetText(u"abcd", 4);
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_EQ(queue->Pending().GetCount(), 3u); // main and effect pass

    // Deleting the textures drops the conversions waiting at the front and queues three deletions.
    m_pane->QueueTextureDeletion();
    EXPECT_EQ(m_pane->GetLayerTexture(0), nullptr);
    ASSERT_EQ(queue->Pending().GetCount(), 1u);
    EXPECT_EQ((*queue->Pending().At(0))->GetJobKind(), 5);
    m_pane->QueueTextureDeletion(); // nothing left: nothing queued, nothing dropped
    EXPECT_EQ(queue->Pending().GetCount(), 1u);

    STexture external(10, 10);
    m_pane->SetExternalTarget(&external, 3);
    m_pane->SetText(u"x", 1);
    const size_t before = context.items.size();
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_EQ(context.items.size(), before);    // rendered into the target: no item
    EXPECT_EQ(queue->Pending().GetCount(), 3u); // the deletion, a main and an effect conversion
    manager->DiscardJobs();
    manager->Release();
    EXPECT_EQ(m_factory.live, 0); // the deletion jobs went with the queue
}

TEST_F(TextBoxText, AMovingTickerFlagsTheTextForDrawingAgain) {
    m_pane->SetText(u"abc", 3);
    m_pane->StepScroller(1.0f / 60.0f); // no scroller: nothing
    m_pane->SetFlags(kTextBoxFlagTextChanged, false);
    STextScrollTarget target;
    CTextScroller scroller;
    scroller.SetTarget(&target);
    scroller.SetVisibleSize(91, 20);
    scroller.SetContentSize(300, 20);
    scroller.SetStartDelay(1);
    ASSERT_TRUE(scroller.Start(false));
    m_pane->SetScroller(&scroller);
    m_pane->StepScroller(1.0f / 60.0f); // waiting out the delay
    EXPECT_FALSE(m_pane->HasFlag(kTextBoxFlagTextChanged));
    m_pane->StepScroller(1.0f / 60.0f);
    EXPECT_TRUE(m_pane->HasFlag(kTextBoxFlagTextChanged));
    m_pane->SetScroller(nullptr);
}

TEST_F(TextBoxText, LayerTexturesAreMadeTogetherOrNotAtAll) {
    m_factory.budget = 1; // the third layer is made, the second is not
    EXPECT_FALSE(m_pane->EnsureLayerTextures(&m_factory, 1));
    EXPECT_EQ(m_pane->GetLayerTexture(2), nullptr);
    m_factory.budget = 2;
    EXPECT_TRUE(CTextBoxPane::EnsureLayerTextures(m_pane, &m_factory));
    EXPECT_NE(m_pane->GetLayerTexture(1), nullptr);
    EXPECT_TRUE(m_pane->DisableTextures(true));
    EXPECT_FALSE(m_pane->DisableTextures(true));
    EXPECT_EQ(m_pane->GetLayerTexture(0), nullptr);
}

} // namespace
} // namespace qhgl::scl
