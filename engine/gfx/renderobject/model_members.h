// The helpers with which a model placeable that groups member placeables registers them in a view, updates
// them and bounds them, and the joint tree binding a member may carry. The member placeables' own state is
// the model placeable kind's: it is reached through IModelMemberPlaceables.
#pragma once

#include <cstdint>

namespace qhgl {
struct S_ORIENTED_BOX;
struct S_AABB;
} // namespace qhgl

namespace wexo {
class CEngine;
class CObject;
class CObjectReference;
} // namespace wexo

namespace wexo::impl_qhgl {

// A member's binding to a joint tree: its skeleton header (the skeleton count is the 32-bit count at byte
// 4), the items queued for release and two sub-objects with a switch operation.
class CJointTreeBinding {
public:
    virtual ~CJointTreeBinding() = default;
    // Releases the items queued in the pending list.
    virtual void ReleasePending() {}
    // Runs the switch operation of sub-object `which` (0 or 1) when it exists.
    virtual void Switch(std::uint32_t which, bool on) {
        (void)which;
        (void)on;
    }
    std::uint32_t GetSkeletonCount() const;

    const std::uint8_t* m_skeletonHeader = nullptr;
};

// Bits of a member placeable's state and flag words the helpers read.
inline constexpr std::uint32_t kMemberActive = 0x1;
inline constexpr std::uint32_t kMemberShowsDestruction = 0x4000; // state bit 14, with flag byte bit 0
inline constexpr std::uint32_t kMemberStateBit15 = 0x8000;
inline constexpr std::uint32_t kMemberUsesDestruction = 0x1;        // flag byte bit 0
inline constexpr std::uint32_t kMemberLevelGroup = 0x2000000;       // flag bit 25: its model is a level group
inline constexpr std::uint32_t kViewPrefersAlternative = 0x8000000; // view flag bit 27

// What the helpers need of a member placeable. The model placeable kind implements it; without it (and
// for whatever an implementation does not answer) a member has no display set, no bounds and nothing to
// update.
class IModelMemberPlaceables {
public:
    virtual ~IModelMemberPlaceables() = default;
    virtual std::uint32_t GetStateWord(const CObject* member) const = 0;
    virtual std::uint32_t GetFlagWord(const CObject* member) const = 0;
    virtual CObject* GetModelObject(const CObject* member) const = 0;
    virtual CObject* GetDestructionObject(const CObject* member) const = 0;
    // The level-of-detail group's member at the placeable's level index, or null.
    virtual CObject* GetLevelMember(const CObject* member, CObject* levelGroup) const = 0;
    virtual CJointTreeBinding* GetJointTreeBinding(const CObject* member) const = 0;
    virtual std::uint32_t GetVisibilityWord(const CObject* member) const = 0;
    // The member's world bounds (the placeable's bounds operation with arguments -2 and -1); false without.
    virtual bool GetWorldBounds(CObject* member, CEngine* engine, qhgl::S_AABB* out) = 0;
    // The pending-wait word (null without one) and the signed field that keeps it while not -1.
    virtual std::uint32_t* GetPendingWaitWord(CObject* member) = 0;
    virtual std::int32_t GetWaitHoldField(const CObject* member) const = 0;
    virtual void RunDrawUpdate(CObject* member, void* taskContext, CEngine* engine, void* view,
                               const std::uint64_t values[6]) = 0;
    // Sets the two cached distance words to -1.
    virtual void ClearCachedDistances(CObject* member) = 0;
    // Runs the reset of each placeable attached to the member with (a, b).
    virtual void ResetAttachedPlaceables(CObject* member, std::int32_t a, std::int32_t b) = 0;
};
void SetModelMemberPlaceables(IModelMemberPlaceables* placeables);
IModelMemberPlaceables* GetModelMemberPlaceables();

// The view the members are registered in: its flag word, its object list and its visibility test.
class IMemberView {
public:
    virtual ~IMemberView() = default;
    virtual std::uint32_t GetFlags() const = 0;
    virtual void AddObject(CObject* object) = 0;
    virtual bool IsVisible(CObject* object, std::uint32_t visibilityWord) = 0;
};

// A model placeable's member group: references to its member placeables.
struct S_MODEL_MEMBER_GROUP {
    std::uint32_t count = 0;
    CObjectReference* const* members = nullptr;
};

// The display set object a member draws with in the view: its destruction object while it shows it (and
// the view does not prefer the alternative for a member with a joint tree binding), else its model
// object, or the level group's member at its level index.
CObject* ChooseMemberDisplaySet(const IModelMemberPlaceables& placeables, const CObject* member,
                                std::uint32_t viewFlags);
void RegisterMembersInView(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, IMemberView* view);
void RegisterVisibleMembersInView(void* taskContext, CEngine* engine, const S_MODEL_MEMBER_GROUP& group,
                                  IMemberView* view);
void UpdateMembers(void* taskContext, CEngine* engine, const S_MODEL_MEMBER_GROUP& group, void* view,
                   const std::uint64_t values[6]);
// The oriented box around every member's world bounds (inflated where degenerate).
void GetMembersBounds(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, qhgl::S_ORIENTED_BOX* out);

} // namespace wexo::impl_qhgl
