// Text canvas panes: the commands game code writes, batches at the text batch limit, the per-frame draw
// (direct batches or a render into the texture) with its buffer switch, and text-draw jobs per batch.
#include "engine/layout/text_canvas_pane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/render_job_queue.h"
#include "testing/core/test_allocator.h"

namespace qhgl::scl {
namespace {

std::vector<s32> Codes(const std::vector<STextCommand>& commands) {
    std::vector<s32> codes;
    for (const STextCommand& command : commands) {
        codes.push_back(command.code);
    }
    return codes;
}

struct SContext : CDrawContext {
    bool AddItem(IPaneDrawData* builder, IPaneMaterialAdapter*, bool, u32) override {
        items.push_back(builder);
        return true;
    }
    void RemoveLastItem() override { items.pop_back(); }
    bool RenderTextCommands(void*, const void*, const void*, u32 commandCount, const u8*, u32,
                            const u32* batchEnds, u32 batchCount) override {
        rendered = commandCount;
        batches.assign(batchEnds, batchEnds + batchCount);
        return true;
    }
    std::vector<IPaneDrawData*> items;
    u32 rendered = 0;
    std::vector<u32> batches;
};

class TextCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        m_pane = static_cast<CTextCanvasPane*>(
            CPaneFactory::CreatePane(E_PANE_KIND_RUNTIME_5, "canvas", nullptr, {}));
        ASSERT_NE(m_pane, nullptr);
        m_pane->SetFlags(kPaneFlagAlwaysDraw, true);
        m_canvas = m_pane->GetCanvas();
    }
    void TearDown() override { m_pane->Release(); }
    CTextCanvasPane* m_pane = nullptr;
    ITextCanvas* m_canvas = nullptr;
};

TEST_F(TextCanvas, PrintBreaksLinesAtCrLfAndLoneBreaks) {
    struct SCase {
        const char16_t* text;
        std::vector<s32> codes;
    } cases[] = {
        {u"A\r\nB", {0, 1, 0}},
        {u"A\rB", {0, 1, 0}},
        {u"A\r", {0, 1}},
    };
    for (const SCase& c : cases) {
        const size_t before = m_pane->GetCommands().size();
        m_canvas->Print(c.text);
        const std::vector<STextCommand>& all = m_pane->GetCommands();
        EXPECT_EQ(Codes(std::vector<STextCommand>(all.begin() + static_cast<long>(before), all.end())),
                  c.codes);
    }
}

TEST_F(TextCanvas, StacksPostTheirCommandsAndPopsFallBackToDefaults) {
    m_canvas->PushColor(0xFF0000FFu);
    m_canvas->PopColor(); // empty afterwards: reset
    m_canvas->PopColor(); // nothing to pop: nothing posted
    m_canvas->PushFontSize(2.0f, 2.0f);
    m_canvas->PopFontSize(); // the default size
    m_canvas->ShadowOn();
    m_canvas->ShadowOn();
    m_canvas->MoveTo(3, 4);
    m_canvas->MoveBack();
    EXPECT_EQ(Codes(m_pane->GetCommands()), (std::vector<s32>{6, 11, 24, 24, 20, 4, 3, 5}));
    m_canvas->PushFontIndex(7);
    m_canvas->Print(u"x");
    s32 font = 0;
    std::memcpy(&font, m_pane->GetCommands().back().args + 4, 4);
    EXPECT_EQ(font, 7);
}

TEST_F(TextCanvas, BatchesCloseAtTheLimitAndDirectDrawHandsOneItemPerBatch) {
    test::CTestAllocator allocator;
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, param);
    ASSERT_NE(manager, nullptr);
    manager->SetTextBatchLimit(3);
    m_canvas->SetDirectDraw(true);
    m_canvas->Print(u"abcde");
    ASSERT_EQ(m_pane->GetBatchEnds().size(), 1u);
    EXPECT_EQ(m_pane->GetCommands()[m_pane->GetBatchEnds()[0]].code, E_TEXT_COMMAND_RESUME);
    SContext context;
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_EQ(context.items.size(), 2u);
    EXPECT_EQ(m_pane->GetDrawnBatchEnds().size(), 2u);
    // The new list starts with the shadow switched off.
    EXPECT_EQ(Codes(m_pane->GetCommands()), (std::vector<s32>{20}));
    manager->Release();
}

TEST_F(TextCanvas, TextureModeRendersThenAddsTheQuadAndHiddenPanesStillSwitchBuffers) {
    m_canvas->Print(u"ab");
    SContext context;
    EXPECT_TRUE(m_pane->Draw(&context));
    EXPECT_EQ(context.rendered, 2u);
    EXPECT_EQ(context.batches, (std::vector<u32>{2}));
    EXPECT_EQ(context.items.size(), 1u);

    m_pane->SetFlags(kPaneFlagAlwaysDraw, false); // not drawable, not forced
    m_canvas->Print(u"cd");
    SContext hidden;
    EXPECT_TRUE(m_pane->Draw(&hidden));
    EXPECT_TRUE(hidden.items.empty());
    EXPECT_EQ(Codes(m_pane->GetCommands()), (std::vector<s32>{20}));
}

TEST(TextCanvasJobs, OneDrawJobPerBatch) {
    test::CTestAllocator allocator;
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, &allocator, param);
    ASSERT_NE(manager, nullptr);
    CAllocatorHolder* holder = CAllocatorHolder::Create(&allocator, &allocator);
    {
        CGpArray<STextCommand> commands;
        CGpArray<char16_t> characters;
        commands.BindAllocator(holder);
        characters.BindAllocator(holder);
        commands.Reserve(8);
        for (int i = 0; i < 5; ++i) {
            commands.Push(STextCommand{});
        }
        ILayoutTexture* targets[3] = {};
        EXPECT_TRUE(CTextCanvasPane::QueueTextDrawJobs(commands, characters, {2, 5}, targets, nullptr));
        EXPECT_EQ(manager->GetRenderJobQueue()->Pending().GetCount(), 2u);
        EXPECT_FALSE(CTextCanvasPane::QueueTextDrawJobs(commands, characters, {9}, targets, nullptr));
        manager->DiscardJobs();
    }
    holder->Release();
    manager->Release();
}

} // namespace
} // namespace qhgl::scl
