// Layout pane list and its lookups.
#include "engine/layout/layout.h"

#include <gtest/gtest.h>

#include "engine/core/hash.h"
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {
namespace {

TEST(Layout, PanesAreFoundByIdNameAndNameHash) {
    CLayout* layout = new CLayout();
    layout->AddReference();
    const char* names[] = {"a", "ab", "b", "a"};
    std::vector<CPane*> panes;
    for (const char* name : names) {
        CPane* pane = CPaneFactory::CreatePane(E_PANE_KIND_NULL, name, nullptr, {});
        layout->AddPane(pane);
        panes.push_back(pane);
        pane->Release(); // the layout holds it now
    }
    EXPECT_EQ(layout->FindPaneById(0), panes[0]);
    EXPECT_EQ(layout->FindPaneById(3), panes[3]);
    EXPECT_EQ(layout->FindPaneById(4), nullptr);
    EXPECT_EQ(layout->FindPaneById(70000), nullptr); // ids are 16-bit
    EXPECT_EQ(layout->FindPaneById(-1), nullptr);
    EXPECT_EQ(layout->FindPaneByName("a"), panes[0]); // the first in list order
    EXPECT_EQ(layout->FindPaneByName("ab"), panes[1]);
    EXPECT_EQ(layout->FindPaneByName("abc"), nullptr);
    EXPECT_EQ(layout->FindPaneByName(nullptr), nullptr);
    EXPECT_EQ(layout->FindPaneByNameHash(ComputeNameHash("b")), panes[2]);
    EXPECT_EQ(layout->FindPaneByNameHash(ComputeNameHash("a")), panes[0]);
    EXPECT_EQ(layout->FindPaneByNameHash(ComputeNameHash("zz")), nullptr);
    EXPECT_EQ(panes[2]->GetLayout(), layout);
    layout->Release();
}

TEST(Layout, EmptyLayoutFindsNothing) {
    CLayout layout;
    EXPECT_EQ(layout.FindPaneById(0), nullptr);
    EXPECT_EQ(layout.FindPaneByNameHash(0), nullptr);
    EXPECT_EQ(layout.FindTextureByName("x"), -1);
}

TEST(Layout, PaneFlagModeZeroMarksPanes) {
    CLayout* layout = new CLayout();
    layout->AddReference();
    CPane* before = CPaneFactory::CreatePane(E_PANE_KIND_NULL, "before", nullptr, {});
    layout->AddPane(before);
    EXPECT_FALSE(before->HasFlag(kPaneFlagLayoutOption));
    layout->SetPaneFlagMode(0);
    EXPECT_TRUE(before->HasFlag(kPaneFlagLayoutOption));
    layout->SetPaneFlagMode(1);
    CPane* after = CPaneFactory::CreatePane(E_PANE_KIND_NULL, "after", nullptr, {});
    layout->AddPane(after);
    EXPECT_FALSE(before->HasFlag(kPaneFlagLayoutOption));
    EXPECT_FALSE(after->HasFlag(kPaneFlagLayoutOption));
    before->Release();
    after->Release();
    layout->Release();
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(Layout, ScreenRectsCentreOnTheLayoutScreen) {
    CLayout* layout = new CLayout();
    layout->AddReference();
    layout->Settings().currentSize[0] = 1920;
    layout->Settings().currentSize[1] = 1080;
    SPaneCreateParameters params;
    params.width = 100;
    params.height = 50;
    CPane* root = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "root", nullptr, params);
    CPane* child = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "child", nullptr, params);
    layout->AddPane(root);
    layout->AddPane(child);
    root->SetTranslation(10.0f, 20.0f, 0.0f);
    root->SetScale(2.0f, 2.0f);
    root->AddChild(child);
    // Root: origin centred, own scale; left = 960 + 10 - 100, top = 540 - 20 - 50.
    const CPane::SScreenRect r = root->GetScreenRect();
    EXPECT_EQ(r.left, 870);
    EXPECT_EQ(r.top, 470);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 100);
    // Child at the parent's centre, top-left origin, world scale 2.
    child->SetOrigin(0x00);
    const CPane::SScreenRect c = child->GetScreenRect();
    EXPECT_EQ(c.left, 970);
    EXPECT_EQ(c.top, 520);
    EXPECT_EQ(c.width, 200);
    root->Release();
    child->Release();
    layout->Release();
}

} // namespace
} // namespace qhgl::scl

namespace qhgl::scl {
namespace {

TEST(PaneGroup, MembersAreCountedOnceMovedAndShownTogether) {
    CPane* a = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "ab", nullptr, {});
    CPane* b = CPaneFactory::CreatePane(E_PANE_KIND_PICTURE, "b", nullptr, {});
    auto* group = new CPaneGroup("g");
    group->AddReference();
    group->AddPane(a);
    group->AddPane(a);
    group->AddPane(b);
    EXPECT_EQ(group->GetPaneCount(), 2u);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(group->FindPane("a"), nullptr); // a proper prefix of a member's name
    EXPECT_EQ(group->FindPane("ab"), a);

    b->SetTranslation(5.0f, 0.0f, 0.0f);
    a->UpdateMatrix(nullptr, false);
    group->MoveTo(S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, false);
    EXPECT_FALSE(a->HasFlag(kPaneFlagTranslationChanged));
    group->MoveTo(S_VECTOR4{10.0f, 0.0f, 0.0f, 0.0f}, false);
    EXPECT_FLOAT_EQ(a->GetTranslation().x, 10.0f);
    EXPECT_FLOAT_EQ(b->GetTranslation().x, 15.0f);
    EXPECT_TRUE(a->HasFlag(kPaneFlagTranslationChanged));
    group->SetVisible(false, false);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());

    group->Release(); // gives back one count on each member
    EXPECT_EQ(a->GetReferenceCount(), 1);
    a->Release();
    b->Release();
}

} // namespace
} // namespace qhgl::scl
