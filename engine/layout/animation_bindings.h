// The animation kinds that bind a layout's animation data to what it moves: one pane, one pane group, or
// several groups. Each applies the channel groups the data switches on at the clamped frame.
#pragma once

#include <vector>

#include "engine/layout/animation.h"

namespace qhgl::scl {

class CAllocatorHolder;
class CPaneGroup;

// The ApplyAnimation switches (0x80 to 0x400000) an animation data's group mask and sub-switch mask ask for.
u32 GetAnimationSwitches(u32 groupMask, u32 subSwitchMask);

enum EAnimationBindingKind : s32 {
    E_ANIMATION_BINDING_PANE = 0,
    E_ANIMATION_BINDING_GROUP = 1,
    E_ANIMATION_BINDING_MULTI_GROUP = 2,
};

// What the three kinds share: the allocator holder, the kind and the element range.
class CAnimationBinding : public CAnimation {
public:
    ~CAnimationBinding() override;
    s32 GetKind() const { return m_kind; }
    s16 GetRangeFirst() const { return m_range[0]; }
    s16 GetRangeLast() const { return m_range[1]; }
    // Applies the frame to every target pane when it changed; clears the changed and hold flags.
    void Apply() override;
    // Drops the targets' references; the range goes back to 0 and 9999.
    virtual void ReleaseTarget() = 0;

protected:
    CAnimationBinding(s32 kind, CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data);
    // The panes the frame goes to.
    virtual void CollectPanes(std::vector<CPane*>* panes) const = 0;
    void ResetRange() {
        m_range[0] = 0;
        m_range[1] = 9999;
    }

    s32 m_kind;
    CAllocatorHolder* m_holder;
    s16 m_range[2] = {0, 9999};
};

class CPaneAnimation final : public CAnimationBinding {
public:
    // The binding with one reference (the layout, holder and pane gain one each); null without data or pane.
    static CPaneAnimation* Create(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data,
                                  CPane* pane);
    ~CPaneAnimation() override;
    void ReleaseTarget() override;
    CPane* GetTarget() const { return m_pane; }

private:
    CPaneAnimation(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data, CPane* pane);
    void CollectPanes(std::vector<CPane*>* panes) const override;
    CPane* m_pane;
};

class CGroupAnimation final : public CAnimationBinding {
public:
    static CGroupAnimation* Create(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data,
                                   CPaneGroup* group);
    ~CGroupAnimation() override;
    void ReleaseTarget() override;
    CPaneGroup* GetTarget() const { return m_group; }

private:
    CGroupAnimation(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data, CPaneGroup* group);
    void CollectPanes(std::vector<CPane*>* panes) const override;
    CPaneGroup* m_group;
};

class CMultiGroupAnimation final : public CAnimationBinding {
public:
    // Bound to every group the data lists (indices into the layout's groups).
    static CMultiGroupAnimation* Create(CLayout* layout, CAllocatorHolder* holder,
                                        const CAnimationData* data);
    // Bound to the layout's groups of these names; names not found are skipped.
    static CMultiGroupAnimation* CreateByNames(CLayout* layout, CAllocatorHolder* holder,
                                               const CAnimationData* data, const char* const* names,
                                               u32 count);
    ~CMultiGroupAnimation() override;
    void ReleaseTarget() override;
    u32 GetTargetCount() const { return static_cast<u32>(m_groups.size()); }

private:
    CMultiGroupAnimation(CLayout* layout, CAllocatorHolder* holder, const CAnimationData* data);
    void CollectPanes(std::vector<CPane*>* panes) const override;
    void AddGroup(CPaneGroup* group);
    std::vector<CPaneGroup*> m_groups;
};

} // namespace qhgl::scl
