// Pane, group and multi-group animations.
#include "engine/layout/animation_bindings.h"

#include <new>

#include "engine/layout/allocator_holder.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane.h"

namespace qhgl::scl {

u32 GetAnimationSwitches(u32 g, u32 s) {
    u32 switches = kApplyCategory1; // sizes always
    const auto bit = [](u32 mask, u32 index) { return (mask >> index & 1u) != 0; };
    if (bit(g, 0)) {
        switches |= kApplyCategory0;
    }
    if (bit(g, 2)) {
        switches |= kApplyCategory2;
    }
    if (bit(g, 3)) {
        switches |= kApplyCategory3;
    }
    if (bit(g, 4)) {
        const u32 texture[4] = {kApplyTexture0, kApplyTexture1, kApplyTexture2, kApplyTexturePair};
        for (u32 i = 0; i < 4; ++i) {
            if (bit(s, i)) {
                switches |= texture[i];
            }
        }
    }
    if (bit(g, 5)) {
        const u32 pattern[3] = {kApplyPattern0, kApplyPattern1, kApplyPattern2};
        for (u32 i = 0; i < 3; ++i) {
            if (bit(s, 4 + i)) {
                switches |= pattern[i];
            }
        }
    }
    if (bit(g, 6)) {
        switches |= kApplyCategory6;
    }
    if (bit(g, 7)) {
        switches |= kApplyItems;
    }
    if (bit(g, 8)) {
        switches |= kApplyCategory7;
    }
    if (bit(g, 9)) {
        switches |= kApplyCategory8;
    }
    if (bit(g, 10)) {
        switches |= kApplyCategory9;
    }
    return switches;
}

CAnimationBinding::CAnimationBinding(s32 kind, CLayout* layout, CAllocatorHolder* holder,
                                     const CAnimationData* data)
    : CAnimation(layout, -1, data, data ? data->startFrame : 0.0f, data ? data->endFrame : 0.0f),
      m_kind(kind), m_holder(holder) {
    if (m_holder) {
        m_holder->AddReference();
    }
    if (data) {
        SetApplySwitches(GetAnimationSwitches(data->flags, data->firstFlags));
        m_range[0] = data->limit[0] < 0 ? s16{0} : data->limit[0];
        m_range[1] = data->limit[1] < 0 ? s16{0} : data->limit[1];
    }
}

CAnimationBinding::~CAnimationBinding() {
    m_kind = -1;
    if (m_holder) {
        m_holder->Release();
        m_holder = nullptr;
    }
}

void CAnimationBinding::Apply() {
    if (!(GetFlags() & kAnimationDirty)) {
        return;
    }
    float frame = GetFrame();
    if (!(GetFlags() & kAnimationHold)) {
        frame = frame >= GetEndFrame() ? GetEndFrame() : (frame > GetStartFrame() ? frame : GetStartFrame());
    }
    std::vector<CPane*> panes;
    CollectPanes(&panes);
    const u32 switches = GetApplySwitches();
    for (CPane* pane : panes) {
        pane->ApplyAnimation(frame, switches);
    }
    MarkApplied();
}

// ---------------------------------------------------------------------------------------------------

CPaneAnimation* CPaneAnimation::Create(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data,
                                       CPane* pane) {
    if (!data || !pane) {
        return nullptr;
    }
    auto* binding = new (std::nothrow) CPaneAnimation(layout, holder, data, pane);
    if (binding) {
        binding->AddReference();
    }
    return binding;
}

CPaneAnimation::CPaneAnimation(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data,
                               CPane* pane)
    : CAnimationBinding(E_ANIMATION_BINDING_PANE, layout, holder, data), m_pane(pane) {
    m_pane->AddReference();
}

CPaneAnimation::~CPaneAnimation() {
    ReleaseTarget();
}

void CPaneAnimation::ReleaseTarget() {
    if (m_pane) {
        m_pane->Release();
        m_pane = nullptr;
    }
    ResetRange();
}

void CPaneAnimation::CollectPanes(std::vector<CPane*>* panes) const {
    if (m_pane) {
        panes->push_back(m_pane);
    }
}

CGroupAnimation* CGroupAnimation::Create(CLayout* layout, CAllocatorHolder* holder,
                                         const CAnimationData* data, CPaneGroup* group) {
    if (!data || !group) {
        return nullptr;
    }
    auto* binding = new (std::nothrow) CGroupAnimation(layout, holder, data, group);
    if (binding) {
        binding->AddReference();
    }
    return binding;
}

CGroupAnimation::CGroupAnimation(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data,
                                 CPaneGroup* group)
    : CAnimationBinding(E_ANIMATION_BINDING_GROUP, layout, holder, data), m_group(group) {
    m_group->AddReference();
}

CGroupAnimation::~CGroupAnimation() {
    ReleaseTarget();
}

void CGroupAnimation::ReleaseTarget() {
    if (m_group) {
        m_group->Release();
        m_group = nullptr;
    }
    ResetRange();
}

void CGroupAnimation::CollectPanes(std::vector<CPane*>* panes) const {
    if (m_group) {
        panes->insert(panes->end(), m_group->Panes().begin(), m_group->Panes().end());
    }
}

CMultiGroupAnimation::CMultiGroupAnimation(CLayout* layout, CAllocatorHolder* holder,
                                           const CAnimationData* data)
    : CAnimationBinding(E_ANIMATION_BINDING_MULTI_GROUP, layout, holder, data) {}

CMultiGroupAnimation* CMultiGroupAnimation::Create(CLayout* layout, CAllocatorHolder* holder,
                                                   const CAnimationData* data) {
    if (!data) {
        return nullptr;
    }
    auto* binding = new (std::nothrow) CMultiGroupAnimation(layout, holder, data);
    if (!binding) {
        return nullptr;
    }
    binding->m_groups.reserve(data->groups.size());
    for (u16 index : data->groups) {
        if (CPaneGroup* group = layout ? layout->GetGroup(index) : nullptr) {
            binding->AddGroup(group);
        }
    }
    binding->AddReference();
    return binding;
}

CMultiGroupAnimation* CMultiGroupAnimation::CreateByNames(CLayout* layout, CAllocatorHolder* holder,
                                                          const CAnimationData* data,
                                                          const char* const* names, u32 count) {
    if (!data) {
        return nullptr;
    }
    auto* binding = new (std::nothrow) CMultiGroupAnimation(layout, holder, data);
    if (!binding) {
        return nullptr;
    }
    for (u32 i = 0; names && i < count; ++i) {
        if (CPaneGroup* group = layout && names[i] ? layout->FindGroupByName(names[i]) : nullptr) {
            binding->AddGroup(group);
        }
    }
    binding->AddReference();
    return binding;
}

CMultiGroupAnimation::~CMultiGroupAnimation() {
    ReleaseTarget();
}

void CMultiGroupAnimation::AddGroup(CPaneGroup* group) {
    group->AddReference();
    m_groups.push_back(group);
}

void CMultiGroupAnimation::ReleaseTarget() {
    for (CPaneGroup* group : m_groups) {
        group->Release();
    }
    m_groups.clear();
    ResetRange();
}

void CMultiGroupAnimation::CollectPanes(std::vector<CPane*>* panes) const {
    for (const CPaneGroup* group : m_groups) {
        panes->insert(panes->end(), group->Panes().begin(), group->Panes().end());
    }
}

} // namespace qhgl::scl
