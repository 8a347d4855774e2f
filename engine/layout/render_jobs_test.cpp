// Render jobs: creation from their contexts (and refusals), what each job does when executed and what it
// answers, and that every job gives its memory back.
#include "engine/layout/render_jobs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/font.h"
#include "engine/layout/font_set.h"
#include "engine/layout/font_system.h"
#include "engine/layout/texture_region.h"
#include "testing/core/test_allocator.h"
#include "testing/layout/font_set_writer.h"

namespace qhgl::scl {
namespace {

struct SCountedResource : CResource {
    explicit SCountedResource(bool* deleted) : deleted(deleted) {}
    void DeleteThis() override {
        *deleted = true;
        delete this;
    }
    bool* deleted;
};

struct SRecordingDrawer : ITextJobDrawer {
    bool DrawTextJob(const STextJobDraw& draw) override {
        draws.push_back(draw);
        return take;
    }
    std::vector<STextJobDraw> draws;
    bool take = true;
};

struct STarget : ILayoutTexture {
    u16 GetWidth() const override { return 100; }
    u16 GetHeight() const override { return 40; }
};

STextCommand Glyph(char16_t unit) {
    STextCommand command;
    command.code = E_TEXT_COMMAND_CHAR;
    command.args[0] = static_cast<u8>(unit);
    return command;
}

class RenderJobs : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(m_allocator.LiveBlocks(), 0); }
    test::CTestAllocator m_allocator;
    CRenderJobContext m_context;
};

TEST_F(RenderJobs, DeletionWaitsThreeRunsAndForTheLastReference) {
    bool deleted = false;
    auto* resource = new SCountedResource(&deleted);
    resource->AddReference();
    S_DELETE_GRAPHICS_RESOURCE_JOB_CREATE_CTX context;
    context.resource = resource;
    IRenderJob* job = CreateDeleteGraphicsResourceJob(&context, &m_allocator);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetJobKind(), 5);
    EXPECT_EQ(job->GetPhase(), 0);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    EXPECT_TRUE(deleted);
    job->Destroy();

    deleted = false;
    resource = new SCountedResource(&deleted);
    resource->AddReference();
    resource->AddReference(); // someone else still holds it
    context.resource = resource;
    job = CreateDeleteGraphicsResourceJob(&context, &m_allocator);
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry);
    }
    resource->Release();
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    EXPECT_TRUE(deleted);
    job->Destroy();

    context.resource = nullptr;
    job = CreateDeleteGraphicsResourceJob(&context, &m_allocator);
    job->Execute(&m_context);
    job->Execute(&m_context);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobGivenUp);
    job->Destroy();
}

TEST_F(RenderJobs, DrawJobsCopyTheirGlyphRangeAndAnswerByTheirRetryFlag) {
    CAllocatorHolder* holder = CAllocatorHolder::Create(&m_allocator, &m_allocator);
    CGpArray<STextCommand> glyphs;
    CGpArray<char16_t> characters;
    glyphs.BindAllocator(holder);
    characters.BindAllocator(holder);
    holder->Release();
    glyphs.Reserve(8);
    characters.Reserve(8);
    for (char16_t unit : std::u16string(u"abcd")) {
        glyphs.Push(Glyph(unit));
        characters.Push(unit);
    }
    ASSERT_EQ(glyphs.GetCount(), 4u);
    S_TEXT_DRAW_JOB_CREATE_CTX context;
    context.glyphs = &glyphs;
    context.characters = &characters;
    context.firstGlyph = 2;
    context.glyphCount = 3; // one more than the array holds from there
    EXPECT_EQ(CreateTextDrawJob(&context, &m_allocator), nullptr);

    context.glyphCount = 2;
    context.key = 9;
    IRenderJob* job = CreateTextDrawJob(&context, &m_allocator);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetKey(), 9);
    EXPECT_EQ(job->GetPhase(), 2);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobGivenUp); // no drawer, no retry

    SRecordingDrawer drawer;
    m_context.SetTextDrawer(&drawer, false);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobGivenUp);
    EXPECT_TRUE(drawer.draws.empty()); // disabled: not even attempted
    m_context.SetTextDrawer(&drawer, true);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    ASSERT_EQ(drawer.draws.size(), 1u);
    EXPECT_EQ(drawer.draws[0].glyphCount, 2u);
    EXPECT_EQ(drawer.draws[0].glyphs[0].args[0], 'c');
    EXPECT_EQ(drawer.draws[0].characterCount, 4u);
    job->Destroy();

    context.retry = 1;
    job = CreateTextDrawJob(&context, &m_allocator);
    drawer.take = false;
    EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry);
    job->Destroy();
    glyphs.Release();
    characters.Release();
}

