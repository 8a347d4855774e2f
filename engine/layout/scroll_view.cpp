// Scroll views and list views over whole layouts.
#include "engine/layout/scroll_view.h"

#include <cmath>

#include "engine/layout/layout.h"
#include "engine/layout/layout_creator.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/pane.h"

namespace qhgl::scl {

namespace {

CPane* Root(const CLayout* layout) {
    return layout ? layout->GetPane(0) : nullptr;
}

void CopyWindow(CViewMask* mask, CPane* viewRoot) {
    const S_VECTOR4 t = viewRoot->GetTranslation();
    mask->m_position = S_VECTOR4{t.x, t.y, t.z, 1.0f};
    mask->m_packedSize = static_cast<u16>(viewRoot->GetWidth()) |
                         static_cast<u32>(static_cast<u16>(viewRoot->GetHeight())) << 16;
    mask->m_placement = viewRoot->GetOrigin();
    mask->m_world = viewRoot->GetWorldMatrix();
}

void MarkTree(CPane* pane, s32 viewId) {
    pane->SetViewFlags(pane->GetViewFlags() | kPaneViewFlagMasked);
    pane->SetViewId(viewId);
    for (u32 i = 0; i < pane->GetChildCount(); ++i) {
        MarkTree(pane->GetChild(i), viewId);
    }
}

void UpdateLayout(CLayout* layout, float frameTime) {
    layout->UpdateAnimations(frameTime);
    layout->UpdatePanes(nullptr);
}

// Roots of kind 0 placed at the top-left (placement 0) only.
bool BindableRoots(const CLayout* view, const CLayout* second) {
    const CPane* viewRoot = Root(view);
    const CPane* secondRoot = Root(second);
    return viewRoot && secondRoot && viewRoot->GetPaneType() == 0 && viewRoot->GetOrigin() == 0 &&
           secondRoot->GetOrigin() == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Scroll view

CScrollView::CScrollView(CViewMask* mask) : m_mask(mask) {
    if (m_mask) {
        m_mask->AddReference();
    }
}

CScrollView::~CScrollView() {
    Unbind();
    if (m_mask) {
        m_mask->Release();
    }
}

bool CScrollView::Bind(CLayout* view, CLayout* content) {
    if (m_bound || !m_mask || !BindableRoots(view, content)) {
        return false;
    }
    view->AddReference();
    content->AddReference();
    m_view = view;
    m_content = content;
    m_bound = true;
    CPane* contentRoot = Root(content);
    m_contentSize[0] = static_cast<u16>(contentRoot->GetWidth());
    m_contentSize[1] = static_cast<u16>(contentRoot->GetHeight());
    m_mask->m_enabled = true;
    SyncView();
    const s64 overX = static_cast<s64>(m_contentSize[0]) - m_mask->GetWidth();
    const s64 overY = static_cast<s64>(m_contentSize[1]) - m_mask->GetHeight();
    m_maximumX = overX > 0 ? static_cast<u32>(overX) : 0;
    m_maximumY = overY > 0 ? static_cast<u32>(overY) : 0;
    SyncView();
    ApplyScroll();
    return true;
}

void CScrollView::Unbind() {
    if (!m_bound) {
        return;
    }
    m_view->Release();
    m_content->Release();
    m_view = m_content = nullptr;
    m_bound = false;
}

void CScrollView::SyncView() {
    if (m_bound) {
        CopyWindow(m_mask, Root(m_view));
    }
}

void CScrollView::ApplyScroll() {
    if (!m_bound) {
        return;
    }
    CPane* contentRoot = Root(m_content);
    const S_VECTOR4 t = contentRoot->GetTranslation();
    contentRoot->SetTranslate(-m_scrollX, m_scrollY, t.z);
    const S_MATRIX viewWorld = Root(m_view)->GetWorldMatrix();
    contentRoot->UpdateTree(&viewWorld, true);
}

void CScrollView::Refresh() {
    SyncView();
    ApplyScroll();
}

void CScrollView::Update(float frameTime) {
    Refresh();
    if (m_bound) {
        UpdateLayout(m_view, frameTime);
        UpdateLayout(m_content, frameTime);
    }
}

float CScrollView::GetScrollX() const {
    if (!m_bound || m_maximumX == 0) {
        return 0.0f;
    }
    const s64 d = static_cast<s64>(Root(m_view)->GetTranslation().x - Root(m_content)->GetTranslation().x);
    return static_cast<float>(d < 0 ? 0 : (d > m_maximumX ? m_maximumX : d));
}

float CScrollView::GetScrollY() const {
    if (!m_bound || m_maximumY == 0) {
        return 0.0f;
    }
    const s64 d = static_cast<s64>(Root(m_content)->GetTranslation().y - Root(m_view)->GetTranslation().y);
    return static_cast<float>(d < 0 ? 0 : (d > m_maximumY ? m_maximumY : d));
}

bool CScrollView::AttachTo(ILayoutViewTarget* target, s32 argument) {
    if (!m_bound || !target || !target->AcceptMask(*m_mask)) {
        return false;
    }
    MarkTree(Root(m_content), m_mask->m_viewId);
    return target->AddLayout(m_content, argument);
}

// ---------------------------------------------------------------------------------------------------
// List view

CListView::CListView(CViewMask* mask, CLayoutManager* manager) : m_mask(mask), m_manager(manager) {
    if (m_mask) {
        m_mask->AddReference();
    }
    m_items.reserve(64);
    m_dirty.reserve(64);
}

CListView::~CListView() {
    ReleaseContents();
    if (m_mask) {
        m_mask->Release();
    }
}

void CListView::ReleaseContents() {
    if (m_bound) {
        for (SEntry& entry : m_items) {
            entry.layout->Release();
        }
        m_items.clear();
        m_dirty.clear();
        m_view->Release();
        m_template->Release();
    }
    m_view = m_template = nullptr;
    m_maximum = 0;
    m_scroll = m_previousScroll = 0.0f;
    m_itemCount = m_made = m_first = m_previousFirst = 0;
    m_bound = false;
}

bool CListView::Bind(CLayout* view, CLayout* itemTemplate) {
    if (m_bound || !m_mask || !BindableRoots(view, itemTemplate) || Root(itemTemplate)->GetHeight() == 0) {
        return false;
    }
    view->AddReference();
    itemTemplate->AddReference();
    m_view = view;
    m_template = itemTemplate;
    m_bound = true;
    m_itemSize[0] = static_cast<u16>(Root(itemTemplate)->GetWidth());
    m_itemSize[1] = static_cast<u16>(Root(itemTemplate)->GetHeight());
    const u32 viewHeight = static_cast<u16>(Root(view)->GetHeight());
    (void)CreateItems((viewHeight + m_itemSize[1] - 1) / m_itemSize[1] + 1);
    m_mask->m_enabled = true;
    SyncView();
    return true;
}

bool CListView::CreateItems(u32 count) {
    CLayoutCreator creator;
    creator.Init(nullptr, m_manager ? m_manager->GetAllocator() : nullptr, 0);
    for (u32 i = 0; i < count; ++i) {
        if (!m_bound) {
            return false;
        }
        CLayout* item = creator.DuplicateLayout(m_template);
        if (!item) {
            return false;
        }
        CPane* root = Root(item);
        if (root) {
            root->SetTranslation(0.0f, -static_cast<float>(m_itemSize[1]) * static_cast<float>(m_made), 0.0f);
            root->SetVisible(false);
        }
        m_items.push_back(SEntry{item, 1});
        m_dirty.push_back(static_cast<u32>(m_items.size() - 1));
        ++m_made;
    }
    return true;
}

u32 CListView::GetScrollRange() const {
    if (!m_bound) {
        return 0;
    }
    const s64 range =
        static_cast<s64>(m_itemCount) * m_itemSize[1] - static_cast<u16>(Root(m_view)->GetHeight());
    return range > 0 ? static_cast<u32>(range) : 0;
}

void CListView::SetItemCount(u32 count) {
    if (!m_bound) {
        return;
    }
    m_itemCount = count;
    m_maximum = GetScrollRange();
    const u32 shown = m_maximum > 0 ? m_made : count;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (CPane* root = Root(m_items[i].layout)) {
            root->SetVisible(i < shown);
        }
    }
    Scroll(m_scroll);
}

void CListView::ScrollToItem(u32 index) {
    if (m_bound && index < m_itemCount) {
        Scroll(static_cast<float>(index) * m_itemSize[1]);
    }
}

void CListView::Scroll(float position) {
    if (!m_bound) {
        return;
    }
    const float p = position >= static_cast<float>(m_maximum) ? static_cast<float>(m_maximum)
                                                              : (position > 0.0f ? position : 0.0f);
    m_scroll = p;
    const u32 whole = static_cast<u32>(p);
    const u32 first = whole / m_itemSize[1];
    const u32 d = first > m_previousFirst ? first - m_previousFirst : m_previousFirst - first;
    const u32 k = d < m_made ? d : m_made;
    const u32 n = static_cast<u32>(m_items.size());
    for (u32 step = 0; step < k && n > 0; ++step) {
        if (m_previousScroll > p) {
            const SEntry entry = m_items[n - 1];
            m_items.pop_back();
            m_items.insert(m_items.begin(), entry);
            m_dirty.push_back(0);
        } else {
            const SEntry entry = m_items[0];
            m_items.erase(m_items.begin());
            m_items.push_back(entry);
            m_dirty.push_back(n - 1);
        }
    }
    const u32 r = whole % m_itemSize[1];
    for (u32 h = 0; h < n; ++h) {
        if (CPane* root = Root(m_items[h].layout)) {
            root->SetTranslation(
                0.0f, static_cast<float>(r) - static_cast<float>(m_itemSize[1]) * static_cast<float>(h),
                0.0f);
        }
    }
    m_first = first;
    m_previousFirst = first;
    m_previousScroll = p;
}

CLayout* CListView::GetItemLayout(u32 listPosition) const {
    return m_bound && listPosition < m_made && listPosition < m_items.size() ? m_items[listPosition].layout
                                                                             : nullptr;
}

s32 CListView::PopDirtyPosition() {
    if (m_dirty.empty()) {
        return -1;
    }
    const u32 position = m_dirty.back();
    m_dirty.pop_back();
    return static_cast<s32>(position);
}

s32 CListView::ToItemIndex(u32 listPosition) const {
    return m_bound ? static_cast<s32>(m_first + listPosition) : -1;
}

bool CListView::AttachTo(ILayoutViewTarget* target, s32 argument) {
    if (!m_bound || !target || !target->AcceptMask(*m_mask)) {
        return false;
    }
    if (!target->AddLayout(m_view, argument)) {
        return false;
    }
    for (SEntry& entry : m_items) {
        if (CPane* root = Root(entry.layout)) {
            MarkTree(root, m_mask->m_viewId);
        }
        if (!target->AddLayout(entry.layout, argument)) {
            return false;
        }
    }
    return true;
}

void CListView::SyncView() {
    if (!m_bound) {
        return;
    }
    CPane* viewRoot = Root(m_view);
    viewRoot->UpdateTree(nullptr, true);
    CopyWindow(m_mask, viewRoot);
}

void CListView::ApplyViewToItems() {
    if (!m_bound) {
        return;
    }
    const S_MATRIX viewWorld = Root(m_view)->GetWorldMatrix();
    for (SEntry& entry : m_items) {
        if (CPane* root = Root(entry.layout)) {
            root->UpdateTree(&viewWorld, true);
        }
        entry.flag = 0;
    }
}

void CListView::Refresh() {
    SyncView();
    ApplyViewToItems();
    m_dirty.clear();
}

void CListView::Update(float frameTime) {
    Refresh();
    if (!m_bound) {
        return;
    }
    UpdateLayout(m_view, frameTime);
    for (SEntry& entry : m_items) {
        UpdateLayout(entry.layout, frameTime);
    }
}

} // namespace qhgl::scl
