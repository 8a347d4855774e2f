// Text box panes: own textures at creation (and their failure), text changes, texture replacement on a
// size change, measurement, the fit decision and the attachments.
#include "engine/layout/text_box_pane.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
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

} // namespace
} // namespace qhgl::scl
