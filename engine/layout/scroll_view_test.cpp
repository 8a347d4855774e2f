// Scroll views and list views: binding rules, scroll ranges, the recycling of item layouts with their
// dirty positions, and masked drawing.
#include "engine/layout/scroll_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/layout/layout.h"
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/pane.h"
#include "engine/layout/screen_layout_records.h"
#include "testing/layout/screen_layout_writer.h"

namespace qhgl::scl {
namespace {

// A layout of one grouping root of that size placed at the top-left.
CLayout* RootLayout(s16 width, s16 height, u8 placement = 0, s8 kind = 0) {
    testing::CScreenLayoutWriter writer;
    const u16 root = writer.AddPane(kind, "root");
    writer.Common(root).width = width;
    writer.Common(root).height = height;
    writer.Common(root).basePosition = placement;
    const std::vector<u8> bytes = writer.Write();
    ELayoutFileRefusal reason{};
    CLayout* layout = LoadLayout(bytes.data(), bytes.size(), &reason);
    EXPECT_NE(layout, nullptr) << GetLayoutFileRefusalText(reason);
    return layout;
}

float RootY(CLayout* layout) {
    return layout->GetPane(0)->GetTranslation().y;
}

class ListView : public ::testing::Test {
protected:
    void SetUp() override {
        S_LAYOUT_MANAGER_PARAM param;
        m_manager = CLayoutManager::Create(nullptr, nullptr, nullptr, param);
        ASSERT_NE(m_manager, nullptr);
        m_view = RootLayout(200, 100);
        m_template = RootLayout(200, 40);
        m_list = m_manager->CreateListView();
        ASSERT_NE(m_list, nullptr);
        ASSERT_TRUE(m_list->Bind(m_view, m_template));
    }
    void TearDown() override {
        m_list->Release();
        m_view->Release();
        m_template->Release();
        m_manager->Release();
    }
    std::vector<float> Placements() {
        std::vector<float> ys;
        for (u32 i = 0; i < m_list->GetItemLayoutCount(); ++i) {
            ys.push_back(RootY(m_list->GetItemLayout(i)));
        }
        return ys;
    }
    CLayoutManager* m_manager = nullptr;
    CLayout* m_view = nullptr;
    CLayout* m_template = nullptr;
    CListView* m_list = nullptr;
};

TEST_F(ListView, MakesOneItemMoreThanFitsAndShowsWhatTheCountNeeds) {
    ASSERT_EQ(m_list->GetItemLayoutCount(), 4u);
    EXPECT_EQ(Placements(), (std::vector<float>{0.0f, -40.0f, -80.0f, -120.0f}));
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_FALSE(m_list->GetItemLayout(i)->GetPane(0)->IsVisible());
        EXPECT_NE(m_list->GetItemLayout(i), m_template);
    }
    EXPECT_FALSE(m_list->Bind(m_view, m_template)); // bound already

    m_list->SetItemCount(2);
    EXPECT_EQ(m_list->GetScrollRange(), 0u);
    EXPECT_TRUE(m_list->GetItemLayout(1)->GetPane(0)->IsVisible());
    EXPECT_FALSE(m_list->GetItemLayout(2)->GetPane(0)->IsVisible());
    m_list->SetItemCount(10);
    EXPECT_EQ(m_list->GetScrollRange(), 300u);
    EXPECT_TRUE(m_list->GetItemLayout(3)->GetPane(0)->IsVisible());
}

TEST_F(ListView, ScrollingRecyclesItemsAndMarksTheirPositions) {
    m_list->SetItemCount(10);
    m_list->Refresh(); // the positions of the first fill are taken
    EXPECT_EQ(m_list->PopDirtyPosition(), -1);
    CLayout* top = m_list->GetItemLayout(0);
    m_list->Scroll(90.0f);
    EXPECT_EQ(m_list->GetFirstVisible(), 2u);
    EXPECT_EQ(m_list->GetDirtyPositions(), (std::vector<u32>{3, 3}));
    EXPECT_EQ(m_list->GetItemLayout(2), top);
    EXPECT_EQ(Placements(), (std::vector<float>{10.0f, -30.0f, -70.0f, -110.0f}));
    EXPECT_EQ(m_list->ToItemIndex(1), 3);

    m_list->Refresh();
    m_list->Scroll(0.0f);
    EXPECT_EQ(m_list->GetDirtyPositions(), (std::vector<u32>{0, 0}));
    EXPECT_EQ(m_list->GetItemLayout(0), top);
    m_list->Scroll(500.0f);
    EXPECT_FLOAT_EQ(m_list->GetScrollPosition(), 300.0f);
    EXPECT_EQ(m_list->GetFirstVisible(), 7u);
}

TEST(ScrollView, BindsOnlyTopLeftGroupingRootsAndClampsItsScroll) {
    S_LAYOUT_MANAGER_PARAM param;
    CLayoutManager* manager = CLayoutManager::Create(nullptr, nullptr, nullptr, param);
    CLayout* view = RootLayout(200, 100);
    CLayout* small = RootLayout(100, 50);
    CLayout* large = RootLayout(500, 300);
    CLayout* centred = RootLayout(500, 300, 0x11);

    CScrollView* scroll = manager->CreateScrollView();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->Bind(view, centred));
    ASSERT_TRUE(scroll->Bind(view, small));
    EXPECT_EQ(scroll->GetMaximumX(), 0u);
    EXPECT_EQ(scroll->GetMaximumY(), 0u);
    EXPECT_TRUE(scroll->GetViewMask()->m_enabled);
    EXPECT_EQ(scroll->GetViewMask()->GetWidth(), 200u);
    scroll->Unbind();

    ASSERT_TRUE(scroll->Bind(view, large));
    EXPECT_EQ(scroll->GetMaximumX(), 300u);
    EXPECT_EQ(scroll->GetMaximumY(), 200u);
    scroll->m_scrollX = 50.0f;
    scroll->m_scrollY = 500.0f;
    scroll->Refresh();
    EXPECT_FLOAT_EQ(scroll->GetScrollX(), 50.0f);
    EXPECT_FLOAT_EQ(scroll->GetScrollY(), 200.0f); // clamped to the maximum

    struct STarget : ILayoutViewTarget {
        bool AcceptMask(const CViewMask&) override { return true; }
        bool AddLayout(CLayout* layout, s32) override {
            added.push_back(layout);
            return true;
        }
        std::vector<CLayout*> added;
    } target;
    EXPECT_TRUE(scroll->AttachTo(&target, 0));
    EXPECT_EQ(target.added, (std::vector<CLayout*>{large}));
    EXPECT_EQ(large->GetPane(0)->GetViewFlags() & kPaneViewFlagMasked, kPaneViewFlagMasked);
    EXPECT_EQ(large->GetPane(0)->GetViewId(), scroll->GetViewMask()->m_viewId);

    scroll->Release();
    for (CLayout* layout : {view, small, large, centred}) {
        EXPECT_EQ(layout->GetReferenceCount(), 1);
        layout->Release();
    }
    manager->Release();
}

} // namespace
} // namespace qhgl::scl
