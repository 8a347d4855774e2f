// The layout creator: empty layouts with and without a private heap, and whole copies whose tree,
// groups, animations and curve bindings refer to the copy's own objects.
#include "engine/layout/layout_creator.h"

#include <gtest/gtest.h>

#include "engine/layout/layout.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/screen_layout_records.h"
#include "engine/layout/text_box_pane.h"
#include "testing/core/test_allocator.h"
#include "testing/layout/screen_layout_writer.h"

namespace qhgl::scl {
namespace {

CLayout* LoadSample() {
    testing::CScreenLayoutWriter writer;
    writer.AddTexture("atlas.tga", 1);
    const u16 root = writer.AddPane(0, "root");
    const u16 picture = writer.AddPane(1, "picture", static_cast<s16>(root));
    const u16 text = writer.AddPane(2, "text", static_cast<s16>(picture));
    auto box = writer.GetRecord<S_SCL_TEXT_BOX_PANE_RECORD>(text);
    box.text.textItem = writer.AddText(u"Hi");
    writer.SetRecord(text, box);
    writer.AddGroup("all", {root, picture});
    writer.AddGroup("pic", {picture});
    writer.AddAnimation("in", {1}, 0, 30, 0x7FF);
    S_SCL_CURVE_KEY_RECORD keys[2] = {};
    keys[0].interpolation = 2;
    keys[1].frame = 30.0;
    keys[1].outValue = keys[1].inValue = 300.0;
    writer.BindCurve(writer.AddCurve({keys[0], keys[1]}, 0.0, 0.0, 1000.0), picture, 8);
    const std::vector<u8> bytes = writer.Write();
    ELayoutFileRefusal reason{};
    CLayout* layout = LoadLayout(bytes.data(), bytes.size(), &reason);
    EXPECT_NE(layout, nullptr) << GetLayoutFileRefusalText(reason);
    return layout;
}

TEST(LayoutCreator, NeedsInitialisationAndKeepsAPrivateHeap) {
    CLayoutCreator creator;
    EXPECT_EQ(creator.CreateLayout(nullptr, 1024, 0), nullptr);
    test::CTestAllocator allocator;
    creator.Init(nullptr, &allocator, 1);
    CLayout* layout = creator.CreateLayoutWithHeap(nullptr, 1, 2, 3, 4);
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(layout->GetAllocatorHolder(), nullptr);
    layout->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0);
    creator.Clear();
    EXPECT_EQ(creator.valid, 0);
}

TEST(LayoutCreator, CopiesReferToTheirOwnPanesGroupsAndCurves) {
    CLayout* source = LoadSample();
    ASSERT_NE(source, nullptr);
    static_cast<CTextBoxPane*>(source->FindPaneByName("text"))->SetFlags(kTextBoxFlagNoTextures, true);
    source->Animations()[0].flags = 0x1;
    CLayoutCreator creator;
    creator.Init(nullptr, nullptr, 0);
    CLayout* copy = creator.DuplicateLayout(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    ASSERT_EQ(copy->GetPaneCount(), 3u);
    ASSERT_EQ(copy->GetTextureCount(), 1u);
    EXPECT_EQ(copy->GetTextureEntry(0)->name, source->GetTextureEntry(0)->name);

    CPane* picture = copy->FindPaneByName("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture, source->FindPaneByName("picture"));
    EXPECT_EQ(picture->GetLayout(), copy);
    EXPECT_EQ(picture->GetParent(), copy->FindPaneByName("root"));
    EXPECT_EQ(copy->FindPaneByName("text")->GetParent(), picture);
    EXPECT_EQ(copy->FindGroupByName("pic")->GetPane(0), picture);
    EXPECT_TRUE(copy->FindPaneByName("text")->HasFlag(kTextBoxFlagNoTextures));
    EXPECT_EQ(static_cast<CTextBoxPane*>(copy->FindPaneByName("text"))->GetText(),
              static_cast<CTextBoxPane*>(source->FindPaneByName("text"))->GetText());
    // Upper channel groups come from the construction, not the source.
    EXPECT_EQ(copy->Animations()[0].flags, 0x781u);
    EXPECT_EQ(copy->Animations()[0].groups, (std::vector<u16>{1}));

    // The copy's curve drives the copy's pane, and survives the source.
    ASSERT_TRUE(picture->HasBinding(8));
    EXPECT_EQ(picture->FindBinding(8), &copy->Curves()[0]);
    source->Release();
    picture->ApplyAnimation(15.0f, ~0u);
    EXPECT_EQ(picture->GetWidth(), 150);
    copy->Release();
}

TEST(LayoutCreator, LayoutsWithPanesThatCannotBeCopiedGiveNothing) {
    const std::vector<u8> bytes = testing::WriteEveryKindLayout();
    ELayoutFileRefusal reason{};
    CLayout* source = LoadLayout(bytes.data(), bytes.size(), &reason);
    ASSERT_NE(source, nullptr);
    CLayoutCreator creator;
    creator.Init(nullptr, nullptr, 0);
    EXPECT_EQ(creator.DuplicateLayout(source), nullptr); // kinds 12 and 13 have no copy
    EXPECT_EQ(source->GetReferenceCount(), 1);
    source->Release();
}

} // namespace
} // namespace qhgl::scl
