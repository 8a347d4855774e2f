// Layout: pane list, lookups and the layout's named collections.
#include "engine/layout/layout.h"

#include <cstring>

namespace qhgl::scl {

CLayout::~CLayout() {
    for (CPane* pane : m_panes) {
        pane->SetLayout(nullptr);
        pane->Release();
    }
}

void CLayout::AddPane(CPane* pane) {
    if (!pane) {
        return;
    }
    pane->AddReference();
    pane->SetLayout(this);
    pane->SetId(static_cast<s16>(m_panes.size()));
    m_panes.push_back(pane);
    pane->SetFlags(kPaneFlagLayoutOption, m_paneOption);
}

CPane* CLayout::FindPaneById(s32 id) const {
    for (CPane* pane : m_panes) {
        if (static_cast<s32>(pane->GetId()) == id) {
            return pane;
        }
    }
    return nullptr;
}

CPane* CLayout::FindPaneByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (CPane* pane : m_panes) {
        if (std::strcmp(pane->GetName(), name) == 0) {
            return pane;
        }
    }
    return nullptr;
}

CPane* CLayout::FindPaneByNameHash(u32 hash) const {
    for (CPane* pane : m_panes) {
        if (pane->GetNameHash() == hash) {
            return pane;
        }
    }
    return nullptr;
}

s32 CLayout::FindTextureByName(const char* name) const {
    if (!name) {
        return -1;
    }
    for (size_t i = 0; i < m_textures.size(); ++i) {
        if (m_textures[i].name == name) {
            return static_cast<s32>(i);
        }
    }
    return -1;
}

const SAnimationData* CLayout::FindAnimationByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const SAnimationData& animation : m_animations) {
        if (animation.name == name) {
            return &animation;
        }
    }
    return nullptr;
}

bool CLayout::BindCurve(u32 curve, CPane* pane, s32 channel, u32 material) {
    for (const SCurveBinding& binding : m_curveBindings) {
        if (binding.pane == pane && binding.channel == channel && binding.material == material) {
            return false;
        }
    }
    m_curveBindings.push_back(SCurveBinding{curve, pane, channel, material});
    return true;
}

void CLayout::UpdatePanes(const S_VECTOR4* viewPoint) {
    for (CPane* pane : m_panes) {
        if (!pane->GetParent()) {
            pane->UpdateTree(nullptr, true);
            pane->UpdateDrawStateTree(viewPoint);
        }
    }
}

} // namespace qhgl::scl
