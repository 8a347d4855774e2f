// Scroll views and list views: whole layouts shown through the root pane of a view layout (its window
// copied into a view mask). A scroll view shifts a content layout; a list view recycles a few item
// layouts copied from a template while a long list scrolls, reporting which slots need new contents.
#pragma once

#include <vector>

#include "engine/core/math/math_types.h"
#include "engine/core/resource.h"

namespace qhgl::scl {

class CLayout;
class CLayoutManager;

// The window a view layout's root pane gives: position, packed size (width low, height high), the
// placement byte, the world matrix, an enabled switch and the view id panes drawn through it carry.
class CViewMask : public CResource {
public:
    explicit CViewMask(s32 viewId) : m_viewId(viewId) {}
    void DeleteThis() override { delete this; }
    S_VECTOR4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_packedSize = 0;
    u8 m_placement = 0;
    S_MATRIX m_world{};
    bool m_enabled = false;
    s32 m_viewId;
    u32 GetWidth() const { return m_packedSize & 0xFFFF; }
    u32 GetHeight() const { return m_packedSize >> 16; }
};

// Where masked layouts are drawn: it accepts a mask (or not) and takes layouts.
class ILayoutViewTarget {
public:
    virtual ~ILayoutViewTarget() = default;
    virtual bool AcceptMask(const CViewMask& mask) = 0;
    virtual bool AddLayout(CLayout* layout, s32 argument) = 0;
};

inline constexpr u32 kPaneViewFlagMasked = 2;

class CScrollView : public CResource {
public:
    // Holds one count on the mask.
    explicit CScrollView(CViewMask* mask);
    ~CScrollView() override;
    void DeleteThis() override { delete this; }

    // False (nothing changed) when bound, or when a layout has no panes, the view root is not of kind 0
    // or either root's placement is not 0.
    bool Bind(CLayout* view, CLayout* content);
    void Unbind();
    void Refresh();
    void Update(float frameTime);
    float GetScrollX() const;
    float GetScrollY() const;
    bool AttachTo(ILayoutViewTarget* target, s32 argument);

    float m_scrollX = 0.0f;
    float m_scrollY = 0.0f;
    u32 GetMaximumX() const { return m_maximumX; }
    u32 GetMaximumY() const { return m_maximumY; }
    bool IsBound() const { return m_bound; }
    CViewMask* GetViewMask() const { return m_mask; }

private:
    void SyncView();
    void ApplyScroll();

    CViewMask* m_mask;
    CLayout* m_view = nullptr;
    CLayout* m_content = nullptr;
    u16 m_contentSize[2] = {};
    u32 m_maximumX = 0;
    u32 m_maximumY = 0;
    bool m_bound = false;
};

class CListView : public CResource {
public:
    CListView(CViewMask* mask, CLayoutManager* manager);
    ~CListView() override;
    void DeleteThis() override { delete this; }

    // As the scroll view's; a template whose root has height 0 is refused too. Makes the item layouts
    // (one more than fit into the view), stacked and hidden.
    bool Bind(CLayout* view, CLayout* itemTemplate);
    u32 GetScrollRange() const;
    void SetItemCount(u32 count);
    void ScrollToItem(u32 index);
    // Moves by whole items: entries leaving one edge go to the other, their positions marked dirty.
    void Scroll(float position);
    CLayout* GetItemLayout(u32 listPosition) const;
    // -1 when no position is dirty.
    s32 PopDirtyPosition();
    s32 ToItemIndex(u32 listPosition) const;
    bool AttachTo(ILayoutViewTarget* target, s32 argument);
    void SyncView();
    void ApplyViewToItems();
    void Refresh();
    void Update(float frameTime);

    u32 GetItemLayoutCount() const { return m_made; }
    float GetScrollPosition() const { return m_scroll; }
    u32 GetFirstVisible() const { return m_first; }
    const std::vector<u32>& GetDirtyPositions() const { return m_dirty; }
    bool IsBound() const { return m_bound; }

private:
    struct SEntry {
        CLayout* layout;
        u8 flag;
    };
    bool CreateItems(u32 count);
    void ReleaseContents();

    CViewMask* m_mask;
    CLayoutManager* m_manager;
    CLayout* m_view = nullptr;
    CLayout* m_template = nullptr;
    u32 m_maximum = 0;
    float m_scroll = 0.0f;
    float m_previousScroll = 0.0f;
    u32 m_itemCount = 0;
    u32 m_made = 0;
    u32 m_first = 0;
    u32 m_previousFirst = 0;
    u16 m_itemSize[2] = {};
    std::vector<SEntry> m_items;
    std::vector<u32> m_dirty;
    bool m_bound = false;
};

} // namespace qhgl::scl
