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

class CDisplayset;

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

    // What the member draw table reads. A placeable side that does not answer gives an empty part mask,
    // zero group masks and a fade value of 0, so the member is hidden rather than drawn from made-up data.
    // The part mask: 256 parts, bit i of word i / 64.
    virtual void GetPartMask(const CObject* member, std::uint64_t mask[4]) const {
        (void)member;
        mask[0] = mask[1] = mask[2] = mask[3] = 0;
    }
    // The member's draw-group masks, compared with the table's masks of groups 0, 1 and 2.
    virtual std::uint32_t GetGroupMask(const CObject* member, std::uint32_t group) const {
        (void)member;
        (void)group;
        return 0;
    }
    // The member's first fade value: below the hide threshold hidden, above 1 beyond the group.
    virtual float GetFadeValue(const CObject* member) const {
        (void)member;
        return 0.0f;
    }
    // The member's three distance values kept in the table header.
    virtual void GetDistanceValues(const CObject* member, float distances[3]) const {
        (void)member;
        distances[0] = distances[1] = distances[2] = 0.0f;
    }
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
// A partial member's part selection, made again for the draw: its part mask (eight 32-bit words), the
// selection's counts, its extra count (0 while the member fades) and its total count.
struct S_MEMBER_DRAW_PARTS {
    std::uint32_t mask[8];
    std::uint32_t counts[3];
    std::uint32_t extraCount;
    std::uint32_t totalCount;
};

// Bits of a member's draw word.
inline constexpr std::uint32_t kMemberDrawDoubledSkeleton = 0x1;
inline constexpr std::uint32_t kMemberDrawFading = 0x8;
inline constexpr std::uint32_t kMemberDrawWeathering = 0x10;
inline constexpr std::uint32_t kMemberDrawIllustration = 0x20;
inline constexpr std::uint32_t kMemberDrawSphereNormal = 0x40;
inline constexpr std::uint32_t kMemberDrawDissolve = 0x80;
inline constexpr std::uint32_t kMemberDrawGroup0 = 0x100;
inline constexpr std::uint32_t kMemberDrawGroup1 = 0x200;
inline constexpr std::uint32_t kMemberDrawGroup2 = 0x400;
inline constexpr std::uint32_t kMemberDrawIndexShift = 16;

// One counted member of a draw table.
struct S_MEMBER_DRAW_RECORD {
    CObject* member;
    void* scratch[2]; // the two 32-byte halves of its scratch record
    void* modelData;
    std::uint32_t drawWord;
    std::int32_t marks[3];      // -1, 0, -1
    S_MEMBER_DRAW_PARTS* parts; // null: all its entries
};

// The draw table of a grouped placeable's members for one view, made per frame. `viewFlags` is the
// caller's; the rest is filled by BuildMemberDrawTable and lives in one block released with
// ReleaseMemberDrawTable.
struct S_MEMBER_DRAW_TABLE {
    std::uint32_t viewFlags = 0;
    std::uint32_t memberCount = 0;
    std::uint32_t totals[3] = {};
    std::uint32_t skeletonCount = 0;
    float distances[3] = {};
    const CDisplayset** payloads = nullptr;
    const void** entries[3] = {};
    S_MEMBER_DRAW_RECORD* records = nullptr;
    void* block = nullptr;
};

// Counts the members of a group for a view under the three draw-group masks and lays out their records
// in one block; `beyond` counts the members whose fade value passed 1. False without members or when the
// block cannot be allocated; true (with a member count of 0 and no block) when no member is drawn.
bool BuildMemberDrawTable(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, S_MEMBER_DRAW_TABLE* table,
                          std::uint32_t mask0, std::uint32_t mask1, std::uint32_t mask2,
                          std::uint32_t* beyond);
void ReleaseMemberDrawTable(CEngine* engine, S_MEMBER_DRAW_TABLE* table);

// The oriented box around every member's world bounds (inflated where degenerate).
void GetMembersBounds(CEngine* engine, const S_MODEL_MEMBER_GROUP& group, qhgl::S_ORIENTED_BOX* out);

} // namespace wexo::impl_qhgl
