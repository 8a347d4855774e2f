// Member-group helpers of model placeables: registration in views, per-frame updates and bounds.
#include "engine/gfx/renderobject/model_members.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/framework/engine.h"
#include "engine/physics/figure/figure_ops.h"
#include "engine/physics/figure/figure_records.h"

namespace wexo::impl_qhgl {

namespace {
std::atomic<IModelMemberPlaceables*> g_placeables{nullptr};

CObject* MemberAt(const S_MODEL_MEMBER_GROUP& group, std::uint32_t i) {
    return group.members != nullptr && group.members[i] != nullptr ? CObjectReference::Get(group.members[i])
                                                                   : nullptr;
}
} // namespace

std::uint32_t CJointTreeBinding::GetSkeletonCount() const {
    if (m_skeletonHeader == nullptr) {
        return 0;
    }
    std::uint32_t count;
    std::memcpy(&count, m_skeletonHeader + 4, 4);
    return count;
}

void SetModelMemberPlaceables(IModelMemberPlaceables* placeables) {
    g_placeables.store(placeables, std::memory_order_release);
}

IModelMemberPlaceables* GetModelMemberPlaceables() {
    return g_placeables.load(std::memory_order_acquire);
}

CObject* ChooseMemberDisplaySet(const IModelMemberPlaceables& placeables, const CObject* member,
                                std::uint32_t viewFlags) {
    const std::uint32_t state = placeables.GetStateWord(member);
    const std::uint32_t flags = placeables.GetFlagWord(member);
    const bool alternative =
        (viewFlags & kViewPrefersAlternative) != 0 && placeables.GetJointTreeBinding(member) != nullptr;
    CObject* chosen = placeables.GetModelObject(member);
    if ((flags & kMemberUsesDestruction) != 0 && (state & kMemberShowsDestruction) != 0 && !alternative) {
        chosen = placeables.GetDestructionObject(member);
    }
    if ((flags & kMemberLevelGroup) != 0 && chosen != nullptr) {
        chosen = placeables.GetLevelMember(member, chosen);
    }
    return chosen;
}

void RegisterMembersInView(CEngine* /*engine*/, const S_MODEL_MEMBER_GROUP& group, IMemberView* view) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr || view == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        const CObject* member = MemberAt(group, i);
        CObject* object =
            member != nullptr ? ChooseMemberDisplaySet(*placeables, member, view->GetFlags()) : nullptr;
        if (object != nullptr) {
            view->AddObject(object);
        }
    }
}

void RegisterVisibleMembersInView(void* /*taskContext*/, CEngine* /*engine*/,
                                  const S_MODEL_MEMBER_GROUP& group, IMemberView* view) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr || view == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        const CObject* member = MemberAt(group, i);
        CObject* model = member != nullptr ? placeables->GetModelObject(member) : nullptr;
        if (model != nullptr && view->IsVisible(model, placeables->GetVisibilityWord(member))) {
            view->AddObject(model);
        }
    }
}

void UpdateMembers(void* taskContext, CEngine* engine, const S_MODEL_MEMBER_GROUP& group, void* view,
                   const std::uint64_t values[6]) {
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    if (placeables == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < group.count; ++i) {
        CObject* member = MemberAt(group, i);
        if (member == nullptr) {
            continue;
        }
        if (std::uint32_t* wait = placeables->GetPendingWaitWord(member)) {
            const std::uint32_t state = placeables->GetStateWord(member);
            const bool bothBits = (state & (kMemberShowsDestruction | kMemberStateBit15)) ==
                                  (kMemberShowsDestruction | kMemberStateBit15);
            if (placeables->GetWaitHoldField(member) == -1 && !bothBits) {
                *wait = 0;
            }
        }
        if (CJointTreeBinding* binding = placeables->GetJointTreeBinding(member)) {
            binding->ReleasePending();
            binding->Switch(0, true);
            binding->Switch(1, true);
        }
        placeables->RunDrawUpdate(member, taskContext, engine, view, values);
        placeables->ClearCachedDistances(member);
        placeables->ResetAttachedPlaceables(member, -1, 1);
    }
}

void GetMembersBounds(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, qhgl::S_ORIENTED_BOX* out) {
    constexpr float kMax = 3.4028235e38f;
    qhgl::S_AABB total{};
    total.min = {kMax, kMax, kMax, 1.0f};
    total.max = {-kMax, -kMax, -kMax, 1.0f};
    IModelMemberPlaceables* placeables = GetModelMemberPlaceables();
    for (std::uint32_t i = 0; placeables != nullptr && i < group.count; ++i) {
        CObject* member = MemberAt(group, i);
        qhgl::S_AABB box{};
        if (member == nullptr || !placeables->GetWorldBounds(member, engine, &box)) {
            continue;
        }
        total.min = {std::min(total.min.x, box.min.x), std::min(total.min.y, box.min.y),
                     std::min(total.min.z, box.min.z), 1.0f};
        total.max = {std::max(total.max.x, box.max.x), std::max(total.max.y, box.max.y),
                     std::max(total.max.z, box.max.z), 1.0f};
    }
    total.min.w = 0.0f;
    total.max.w = 0.0f;
    qhgl::InflateDegenerateAabb(&total);
    qhgl::MakeOrientedBoxFromAabb(&total, out);
}

} // namespace wexo::impl_qhgl