TEST_F(RenderJobs, ConversionJobsLayTheirTextOutForTheirTarget) {
    testing::SFontSpec font;
    font.fallback = testing::MakeGlyph(20, 20, 10);
    font.glyphs[kFontReferenceChar] = testing::MakeGlyph(20, 20, 20);
    const std::vector<u8> bytes = testing::WriteFontSet({font});
    EFontSetRefusal reason;
    CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
    CFontSystem fontSystem;
    fontSystem.Initialize(set);
    set->Release();

    STarget target;
    STextConversionRequest request;
    request.text = u"hello world";
    S_TEXT_CONV_WITH_DRAW_JOB_CREATE_CTX context;
    context.request = &request;
    context.targets[0] = &target;
    context.external = 1;
    context.externalValue = 77;
    EXPECT_EQ(CreateTextConvWithDrawJob(&context, &m_allocator), nullptr); // no font system: no layout

    context.fontSystem = &fontSystem;
    auto* job = static_cast<STextConvWithDrawJob*>(CreateTextConvWithDrawJob(&context, &m_allocator));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(std::u16string(job->GetText()), u"hello world");
    // 100 pixels take ten characters: two lines, each with its pen command.
    EXPECT_EQ(job->GetCharacters().GetCount(), 11u);
    EXPECT_EQ(job->GetGlyphs().GetCount(), 13u);
    SRecordingDrawer drawer;
    drawer.take = false;
    m_context.SetTextDrawer(&drawer, true);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry);
    drawer.take = true;
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    EXPECT_TRUE(drawer.draws.back().external);
    EXPECT_EQ(drawer.draws.back().externalValue, 77);
    EXPECT_EQ(drawer.draws.back().targets[0], &target);
    job->Destroy();

    // A context of another kind makes nothing, and kind 4 has no creation function.
    S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX other;
    EXPECT_EQ(CreateTextConvWithDrawJob(&other, &m_allocator), nullptr);
    EXPECT_EQ(GetRenderJobCreateFunction(4), nullptr);
    EXPECT_EQ(GetRenderJobCreateFunction(0), &CreateTextConvWithDrawJob);
    EXPECT_STREQ(SJobCreateContext{}.GetKindName(), "unknown");
}

TEST_F(RenderJobs, FontResetsRepointTheListedObjectsAndScalesSetAllThreeChannels) {
    testing::SFontSpec spec;
    spec.fallback = testing::MakeGlyph(20, 20, 10);
    const std::vector<u8> bytes = testing::WriteFontSet({spec});
    EFontSetRefusal reason;
    CFontSet* set = CFontSet::Load(bytes.data(), bytes.size(), &reason);
    CFont* fontA = CFont::Create(set, 8);
    CFont* old = CFont::Create(set, 8);
    set->Release();

    S_RESET_FONTSYSTEM_JOB_CREATE_CTX context;
    context.fontA = fontA;
    IRenderJob* job = CreateResetFontSystemJob(&context, &m_allocator);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobRetry); // the context has no font system yet
    CFontSystem fontSystem;
    m_context.SetFontSystem(&fontSystem);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished); // empty list: only the reset
    EXPECT_EQ(fontSystem.GetFontSet(), fontA->GetFontSet());
    job->Destroy();

    SFontUser first{old};
    SFontUser second{nullptr};
    SFontUser skipped{nullptr};
    old->AddReference();
    context.objects[0] = &first;
    context.objects[1] = &second;
    context.objects[3] = &skipped; // after the first null
    job = CreateResetFontSystemJob(&context, &m_allocator);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    EXPECT_EQ(first.font, fontA);
    EXPECT_EQ(second.font, fontA);
    EXPECT_EQ(skipped.font, nullptr);
    EXPECT_EQ(old->GetReferenceCount(), 1);
    EXPECT_EQ(fontA->GetReferenceCount(), 3);
    job->Destroy();
    fontA->Release();
    fontA->Release();
    fontA->Release();
    old->Release();

    S_SET_PANE_COLOR_SCALE_JOB_CREATE_CTX scale;
    scale.scale = 0.5f;
    job = CreateSetPaneColorScaleJob(&scale, &m_allocator);
    EXPECT_EQ(job->GetKey(), -1);
    EXPECT_EQ(job->Execute(&m_context), kRenderJobFinished);
    for (float channel : m_context.m_paneColourScale) {
        EXPECT_FLOAT_EQ(channel, 0.5f);
    }
    job->Destroy();
}

} // namespace
} // namespace qhgl::scl
