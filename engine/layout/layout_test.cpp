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
