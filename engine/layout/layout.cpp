// Layout: pane list, lookups and the layout's named collections.
#include "engine/layout/layout.h"

#include <cstring>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/animation.h"

namespace qhgl::scl {

CLayout::~CLayout() {
    // Animations hold the layout; the layout's own count reaching 0 means none is left but those it
    // lists, whose references it gives back here without their pointing back.
    for (CAnimation* animation : m_playing) {
        animation->DetachLayout();
        animation->Release();
    }
    for (CPaneGroup* group : m_groups) {
        group->Release();
    }
    for (CPane* pane : m_panes) {
        pane->SetLayout(nullptr);
        pane->Release();
    }
    if (m_holder) {
        m_holder->Release();
    }
}

void CLayout::SetAllocatorHolder(CAllocatorHolder* holder) {
    if (holder) {
        holder->AddReference();
    }
    if (m_holder) {
        m_holder->Release();
    }
    m_holder = holder;
}

void CLayout::AddPane(CPane* pane) {
    if (!pane) {
        return;
    }
    pane->AddReference();
    pane->SetLayout(this);
    pane->SetId(static_cast<s16>(m_panes.size()));
    m_panes.push_back(pane);
    pane->SetFlags(kPaneFlagLayoutOption, m_paneFlagMode == 0);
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

const CAnimationData* CLayout::FindAnimationByName(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (const CAnimationData& animation : m_animations) {
        if (animation.name == name) {
            return &animation;
        }
    }
    return nullptr;
}

void CLayout::SetPaneFlagMode(s32 on) {
    m_paneFlagMode = on;
    for (CPane* pane : m_panes) {
        pane->SetFlags(kPaneFlagLayoutOption, on == 0);
    }
}

CPaneGroup* CLayout::FindGroup(const char* name) const {
    if (!name) {
        return nullptr;
    }
    for (CPaneGroup* group : m_groups) {
        if (group->GetName() == name) {
            return group;
        }
    }
    return nullptr;
}

void CLayout::AddGroup(CPaneGroup* group) {
    if (group) {
        group->AddReference();
        group->SetListIndex(static_cast<u16>(m_groups.size()));
        m_groups.push_back(group);
    }
}

CPaneGroup::~CPaneGroup() {
    for (CPane* pane : m_panes) {
        pane->Release();
    }
}

void CPaneGroup::AddPane(CPane* pane) {
    if (!pane) {
        return;
    }
    for (CPane* member : m_panes) {
        if (member == pane) {
            return;
        }
    }
    pane->AddReference();
    m_panes.push_back(pane);
}

CPane* CPaneGroup::FindPane(const char* name) const {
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

// No pane is driven by an animation link yet, so force changes nothing here.
void CPaneGroup::MoveTo(const S_VECTOR4& position, bool force) {
    (void)force;
    const float dx = position.x - m_position.x;
    const float dy = position.y - m_position.y;
    const float dz = position.z - m_position.z;
    m_position = position;
    for (CPane* pane : m_panes) {
        const S_VECTOR4 t = pane->GetTranslation();
        pane->SetTranslation(t.x + dx, t.y + dy, t.z + dz);
    }
}

void CPaneGroup::SetVisible(bool visible, bool force) {
    (void)force;
    for (CPane* pane : m_panes) {
        pane->SetVisible(visible);
    }
}

void CLayout::AddAnimation(CAnimation* animation) {
    if (animation) {
        animation->AddReference();
        m_playing.push_back(animation);
    }
}

namespace {

CAnimation* CreateTargeted(CLayout* layout, const CAnimationData* data, std::vector<CPane*> panes,
                           bool useGroups) {
    if (!data) {
        return nullptr;
    }
    auto* animation = new CLayoutAnimation(nullptr, static_cast<s32>(layout->GetAnimationCount()), data,
                                           data->startFrame, data->endFrame);
    animation->SetTargets(layout, std::move(panes), useGroups);
    animation->SetApplySwitches(kApplyAll);
    layout->AddAnimation(animation);
    return animation;
}

} // namespace

CAnimation* CLayout::CreateLayoutAnimation(const char* dataName) {
    return CreateTargeted(this, FindAnimationByName(dataName), {}, true);
}

CAnimation* CLayout::CreateGroupAnimation(const char* dataName, const char* groupName) {
    const CPaneGroup* group = FindGroup(groupName);
    return group ? CreateTargeted(this, FindAnimationByName(dataName), group->Panes(), false) : nullptr;
}

CAnimation* CLayout::CreatePaneAnimation(const char* dataName, const char* paneName) {
    CPane* pane = FindPaneByName(paneName);
    return pane ? CreateTargeted(this, FindAnimationByName(dataName), {pane}, false) : nullptr;
}

void CLayout::ApplyFrameToPanes(float frame) {
    for (CPane* pane : m_panes) {
        pane->ApplyAnimation(frame, kApplyAll);
    }
}

void CLayout::UpdateAnimations(float elapsedSeconds) {
    for (CAnimation* animation : m_playing) {
        animation->Apply();
        animation->Advance(elapsedSeconds);
    }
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
